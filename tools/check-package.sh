#!/usr/bin/env bash
# Checks the Debian package on this Debian 12 as a user would meet it:
#   tools/check-package.sh build-package/vok-trovelunk_1.0.0_amd64.deb
# lintian reports no errors; the package depends on what the programs load at run time rather
# than link, Open CASCADE among it; apt-get installs it with what it needs; vokrazv runs and
# makes a 3D model and a template through its installed modules, and every program has its
# manual page; the menu entry validates; the program its menu entry starts comes up offscreen
# (and under Xvfb when available) as a fresh user, in a working folder of the user's own with
# the delivered Vok_ini.txt. The package is removed again at the end (KEEP=1 keeps it).
# Needs root (or sudo) for apt-get.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 FILE.deb" >&2; exit 2; }
deb=$(realpath "$1")
pkg=$(dpkg-deb -f "$deb" Package)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
step() { printf '\n== %s\n' "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"  # the unprivileged user makes its home below
cleanup() {
  rm -rf "$work"
  if [ "${KEEP:-0}" != 1 ]; then as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$pkg" >/dev/null || true; fi
}
trap cleanup EXIT

step "lintian: no errors, and no program without its manual page"
lintian_rc=0
lintian_out=$(lintian --fail-on error --tag-display-limit 0 "$deb") || lintian_rc=$?
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors"
! printf '%s\n' "$lintian_out" | grep -q 'no-manual-page' || fail "a program without its manual page"

step "depends on what no link shows: Qt's platform plugins and its Russian translation"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in qt6-qpa-plugins qt6-translations-l10n; do
  # A whole name in the comma-separated list, with or without a version.
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx "$needed" ||
    fail "the package does not depend on $needed"
done

step "depends on Open CASCADE, which only the 3D module links"
printf '%s\n' "$depends" | tr ',' '\n' | grep -q '^ *libocct-' || fail "the package does not depend on Open CASCADE"

step "apt-get install $deb"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" || fail "apt-get install"

step "the three modules are where the programs look for them"
for module in model view pdf; do
  dpkg -L vok-trovelunk | grep -q "/vok-trovelunk/libvok-trovelunk-$module\.so\$" ||
    fail "the package holds no libvok-trovelunk-$module.so"
done
# The 3D view's module alone links Qt's OpenGL widgets; the package must bring them.
printf '%s\n' "$depends" | tr ',' '\n' | grep -q '^ *libqt6openglwidgets6' ||
  fail "the package does not depend on Qt's OpenGL widgets"

step "vokrazv runs and makes a 3D model and a template; every program has its manual page"
(cd "$work" && vokrazv >"$work/vokrazv.out") || fail "vokrazv exit $?"
[ -s "$work/vokrazv.out" ] || fail "vokrazv printed nothing"
head -n 3 "$work/vokrazv.out"
# The 3D model and the 1:1 template from the installed modules, found where the package puts them.
(cd "$work" && vokrazv --stl "$work/piece.stl" >/dev/null) || fail "vokrazv --stl exit $?"
[ -s "$work/piece.stl" ] || fail "vokrazv --stl wrote nothing"
(cd "$work" && vokrazv --pdf "$work/piece.pdf" >/dev/null) || fail "vokrazv --pdf exit $?"
[ "$(head -c 5 "$work/piece.pdf")" = "%PDF-" ] || fail "vokrazv --pdf wrote no PDF"
for program in vokrazv Vok_Trovelunk vok-trovelunk; do
  page=/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page for $program"
  zcat "$page" | grep -q '^\.SH NAME' || fail "manual page of $program without NAME"
done

step "the menu entry validates"
entry=/usr/share/applications/vok-trovelunk.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
echo "Exec=$exec_line"

# Runs the menu entry's command as a fresh unprivileged user on platform $1 for a few
# seconds: it must still be running then (exit 124 from timeout), and the user's working
# folder must hold the delivered settings file.
start_window() {
  local platform=$1
  local home="$work/home-$platform"
  mkdir -p "$home"
  local as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  local rc=0
  (cd / && "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin \
     QT_QPA_PLATFORM="$platform" ${DISPLAY:+DISPLAY=$DISPLAY} timeout 5 $exec_line) 2>"$work/err-$platform" || rc=$?
  cat "$work/err-$platform"
  [ "$rc" -eq 124 ] || fail "the window on $platform ended early (exit $rc)"
  # The launcher speaks only when it could not start the program (its box stays up too).
  ! grep -q '^vok-trovelunk:' "$work/err-$platform" || fail "the launcher could not start the program"
  cmp "$home/Documents/Vok_Trovelunk/Vok_ini.txt" /usr/share/vok-trovelunk/Vok_ini.txt ||
    fail "no delivered Vok_ini.txt in the working folder"
  echo "window up on $platform for 5 s; working folder $home/Documents/Vok_Trovelunk"
}

step "the window starts offscreen, from the menu entry's command"
start_window offscreen

step "the window starts under Xvfb"
if command -v Xvfb >/dev/null; then
  # A display of our own, without access control, so that the unprivileged user may use it.
  display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -ac >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  rc=0
  (DISPLAY=":$display" start_window xcb) || rc=$?
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  [ "$rc" -eq 0 ] || exit "$rc"
else
  echo "Xvfb not available: skipped"
fi

step "all checks passed"
