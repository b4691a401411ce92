#!/usr/bin/env bash
# The Debian packages of a build (cpack -G DEB): libostrel0, libostrel-dev and
# ostrel-tools, what each holds and depends on (from dpkg-shlibdeps),
# lintian's verdict (no warning that packaging/lintian-overrides does not
# explain), and a C++ program built with find_package against the packages
# unpacked into a fresh root and run from there on the simulated board.
#   deb_test.sh BUILD_DIR WORK_DIR BOARD
source "$(dirname "$0")/common.sh"
build=$1
board=$3
fresh_work "$2"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }

# A shared library comes with the board's own library being one (Debian's
# bcm2835 on amd64 is an archive only).
shared=1
[ -n "$(find "$build" -maxdepth 2 -name 'libostrel.so*' -print -quit)" ] || shared=0
[ "$shared" -eq 1 ] || [ "$board" = bcm2835 ] || fail "no shared library built for the $board board"
packages=(libostrel-dev ostrel-tools)
[ "$shared" -eq 1 ] && packages=(libostrel0 "${packages[@]}")

debs=("$work"/*.deb)
[ ${#debs[@]} -eq ${#packages[@]} ] || fail "cpack made ${#debs[@]} packages, not ${#packages[@]}: ${debs[*]}"
deb_of() { ls "$work/$1"_*.deb 2>/dev/null || fail "no package $1 among ${debs[*]}"; }
for p in "${packages[@]}"; do
  [ "$(dpkg-deb -f "$(deb_of "$p")" Package)" = "$p" ] || fail "$(deb_of "$p") is not the package $p"
done

# holds PACKAGE REGEX...: the package has a file matching each, and nothing
# beyond the lines matched by them and its own doc directory.
lib='\./usr/lib/([a-z0-9_-]+/)?'
holds() {
  local p=$1 contents=$work/$1.contents re
  shift
  dpkg-deb -c "$(deb_of "$p")" | awk '$1 !~ /^d/ { print $6 }' >"$contents"
  for re in "$@"; do
    grep -qxE "$re" "$contents" || fail "$p holds no $re"
  done
  local extra
  extra=$(grep -vxE "$(printf '%s|' "$@" "\./usr/share/doc/$p/(copyright|changelog\.gz)" "\./usr/share/lintian/overrides/$p")" "$contents" || true)
  [ -z "$extra" ] || fail "$p also holds: $extra"
}
[ "$shared" -eq 1 ] && holds libostrel0 "${lib}libostrel\.so\.0" "${lib}libostrel\.so\.0\.[0-9]+"
dev=("${lib}libostrel\.a" "${lib}pkgconfig/ostrel\.pc" "${lib}cmake/ostrel/ostrel[A-Za-z-]*\.cmake"
     '\./usr/include/ostrel/[A-Za-z_]+\.h')
[ "$shared" -eq 1 ] && dev+=("${lib}libostrel\.so")
holds libostrel-dev "${dev[@]}"
holds ostrel-tools '\./usr/bin/ostrel-(demo|play|frames|pictures)' '\./usr/share/man/man1/ostrel-[a-z]+\.1\.gz' \
  '\./usr/share/ostrel/pic/ostrel(_[23])?\.bmp'
for prog in demo play frames pictures; do
  grep -qx "\./usr/bin/ostrel-$prog" "$work/ostrel-tools.contents" || fail "ostrel-tools holds no ostrel-$prog"
  grep -qx "\./usr/share/man/man1/ostrel-$prog\.1\.gz" "$work/ostrel-tools.contents" || fail "no man page of ostrel-$prog"
done

field() { dpkg-deb -f "$(deb_of "$1")" "$2"; }
version=$(field libostrel-dev Version)
if [ "$shared" -eq 1 ]; then
  grep -q "libostrel0 (= $version)" <<<"$(field libostrel-dev Depends)" ||
    fail "libostrel-dev Depends: $(field libostrel-dev Depends) (not libostrel0 of its own version)"
  for dep in libc6 libstdc++6 $([ "$board" = sim ] && echo libpng16-16); do
    grep -q "$dep" <<<"$(field libostrel0 Depends)" || fail "libostrel0 Depends: $(field libostrel0 Depends) (no $dep)"
  done
  dpkg-deb -e "$(deb_of libostrel0)" "$work/control0"
  grep -qx "libostrel 0 libostrel0 (>= $version)" "$work/control0/shlibs" || fail "libostrel0's shlibs: $(cat "$work/control0/shlibs")"
fi
grep -q libc6 <<<"$(field ostrel-tools Depends)" || fail "ostrel-tools Depends: $(field ostrel-tools Depends)"
[ "$(field ostrel-tools Suggests)" = ffmpeg ] || fail "ostrel-tools Suggests: $(field ostrel-tools Suggests)"

if command -v lintian >/dev/null; then
  lintian --fail-on warning "${debs[@]}" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian has warnings"; }
else
  echo "lintian is not installed: the packages were not checked by it"
fi

mkdir -p "$work/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done
build_cxx_consumer "$work/root/usr" "$board"
[ "$board" = sim ] && run_consumer "$work/cxx/consumer"
for p in "${packages[@]}"; do echo "$(basename "$(deb_of "$p")"): Depends: $(field "$p" Depends)"; done
