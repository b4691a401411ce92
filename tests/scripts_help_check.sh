#!/usr/bin/env bash
# Each script's --help is its usage comment and nothing else: status 0, and
# every line printed is one of the script's comment lines.
set -uo pipefail
failed=0
for script in scripts/make-page-pictures scripts/make-performance-page scripts/make-play-recording scripts/make-shell-pictures scripts/run-demo scripts/run-tests scripts/test-stages/20-fuzz scripts/test-stages/30-release scripts/test-stages/40-linux-board scripts/test-stages/50-fresh-debian scripts/cross-stage; do
  out=$("$script" --help) || { echo "$script --help: status $?"; failed=1; continue; }
  grep -q "$script" <<<"$out" || { echo "$script --help does not name $script"; failed=1; }
  while IFS= read -r line; do
    grep -qxF -e "# $line" -e "#$line" "$script" || { echo "$script --help printed a line that is no comment: $line"; failed=1; }
  done <<<"$out"
done
exit "$failed"
