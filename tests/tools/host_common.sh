# What the two host tests share (sourced): the README's blocks, and the
# README's first host run twice on one fresh folder.

# The first fenced block of the kind after the README's heading.
readme_block() { # <README.md> <heading> <fence kind>
  awk -v heading="$2" -v fence="\`\`\`$3" '
    $0 == heading { inside = 1; next }
    inside && !open && $0 == fence { open = 1; next }
    open && $0 == "```" { exit }
    open { print }' "$1"
}

# The README's first host and the CMakeLists.txt under <heading>, in <src>.
write_host_source() { # <README.md> <heading> <src>
  mkdir -p "$3"
  readme_block "$1" "## A complete first host" cpp >"$3/host.cpp"
  readme_block "$1" "$2" cmake >"$3/CMakeLists.txt"
  [ -s "$3/host.cpp" ] && [ -s "$3/CMakeLists.txt" ] ||
    { echo "the README's host blocks are not found (\"## A complete first host\", \"$2\")"; exit 1; }
}

# Run on a fresh folder, the host writes the deployment and a job, reads it
# back once and once more with the zorbit's other jobs, none running;
# forEachRow ends with 100. Run again there, it keeps the deployment and
# writes the next job. Prints both answers.
run_host_twice() { # <host program>
  folder=$(mktemp -d /tmp/host_run_XXXXXX)
  first=$("$1" "$folder/db") || { rm -rf "$folder"; echo "the host failed: $first" >&2; exit 1; }
  second=$("$1" "$folder/db") || { rm -rf "$folder"; echo "the host failed again: $second" >&2; exit 1; }
  rm -rf "$folder"
  job=$(echo "$first" | sed -n 's/^job \([0-9]*\): .*/\1/p')
  [ -n "$job" ] && [ "$job" -gt 0 ] || { echo "the host wrote no job: \"$first\"" >&2; exit 1; }
  expected="job $job: inserted 0, read 0, used 2, forEachRow 100, running 0, code 0"
  [ "$first" = "$expected" ] || { echo "the host answered \"$first\", not \"$expected\"" >&2; exit 1; }
  expected="job $((job + 1)): inserted 0, read 0, used 3, forEachRow 100, running 0, code 0"
  [ "$second" = "$expected" ] || { echo "run again, the host answered \"$second\", not \"$expected\"" >&2; exit 1; }
  echo "$first / $second"
}
