#!/usr/bin/env bash
# The README's pipeline for a video on standard input, run as it stands there
# (with this build's ostrel-play and a clip twice as wide as high): ffmpeg
# says nothing, the player plays it, and the glass shows the clip's aspect,
# white across the middle half with black bars above and below.
#   readme_pipeline_check.sh README PLAYER WORK_DIR
set -euo pipefail
readme=$1 player=$2 work=$3
command -v ffmpeg >/dev/null || { echo "skipped: ffmpeg is not installed (scripts/install-deps test)"; exit 77; }
rm -rf "$work" && mkdir -p "$work"

line=$(grep -E '^ +ffmpeg .*\| build/run/ostrel-play -$' "$readme" | head -n 1 | sed 's/^ *//')
[ -n "$line" ] || { echo "FAIL: no 'ffmpeg ... | build/run/ostrel-play -' line in $readme"; exit 1; }
grep -q 'my-video.mp4' <<<"$line" || { echo "FAIL: the pipeline names no my-video.mp4: $line"; exit 1; }
ffmpeg -loglevel error -f lavfi -i color=white:size=256x128:rate=25:duration=0.2 -pix_fmt yuv420p "$work/clip.mp4"
command=${line//my-video.mp4/$work/clip.mp4}
command=${command//build\/run\/ostrel-play/$player}

status=0
OSTREL_SIM_CLOCK=virtual OSTREL_SIM_VIEW=none OSTREL_SIM_SNAPSHOT="$work/glass.pbm" \
  bash -o pipefail -c "$command" >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" -eq 0 ] || { cat "$work/err"; echo "FAIL: the pipeline ended with status $status"; exit 1; }
[ ! -s "$work/err" ] || { cat "$work/err"; echo "FAIL: the pipeline wrote to standard error"; exit 1; }
# Lit pixels a row (ffmpeg's own dithering may leave dark pixels in the white: at least three in four lit).
[ "$(head -c 11 "$work/glass.pbm")" = "$(printf 'P4\n128 128\n')" ] || { echo "FAIL: no glass snapshot"; exit 1; }
bad=$(od -An -v -tu1 -j11 "$work/glass.pbm" | tr -s ' ' '\n' | grep -v '^$' | awk '
  { for (b = $1; b > 0; b = int(b / 2)) lit[int((NR - 1) / 16)] += b % 2 }
  END { for (r = 0; r < 128; r++) if ((r < 32 || r >= 96) ? lit[r] > 0 : lit[r] < 96) printf "%d (%d lit) ", r, lit[r] }')
[ -z "$bad" ] || { echo "FAIL: the glass does not show the 2:1 clip on black bars (rows 32 to 95 lit); rows $bad: $line"; exit 1; }
echo "the README's pipeline played the clip on black bars, quietly: $line"
