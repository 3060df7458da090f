#!/bin/sh
# The README's Python steps in a scratch folder: a venv of Debian's python3,
# the build installed into it, the package pip-installed offline from a copy
# of its source (so nothing is written into the checkout), then one call
# that must find the library and the modules by itself.
set -eu
build_dir=$1 source_dir=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
venv=$work/venv
/usr/bin/python3 -m venv --system-site-packages "$venv"
cmake --install "$build_dir" --prefix "$venv" >/dev/null
cp -r "$source_dir" "$work/package"
rm -rf "$work/package/build" "$work/package/corvala_langid.egg-info"  # left by earlier in-tree builds
"$venv/bin/pip" install -q --no-build-isolation --no-index "$work/package"
cd /
answer=$(env -u CORVALA_LANGID_LIBRARY -u CORVALA_LANGID_MODULES -u PYTHONPATH "$venv/bin/python" -c '
import corvala_langid
result = corvala_langid.identify("Der schnelle braune Fuchs springt über den faulen Hund.")
print(result.language, result.reliable)')
echo "$answer"
test "$answer" = "deu True"
