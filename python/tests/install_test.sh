#!/usr/bin/env bash
# `cmake --install` of the Python module: into /usr/local (staged with
# DESTDIR) it lands where that Python looks with no settings at all; into a
# prefix of one's own, in its site-packages. Either way it imports from there
# alone and shows a picture on the simulated board.
#   install_test.sh BUILD_DIR WORK_DIR PYTHON
set -euo pipefail
build=$1 work=$2 python=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"

# run_from DIR: imports ostrel from DIR only and shows a picture.
run_from() {
  (cd "$work" && env -u LD_LIBRARY_PATH PYTHONPATH="$1" PYTHONNOUSERSITE=1 OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none \
    "$python" -c 'import sys, ostrel
assert ostrel.__file__.startswith(sys.argv[1]), ostrel.__file__
with ostrel.Panel() as panel:
    panel.show(bytes(2048))
print(ostrel.__version__)' "$1") || fail "ostrel does not run from $1"
}

DESTDIR=$work/dest cmake --install "$build" --prefix /usr/local --component python3-ostrel >"$work/local.log" ||
  fail "cmake --install --prefix /usr/local"
found=$(cd "$work/dest" && find . -name __init__.py -path '*/ostrel/*' | sed 's|^\.||; s|/ostrel/__init__.py$||')
[ -n "$found" ] || fail "nothing installed under /usr/local: $(cat "$work/local.log")"
"$python" -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$found" ||
  fail "installed into $found, which $python does not look in"
[ -f "$work/dest$found/ostrel/luma.py" ] && [ -f "$work/dest$found/ostrel/__init__.pyi" ] || fail "luma.py or the stubs missing in $found"
run_from "$work/dest$found"

cmake --install "$build" --prefix "$work/prefix" --component python3-ostrel >"$work/prefix.log" || fail "cmake --install --prefix"
own=$(find "$work/prefix" -name __init__.py -path '*/ostrel/*' -printf '%h\n' | sed 's|/ostrel$||')
[[ "$own" == "$work"/prefix/lib/python3*/site-packages ]] || fail "installed into '$own' in a prefix of one's own"
run_from "$own"
echo "into /usr/local: $found; into a prefix: $own"
