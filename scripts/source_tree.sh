# What the tree is the source of, the same in a git checkout and in an unpacked source archive,
# which has no git history but its MANIFEST: the commit, its time and its files. Sourced.
#   source_is_checkout   whether the tree is the top of a git checkout
#   source_files         the commit's files, one per line: git's in a checkout, MANIFEST's in an
#                        unpacked archive
#   source_commit        the commit's id
#   source_time          the commit's time, seconds since 1970 (the release files' time stamps)
# Each stops with a message in a tree that is neither.
source_manifest=MANIFEST

source_is_checkout() {
  [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]
}

# source_field NAME: the value of MANIFEST's "NAME value" line.
source_field() {
  if [ ! -f "$source_manifest" ]; then
    echo "$PWD is neither a git checkout nor an unpacked source archive (no $source_manifest)" >&2
    return 1
  fi
  sed -n "s/^$1 //p" "$source_manifest"
}

source_files() {
  if source_is_checkout; then
    git ls-tree -r --name-only HEAD
    return
  fi
  local files
  files=$(source_field file) || return 1
  # The files are the tree's own: none by an absolute path or through "..".
  if grep -qE '^/|(^|/)\.\.(/|$)' <<<"$files"; then
    echo "$source_manifest names a file outside the tree" >&2
    return 1
  fi
  printf '%s\n' "$files"
}

source_commit() {
  if source_is_checkout; then
    git rev-parse HEAD
  else
    source_field commit
  fi
}

source_time() {
  if source_is_checkout; then
    git log -1 --format=%ct
  else
    source_field time
  fi
}
