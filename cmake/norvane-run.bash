# bash completion of norvane-run: its options (read from its --help, so never
# out of date), their values (folders, files, trace formats, call families),
# then the image; after the image, files for the program.
_norvane_run() {
    local cur prev words cword
    _init_completion -n = || return
    local i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --) ((i < cword - 1)) && { _filedir; return; } ;;
        --*=*) ;;
        -*) [[ " $(_norvane_run_valued) " == *" ${words[i]} "* ]] && ((i++)) ;;
        *) _filedir; return ;;  # past the image: the program's arguments
        esac
    done
    case $prev in
    --root) _filedir -d; return ;;
    --trace-format) COMPREPLY=($(compgen -W 'text raw json' -- "$cur")); return ;;
    --trace-calls) COMPREPLY=($(compgen -W 'all start console files process windows posix' -- "$cur")); return ;;
    --trace | --serial | --screenshot | --events) _filedir; return ;;
    --answer | --argv0 | --mem | --procs | --files | --cpu) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$("${words[0]}" --help 2>/dev/null | sed -n 's/^  \(--[a-z0-9-]*\).*/\1/p')" -- "$cur"))
        return
    fi
    _filedir elf
}
# The options that take a value: "  --name VALUE" in --help.
_norvane_run_valued() {
    "${words[0]}" --help 2>/dev/null | sed -n 's/^  \(--[a-z0-9-]*\) [^ ].*/\1/p' | tr '\n' ' '
}
complete -F _norvane_run norvane-run
