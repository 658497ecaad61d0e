#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need, if missing.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev clang-format
    qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-image-formats-plugins
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-wayland
    libgit2-dev libdtl-dev libpcre2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    tzdata xdg-utils git shared-mime-info weston
    desktop-file-utils appstream man-db dpkg-dev file python3 lintian
    btrfs-progs e2fsprogs libfuse3-dev fuse3 ripgrep libsystemd-dev systemd inotify-tools
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
