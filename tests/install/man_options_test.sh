#!/usr/bin/env bash
# Every option that `velmir-host --help` lists has its place in the man page.
# Usage: man_options_test.sh HOST MAN_PAGE
set -euo pipefail
host="$1" page="$2"

options="$("$host" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]*//' | sort -u)"
if [ -z "$options" ]; then
  echo "no options found in $host --help" >&2
  exit 1
fi
# The page as plain words: roff's \- is a dash, font changes go.
text="$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")"
missing=0
for option in $options; do
  if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text"; then
    echo "$page does not name $option" >&2
    missing=1
  fi
done
exit "$missing"
