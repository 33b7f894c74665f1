#!/bin/sh
# A host outside the tree, built as the README says: the library installed
# from this build folder into a prefix (its libraries as built: nothing is
# built again), then a project of its own that finds the package. Its
# CMakeLists.txt is the README's (under "From an installed package") and its
# program the README's complete first host, as written there.
#
#     host_build_test.sh <cmake> <build folder> <README.md> <generator> <c++ compiler> [compiler launcher]
set -eu
cmake="$1" build="$2" readme="$3" generator="$4" cxx="$5" launcher="${6:-}"
. "$(dirname "$0")/host_common.sh"
work="$build/host_build"
rm -rf "$work"
write_host_source "$readme" "### From an installed package" "$work/src"

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
set -- -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx"
[ -z "$launcher" ] || set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
"$cmake" -S "$work/src" -B "$work/build" -G "$generator" "$@" >"$work/configure.out" ||
  { cat "$work/configure.out"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.out" 2>&1 || { cat "$work/build.out"; exit 1; }

answers=$(run_host_twice "$work/build/host")
echo "built outside the tree against $work/prefix; $answers"
