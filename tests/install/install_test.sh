#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks where each file went, and
# runs the installed host on examples/ from another folder, with the rule
# file and with its own packs: its output must be the build-folder host's.
# Usage: install_test.sh BUILD SOURCE BINDIR LIBDIR MANDIR DOCDIR DATADIR BUILT_HOST
set -euo pipefail
source "$(dirname "$0")/example_run.sh"
build="$1" source="$2" bindir="$3" libdir="$4" mandir="$5" docdir="$6" datadir="$7" built_host="$8"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for file in "$bindir/velmir" "$bindir/velmir-host" "$libdir/velmir/libvelmirdl.so" \
    "$bindir/velmir-lsp" "$mandir/man1/velmir-lsp.1.gz" \
    "$mandir/man1/velmir.1.gz" "$mandir/man1/velmir-host.1.gz" "$docdir/README.md" "$docdir/docs/guide.md" "$docdir/LICENSE" \
    "$docdir/copyright" "$mandir/man5/velmir-rules.5.gz"; do
  if [ ! -f "$prefix/$file" ]; then
    echo "not installed: $file" >&2
    failed=1
  fi
done
for pack in "$source"/rules/*.ini; do
  cmp -s "$pack" "$prefix/$datadir/velmir/rules/$(basename "$pack")" ||
    { echo "rule pack not installed as it is: $datadir/velmir/rules/$(basename "$pack")" >&2; failed=1; }
done
for program in velmir velmir-host velmir-lsp; do
  [ -x "$prefix/$bindir/$program" ] || { echo "not executable: $bindir/$program" >&2; failed=1; }
done
"$prefix/$bindir/velmir-lsp" --help >/dev/null || { echo "the installed velmir-lsp does not run" >&2; failed=1; }
unexpected="$(cd "$prefix/$bindir" && ls | grep -v -x -e velmir -e velmir-host -e velmir-lsp || true)"
if [ -n "$unexpected" ]; then
  echo "unexpected in $bindir: $unexpected" >&2
  failed=1
fi

# Another folder, with traps that the installed host must not take up.
elsewhere="$scratch/elsewhere"
mkdir "$elsewhere"
printf '#!/bin/sh\ntouch ran-from-the-current-folder\n' >"$elsewhere/velmir"
chmod 0755 "$elsewhere/velmir"
echo "not a library" >"$elsewhere/libvelmirdl.so"

# RUNNER (run_example or run_packs) with the build-folder host and the
# installed one: both must say the same, and find hits.
compare_hosts() {
  local runner=$1 what=$2
  "$runner" "$built_host" "$elsewhere" "$scratch/built-$what.out"
  "$runner" "$prefix/$bindir/velmir-host" "$elsewhere" "$scratch/installed-$what.out"
  if ! grep -q ': warning: ' "$scratch/built-$what.out"; then
    echo "the build-folder host found nothing ($what):" >&2
    cat "$scratch/built-$what.out" >&2
    failed=1
  fi
  if ! diff -u "$scratch/built-$what.out" "$scratch/installed-$what.out" >&2; then
    echo "the installed host's output differs from the build-folder host's ($what)" >&2
    failed=1
  fi
}
compare_hosts run_example example
compare_hosts run_packs packs
# A broken install: the default pack gone.
rm "$prefix/$datadir/velmir/rules/c-unsafe.ini"
status=0
broken="$(cd "$elsewhere" && "$prefix/$bindir/velmir-host" "$source/examples/" 2>&1)" || status=$?
if [ "$status" != 2 ] || [[ "$broken" != *"expected $prefix/$datadir/velmir/rules/c-unsafe.ini"* ]]; then
  echo "a missing pack gave status $status and: $broken" >&2
  failed=1
fi
if [ -e "$elsewhere/ran-from-the-current-folder" ]; then
  echo "a host ran the scanner of the current folder" >&2
  failed=1
fi
exit "$failed"
