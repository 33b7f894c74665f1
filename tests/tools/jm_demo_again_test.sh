#!/bin/sh
# The example host run twice on one folder: each run ends well and walks a
# job of its own through its life; the deployment's rows are written once.
set -eu
demo="$1"
folder=$(mktemp -d /tmp/jm_demo_again_XXXXXX)
trap 'rm -rf "$folder"' EXIT
"$demo" "$folder" >"$folder/first.out"
"$demo" "$folder" >"$folder/second.out"
first=$(sed -n 's/^job \([0-9]*\): no live row left$/\1/p' "$folder/first.out")
second=$(sed -n 's/^job \([0-9]*\): no live row left$/\1/p' "$folder/second.out")
[ -n "$first" ] && [ -n "$second" ] || { echo "a run did not walk its job to the end"; cat "$folder"/*.out; exit 1; }
[ "$first" != "$second" ] || { echo "both runs walked job $first"; exit 1; }
steps() { grep -c '^ *[0-9]*\. ' "$1"; }
[ "$(steps "$folder/first.out")" = "$(steps "$folder/second.out")" ] || { echo "the second run took other steps"; diff "$folder/first.out" "$folder/second.out" || true; exit 1; }
echo "jobs $first and $second, $(steps "$folder/second.out") steps each"
