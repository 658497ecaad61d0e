#!/usr/bin/env bash
# Fails when lupdate would change a catalogue (a text of the sources is missing from
# it, or it keeps one the sources dropped) or when a text is left untranslated.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for catalogue in "$source_dir"/translations/*.ts; do
    copy="$scratch/$(basename "$catalogue")"
    cp "$catalogue" "$copy"
    "$source_dir/scripts/update-translations.sh" "$copy" > "$scratch/lupdate.log" 2>&1
    if ! diff -u "$catalogue" "$copy"; then
        echo "$catalogue is not up to date: run scripts/update-translations.sh"
        status=1
    fi
    if grep -n 'type="unfinished"' "$catalogue"; then
        echo "$catalogue has untranslated texts"
        status=1
    fi
done
exit $status
