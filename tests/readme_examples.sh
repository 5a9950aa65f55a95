#!/usr/bin/env bash
# Runs the README's examples as a newcomer would, from the top of a clone
# after a build: every ```sh block whose commands use the built programs.
# Each example must succeed and write what it names with -o.
# Usage: readme_examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The clone as the examples see it; what they write stays in $work.
ln -s "$build_dir" "$work/build"
for item in fonts tools; do ln -s "$source_dir/$item" "$work/$item"; done
cp -r "$source_dir/examples" "$work/examples"
cd "$work"

blocks=$(mktemp -d)
awk -v dir="$blocks" '
  /^```sh$/ { n++; file = sprintf("%s/%03d.sh", dir, n); inside = 1; next }
  /^```$/ { inside = 0; next }
  inside { print > file }
' "$source_dir/README.md"

ran=0
for block in "$blocks"/*.sh; do
  # The examples of the programs; building, installing, testing and
  # fuzzing have tests of their own.
  grep -q 'build/cli/' "$block" || continue
  if grep -qE '^(tools/|cmake|build/bench|build-fuzz)' "$block"; then
    echo "a block mixes the programs with other commands: $block" >&2
    exit 1
  fi
  echo "== $(grep -v '^#' "$block" | head -n 1)"
  if ! bash -euo pipefail "$block" >"$work/out.txt" 2>"$work/err.txt"; then
    echo "failed:" >&2
    cat "$block" "$work/err.txt" >&2
    exit 1
  fi
  # Every output an example names is there and holds something.
  for output in $(grep -oE '(^| )(-o|>) +[^ ]+' "$block" | sed -E 's/^ ?(-o|>) +//'); do
    [ "$output" = - ] && continue
    if [ ! -s "$output" ]; then
      echo "no output $output from:" >&2
      cat "$block" >&2
      exit 1
    fi
  done
  ran=$((ran + 1))
done
rm -rf "$blocks"
[ "$ran" -ge 4 ] || { echo "only $ran blocks of examples found" >&2; exit 1; }
echo "all $ran blocks of examples ran"
