#!/bin/sh
# Builds only the libraries from the source tree as a consumer would, with
# CLI11, nlohmann-json, simdjson, Qt, GoogleTest and Google Benchmark made unfindable,
# installs them and builds a C program over the language layer with pkg-config.
set -eu
source_dir=$1 work=$2
rm -rf "$work"
cmake -S "$source_dir" -B "$work/build" -DCORVALA_LIBRARIES_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_simdjson=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$work/build" -j2 >/dev/null
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
test ! -e "$work/prefix/bin/corvala-lid"
libdir=$(ls -d "$work"/prefix/lib*/pkgconfig | head -n 1)
cc -std=c11 "$source_dir/tests/api/language_consumer.c" -o "$work/consumer" \
  $(PKG_CONFIG_PATH=$libdir pkg-config --cflags --libs corvala-langid)
LD_LIBRARY_PATH=$(dirname "$libdir") "$work/consumer" - \
  "Le comité se réunira de nouveau la semaine prochaine pour discuter du budget de l'école." | grep '^fra French '
