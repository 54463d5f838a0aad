#!/bin/sh
# Makes the manual page of one of the programs from its own --help, at build time:
#   make_man.sh PROGRAM SUMMARY OUTPUT.1.gz
# For tessara-cli every command's help becomes a subsection of COMMANDS.
set -eu
program=$1 summary=$2 output=$3
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

include="$work/include.h2m"
: >"$include"
if "$program" --help | grep -q '^Commands:'; then
  {
    echo '[COMMANDS]'
    "$program" --help | awk '/^Commands:/ { f = 1; next } /^$/ { f = 0 } f { print $1 }' |
      while read -r command; do
        echo ".SS $command"
        echo '.nf'
        # Lines that begin with a dot or a quote are texts, not requests.
        "$program" "$command" --help | sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/'
        echo '.fi'
      done
  } >>"$include"
fi
cat >>"$include" <<'EOT'
[SEE ALSO]
.BR tessara (1),
.BR tessara-cli (1)
EOT

help2man --no-info --no-discard-stderr --name="$summary" --section=1 --include="$include" \
  --output="$work/$name.1" "$program"
gzip -9n -c "$work/$name.1" >"$output"
