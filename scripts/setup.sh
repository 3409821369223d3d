#!/usr/bin/env bash
# Installs every Debian package Keepvale needs to build, test and play.
# Idempotent: packages already present are left alone.
# Run as root, or as a user with sudo:  sudo bash scripts/setup.sh
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  libsodium-dev libsqlite3-dev sqlite3 libicu-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev
  libcpp-httplib-dev
  libbullet-dev librecast-dev
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri libglx-mesa0 zlib1g-dev fonts-dejavu-core
  xvfb xauth x11-utils libx11-dev openbox
  strace clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
