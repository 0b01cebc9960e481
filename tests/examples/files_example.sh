#!/bin/sh
# The files example lists a folder and copies a file inside a scratch root.
set -e
run=$1 image=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
printf 'first line\nsecond line\n' > "$root/notes.txt"
mkdir "$root/docs"
"$run" --root "$root" "$image" /notes.txt /docs/copy.txt | grep -q 'copied 23 bytes'
cmp "$root/notes.txt" "$root/docs/copy.txt"
out=$("$run" --root "$root" "$image" /)
echo "$out" | grep -q 'folder .* docs'
echo "$out" | grep -q 'file  *23  notes.txt'
# A second copy onto the same name is refused and changes nothing.
if "$run" --root "$root" "$image" /notes.txt /docs/copy.txt >/dev/null; then exit 1; fi
cmp "$root/notes.txt" "$root/docs/copy.txt"
# A missing source is named.
"$run" --root "$root" "$image" /missing.txt /x.txt | grep -q 'cannot open /missing.txt' && exit 0
exit 1
