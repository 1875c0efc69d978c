#!/usr/bin/env bash
# Installs the Debian 12 packages Hummerlin builds and tests with. Safe to run again.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config clang clang-format
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libsndfile1-dev
    juce-modules-source-data
    libimgui-dev libx11-dev libgl-dev libglx-dev
    xvfb xauth libgl1-mesa-dri zlib1g-dev
    # The Windows build: MinGW-w64 (posix threads), dpkg-dev to unpack ImGui's source package,
    # the stb headers Debian's ImGui uses, 64-bit Wine to run the tests, and a typeface that
    # stands in for Candara there.
    g++-mingw-w64-x86-64-posix dpkg-dev libstb-dev wine64 fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
