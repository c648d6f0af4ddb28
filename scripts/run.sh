#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin and its simulated device and starts Tavrolin
# in ./run (kept across rebuilds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tavrolin tavrolin-simdevice
mkdir -p run
cp -u resources/Tavlin.ico run/ 2>/dev/null || true
cd run
exec ../build/tavrolin
