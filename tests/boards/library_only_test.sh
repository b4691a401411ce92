#!/usr/bin/env bash
# A library-only build (-DOSTREL_PROGRAMS=OFF -DOSTREL_TESTS=OFF), as on a Pi
# that has none of SDL2, giflib and libpng (hidden from CMake here): it
# builds with and without the simulated board; the shared library needs none
# of them; on the simulated board each output that needs one is refused by
# its setting in one line; a board not built in is named with those that are.
#   library_only_test.sh SOURCE_DIR WORK_DIR
source "$(dirname "$0")/../package/common.sh"
src=$1
fresh_work "$2"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON)

# build NAME OPTIONS...: the library alone, in $work/NAME.
build() {
  local name=$1
  shift
  cmake -S "$src" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_PROGRAMS=OFF -DOSTREL_TESTS=OFF \
    -DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="${CXX:-c++}" "${hidden[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; fail "configuring $name"; }
  cmake --build "$work/$name" -j 4 >>"$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "building $name"; }
  local lib=$work/$name/packaging/libostrel.so
  [ -f "$lib" ] || fail "$name: no libostrel.so"
  if readelf -d "$lib" | grep -E 'NEEDED.*(png|gif|SDL)'; then
    fail "$name: libostrel.so needs a library it was built without"
  fi
  # Only what the installed headers declare is exported (packaging/exports.map).
  local others
  others=$(nm -D --defined-only "$lib" | awk '{ print $3 }' |
    grep -vE '^(BMP_Write|DEV_|Font|GUI_|I2C_Write_Byte$|OLED_|Paint|ostrel_|_edata$|_end$|__bss_start$)' |
    cat - <(nm -D --defined-only "$lib" | awk '{ print $3 }' | grep -E '^(DEV_HARDWARE_|SYSFS_GPIO_|hardware_|tr$)') || true)
  [ -z "$others" ] || fail "$name: libostrel.so exports more than its headers declare: ${others:0:300}"
  # grep -q would stop reading early, and pipefail would count nm's broken pipe.
  nm -D --defined-only "$lib" | grep -w DEV_ModuleInit >/dev/null || fail "$name: libostrel.so does not export DEV_ModuleInit"
  printf '#include <DEV_Config.h>\nint main(void) { return DEV_ModuleInit(); }\n' >"$work/$name/start.c"
  "${CC:-cc}" -I"$src/lib/Config" "$work/$name/start.c" -o "$work/$name/start" -L"$work/$name/packaging" -lostrel \
    -Wl,-rpath,"$work/$name/packaging" || fail "$name: a C program does not link"
}

# expect NAME STATUS ERR ENV...: the program's status and its standard error.
expect() {
  local name=$1 status=$2 want=$3
  shift 3
  local err rc=0
  err=$(env OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none "$@" "$work/$name/start" 2>&1 >/dev/null) || rc=$?
  [ "$rc" -eq "$status" ] || fail "$name with $*: status $rc, not $status ($err)"
  [ "$err" = "$want" ] || fail "$name with $*: said '$err', not '$want'"
}

build with-sim
expect with-sim 2 "sim: OSTREL_SIM_RECORD: built without giflib" OSTREL_SIM_RECORD="$work/run.gif"
expect with-sim 2 "sim: OSTREL_SIM_SNAPSHOT: built without libpng" OSTREL_SIM_SNAPSHOT="$work/glass.png"
expect with-sim 2 "sim: OSTREL_SIM_VIEW=window: built without SDL2" OSTREL_SIM_VIEW=window
expect with-sim 0 "" OSTREL_SIM_SNAPSHOT="$work/glass.pbm"
[ -s "$work/glass.pbm" ] || fail "with-sim: the PBM snapshot was not written"

build without-sim -DOSTREL_SIM=OFF -DOSTREL_BOARD=linux
[ ! -e "$work/without-sim/simulator" ] || fail "without-sim: the simulator was built"
expect without-sim 1 "no board \"sim\" in this library (OSTREL_BOARD): the boards built in are linux" OSTREL_BOARD=sim
echo "both library-only builds made without SDL2, giflib and libpng; the settings that need them are refused"
