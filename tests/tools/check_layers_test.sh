#!/usr/bin/env bash
# The layer check on a copy of the tree: the tree as it is passes; each kind
# of upward include planted in the copy is refused, naming its file; includes
# that stay within the rules, however written, pass.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$repo"/platform "$repo"/source "$repo"/objmodel "$repo"/jobmanager "$repo"/tests "$repo"/bench \
      "$repo"/examples "$repo"/tools "$copy"/

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() { "$copy"/tools/check-layers 2>&1; }

if out=$(check); then echo "ok: the tree passes"; else fail "the tree itself: $out"; fi

# plant <expect: refused|passes> <file> <line> <what>
plant() {
  local expect=$1 file=$2 text=$3 what=$4 out rc=0
  mkdir -p "$copy/$(dirname "$file")"
  printf '%s\n' "// planted" "$text" >"$copy/$file"
  out=$(check) || rc=$?
  rm -f "$copy/$file"
  case $expect in
    refused)
      if [ $rc -eq 1 ] && grep -q "^check-layers: $file:2 includes " <<<"$out"; then
        echo "ok: refused: $what"
      else
        fail "not refused: $what (exit $rc): $out"
      fi ;;
    passes)
      if [ $rc -eq 0 ]; then echo "ok: passes: $what"; else fail "refused: $what: $out"; fi ;;
  esac
}

# The four forms the check once missed.
plant refused objmodel/Planted.cpp '#include <jobmanager/KMManageDBForJM.h>' \
      'an angle include of a facade from the object model'
plant refused source/schema/configuration/Planted.cpp '#include "../../../objmodel/KMClient.h"' \
      'a relative include of the object model from the families'
plant refused platform/Planted.h '#include "objmodel/Entities.h"' 'a file directly in platform/'
plant refused platform/Planted.cpp '#include "Db/Tbl/JMJobStats.h"' 'a family from a file directly in platform/'
plant refused platform/log/Planted.hpp '#include "jobmanager/JMAppMgr.h"' 'a .hpp file of the platform'
plant refused source/include/Db/Planted.ipp '#include "objmodel/Entities.h"' 'an .ipp file of the row framework'
# Reached another way: through source/include, by the generated lists' names,
# from the folder of the including file, with blanks in the directive.
plant refused platform/db/Planted.cpp '#include "source/include/Db/Tbl/JMJobStats.h"' \
      'a family from the database layer, through its full path'
plant refused platform/db/Planted.cpp '#include "KMDBFamilyUnits.inc"' 'the generated family list from the database layer'
plant refused platform/log/Planted.cpp '#include "Db/KMDBFamily.h"' 'the row framework from the platform outside its database layer'
plant refused objmodel/Planted.h '#include "KMManageDBForJMMembers.inc"' 'the facade topics from the object model'
plant refused objmodel/sub/Planted.h '#include "../../jobmanager/JMAppMgr.h"' 'a relative include of a facade'
plant refused source/Planted.inc '  #  include <tests/support/DbFixture.h>' 'a test fixture from the families'
plant refused jobmanager/Planted.cpp '#include "bench/BenchDatabase.h"' 'a bench header from the facades'

# What the rules allow passes, however it is written.
plant passes platform/db/Planted.cpp '#include "Db/KMDBFamily.h"' 'the row framework from the database layer'
plant passes platform/db/Planted.cpp '#include "../log/EvDebug.h"' 'a relative include within the platform'
plant passes objmodel/Planted.cpp '#include <Db/Tbl/JMJobStats.h>' 'a family from the object model'
plant passes jobmanager/sub/Planted.cpp '#include "../../objmodel/KMClient.h"' 'the object model from the facades'
plant passes source/Planted.cpp '#include <vector>' 'a standard header'

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
