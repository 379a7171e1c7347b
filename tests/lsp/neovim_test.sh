#!/usr/bin/env bash
# What Neovim shows from velmir-lsp against what velmir-host prints, for a
# file and for its text after an edit in the editor.
# Usage: neovim_test.sh LSP HOST SOURCE
# Status 77 (skipped) when nvim is not installed.
set -euo pipefail
lsp="$1" host="$2" source="$3"
if ! command -v nvim >/dev/null; then
  echo "nvim is not installed: skipped"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
printf '[APIS]\nstrcpy(=1;copies without a bound;use snprintf\ngets(=1;reads without a bound\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\nTODO=1;unfinished\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n' \
  >"$scratch/rules.ini"
# Letters of two and four bytes (a surrogate pair in UTF-16) and a tab before
# hits, and a hit that a marker holds back.
printf 'int main(void) {\n  /* \xc3\xa9t\xc3\xa9 TODO */ strcpy(a, b);\n\t\xf0\x9f\x98\x80 gets(s); strcpy(c, d);\n  gets(t); // velmir: allow "gets("\n}\n' \
  >"$scratch/a.c"

# FILE:LINE:COLUMN: warning: TEXT as LINE:COLUMN:CODE:TEXT, the code being the text up to its first comma.
# The host's status is 1 when it found hits.
host_lines() {
  local status=0
  "$host" "$scratch/rules.ini" "$1" >"$scratch/host.out" || status=$?
  [ "$status" -le 1 ] || { echo "velmir-host failed with status $status" >&2; exit 1; }
  sed -e "s|^$1:||" -e 's|: warning: |:|' "$scratch/host.out" |
    awk -F: '{ text = $0; sub(/^[0-9]+:[0-9]+:/, "", text); code = text; sub(/,.*/, "", code);
               print $1 ":" $2 ":" code ":" text }' | in_place_order
}
# Within a line the host keeps the rules' order, the editor its own.
in_place_order() { sort -t: -k1,1n -k2,2n; }
host_lines "$scratch/a.c" >"$scratch/host-before.txt"
before="$(wc -l <"$scratch/host-before.txt")"
[ "$before" -gt 0 ] || { echo "the host found nothing" >&2; exit 1; }

VELMIR_LSP="$lsp" VELMIR_RULES="$scratch/rules.ini" VELMIR_FILE="$scratch/a.c" VELMIR_OUT="$scratch" \
  VELMIR_EXPECTED_BEFORE="$before" VELMIR_INSERTED="$(printf '\xc3\xa9\xc3\xa9 gets(x);')" \
  timeout 20 nvim --headless --clean -c "luafile $source/tests/lsp/neovim_client.lua" </dev/null

failed=0
if ! diff -u "$scratch/host-before.txt" <(in_place_order <"$scratch/before.txt"); then
  echo "Neovim shows other diagnostics than velmir-host prints for the file" >&2
  failed=1
fi
host_lines "$scratch/edited.c" >"$scratch/host-after.txt"
if ! diff -u "$scratch/host-after.txt" <(in_place_order <"$scratch/after.txt"); then
  echo "Neovim shows other diagnostics than velmir-host prints for the edited text" >&2
  failed=1
fi
exit "$failed"
