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

# The installed test demo, run from a directory of the user's: ./pic first,
# then the installed pictures.
if [ "$board" = sim ]; then
  # demo_pages DIR: pages 1 to 5 of the demo run in DIR, as DIR/frames/00000N.pbm.
  demo_pages() {
    rm -rf "$1/frames"
    (cd "$1" && OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none OSTREL_SIM_FRAMES=frames OSTREL_SIM_SIGINT_AT=picture:5 \
       "$prefix/bin/ostrel-demo" ostrel >out 2>err) || fail "ostrel-demo ostrel in $1: status $?: $(cat "$1/err")"
    [ "$(tail -n 1 "$1/out" | tr -d '\r')" = "Handler:exit" ] || fail "ostrel-demo ostrel in $1 did not reach page 5"
  }
  mkdir -p "$work/own/pic" "$work/elsewhere" "$work/swapped/pic"
  cp "$here"/../../pic/ostrel*.bmp "$work/own/pic/"
  cp "$here/../../pic/ostrel_2.bmp" "$work/swapped/pic/ostrel.bmp"
  for dir in own elsewhere swapped; do demo_pages "$work/$dir"; done
  for page in 4 5; do
    cmp -s "$work/own/frames/00000$page.pbm" "$work/elsewhere/frames/00000$page.pbm" ||
      fail "ostrel-demo away from ./pic shows another page $page than with the pictures in ./pic"
  done
  cmp -s "$work/swapped/frames/000004.pbm" "$work/swapped/frames/000005.pbm" ||
    fail "ostrel-demo shows the installed picture on page 4 although ./pic/ostrel.bmp is there"
  cmp -s "$work/own/frames/000004.pbm" "$work/own/frames/000005.pbm" && fail "pages 4 and 5 show the same picture"
fi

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
