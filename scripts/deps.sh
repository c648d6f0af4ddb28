#!/usr/bin/env bash
# Installs the Debian packages Tavrolin needs to build, run and test (only what is missing).
set -euo pipefail

packages=(build-essential cmake pkg-config libwxgtk3.2-dev libcairo2-dev
          googletest libgtest-dev libbenchmark-dev
          clang libclang-rt-14-dev
          libgtk-3-dev libx11-dev libxtst-dev xvfb xauth fonts-ipafont-gothic)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
