#!/usr/bin/env bash
# What `cmake --install` lays out and the .deb that CPack builds from the
# same build: every file in its place, the desktop file and man pages valid,
# bash completion answering, and the package's Depends read from the binaries.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

dest=$work/root
DESTDIR=$dest cmake --install "$build" --prefix /usr/local >/dev/null || fail "cmake --install"
prefix=$dest/usr/local
expected=(
  bin/kestrova bin/kestrova-gui
  share/applications/kestrova.desktop
  share/icons/hicolor/scalable/apps/kestrova.svg
  share/man/man1/kestrova.1.gz share/man/man1/kestrova-gui.1.gz
  share/bash-completion/completions/kestrova
  share/kestrova/config.ini share/kestrova/Languages/English.ini
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/kestrova.png"); done
for f in "${expected[@]}"; do [ -s "$prefix/$f" ] || fail "$f was not installed"; done
# A PNG's width and height stand big-endian at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 16 48 256; do
  got=$(png_size "$prefix/share/icons/hicolor/${size}x${size}/apps/kestrova.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
"$prefix/bin/kestrova" --version | grep -qx 'kestrova [0-9.]*' || fail "the installed kestrova gives no version"

desktop-file-validate "$prefix/share/applications/kestrova.desktop" || fail "desktop-file-validate"

for page in kestrova kestrova-gui; do
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$work/warnings")
  grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "man -l does not render $page(1)"
  [ ! -s "$work/warnings" ] || { fail "$page(1) has roff warnings:"; cat "$work/warnings"; }
done

# Completion of a subcommand's options, as bash asks for it.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  words=$(bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
    COMP_WORDS=(kestrova recover --a); COMP_CWORD=2; COMP_LINE="kestrova recover --a"; COMP_POINT=${#COMP_LINE}
    _kestrova kestrova --a recover; printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/kestrova")
  [ "$(sort <<<"$words" | tr '\n' ' ')" = "--all --allow-same-device " ] || fail "completion of 'recover --a': $words"
  words=$(bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
    COMP_WORDS=(kestrova sc); COMP_CWORD=1; COMP_LINE="kestrova sc"; COMP_POINT=${#COMP_LINE}
    _kestrova kestrova sc kestrova; printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/kestrova")
  [ "$(sort <<<"$words" | tr '\n' ' ')" = "scan scans " ] || fail "completion of 'sc': $words"
else
  echo "note: bash-completion is not installed; completion not tried"
fi

# The package, built from this build folder as scripts/package does.
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { fail "cpack"; cat "$work/cpack.log"; }
deb=$(ls "$work"/deb/kestrova_*.deb 2>/dev/null | head -n1)
if [ -z "$deb" ]; then
  fail "no .deb was built"
else
  dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info"
  grep -q '^ Package: kestrova$' "$work/info" || fail "the package is not named kestrova"
  depends=$(dpkg-deb --field "$deb" Depends)
  for lib in libqt6widgets6 libqt6core6 libpoppler-cpp0v5 libarchive13 libblkid1 libudev1; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends does not name $lib: $depends"
  done
  dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents" || fail "dpkg-deb --contents"
  for f in "${expected[@]}" share/doc/kestrova/copyright share/doc/kestrova/changelog.gz; do
    grep -qx "./usr/$f" "$work/contents" || fail "the package lacks /usr/$f"
  done
  if command -v lintian >/dev/null; then
    lintian "$deb" >"$work/lintian" 2>/dev/null
    if grep -q '^E:' "$work/lintian"; then
      fail "lintian reports errors:"
      cat "$work/lintian"
    fi
  else
    echo "note: lintian is not installed; the package was not linted"
  fi
fi
[ $failed -eq 0 ] && echo "install and package: all checks passed"
exit $failed
