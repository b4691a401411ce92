# Shared by the package tests: failing, building the consumers and running
# them on the simulated board. Every test works in its own directory, $work.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# fresh_work DIR: an empty working directory for the test.
fresh_work() {
  work=$1
  rm -rf "$work"
  mkdir -p "$work"
}

# build_cxx_consumer PREFIX BOARD: the C++ consumer (find_package) built
# against the installation in PREFIX, as $work/cxx/consumer; with the CMake
# toolchain file $TOOLCHAIN_FILE when that is set (a cross build).
build_cxx_consumer() {
  cmake -S "$here/cxx" -B "$work/cxx" -DCMAKE_PREFIX_PATH="$1" -DEXPECTED_BOARD="$2" \
    ${TOOLCHAIN_FILE:+-DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE"} -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
    >"$work/cxx.log" 2>&1 || { cat "$work/cxx.log"; fail "configuring the find_package consumer"; }
  cmake --build "$work/cxx" >>"$work/cxx.log" 2>&1 || { cat "$work/cxx.log"; fail "building the find_package consumer"; }
}

# run_consumer PROGRAM: runs it on the simulated board, in virtual time and
# with no loader settings, and compares the glass with what it draws (the
# top left 64 x 32 pixels lit).
run_consumer() {
  local glass=$work/glass.pbm expected=$work/expected.pbm row
  {
    printf 'P4\n128 128\n'
    for ((row = 0; row < 128; row++)); do
      if ((row < 32)); then printf '\xff%.0s' {1..8}; else printf '\0%.0s' {1..8}; fi
      printf '\0%.0s' {1..8}
    done
  } >"$expected"
  rm -f "$glass"
  env -u LD_LIBRARY_PATH OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none OSTREL_SIM_SNAPSHOT="$glass" "$1" ||
    fail "$1 ended with status $?"
  cmp -s "$glass" "$expected" || fail "$1: the panel does not show the consumer's picture"
}
