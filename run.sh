#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the Control Center
# with its window shown. "./run.sh package" builds the .deb instead.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF
cmake --build "$build" -j2
if [ "${1:-}" = package ]; then
    (cd "$build" && cpack)
    ls "$build"/tarnel_*.deb
    exit 0
fi
exec "$build/controlcenter/tarnel" -show
