#!/bin/sh
# Installs the build tree into a scratch prefix, then builds and runs a C
# consumer through find_package (shared and static) and through pkg-config.
set -eu
build_dir=$1 consumer_dir=$2 work=$3
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
cmake -S "$consumer_dir" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null
LD_LIBRARY_PATH=$prefix/lib "$work/build/consumer"
"$work/build/consumer_static"
# Real modules from the installed share folder identify real text.
modules=$prefix/share/corvala-langid/modules
answer=$(LD_LIBRARY_PATH=$prefix/lib "$work/build/consumer" "Der Ausschuss wird sich naechste Woche erneut treffen, um den Haushalt der neuen Schule zu besprechen." \
  "$modules/english.lid" "$modules/german.lid" "$modules/french.lid")
echo "$answer"
case "$answer" in German*) ;; *) echo "expected German" >&2; exit 1 ;; esac
# The installed tool finds its library and modules by itself.
echo "Le comite se reunira de nouveau la semaine prochaine pour discuter du budget." | "$prefix/bin/corvala-lid" identify
libdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n 1)
PKG_CONFIG_PATH=$libdir pkg-config --exists corvala-langid
cc -std=c11 -D_POSIX_C_SOURCE=200809L "$consumer_dir/../c_api_test.c" -o "$work/pkgconfig_consumer" \
  $(PKG_CONFIG_PATH=$libdir pkg-config --cflags --libs corvala-langid)
LD_LIBRARY_PATH=$(dirname "$libdir") "$work/pkgconfig_consumer"
