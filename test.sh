#!/usr/bin/env bash
# Installs what is missing, builds the Debug build (AddressSanitizer + UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
BUILD=build/debug
./scripts/build.sh Debug "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

# The gallery pictures are rendered on every run so the kit cannot rot unseen.
if [ -x "$BUILD/src/gallery/zorvel-gallery" ]; then
  QT_QPA_PLATFORM=offscreen "$BUILD/src/gallery/zorvel-gallery" "$BUILD/gallery"
fi
