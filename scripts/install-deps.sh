#!/usr/bin/env bash
# Installs the Debian 12 packages Hummerlin needs. Safe to run again: it installs only what is
# missing. `install-deps.sh build` brings what building the plug-in and the renderer needs;
# `install-deps.sh` (or `all`) adds everything the test suite uses.
set -euo pipefail

BUILD_PACKAGES=(
    build-essential cmake pkg-config
    nlohmann-json3-dev libsndfile1-dev
    juce-modules-source-data
    libimgui-dev libstb-dev libx11-dev libgl-dev libglx-dev fonts-dejavu-core
    # libOpenGL.so: CMake's FindOpenGL makes the OpenGL::OpenGL target the editor links only
    # when it is there (libGL.so alone is not enough).
    libopengl-dev
    # hummerlin-live: the JACK client library (JACK2's; PipeWire's JACK layer serves it too).
    libjack-jackd2-dev
)
TEST_PACKAGES=(
    clang clang-format
    # libFuzzer and clang's sanitizer runtimes (only recommended by clang-14, so a system that
    # skips recommended packages would lack them).
    libclang-rt-14-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libgl1-mesa-dri zlib1g-dev
    # A decimal-comma locale (generated below) for the tests of texts under a host's locale.
    locales
    # The minimal Debian system the release test loads the plug-in in.
    debootstrap
    # The transcription evaluation renders its melodies from the GM SoundFont, and its
    # real-time and --fonts sections from more, held out from tuning (MuseScore's full font
    # first, its small one where the full one is missing).
    fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont
    musescore-general-soundfont-small
    # The JACK2 server the hummerlin-live tests start (dummy backend, no sound card).
    jackd2
    # The module load and unload test checks with valgrind that nothing is left behind.
    valgrind
    # Qtractor, the CLAP host the qtractor test runs headless: its GUI driven with xdotool and
    # captured with xwd and ImageMagick, its ALSA sequencer stood in for by a shim built
    # against libasound's headers; Python writes its session and reads what it recorded.
    qtractor xdotool x11-apps x11-utils imagemagick libasound2-dev python3
    # The Windows build: MinGW-w64 (posix threads), dpkg-dev to unpack ImGui's source package,
    # and 64-bit Wine to run the tests.
    g++-mingw-w64-x86-64-posix dpkg-dev wine64
    # The real hosts whose plug-in scanners the tests run: Ardour 7 (VST3), and Qtractor (CLAP,
    # listed above).
    ardour
)

case "${1:-all}" in
build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
all) PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
*)
    echo "usage: $0 [build|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    # jackd2 asks whether to allow real-time priority; answer it here instead of on a terminal
    # (the tests need no real-time priority).
    if command -v debconf-set-selections > /dev/null; then
        echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

if [ "${1:-all}" = all ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
