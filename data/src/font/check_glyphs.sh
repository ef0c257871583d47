#!/usr/bin/env bash
# Makes the vector font's glyphs again from their sources and fails when
# canvas2d/vector_font_glyphs.cpp differs from what they make. The sources
# are not needed to build the program, so where they are not installed the
# check is skipped (exit 77): the Hershey fonts in /usr/share/hershey-fonts
# (or $VAMO_HERSHEY_FONTS), hanzi-writer-data where $VAMO_HANZI_WRITER_DATA
# names its folder (docs/design.md, "The 2D canvas", says how to install
# both).
set -euo pipefail
cd "$(dirname "$0")/../../.."
hershey="${VAMO_HERSHEY_FONTS:-/usr/share/hershey-fonts}"
hanzi="${VAMO_HANZI_WRITER_DATA:-}"
if [[ ! -f "$hershey/rowmans.jhf" || -z "$hanzi" || ! -f "$hanzi/package.json" ]]; then
  echo "check_glyphs.sh: the font's sources are not installed; skipped." >&2
  exit 77
fi
exec python3 data/src/font/make_vector_font.py --hershey "$hershey" --hanzi "$hanzi" --check
