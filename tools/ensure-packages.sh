# Sourced by the other scripts: makes sure the Debian packages named as
# arguments are installed, installing them when run as root.
ensure_packages() {
  install_missing_packages --install-recommends "$@"
}

# The same, without the packages that the named ones only recommend (wine's
# recommendations pull in a desktop's worth).
ensure_packages_without_recommends() {
  install_missing_packages --no-install-recommends "$@"
}

install_missing_packages() {
  local recommends="$1"
  shift
  local missing=()
  local package
  for package in "$@"; do
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$recommends" "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y $recommends ${missing[*]}" >&2
    exit 1
  fi
}

build_packages=(cmake g++ make pkg-config python3 libgtest-dev libgmock-dev libvectorscan-dev nlohmann-json3-dev dpkg-dev file git neovim)
# Real programs that tests drive: a browser that reads the HTML report,
# pre-commit that runs the hook.
test_packages=(chromium pre-commit)
# Only tools/run-hardening.sh (CI) needs these: libFuzzer comes with clang's
# runtime libraries, memcheck with valgrind, dpkg-buildflags with dpkg-dev.
hardening_packages=(clang libclang-rt-dev valgrind)
# Only the benchmark (bench/run.sh, and its smoke run in CI) needs these.
bench_packages=(universal-ctags ripgrep hyperfine time libbenchmark-dev)
# Only tools/run-windows-tests.sh (CI) needs these: the cross compilers,
# GoogleTest's sources and the JSON headers (the host's) for the build, wine
# to run its tests.
windows_packages=(cmake make mingw-w64 wine64 googletest nlohmann-json3-dev)
