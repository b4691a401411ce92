#!/usr/bin/env bash
# The Debian packages of a build (cpack -G DEB): libostrel0, libostrel-dev,
# ostrel-tools and python3-ostrel (with the Python module), what each holds
# and depends on (from dpkg-shlibdeps), the status service's unit and user,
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
# The Python module's package, when the build has the module.
python=0
grep -q '^OSTREL_PYTHON:BOOL=ON' "$build/CMakeCache.txt" && python=1
[ "$python" -eq 1 ] && packages+=(python3-ostrel)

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
     '\./usr/include/ostrel/[A-Za-z_]+\.hp?p?')
[ "$shared" -eq 1 ] && dev+=("${lib}libostrel\.so")
holds libostrel-dev "${dev[@]}"
holds ostrel-tools '\./usr/bin/ostrel-(demo|play|frames|pictures|show|stats|doctor)' '\./usr/share/man/man1/ostrel-[a-z]+\.1\.gz' \
  '\./usr/share/man/man5/ostrel-panel\.conf\.5\.gz' '\./usr/share/ostrel/pic/ostrel(_[23])?\.bmp' \
  '\./usr/lib/systemd/system/ostrel-stats\.service' '\./usr/lib/sysusers\.d/ostrel\.conf'
for prog in demo play frames pictures show stats doctor; do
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
# The service's user is made and systemd told of the unit by the tools'
# scripts; the library's own do nothing (dpkg's trigger runs ldconfig).
dpkg-deb -e "$(deb_of ostrel-tools)" "$work/control-tools"
grep -q 'systemd-sysusers ostrel.conf' "$work/control-tools/postinst" || fail "ostrel-tools' postinst makes no user"
grep -q 'daemon-reload' "$work/control-tools/postrm" || fail "ostrel-tools' postrm does not tell systemd"

if [ "$python" -eq 1 ]; then
  py='\./usr/lib/python3/dist-packages/ostrel/'
  holds python3-ostrel "${py}[a-z_]+\.pyi?" "${py}py\.typed" "${py}_ostrel\.cpython-[^/]*\.so" \
    '\./usr/share/doc/python3-ostrel/examples/[a-z]+\.py'
  for f in '__init__\.py' '__init__\.pyi' 'luma\.py' 'py\.typed' '_ostrel\.cpython-[^/]*\.so'; do
    grep -qxE "$py$f" "$work/python3-ostrel.contents" || fail "python3-ostrel holds no ostrel/$f"
  done
  for dep in python3 python3-pil libc6; do
    grep -q "$dep" <<<"$(field python3-ostrel Depends)" || fail "python3-ostrel Depends: $(field python3-ostrel Depends) (no $dep)"
  done
fi

if command -v lintian >/dev/null; then
  lintian --fail-on warning "${debs[@]}" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian has warnings"; }
else
  echo "lintian is not installed: the packages were not checked by it"
fi

mkdir -p "$work/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done

# The status service as packaged: systemd finds nothing to report on its unit
# (beside the targets every systemd system has; man finds its page in the
# package), and its sysusers.d file makes the user and the groups it runs as.
if command -v systemd-analyze >/dev/null && command -v systemd-sysusers >/dev/null; then
  units=$work/unit-root
  cp -a "$work/root/." "$units/"
  cp /usr/lib/systemd/system/*.target "$units/usr/lib/systemd/system/"
  MANPATH="$units/usr/share/man" systemd-analyze verify --root="$units" ostrel-stats.service \
    >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "systemd-analyze verify"; }
  [ ! -s "$work/verify.log" ] || { cat "$work/verify.log"; fail "systemd-analyze verify reported something"; }
  mkdir -p "$units/etc"
  systemd-sysusers --root="$units" ostrel.conf >"$work/sysusers.log" 2>&1 || { cat "$work/sysusers.log"; fail "systemd-sysusers"; }
  grep -q '^ostrel:x:[0-9]*:[0-9]*:ostrel status page:/:/usr/sbin/nologin$' "$units/etc/passwd" || fail "no user ostrel"
  for g in i2c gpio; do grep -q "^$g:" "$units/etc/group" || fail "no group $g"; done
else
  echo "systemd-analyze is not installed: the service unit was not checked"
fi
build_cxx_consumer "$work/root/usr" "$board"
[ "$board" = sim ] && run_consumer "$work/cxx/consumer"

# The Python module imported from the unpacked packages alone, the panel
# shown on the simulated board.
if [ "$python" -eq 1 ] && [ "$board" = sim ]; then
  interpreter=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
  env -u LD_LIBRARY_PATH PYTHONPATH="$work/root/usr/lib/python3/dist-packages" \
    OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none "$interpreter" -c 'import ostrel
with ostrel.Panel() as panel:
    panel.show(bytes(2048))
assert ostrel.__file__.startswith("'"$work/root"'"), ostrel.__file__' || fail "the packaged module does not run"
fi
for p in "${packages[@]}"; do echo "$(basename "$(deb_of "$p")"): Depends: $(field "$p" Depends)"; done
