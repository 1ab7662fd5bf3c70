#!/usr/bin/env bash
# scripts/build.sh <Debug|Release> <build folder>: installs what is missing and builds.
# ZORVEL_WERROR=ON in the environment makes every compiler warning an error (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE="$1" -DZORVEL_WERROR="${ZORVEL_WERROR:-OFF}" >/dev/null
cmake --build "$2" -j "$(nproc)"
