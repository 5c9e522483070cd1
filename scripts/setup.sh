#!/usr/bin/env bash
# Installs every Debian package Ambrel needs to build, run and test. Does nothing slow when all of
# them are already installed. Uses sudo when not run as root.
# Usage: scripts/setup.sh [fuzz]   ("fuzz" adds clang and its sanitizer runtimes for scripts/fuzz.sh)
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake pkg-config ccache
    # JUCE from Debian, and the system libraries its modules expect
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    # tests, benchmarks and the formatting check (jackd2: a JACK server and its tools for the
    # standalone's JACK test; sox: a second reader of the renderer's output files)
    libgtest-dev libbenchmark-dev clang-format jackd2 sox
    # a display for GUI tests and snapshots on headless machines, and a window manager with a
    # way to type and click into it, for the test of the app under a window manager
    xvfb xauth x11-utils openbox xdotool
    # the Debian package: dependencies computed by dpkg-shlibdeps (which needs file), and its checks
    dpkg-dev file lintian desktop-file-utils appstream
    # the faces compiled into the editor
    fonts-urw-base35 fonts-freefont-otf fonts-dejavu-core
)

if [ "${1:-}" = "fuzz" ]; then
    packages+=(clang libclang-rt-dev)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
