#!/bin/sh
# Installs the build tree into a scratch prefix, then builds and runs C
# consumers through find_package (shared and static) and through pkg-config,
# each finding the shipped modules through the package.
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
# The language layer, with the modules folder the CMake package names.
test "$(cat "$work/build/modules-dir.txt")" = "$modules"
sentence="Der Ausschuss wird sich naechste Woche erneut treffen, um den Haushalt der neuen Schule zu besprechen."
LD_LIBRARY_PATH=$prefix/lib "$work/build/language_consumer" "$(cat "$work/build/modules-dir.txt")" "$sentence" | grep '^deu German '
# The installed layer finds the installed modules by itself.
LD_LIBRARY_PATH=$prefix/lib "$work/build/language_consumer" - "$sentence" | grep '^deu German '
test -f "$prefix/share/man/man1/corvala-lid.1"
# The installed tool finds its library and modules by itself.
echo "Le comite se reunira de nouveau la semaine prochaine pour discuter du budget." | "$prefix/bin/corvala-lid" identify
libdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n 1)
PKG_CONFIG_PATH=$libdir pkg-config --exists corvala-langid
cc -std=c11 -D_POSIX_C_SOURCE=200809L "$consumer_dir/../c_api_test.c" -o "$work/pkgconfig_consumer" \
  $(PKG_CONFIG_PATH=$libdir pkg-config --cflags --libs corvala-langid)
LD_LIBRARY_PATH=$(dirname "$libdir") "$work/pkgconfig_consumer"
# pkg-config names the modules folder and links the language layer.
pc_modules=$(PKG_CONFIG_PATH=$libdir pkg-config --variable=modulesdir corvala-langid)
cc -std=c11 "$consumer_dir/../language_consumer.c" -o "$work/pkgconfig_language_consumer" \
  $(PKG_CONFIG_PATH=$libdir pkg-config --cflags --libs corvala-langid)
LD_LIBRARY_PATH=$(dirname "$libdir") "$work/pkgconfig_language_consumer" "$pc_modules" "$sentence" | grep '^deu German '
