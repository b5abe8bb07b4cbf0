#!/usr/bin/env bash
# Builds the two example hosts (examples/) as an outside project against an installed package,
# runs them end to end and checks the family side's drawing.
#
#   tools/examples.sh <install prefix>            # this machine's build
#   tools/examples.sh <install prefix> windows    # the MinGW-w64 cross build, run under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$1
target=${2:-native}
build="$prefix/examples-build"
run="$prefix/examples-run"
rm -rf "$run" && mkdir -p "$run"

if [ "$target" = windows ]; then
  cmake -S examples -B "$build" -G Ninja --toolchain "$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
  cmake --build "$build" >/dev/null
  # Beside the installed DLLs, as a Windows host's programs would be.
  cp "$build"/zt_example_*.exe "$prefix/bin/"
  project=("$root/cmake/wine-run.sh" "$prefix/bin/zt_example_project.exe")
  family=("$root/cmake/wine-run.sh" "$prefix/bin/zt_example_family.exe")
else
  cmake -S examples -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$build" >/dev/null
  project=(env LD_LIBRARY_PATH="$prefix/lib" "$build/zt_example_project")
  family=(env LD_LIBRARY_PATH="$prefix/lib" "$build/zt_example_family")
fi

fail() {
  echo "examples: $1" >&2
  for f in project.out project.err family.out family.err; do
    [ -f "$run/$f" ] && { echo "--- $f" >&2; cat "$run/$f" >&2; }
  done
  exit 1
}
# The number of lines of a file (carriage returns of a Windows program dropped) matching a text.
count() { tr -d '\r' <"$run/$1" | grep -cF -- "$2" || true; }

# The programs run in the run folder and are given relative names, the same on both systems.
(cd "$run" && "${project[@]}" messages.bin >project.out 2>project.err) || fail "the project side failed"
(cd "$run" && "${family[@]}" messages.bin out >family.out 2>family.err) || fail "the family side failed"

# The project side's one deliberate refusal, reported with a file name relative to the source tree.
[ "$(count project.err '[warn] Db/ZtInplaceEdit/InplaceEditSharedContent.cpp(')" = 1 ] ||
  fail "the refused style id was not reported with a relative file name"
[ "$(count project.err '[warn] /')" = 0 ] || fail "a report names an absolute path"
[ -s "$run/family.err" ] && fail "the family side reported warnings"

# The drawing: the family's own window and the three reference elements in the project's view,
# in the family styles made from the project's.
[ "$(count family.out 'drawn "Level 1"')" = 4 ] || fail "the view did not draw 4 shapes"
[ "$(count family.out '(the family'"'"'s own), 1 polylines')" = 1 ] || fail "the family's own element was not drawn"
for id in 1001 1002 1003; do
  [ "$(count family.out "(stands for project element $id)")" = 1 ] || fail "project element $id was not drawn"
done
[ "$(count family.out 'line #404040 width 0.5')" = 4 ] || fail "the walls were not drawn in the wall style"
[ "$(count family.out 'line #1f6fb4 width 0.25')" = 1 ] || fail "the door was not drawn in the door style"
[ "$(count family.out 'opened again, it draws the same 4 shapes')" = 1 ] || fail "the saved family draws otherwise"
[ "$(count family.out 'family side: every step succeeded')" = 1 ] || fail "the family side did not finish"
[ -s "$run/out/family.zfam" ] || fail "no family.zfam was written"

# A cut message file is refused with exit code 3 and the byte offset, never a crash.
head -c 100 "$run/messages.bin" >"$run/cut.bin"
set +e
(cd "$run" && "${family[@]}" cut.bin out >cut.out 2>cut.err)
code=$?
set -e
[ "$code" = 3 ] || fail "a cut message file ended the family side with code $code, not 3"
[ "$(count cut.err 'family side: byte ')" = 1 ] || fail "a cut message file was refused without its byte offset"

echo "examples ($target): the project side sent, the family side filed, drew, saved and ended the edit"
