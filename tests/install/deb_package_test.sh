#!/usr/bin/env bash
# Builds the .deb with cpack, checks that every file lands where Debian
# expects it and that its dependencies were read off the programs, then runs
# the host unpacked from it: it must find its own scanner, filter and packs.
# Usage: deb_package_test.sh BUILD SOURCE BUILT_HOST
set -euo pipefail
source "$(dirname "$0")/example_run.sh"
build="$1" source="$2" built_host="$3"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb="$(ls "$scratch"/out/velmir_*.deb)"

failed=0
expected="./usr/bin/velmir
./usr/bin/velmir-host
./usr/bin/velmir-lsp
./usr/lib/velmir/libvelmirdl.so
./usr/share/doc/velmir/LICENSE
./usr/share/doc/velmir/README.md
./usr/share/doc/velmir/copyright
./usr/share/doc/velmir/docs/ci.md
./usr/share/doc/velmir/docs/development.md
./usr/share/doc/velmir/docs/editor.md
./usr/share/doc/velmir/docs/filter-interface.md
./usr/share/doc/velmir/docs/guide.md
./usr/share/doc/velmir/docs/html-report.png
./usr/share/doc/velmir/docs/performance.md
./usr/share/doc/velmir/docs/scanner-library.md
./usr/share/doc/velmir/docs/windows.md
./usr/share/doc/velmir/examples/VELMIR.INI
./usr/share/doc/velmir/examples/legacy.c
./usr/share/man/man1/velmir-host.1.gz
./usr/share/man/man1/velmir-lsp.1.gz
./usr/share/man/man1/velmir.1.gz
./usr/share/man/man5/velmir-rules.5.gz
./usr/share/velmir/rules/c-unsafe.ini
./usr/share/velmir/rules/cxx-removed.ini
./usr/share/velmir/rules/locale.ini
./usr/share/velmir/rules/posix-removed.ini
./usr/share/velmir/rules/thread-unsafe.ini"
files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)"
if [ "$files" != "$expected" ]; then
  echo "the package holds other files than expected:" >&2
  diff <(echo "$expected") <(echo "$files") >&2 || true
  failed=1
fi
modes="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $NF ~ /usr\/bin\// {print $1}' | sort -u)"
[ "$modes" = "-rwxr-xr-x" ] || { echo "programs not 0755: $modes" >&2; failed=1; }
depends="$(dpkg-deb -f "$deb" Depends)"
case "$depends" in
  *libc6*) ;;
  *) echo "no dependency on the C library: $depends" >&2; failed=1 ;;
esac
description="$(dpkg-deb -f "$deb" Description)"
for program in velmir velmir-host velmir-lsp; do
  case "$description" in
    *"$program "*) ;;
    *) echo "the description does not name $program: $description" >&2; failed=1 ;;
  esac
done
for page in man1/velmir.1.gz man1/velmir-host.1.gz man1/velmir-lsp.1.gz man5/velmir-rules.5.gz; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/man/$page" | gzip -t ||
    { echo "$page is not gzip" >&2; failed=1; }
done

dpkg-deb -x "$deb" "$scratch/root"
# Debug information belongs in no installed program.
for program in "$scratch"/root/usr/bin/* "$scratch"/root/usr/lib/velmir/*.so; do
  if readelf -S "$program" | grep -qE '\.(symtab|debug_)'; then
    echo "${program#"$scratch/root"} is not stripped" >&2
    failed=1
  fi
done
zcat "$scratch/root/usr/share/man/man1/velmir-host.1.gz" | sed -n '/^\.SH SEE ALSO/,/^\.SH/p' | grep -q 'velmir\\-lsp (1)' ||
  { echo "velmir-host(1) SEE ALSO does not name velmir-lsp(1)" >&2; failed=1; }
for program in velmir-host velmir-lsp; do
  version="$("$scratch/root/usr/bin/$program" --version)" || { echo "$program --version failed" >&2; failed=1; }
  case "$version" in
    "$program "[0-9]*) ;;
    *) echo "$program --version printed: $version" >&2; failed=1 ;;
  esac
done
# The man pages' example, on the installed example files.
(cd "$scratch/root/usr/share/doc/velmir" && "$scratch/root/usr/bin/velmir" examples/VELMIR.INI examples/legacy.c) \
  >"$scratch/example.out" || { echo "the installed example does not run" >&2; failed=1; }
grep -q '^=examples/legacy.c~' "$scratch/example.out" ||
  { echo "the installed example gave no hit:" >&2; cat "$scratch/example.out" >&2; failed=1; }
run_example "$built_host" "$scratch" "$scratch/built.out"
run_example "$scratch/root/usr/bin/velmir-host" "$scratch" "$scratch/unpacked.out"
if ! diff -u "$scratch/built.out" "$scratch/unpacked.out" >&2; then
  echo "the packaged host's output differs from the build-folder host's" >&2
  failed=1
fi
run_packs "$built_host" "$scratch" "$scratch/built-packs.out"
run_packs "$scratch/root/usr/bin/velmir-host" "$scratch" "$scratch/unpacked-packs.out"
if ! diff -u "$scratch/built-packs.out" "$scratch/unpacked-packs.out" >&2; then
  echo "the packaged host's packs differ from the build-folder host's" >&2
  failed=1
fi
exit "$failed"
