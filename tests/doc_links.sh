#!/usr/bin/env bash
# Checks that every relative link and picture of the README, CONTRIBUTING.md
# and the guides in docs/ points at a file of the clone, and that a link's
# #anchor names a heading of the file it points at, so that moving a text
# from one guide to another cannot leave a reader at a dead end.
# Usage: doc_links.sh SOURCE_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
source_dir=$1

# The text a reader sees as links: fenced blocks and code spans left out,
# lines joined so that a link's words may break across them.
prose() {
  awk '/^```/ { inside = !inside; next } !inside' "$1" | tr '\n' ' ' | sed 's/`[^`]*`//g'
}

# A heading's anchor as the web view makes it: lower case, punctuation
# dropped, blanks as hyphens.
anchors() {
  awk '/^```/ { inside = !inside; next } !inside && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    sed 's/`//g' | tr '[:upper:]' '[:lower:]' | sed 's/[^[:alnum:] _-]//g; s/ /-/g'
}

checked=0
broken=0
for doc in "$source_dir"/README.md "$source_dir"/CONTRIBUTING.md "$source_dir"/docs/*.md; do
  [ -e "$doc" ] || { echo "missing: ${doc#"$source_dir"/}" >&2; broken=$((broken + 1)); continue; }
  name=${doc#"$source_dir"/}
  dir=$(dirname "$doc")
  while IFS= read -r target; do
    case $target in
      *://* | mailto:*) continue ;;
    esac
    path=${target%%#*}
    anchor=
    [ "$path" != "$target" ] && anchor=${target#*#}
    file=$doc
    [ -n "$path" ] && file=$dir/$path
    checked=$((checked + 1))
    if [ ! -e "$file" ]; then
      echo "$name: $target: no such file" >&2
      broken=$((broken + 1))
    elif [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      echo "$name: $target: no heading with that anchor" >&2
      broken=$((broken + 1))
    fi
  done < <(prose "$doc" | grep -oE '\]\([^) ]+' | sed 's/^](//' || true)
done
[ "$broken" -eq 0 ] || { echo "$broken broken links" >&2; exit 1; }
[ "$checked" -ge 20 ] || { echo "only $checked links found: is the link pattern still right?" >&2; exit 1; }
echo "all $checked relative links and pictures resolve"
