#!/bin/sh
# Re-extracts data/l10n from the Debian packages named in packages.tsv, at
# the versions pinned there. Needs the network and those versions still on
# the mirror: the module rebuild never runs this, it reads data/l10n.
#
# usage: scripts/l10n/fetch.sh [WORK_DIR]    (default: build/l10n)
# The packages are downloaded and unpacked (dpkg-deb -x), never installed.
set -eu
cd "$(dirname "$0")/../.."
work=${1:-build/l10n}
rm -rf "$work/debs" "$work/unpacked" "$work/text"
mkdir -p "$work/debs" "$work/unpacked"

tail -n +2 scripts/l10n/packages.tsv | while IFS="$(printf '\t')" read -r source prefix version; do
  for locale in $(cut -f1 scripts/l10n/locales.tsv | tail -n +2); do
    # Not every locale exists for both sources.
    apt-cache show "$prefix$locale=$version" >/dev/null 2>&1 || continue
    (cd "$work/debs" && apt-get download -q "$prefix$locale=$version" >/dev/null)
  done
done
for deb in "$work"/debs/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -x "$deb" "$work/unpacked/$package"
done
python3 scripts/l10n/extract.py "$work/unpacked" "$work/text"
rm -rf data/l10n/firefox data/l10n/libreoffice
mkdir -p data/l10n
cp -r "$work/text/firefox" "$work/text/libreoffice" data/l10n/
xz -9e -T1 data/l10n/*/*.txt
