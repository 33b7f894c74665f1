#!/bin/sh
# A host outside the tree, built as the README says: the library built from
# this tree as the README's commands build it (Release, without the tests)
# and installed into a prefix, then a project of its own that finds the
# package. Its CMakeLists.txt is the README's (under "From an installed
# package") and its program the README's complete first host, as written
# there. The library's build folder is kept between runs: a second run
# builds only what changed.
#
#     host_build_test.sh <cmake> <source folder> <build folder> <README.md> <generator> <c++ compiler> [compiler launcher]
set -eu
cmake="$1" source="$2" build="$3" readme="$4" generator="$5" cxx="$6" launcher="${7:-}"
. "$(dirname "$0")/host_common.sh"
work="$build/host_build"
rm -rf "$work/src" "$work/build" "$work/prefix"
write_host_source "$readme" "### From an installed package" "$work/src"

# The README's commands, with this tree, the test's folders and the
# compiler in place of theirs.
for line in "cmake -S . -B build/lib -G Ninja -DCMAKE_BUILD_TYPE=Release -DJM_BUILD_TESTS=OFF" \
            "cmake --build build/lib" "cmake --install build/lib --prefix /opt/jobmanager_db"; do
  grep -qxF "    $line" "$readme" || { echo "the README no longer builds the library with \"$line\""; exit 1; }
done
set -- -G "$generator" -DCMAKE_CXX_COMPILER="$cxx"
[ -z "$launcher" ] || set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
"$cmake" -S "$source" -B "$work/lib" "$@" -DCMAKE_BUILD_TYPE=Release -DJM_BUILD_TESTS=OFF >"$work/lib.out" 2>&1 ||
  { cat "$work/lib.out"; exit 1; }
"$cmake" --build "$work/lib" >"$work/lib.out" 2>&1 || { cat "$work/lib.out"; exit 1; }
"$cmake" --install "$work/lib" --prefix "$work/prefix" >"$work/install.out" 2>&1 || { cat "$work/install.out"; exit 1; }
for f in include/jobmanager_db/Db/KMDBRows.h lib/libjm_library.a lib/cmake/jobmanager_db/jobmanager_dbConfig.cmake \
         lib/jobmanager_db/kmdb_collation.so; do
  [ -f "$work/prefix/$f" ] || { echo "the installation lacks $f"; exit 1; }
done

"$cmake" -S "$work/src" -B "$work/build" "$@" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.out" ||
  { cat "$work/configure.out"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.out" 2>&1 || { cat "$work/build.out"; exit 1; }

answers=$(run_host_twice "$work/build/host")
echo "the library built as Release without the tests, installed into $work/prefix; the host built against it; $answers"
