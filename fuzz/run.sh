#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a while.
# Usage: fuzz/run.sh [seconds per target, default 300]. New crashers land in
# fuzz/findings/; keep the small ones in fuzz/corpus/<kind>/ as test cases.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
if ! command -v clang++ >/dev/null; then
    sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends clang
fi
build=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNEL_FUZZ=ON -DTARNEL_TESTS=OFF -DTARNEL_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j2 --target psd_fuzz rtf_fuzz store_fuzz
testdata=tests/data
mkdir -p fuzz/findings
run() {
    local target=$1; shift
    local work="$build/corpus-$target"
    mkdir -p "$work"
    local seeds=()
    for folder in "$@"; do
        [ -d "$folder" ] && seeds+=("$folder")
    done
    QT_QPA_PLATFORM=offscreen "$build/fuzz/$target" "$work" "${seeds[@]}" \
        -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix=fuzz/findings/"$target"- -print_final_stats=1
}
run psd_fuzz fuzz/corpus/psd "$testdata/pillow/psd" "$testdata/psd-tools/colormodes"
run rtf_fuzz fuzz/corpus/rtf "$testdata/rtf-libreoffice" "$testdata/rtf-striprtf/rtf"
run store_fuzz fuzz/corpus/store
