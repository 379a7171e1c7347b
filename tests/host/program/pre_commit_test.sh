#!/usr/bin/env bash
# The project's pre-commit hook run by pre-commit itself, offline, on a small
# repository: first with try-repo on every file, then installed, as the
# gate of real commits. A hit stops the commit; none lets it through.
# Usage: pre_commit_test.sh HOST SOURCE_TREE
# Status 77 (skipped) when pre-commit is not installed.
set -euo pipefail
host="$1" source="$2"
if ! command -v pre-commit >/dev/null; then
  echo "pre-commit is not installed: skipped"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# Nothing of the user's: no settings, no cache, and no network needed.
export HOME="$scratch/home" PRE_COMMIT_HOME="$scratch/cache" XDG_CACHE_HOME="$scratch/cache"
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.invalid
export GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.invalid
export http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 no_proxy=
mkdir -p "$HOME" "$scratch/bin"
# language: system finds the host on PATH.
printf '#!/bin/sh\nexec "%s" "$@"\n' "$host" >"$scratch/bin/velmir-host"
chmod +x "$scratch/bin/velmir-host"
export PATH="$scratch/bin:$PATH"

fail() { echo "FAILED: $*" >&2; exit 1; }

# The hooks' repository: the project's own hook file, committed.
hooks="$scratch/hooks"
git init -q "$hooks"
cp "$source/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -qm hooks
revision="$(git -C "$hooks" rev-parse HEAD)"

work="$scratch/work"
git init -q "$work"
cd "$work"
printf '[APIS]\nstrcpy(=2;copies without a bound;use snprintf()\n[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n' >VELMIR.INI
printf 'int main(void) { return 0; }\n' >clean.c
git add VELMIR.INI clean.c
git commit -qm start --no-verify

# try-repo on every file: the rule file is left out, a clean file passes.
status=0
pre-commit try-repo "$hooks" velmir --all-files >"$scratch/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/out"; fail "try-repo on a clean commit: status $status"; }
# A file whose name starts with "-" and holds a hit fails it, naming the hit.
printf 'void f(char *a) { strcpy(a, "x"); }\n' >-dash.c
git add -- -dash.c
status=0
pre-commit try-repo "$hooks" velmir --all-files >"$scratch/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$scratch/out"; fail "try-repo on a hit: status $status"; }
grep -q -- '^-dash.c:1:19: warning: strcpy(,copies without a bound. Fix: use snprintf()$' "$scratch/out" ||
  { cat "$scratch/out"; fail "try-repo does not show the hit"; }
git rm -q --cached -- -dash.c
rm -- -dash.c

# Installed from a configuration, as users have it, with args of its own
# (a rule pack): the gate of commits.
printf 'repos:\n- repo: %s\n  rev: %s\n  hooks:\n  - id: velmir\n    args: [--rules, c-unsafe, --]\n' \
  "$hooks" "$revision" >.pre-commit-config.yaml
git add .pre-commit-config.yaml
pre-commit install >/dev/null
git commit -qm "the hook's configuration" >"$scratch/out" 2>&1 || { cat "$scratch/out"; fail "a commit without hits"; }
printf 'void g(char *a) { strcpy(a, "y"); }\n' >hit.c
git add hit.c
if git commit -qm "a hit" >"$scratch/out" 2>&1; then
  fail "a commit with a hit went through"
fi
grep -q '^hit.c:1:19: warning: strcpy(,' "$scratch/out" || { cat "$scratch/out"; fail "the commit does not show the hit"; }
[ "$(git rev-list --count HEAD)" -eq 2 ] || fail "the commit with a hit was made"
printf 'void g(char *a) { snprintf(a, 2, "y"); }\n' >hit.c
git add hit.c
git commit -qm "fixed" >"$scratch/out" 2>&1 || { cat "$scratch/out"; fail "the fixed commit"; }
[ "$(git rev-list --count HEAD)" -eq 3 ] || fail "the fixed commit was not made"
echo "pre-commit: a hit stops the commit, none lets it through"
