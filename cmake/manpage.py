#!/usr/bin/env python3
"""Writes a command's manual page from its --help text: the usage line as the
synopsis, the paragraphs as the description, the option lines ("  --opt VALUE
  text", continued by lines indented further) as tagged paragraphs.

manpage.py PROGRAM NAME VERSION OUT
"""
import datetime, re, subprocess, sys

program, name, version, out = sys.argv[1:5]
text = subprocess.run([program, '--help'], capture_output=True, text=True, timeout=60, check=True).stdout


def roff(s):
    s = s.replace('\\', '\\e').replace('-', '\\-')
    return ('\\&' + s) if s[:1] in ('.', "'") else s


lines = text.rstrip('\n').split('\n')
usage = lines[0][len('usage: '):] if lines[0].startswith('usage: ') else name
body = lines[1:]
summary = next((l for l in body if l.strip()), '').strip().split('. ')[0].rstrip('.')
page = [f'.TH {name.upper()} 1 "{datetime.date.today():%Y-%m}" "Norvane kit {version}" "Norvane application kit"',
        '.SH NAME', f'{roff(name)} \\- {roff(summary[0].lower() + summary[1:]) if summary else ""}',
        '.SH SYNOPSIS', f'.B {roff(usage)}', '.SH DESCRIPTION']
option = re.compile(r'^  (\S.*?)(?:\s{2,}(\S.*))?$')
in_options = False
for line in body:
    m = option.match(line)
    if m:
        if not in_options:
            page.append('.SH OPTIONS')
            in_options = True
        page += ['.TP', f'.B {roff(m.group(1))}']
        if m.group(2):
            page.append(roff(m.group(2)))
    elif line.startswith('   ') and in_options:
        page.append(roff(line.strip()))
    elif not line.strip():
        page.append('.PP')
    else:
        if in_options and not line.startswith(' '):
            page.append('.SH NOTES')
            in_options = False
        page.append(roff(line.strip()))
page += ['.SH SEE ALSO', 'norvane-run(1), trelk-c-tui(1), trelk-cpp-tui(1), trelk-c-gui(1), trelk-cpp-gui(1);',
         'the kit\'s README.md and docs/ folder.']
with open(out, 'w') as f:
    f.write('\n'.join(page) + '\n')
