#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run its demo, test and benchmark.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-qpa-plugins qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev openssl libpugixml-dev libsimpleini-dev libicu-dev libpcre2-dev
  libxcb1-dev libgtest-dev libgmock-dev googletest libbenchmark-dev hyperfine
  liblnk-utils locales xvfb xauth x11-apps openbox imagemagick fonts-dejavu-core xdotool poppler-utils
  python3 python3-pyftpdlib python3-openssl python3-xlib curl perl
  tinyproxy
  util-linux procps strace
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine osslsigncode dpkg-dev unzip
  clang-14 libclang-rt-14-dev llvm-14
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The tests start their own proxy on a free port: the system-wide one the package may have
  # just started is not wanted.
  if [[ " ${missing[*]} " == *" tinyproxy "* ]] && command -v systemctl >/dev/null; then
    "${sudo_cmd[@]}" systemctl disable --now tinyproxy >/dev/null 2>&1 || true
  fi
fi
