#!/usr/bin/env bash
# A C-only CMake project that adds the library's source tree and links the
# target `ostrel` with the plain header names, run on the simulated board.
#   source_tree_test.sh SOURCE_DIR WORK_DIR
source "$(dirname "$0")/common.sh"
fresh_work "$2"
cmake -S "$here/c" -B "$work/c" -G Ninja -DOSTREL_SOURCE_DIR="$1" -DOSTREL_BOARD=sim \
  -DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="${CXX:-c++}" >"$work/c.log" 2>&1 || { cat "$work/c.log"; fail "configuring"; }
cmake --build "$work/c" --target consumer >>"$work/c.log" 2>&1 || { tail -n 40 "$work/c.log"; fail "building"; }
run_consumer "$work/c/consumer"
