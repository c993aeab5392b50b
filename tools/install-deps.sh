#!/usr/bin/env bash
# Installs the Debian 12 packages asked for, when missing:
#   tools/install-deps.sh run       building and running the program (the default)
#   tools/install-deps.sh test      that, and what the tests, benchmarks and fuzzing need
#   tools/install-deps.sh package   that of run, and what building and checking the .deb needs
# Several sets may be named at once. Runs apt-get only if something is missing; uses sudo when
# not root.
set -euo pipefail

run_packages=(
  cmake make g++ pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  fonts-dejavu-core fonts-dejavu-extra
  qt6-translations-l10n libboost-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
  libocct-ocaf-dev libocct-data-exchange-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3 python3-ezdxf librecad ghostscript locales xvfb xauth
)
package_packages=(
  dpkg-dev lintian desktop-file-utils xvfb xauth
)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(run)
packages=("${run_packages[@]}")
want_locale=0
for set in "${sets[@]}"; do
  case "$set" in
    run) ;;
    test) packages+=("${test_packages[@]}"); want_locale=1 ;;
    package) packages+=("${package_packages[@]}") ;;
    *) echo "usage: $0 [run] [test] [package]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  # One name once, though two sets may list it.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "Installing missing packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests can prove that no number conversion follows the locale.
if [ "$want_locale" -eq 1 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: de_DE.UTF-8 could not be generated; the locale tests will be skipped"
fi
