#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (as root, apt-get).
# --run: only what building and running the door and Kestrun need (scripts/demo.sh).
# --arm64: also what cross-building for 64-bit ARM and testing under qemu-user need (Debian's
# cross compiler, and the arm64 libraries through multiarch: dpkg --add-architecture arm64).
set -euo pipefail
run_packages=(
    build-essential cmake pkg-config g++ libtelnet-dev zlib1g-dev
    lrzsz zip unzip
)
packages=(
    build-essential cmake pkg-config g++ clang clang-format libclang-rt-14-dev lld
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    tmux python3 python3-pytest python3-pexpect python3-pyte
    lrzsz zip unzip faketime socat libtelnet-dev zlib1g-dev hyperfine strace
    mandoc man-db lintian dpkg-dev util-linux
    nlohmann-json3-dev libssl-dev chromium python3-feedparser
)
arm64_packages=(
    g++-aarch64-linux-gnu qemu-user file
    libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64 libtelnet-dev:arm64 zlib1g-dev:arm64
    libssl-dev:arm64
)
if [ "${1:-}" = --run ]; then
    packages=("${run_packages[@]}")
elif [ "${1:-}" = --arm64 ]; then
    packages+=("${arm64_packages[@]}")
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "The arm64 architecture is not added; run this script as root to add it." >&2
            exit 1
        fi
        dpkg --add-architecture arm64
    fi
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this script as root to install them." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
