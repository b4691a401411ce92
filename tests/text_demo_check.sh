#!/usr/bin/env bash
# text-demo as a user meets it: its help, its refusals of bad options and
# files (a message on standard error, status 2 or 1), and a run on the
# simulated board in virtual time that ends at Ctrl-C with status 0 and its
# first page lit.
#   text_demo_check.sh TEXT-DEMO [EMULATOR...]
set -uo pipefail
demo=("${@:2}" "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none
unset OSTREL_CONFIG
export XDG_CONFIG_HOME=$work/no-config
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# expect STATUS STDERR-PATTERN ARGS...: the status, and the pattern on
# standard error (or, for status 0, on standard output).
expect() {
  local want=$1 pattern=$2
  shift 2
  "${demo[@]}" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "text-demo $*: status $got, not $want ($(cat "$work/err"))"
  local where=$work/err
  [ "$want" -eq 0 ] && where=$work/out
  grep -q -- "$pattern" "$where" || fail "text-demo $*: no \"$pattern\" in $(cat "$where")"
}

expect 0 "usage: text-demo" --help
expect 2 "text-demo: --bogus: unknown option" --bogus
expect 2 "text-demo: --clock: needs a value" --clock
expect 2 "text-demo: --clock 24:00:00: not a time of day" --clock 24:00:00
expect 2 "text-demo: --clock 9:41: not a time of day" --clock 9:41
expect 1 "text-demo: $work/missing.conf" --config "$work/missing.conf"
printf 'no_such_key = 1\n' >"$work/bad.conf"
expect 1 "bad.conf:1" --config "$work/bad.conf"

# Stopped by SIGINT once its second picture has settled: status 0, nothing
# on standard error, the panel's glass lit where the page is.
OSTREL_SIM_SIGINT_AT=picture:2 OSTREL_SIM_SNAPSHOT="$work/glass.pbm" "${demo[@]}" --clock 23:59:59 \
  >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "a run stopped by SIGINT: status $status ($(cat "$work/err"))"
[ ! -s "$work/err" ] || fail "a run stopped by SIGINT said: $(cat "$work/err")"
lit=$(tail -c 2048 "$work/glass.pbm" 2>/dev/null | od -An -v -tu1 | tr -s ' ' '\n' | grep -vc '^0*$')
[ "${lit:-0}" -gt 100 ] || fail "the glass shows almost nothing lit (${lit:-0} bytes)"

[ "$failed" -eq 0 ] && echo "text-demo: help, refusals and a run as expected"
exit "$failed"
