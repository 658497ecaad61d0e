#!/usr/bin/env bash
# Brings every catalogue under translations/ up to date with the texts in the sources.
# Name a new catalogue to start it (translations/tarnel_fr.ts). New texts arrive
# unfinished; translate them with Qt Linguist (linguist6) or by hand. The English
# catalogue holds only the texts with a number, whose singular and plural the
# sources cannot spell ("%n file(s)").
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
catalogues=("$@")
[ ${#catalogues[@]} -gt 0 ] || catalogues=(translations/tarnel_*.ts)
for catalogue in "${catalogues[@]}"; do
    only=()
    [[ $catalogue == *_en.ts ]] && only=(-pluralonly)
    "$lupdate" -locations none -no-obsolete -no-ui-lines "${only[@]}" -I . \
        capture cli controlcenter history historyview mount platform preview revstore search service \
        -ts "$catalogue"
done
