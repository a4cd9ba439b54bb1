#!/bin/sh
# Builds the preview in build/l10n-preview (or $BUILD) and renders the locales given (default: de fr)
# under Xvfb into l10n_preview.png (or $OUT).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build/l10n-preview}
out=${OUT:-$PWD/l10n_preview.png}
cmake -S "$root/tools/l10n_preview" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" >/dev/null
[ $# -gt 0 ] || set -- de fr
xvfb-run -a -s "-screen 0 2200x1400x24" "$build/ql-l10n-preview" --out "$out" "$@"
