#!/usr/bin/env bash
# Installs the Debian packages that building and testing torvin needs,
# skipping those already present. Sourced by test.sh and run.sh.
set -euo pipefail

torvin_packages=(cmake make g++ qt6-base-dev libbenchmark-dev
    qt6-translations-l10n fonts-noto-cjk)
# The fuzz targets (tools/run-fuzz-corpus.sh): clang and its sanitizer and
# libFuzzer runtimes.
torvin_fuzz_packages=(clang libclang-rt-14-dev)

torvin_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

torvin_build() {
    local dir=${1:-build}
    shift || true
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
