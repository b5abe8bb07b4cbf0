#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, when it is missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          libprotobuf-dev protobuf-compiler libxxhash-dev)
# The peers of the payload benchmark (bench/ only, never linked into the libraries).
packages+=(libflatbuffers-dev flatbuffers-compiler libcapnp-dev capnproto)
# JSON for the tools (the payload inspector); header-only, also used by the Windows build.
packages+=(nlohmann-json3-dev)
# The demo: a CJK font for the Chinese view names in its pictures and report page, Chromium to
# render the report page in its test, GNU time for the large-run measurement (tools/demo-large.sh).
packages+=(fonts-wqy-microhei chromium time)
# The API reference (docs/Doxyfile.in), checked by the tests.
packages+=(doxygen)
# The Windows cross build (windows-cross preset): MinGW-w64 with POSIX threads, Wine to run its
# tests, GoogleTest's sources to build it for Windows.
packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
