#!/usr/bin/env bash
# Runs a test program on a Wayland compositor of its own: a headless weston on a
# socket in a private folder, ended with the test. Skips (77) where weston is missing.
set -euo pipefail
command -v weston >/dev/null || { echo "weston is not installed"; exit 77; }
runtime=$(mktemp -d)
trap 'kill "${weston:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-test \
    --idle-time=0 --no-config >"$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do
    [ -S "$runtime/wayland-test" ] && break
    kill -0 "$weston" 2>/dev/null || { cat "$runtime/weston.log"; exit 1; }
    sleep 0.05
done
# Leaks are looked for by the offscreen suites, which run the same windows: here the
# Wayland client library and plugins unloaded at exit leave blocks that the checker
# cannot put down to any code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# An absolute socket path: the test program gives itself a runtime folder of its own.
WAYLAND_DISPLAY=$runtime/wayland-test QT_QPA_PLATFORM=wayland "$@"
