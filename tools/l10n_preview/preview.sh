#!/bin/sh
# Builds the preview (preset debug) and renders the locales given (default: de fr) under Xvfb into
# l10n_preview.png (or $OUT).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${OUT:-$PWD/l10n_preview.png}
cd "$root"
cmake --preset debug >/dev/null
cmake --build --preset debug --target ql-l10n-preview >/dev/null
[ $# -gt 0 ] || set -- de fr
"$root/scripts/with_xvfb" -s "-screen 0 2200x1400x24" "$root/build/debug/tools/l10n_preview/ql-l10n-preview" --out "$out" "$@"
