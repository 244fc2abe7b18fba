#!/usr/bin/env bash
# The packages guard passes with the full list, and with a needed build entry
# taken out of it fails naming that entry.
#   check_packages_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
guard=$src/scripts/check-packages
list=$src/scripts/packages.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

if ! "$guard" "$build" "$list" >"$work/out" 2>&1; then
  echo "FAIL: the full list does not pass:"; cat "$work/out"; failed=1
fi

# Each of these is needed by the configure step and pulled in by no other entry.
for entry in libqt6opengl6-dev libblkid-dev libcli11-dev; do
  if ! grep -qx "$entry" "$list"; then
    echo "FAIL: $entry is not in $list"; failed=1; continue
  fi
  grep -vx "$entry" "$list" >"$work/packages.txt"
  if "$guard" "$build" "$work/packages.txt" >"$work/out" 2>&1; then
    echo "FAIL: the list without $entry passes"; failed=1
  elif ! grep -q "add to .*\b$entry\b" "$work/out"; then
    echo "FAIL: the list without $entry fails without naming it:"; cat "$work/out"; failed=1
  else
    echo "ok: without $entry: $(tail -n1 "$work/out")"
  fi
done
exit $failed
