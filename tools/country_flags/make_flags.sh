#!/bin/sh
# Refreshes App/assets/images/country_flag/<code>.png (lower-case code, 80 x 60) for every country of
# App/assets/country_codes.json from Debian's public-domain flag package iso-flags-png-320x240.
# Needs (generation only): iso-flags-png-320x240 (or its unpacked .deb: pass its usr/share folder as $1),
# python3, ImageMagick.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source_dir=${1:-/usr/share}/iso-flags-png-320x240
out="$root/App/assets/images/country_flag"
mkdir -p "$out"
missing=""
for code in $(python3 -c 'import json,sys; print("\n".join(k.lower() for k in json.load(open(sys.argv[1]))))' \
        "$root/App/assets/country_codes.json"); do
    if [ -f "$source_dir/$code.png" ]; then
        convert "$source_dir/$code.png" -resize 80x60 -strip -define png:exclude-chunks=date,time "$out/$code.png"
    else
        missing="$missing $code"
    fi
done
[ -z "$missing" ] || echo "no flag for:$missing"
