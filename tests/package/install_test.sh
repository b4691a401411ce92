#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix, used as a user would:
# what is installed, then a C++ program built with find_package and a C
# program built with pkg-config, each run from there on the simulated board.
#   install_test.sh BUILD_DIR WORK_DIR BOARD
source "$(dirname "$0")/common.sh"
build=$1
board=$3
fresh_work "$2"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install"

archive=$(find "$prefix" -name libostrel.a)
[ -n "$archive" ] || fail "no libostrel.a installed"
libdir=$(dirname "$archive")
for f in include/ostrel/DEV_Config.h include/ostrel/OLED_Ostrel.h include/ostrel/GUI_Paint.h \
         include/ostrel/GUI_BMPfile.h include/ostrel/BMP_writer.h include/ostrel/fonts.h \
         bin/ostrel-demo bin/ostrel-play bin/ostrel-frames bin/ostrel-pictures \
         share/ostrel/pic/ostrel.bmp share/ostrel/pic/ostrel_2.bmp share/ostrel/pic/ostrel_3.bmp \
         share/man/man1/ostrel-demo.1 share/man/man1/ostrel-play.1 share/man/man1/ostrel-frames.1 \
         share/man/man1/ostrel-pictures.1 \
         "${libdir#"$prefix"/}/pkgconfig/ostrel.pc" "${libdir#"$prefix"/}/cmake/ostrel/ostrelConfig.cmake"; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
if [ -e "$libdir/libostrel.so" ]; then
  soname=$(readelf -d "$libdir/libostrel.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = libostrel.so.0 ] || fail "the shared library's SONAME is '$soname', not libostrel.so.0"
  [ -f "$libdir/$soname" ] || fail "no $soname beside libostrel.so"
elif [ "$board" != bcm2835 ]; then
  fail "no shared library installed"
fi

# Every header on its own, as C.
for h in "$prefix"/include/ostrel/*.h; do
  echo "#include <ostrel/$(basename "$h")>" | "${CC:-cc}" -std=c99 -Wall -Werror -fsyntax-only -x c -I"$prefix/include" - ||
    fail "$(basename "$h") does not compile as C on its own"
done

# The installed programs run from the prefix.
grep -q ostrelbadapple <<<"$("$prefix/bin/ostrel-demo" --help)" || fail "ostrel-demo --help"
grep -q -- --fps <<<"$("$prefix/bin/ostrel-play" --help)" || fail "ostrel-play --help"
grep -q -- --count <<<"$("$prefix/bin/ostrel-frames" --help)" || fail "ostrel-frames --help"
grep -q DIR <<<"$("$prefix/bin/ostrel-pictures" --help)" || fail "ostrel-pictures --help"

export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --variable=board ostrel)" = "$board" ] || fail "ostrel.pc names the board '$(pkg-config --variable=board ostrel)'"
# shellcheck disable=SC2046 # the flags are words
"${CC:-cc}" -o "$work/c_consumer" "$here/consumer.c" $(pkg-config --cflags --libs ostrel) || fail "building the pkg-config consumer"
build_cxx_consumer "$prefix" "$board"
if [ "$board" = sim ]; then
  run_consumer "$work/c_consumer"
  run_consumer "$work/cxx/consumer"
fi
echo "installed into $prefix; both consumers built$([ "$board" = sim ] && echo " and ran")"
