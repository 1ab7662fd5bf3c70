#!/usr/bin/env bash
# scripts/build.sh <Debug|Release> <build folder> [target...]: installs what is missing and builds
# the targets named, or everything when none is.
# ZORVEL_WERROR=ON in the environment makes every compiler warning an error (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE="$1" -DZORVEL_WERROR="${ZORVEL_WERROR:-OFF}" >/dev/null
BUILD_DIR="$2"
shift 2
TARGETS=()
for target in "$@"; do
  TARGETS+=(--target "$target")
done
cmake --build "$BUILD_DIR" -j "$(nproc)" "${TARGETS[@]}"
