#!/usr/bin/env bash
# The end-to-end demo: installs what the build needs, builds the release configuration's demo and
# payload inspector, and runs the demo. The project application side starts the family editor
# side as a second process; the exit code is 0 only when every stage succeeded. Options are passed
# on (see zt_demo --help):
#   tools/demo.sh --elements 100000 --out /tmp/demo --quiet
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zt_demo zt_inspect
echo "the payload inspector: $PWD/build/release/tools/zt_inspect (zt_inspect --help)"
exec ./build/release/tools/zt_demo "$@"
