#!/bin/sh
# The example host run twice on one folder: each run ends well and walks a
# job of its own through its life; the deployment's rows are written once.
# Between the runs the file is marked as built in another collator version:
# the second run's opening builds the text indexes again and logs it, and
# that line is in the folder's jm.log, not on stderr.
set -eu
demo="$1"
db_child="$2"
folder=$(mktemp -d /tmp/jm_demo_again_XXXXXX)
trap 'rm -rf "$folder"' EXIT
"$demo" "$folder" >"$folder/first.out"
"$db_child" plain "$folder" "UPDATE kmdb_text_order SET version = 'another'" >/dev/null
"$demo" "$folder" >"$folder/second.out" 2>"$folder/second.err"
first=$(sed -n 's/^job \([0-9]*\): no live row left$/\1/p' "$folder/first.out")
second=$(sed -n 's/^job \([0-9]*\): no live row left$/\1/p' "$folder/second.out")
[ -n "$first" ] && [ -n "$second" ] || { echo "a run did not walk its job to the end"; cat "$folder"/*.out; exit 1; }
[ "$first" != "$second" ] || { echo "both runs walked job $first"; exit 1; }
steps() { grep -c '^ *[0-9]*\. ' "$1"; }
[ "$(steps "$folder/first.out")" = "$(steps "$folder/second.out")" ] || { echo "the second run took other steps"; diff "$folder/first.out" "$folder/second.out" || true; exit 1; }
rebuilt='The text collation TSQL_CI_AS was \[another\] and is'
grep -q "$rebuilt" "$folder/jm.log" || { echo "the opening's rebuild is not in jm.log"; cat "$folder/second.err"; exit 1; }
echo "jobs $first and $second, $(steps "$folder/second.out") steps each; the opening's rebuild logged in jm.log"
