#!/bin/bash
# Regenerates docs/pimsel.gif, the README's animation, from the pet's own clips.
# Usage: tools/make_readme_animation.sh [BUILD_DIR]   (needs ImageMagick's convert)
set -euo pipefail
SOURCE="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$SOURCE/build}"
cmake --build "$BUILD" --target make_readme_animation
FRAMES="$(mktemp -d /tmp/pimsel-animation.XXXXXX)"
trap 'rm -rf "$FRAMES"' EXIT
"$BUILD/tools/make_readme_animation" "$FRAMES"
arguments=()
while read -r name delay; do
  arguments+=(-delay "$delay" "$FRAMES/$name")
done <"$FRAMES/delays.txt"
convert -loop 0 "${arguments[@]}" -layers Optimize "$SOURCE/docs/pimsel.gif"
echo "wrote $SOURCE/docs/pimsel.gif"
