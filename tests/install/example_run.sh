# Sourced by the install tests. run_example HOST FOLDER OUT runs HOST on the
# shipped example from FOLDER and writes what it printed, then its exit
# status, to OUT; $source is the source tree.
run_example() {
  local status=0
  (cd "$2" && "$1" "$source/examples/VELMIR.INI" "$source/examples/") >"$3" 2>&1 || status=$?
  echo "exit status $status" >>"$3"
}

# run_packs HOST FOLDER OUT does the same for the host's own rules: the
# list of its packs, and the example folder checked against the default
# pack, found from FOLDER.
run_packs() {
  local status=0
  (cd "$2" && "$1" --list-rules && "$1" --color never "$source/examples/") >"$3" 2>&1 || status=$?
  echo "exit status $status" >>"$3"
}
