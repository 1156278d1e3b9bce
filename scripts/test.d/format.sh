#!/usr/bin/env bash
# Every C and C++ source formatted as .clang-format says: clang-format's dry run, any drift an
# error. Fix drift with the same file list and `clang-format -i`.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang-format >/dev/null; then
  echo "SKIP: clang-format is not installed (Debian: clang-format)"
  exit 0
fi
# The commit's sources, in a git checkout or the unpacked source archive.
source scripts/source_tree.sh
files=$(source_files)
mapfile -t sources < <(grep -E '\.(c|cpp|h)$' <<<"$files")
clang-format --dry-run -Werror "${sources[@]}"
echo "${#sources[@]} sources formatted as .clang-format says"
