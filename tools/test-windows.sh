#!/usr/bin/env bash
# The Windows x86-64 build: cross-compiles the DLLs and every test program with MinGW-w64, runs
# the tests under Wine, then checks that an installed package can be found, linked and run by an
# outside Windows project.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=${JOBS:-$(nproc)}
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j "$jobs"
ctest --preset windows-cross -j "$jobs"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build/windows-cross --prefix "$prefix" >/dev/null
cmake -S tests/install -B "$prefix/consumer" -G Ninja --toolchain "$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
      -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
cp "$prefix/consumer/zt_consumer.exe" "$prefix/bin/"
cmake/wine-run.sh "$prefix/bin/zt_consumer.exe"
# The two example hosts, cross-built against the same installed package and run under Wine.
tools/examples.sh "$prefix" windows
