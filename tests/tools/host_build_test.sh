#!/bin/sh
# A host outside the tree, built as the README says: the library installed
# from this build folder into a prefix (its libraries as built: nothing is
# built again), then a project of its own that finds the package. Its
# CMakeLists.txt is the README's (under "Building a host against the
# library") and its program the README's "How a host uses it", put in a
# main of its own; run on a fresh folder, it must answer as the snippet's
# comments say.
#
#     host_build_test.sh <cmake> <build folder> <README.md> <generator> <c++ compiler> [compiler launcher]
set -eu
cmake="$1" build="$2" readme="$3" generator="$4" cxx="$5" launcher="${6:-}"
work="$build/host_build"
rm -rf "$work"
mkdir -p "$work/src"
folder=$(mktemp -d /tmp/host_build_XXXXXX)
trap 'rm -rf "$folder"' EXIT

# The first fenced block of the kind after the README's heading.
block() { # <heading> <fence kind>
  awk -v heading="$1" -v fence="\`\`\`$2" '
    $0 == heading { inside = 1; next }
    inside && !open && $0 == fence { open = 1; next }
    open && $0 == "```" { exit }
    open { print }' "$readme"
}
block "## Building a host against the library" cmake >"$work/src/CMakeLists.txt"
block "## How a host uses it" cpp >"$work/snippet.cpp"
[ -s "$work/src/CMakeLists.txt" ] && [ -s "$work/snippet.cpp" ] || { echo "the README's host blocks are not found"; exit 1; }
{
  grep '^#include' "$work/snippet.cpp"
  cat <<'HEAD'
#include <cstdio>

namespace {
int g_used = 0;  // the rows the snippet handed to use()
template <class T>
void use(const T&) { ++g_used; }
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
HEAD
  grep -v '^#include' "$work/snippet.cpp" | sed 's|"/var/lib/jobmanager"|argv[1]|'
  cat <<'TAIL'
    std::printf("used %d, forEachRow %d, count %lld, code %d\n", g_used, rc, count, code);
    kmdb::closeDatabase();
    return 0;
}
TAIL
} >"$work/src/host.cpp"

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
set -- -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx"
[ -z "$launcher" ] || set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
"$cmake" -S "$work/src" -B "$work/build" -G "$generator" "$@" >"$work/configure.out" ||
  { cat "$work/configure.out"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.out" 2>&1 || { cat "$work/build.out"; exit 1; }

# The job written, read back once and once more row by row, none running;
# forEachRow ends with 100.
answer=$("$work/build/host" "$folder/db")
expected="used 2, forEachRow 100, count 0, code 0"
[ "$answer" = "$expected" ] || { echo "the host answered \"$answer\", not \"$expected\""; exit 1; }
echo "built outside the tree against $work/prefix; $answer"
