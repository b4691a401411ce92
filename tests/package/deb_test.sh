#!/usr/bin/env bash
# The Debian package of a build (cpack -G DEB): its contents, its dependencies
# (from dpkg-shlibdeps), lintian's verdict, and a C++ program built with
# find_package against the package unpacked into a fresh root and run from
# there on the simulated board.
#   deb_test.sh BUILD_DIR WORK_DIR BOARD
source "$(dirname "$0")/common.sh"
build=$1
board=$3
fresh_work "$2"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/ostrel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single ostrel .deb: $(ls "$work")"
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
expect() { grep -qxE "$1" "$work/contents" || fail "the package holds no $1"; }
expect './usr/lib/([a-z0-9_-]+/)?libostrel\.a'
if [ "$board" != bcm2835 ] || grep -q 'libostrel\.so' "$work/contents"; then
  expect './usr/lib/([a-z0-9_-]+/)?libostrel\.so\.0\.[0-9]+'
fi
expect './usr/lib/([a-z0-9_-]+/)?pkgconfig/ostrel\.pc'
expect './usr/lib/([a-z0-9_-]+/)?cmake/ostrel/ostrelConfig\.cmake'
expect './usr/include/ostrel/DEV_Config\.h'
expect './usr/bin/ostrel-demo'
expect './usr/share/man/man1/ostrel-demo\.1\.gz'
expect './usr/share/ostrel/pic/ostrel\.bmp'
expect './usr/share/doc/ostrel/copyright'
expect './usr/bin/ostrel-show'
expect './usr/bin/ostrel-stats'
expect './usr/share/man/man1/ostrel-stats\.1\.gz'
expect './usr/lib/systemd/system/ostrel-stats\.service'
expect './usr/bin/ostrel-doctor'
expect './usr/share/man/man1/ostrel-doctor\.1\.gz'
expect './usr/lib/sysusers\.d/ostrel\.conf'

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 $([ "$board" = sim ] && echo libpng16-16); do
  grep -q "$lib" <<<"$depends" || fail "Depends: $depends (no $lib)"
done

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian found errors"; }
else
  echo "lintian is not installed: the package was not checked by it"
fi

dpkg-deb -x "$deb" "$work/root"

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
echo "$(basename "$deb"): Depends: $depends"

# The Python module's package, when the build has the module.
if grep -q '^OSTREL_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  pydebs=("$work"/python3-ostrel_*.deb)
  [ -f "${pydebs[0]}" ] || fail "no python3-ostrel package: $(ls "$work")"
  pydeb=${pydebs[0]}
  dpkg-deb -c "$pydeb" | awk '{ print $6 }' >"$work/py-contents"
  for f in '__init__\.py' '__init__\.pyi' 'luma\.py' 'py\.typed' '_ostrel\.cpython-[^/]*\.so'; do
    grep -qxE "\./usr/lib/python3/dist-packages/ostrel/$f" "$work/py-contents" || fail "python3-ostrel holds no ostrel/$f"
  done
  grep -qx './usr/share/doc/python3-ostrel/copyright' "$work/py-contents" || fail "python3-ostrel holds no copyright file"
  pydepends=$(dpkg-deb -f "$pydeb" Depends)
  for dep in python3 python3-pil libc6; do
    grep -q "$dep" <<<"$pydepends" || fail "python3-ostrel Depends: $pydepends (no $dep)"
  done
  if command -v lintian >/dev/null; then
    lintian --fail-on error "$pydeb" >"$work/py-lintian.log" 2>&1 || { cat "$work/py-lintian.log"; fail "lintian found errors in python3-ostrel"; }
  fi
  # Imported from the unpacked package alone, the panel shown on the simulated board.
  dpkg-deb -x "$pydeb" "$work/pyroot"
  python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ "$board" = sim ] && { env -u LD_LIBRARY_PATH PYTHONPATH="$work/pyroot/usr/lib/python3/dist-packages" \
    OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none "$python" -c 'import ostrel
with ostrel.Panel() as panel:
    panel.show(bytes(2048))
assert ostrel.__file__.startswith("'"$work/pyroot"'"), ostrel.__file__' || fail "the packaged module does not run"; }
  echo "$(basename "$pydeb"): Depends: $pydepends"
fi
