#!/bin/sh
# A host that builds the library inside its own tree, as the README says
# (under "Inside the host's own tree"): this tree as its external/jobmanager_db,
# the README's CMakeLists.txt and complete first host, configured as Release.
# The library's files compile optimised, the build makes the libraries and
# not the collation extension, the host answers as the README's host does,
# and the host's installation holds the host alone; with -DJM_INSTALL=ON it
# holds the library's files too, and the extension once the host's build
# made it by naming its target. A configure with no build type gives the
# library's files an optimised default.
#
#     host_subdir_test.sh <cmake> <source folder> <build folder> <README.md> <generator> <c++ compiler> [compiler launcher]
set -eu
cmake="$1" source="$2" build="$3" readme="$4" generator="$5" cxx="$6" launcher="${7:-}"
. "$(dirname "$0")/host_common.sh"
work="$build/host_subdir"
rm -rf "$work/src" "$work/prefix" "$work/installed" "$work/untyped"
write_host_source "$readme" "### Inside the host's own tree" "$work/src"
mkdir -p "$work/src/external"
ln -s "$source" "$work/src/external/jobmanager_db"

set -- -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
[ -z "$launcher" ] || set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"

# How many of the library's files compile, each with the flags named (an
# extended regex); fails when one does not, or none is found.
compiled_with() { # <build folder> <regex>
  awk -v flags="$2" '
    /"command":/ { command = $0 }
    /"file":/ && /\/external\/jobmanager_db\// { files++; if (command !~ flags) { print "compiled without " flags ": " $0; bad++ } }
    END { if (!files) print "no file of the library in the compile commands"; else if (!bad) print files; exit (!files || bad) }
  ' "$1/compile_commands.json"
}

"$cmake" -S "$work/src" -B "$work/untyped" "$@" >"$work/untyped.out" 2>&1 || { cat "$work/untyped.out"; exit 1; }
compiled_with "$work/untyped" ' -O2 ' >"$work/untyped.files" || { cat "$work/untyped.files"; exit 1; }

# The build folder is kept between runs: a second run builds only what
# changed, with the install rules as a host gets them by default and no
# extension left from the run before.
"$cmake" -S "$work/src" -B "$work/build" "$@" -DCMAKE_BUILD_TYPE=Release -UJM_INSTALL >"$work/configure.out" 2>&1 ||
  { cat "$work/configure.out"; exit 1; }
find "$work/build" -name 'kmdb_collation*.so' -delete
compiled_with "$work/build" ' -O3 ' >"$work/release.files" || { cat "$work/release.files"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.out" 2>&1 || { cat "$work/build.out"; exit 1; }
extension=$(find "$work/build" -name 'kmdb_collation*.so')
[ -z "$extension" ] || { echo "the host's build made the collation extension: $extension"; exit 1; }

answers=$(run_host_twice "$work/build/host")

"$cmake" --install "$work/build" --prefix "$work/prefix" >"$work/install.out" 2>&1 ||
  { cat "$work/install.out"; exit 1; }
installed=$(cd "$work/prefix" && find . ! -type d | sort | tr '\n' ' ')
[ "$installed" = "./bin/host " ] || { echo "the host's installation holds $installed, not ./bin/host alone"; exit 1; }

# The library's install rules asked for, and the extension built by naming it.
"$cmake" -S "$work/src" -B "$work/build" -DJM_INSTALL=ON >"$work/configure.out" 2>&1 ||
  { cat "$work/configure.out"; exit 1; }
"$cmake" --build "$work/build" --target kmdb_collation >"$work/build.out" 2>&1 || { cat "$work/build.out"; exit 1; }
"$cmake" --install "$work/build" --prefix "$work/installed" >"$work/install.out" 2>&1 ||
  { cat "$work/install.out"; exit 1; }
for f in bin/host lib/jobmanager_db/kmdb_collation.so lib/libjm_library.a include/jobmanager_db/Db/KMDBRows.h \
         lib/cmake/jobmanager_db/jobmanager_dbConfig.cmake; do
  [ -f "$work/installed/$f" ] || { echo "with -DJM_INSTALL=ON the host's installation lacks $f"; exit 1; }
done
echo "the library's $(cat "$work/release.files") files compiled with -O3 (-O2 with no build type); $answers; installed: $installed;" \
     "with -DJM_INSTALL=ON and the extension built: the library's files and lib/jobmanager_db/kmdb_collation.so too"
