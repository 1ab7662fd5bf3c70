#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the demo run need, if any is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++
  qt6-base-dev qt6-websockets-dev qt6-httpserver-dev qt6-multimedia-dev qt6-svg-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libzxing-dev
  # The WebP decoder for chat photos.
  qt6-image-formats-plugins
  xvfb xauth fonts-dejavu-core python3
  # Symbols and emoji the texts show (⏳, 📊, ⛨) and the full-width signs (＋): without them
  # they are drawn as empty boxes.
  fonts-symbola fonts-droid-fallback
  gnome-keyring libsecret-1-0 dbus-x11
  libical-dev pkgconf
  # The benchmarks' loop watchdog hooks GLib's main loop.
  libglib2.0-dev
)
# scripts/fuzz.sh asks for the fuzzing compiler: clang with libFuzzer's runtime.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
