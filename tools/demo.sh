#!/usr/bin/env bash
# Builds the release configuration and runs the end-to-end demo.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zt_demo
./build/release/tools/zt_demo
