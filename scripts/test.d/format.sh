#!/usr/bin/env bash
# Every C and C++ source formatted as .clang-format says: clang-format's dry run, any drift an
# error. Fix drift with the same file list and `clang-format -i`.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang-format >/dev/null; then
  echo "SKIP: clang-format is not installed (Debian: clang-format)"
  exit 0
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
else
  mapfile -t sources < <(find src tools plugins tests bench fuzz examples packaging \
    -name '*.c' -o -name '*.cpp' -o -name '*.h')
fi
clang-format --dry-run -Werror "${sources[@]}"
echo "${#sources[@]} sources formatted as .clang-format says"
