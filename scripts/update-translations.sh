#!/usr/bin/env bash
# Brings every catalogue under translations/ up to date with the texts in the sources.
# Name a new catalogue to start it (translations/tarnel_fr.ts). New texts arrive
# unfinished; translate them with Qt Linguist (linguist6) or by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
"$lupdate" -locations none -no-obsolete -no-ui-lines -I . \
    controlcenter historyview platform preview revstore \
    -ts "${@:-translations/tarnel_de.ts}"
