#!/bin/sh
# Refreshes App/assets/country_codes.json from Debian's data.
# Needs (generation only): iso-codes, libphonenumber-dev, libicu-dev, qt6-base-dev, cmake, g++.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null
"$build/generate_country_codes" /usr/share/iso-codes/json/iso_3166-1.json "$root/App/assets/country_codes.json"
