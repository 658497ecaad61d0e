#!/usr/bin/env bash
# Installs the build into a scratch root, checks what a desktop reads from it, and
# builds the Debian package and checks its contents and dependencies.
# Usage: check-install.sh <build folder>
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
share="$scratch/root/usr/share"

for entry in "$share"/applications/tarnel.desktop "$share"/applications/tarnelview.desktop; do
    desktop-file-validate "$entry" || fail "$entry does not validate"
done
grep -qx 'Exec=tarnelview %f' "$share/applications/tarnelview.desktop" || fail "tarnelview Exec line"
grep -qx 'Categories=Utility;' "$share/applications/tarnel.desktop" || fail "tarnel category"

# Dolphin's service menus are of KDE's own type "Service", which the validator does
# not know; every other complaint counts.
for menu in "$share"/kio/servicemenus/tarnelview*.desktop "$share"/kservices5/ServiceMenus/tarnelview*.desktop; do
    other=$(desktop-file-validate "$menu" 2>&1 | grep -v 'the type is "Service"' || true)
    [ -z "$other" ] || fail "$menu: $other"
    grep -qx 'Exec=tarnelview %f' "$menu" || fail "$menu Exec line"
done
python3 -m py_compile "$share/nautilus-python/extensions/tarnelview.py" ||
    fail "the Nautilus extension does not compile"
python3 -c 'import sys, xml.etree.ElementTree as t
a = t.parse(sys.argv[1]).getroot().find("action")
a, folder = t.parse(sys.argv[1]).getroot().findall("action")
assert a.findtext("command") == "tarnelview %f" and a.findtext("range") == "1"
assert folder.find("directories") is not None and folder.findtext("command") == "tarnelview %f"' \
    "$share/tarnel/tarnelview-thunar.uca.xml" || fail "the Thunar action"
for caja in "$share"/file-manager/actions/tarnelview.desktop "$share"/file-manager/actions/tarnelview-folder.desktop; do
    grep -qx 'Type=Action' "$caja" && grep -qx 'Exec=tarnelview %f' "$caja" &&
        grep -qx 'SelectionCount==1' "$caja" || fail "the Caja action $caja"
done
grep -qx 'MimeTypes=inode/directory;' "$share/file-manager/actions/tarnelview-folder.desktop" ||
    fail "the Caja folder action"
for action in "$share"/nemo/actions/tarnelview.nemo_action "$share"/nemo/actions/tarnelview-folder.nemo_action; do
    grep -qx '\[Nemo Action\]' "$action" && grep -qx 'Exec=tarnelview %F' "$action" &&
        grep -qx 'Selection=s' "$action" || fail "Nemo action $action"
done
grep -qx 'Extensions=dir;' "$share/nemo/actions/tarnelview-folder.nemo_action" || fail "Nemo folder action"

# The service's units validate; systemd finds the program in its search path, which
# here is the scratch root's, so the copies checked name it there.
units="$scratch/units"
mkdir -p "$units" "$scratch/runtime"
chmod 700 "$scratch/runtime"
for unit in system/tarnel@.service user/tarnel.service; do
    [ -s "$scratch/root/usr/lib/systemd/$unit" ] || fail "unit $unit not installed"
    grep -qx 'ExecStart=tarnel-history watch' "$scratch/root/usr/lib/systemd/$unit" || fail "$unit ExecStart"
    sed "s|^ExecStart=tarnel-history|ExecStart=$scratch/root/usr/bin/tarnel-history|" \
        "$scratch/root/usr/lib/systemd/$unit" > "$units/${unit#*/}"
done
(cd "$units" && systemd-analyze verify --man=no ./tarnel@.service) || fail "tarnel@.service does not verify"
(cd "$units" && XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze --user verify --man=no ./tarnel.service) ||
    fail "tarnel.service does not verify"

# `tarnel-history watch` runs the installed capture program in its place.
home="$scratch/home"
mkdir -p "$home/watched" "$home/run"
chmod 700 "$home/run"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" "$scratch/root/usr/bin/tarnel-history" watch "$home/watched" 2>/dev/null &
watcher=$!
for _ in $(seq 600); do [ -S "$home/run/tarnel/service.sock" ] && break; sleep 0.1; done
program=$(readlink "/proc/$watcher/exe" || true)
kill -TERM "$watcher"
wait "$watcher" || fail "the capture service did not end cleanly on SIGTERM"
[ "$program" = "$scratch/root/usr/libexec/tarnel/tarnel-capture" ] ||
    fail "tarnel-history watch ran $program, not the installed capture program"

appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml >/dev/null ||
    fail "metainfo does not validate"
for icon in tarnel tarnelview; do
    [ -s "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon"
done
for page in tarnel tarnelview tarnel-history; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done
"$scratch/root/usr/bin/tarnel" --version | grep -qx "tarnel $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ||
    fail "tarnel --version"

# Installing must not make us the opener of text files (the History View opens none).
apps="$scratch/xdg"
mkdir -p "$apps/config" "$apps/data"
cp -r "$share/applications" "$apps/data/"
update-desktop-database "$apps/data/applications"
opener=$(XDG_DATA_DIRS="$apps/data" XDG_DATA_HOME="$apps/data" XDG_CONFIG_HOME="$apps/config" \
    XDG_CONFIG_DIRS="$apps/config" XDG_CURRENT_DESKTOP=X-Generic xdg-mime query default text/plain)
case "$opener" in tarnel*) fail "text files open with $opener after install" ;; esac
grep -q '^MimeType=' "$share/applications/tarnelview.desktop" && fail "tarnelview.desktop declares MIME types"
for program in tarnel tarnelview tarnel-history; do
    for switch in --help -h; do
        "$scratch/root/usr/bin/$program" "$switch" | grep -q "^Usage: $program" || fail "$program $switch"
    done
done

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/tarnel_*.deb)
# Debian's own checks: not one error or warning.
tags=$(lintian --fail-on error,warning "$deb" 2>/dev/null) || fail "lintian: $tags"
[ -z "$tags" ] || fail "lintian: $tags"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/tarnel ./usr/bin/tarnelview ./usr/bin/tarnel-history ./usr/libexec/tarnel/tarnel-capture ./usr/lib/systemd/user/tarnel.service ./usr/lib/systemd/system/tarnel@.service ./usr/share/man/man1/tarnel-history.1.gz ./usr/share/applications/tarnel.desktop \
    ./usr/share/applications/tarnelview.desktop ./usr/share/man/man1/tarnel.1.gz \
    ./usr/share/man/man1/tarnelview.1.gz ./usr/share/icons/hicolor/scalable/apps/tarnel.svg \
    ./usr/share/nemo/actions/tarnelview.nemo_action ./usr/share/nemo/actions/tarnelview-folder.nemo_action \
    ./usr/share/file-manager/actions/tarnelview.desktop \
    ./usr/share/nautilus-python/extensions/tarnelview.py \
    ./usr/share/tarnel/tarnelview-thunar.uca.xml ./usr/share/doc/tarnel/copyright \
    ./usr/share/doc/tarnel/changelog.gz; do
    grep -qx "$file" <<<"$contents" || fail "package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 qt6-qpa-plugins \
    qt6-image-formats-plugins xdg-utils; do
    grep -q "$package" <<<"$depends" || fail "package does not depend on $package"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in qt6-wayland qt6-translations-l10n; do
    grep -q "$package" <<<"$recommends" || fail "package does not recommend $package"
done
echo "install and package checked"
