#!/usr/bin/env bash
# Builds a Release build and starts the app. Without an argument it also starts the fake school
# server with demo data on 127.0.0.1:8000 and points the app at it; with a school server address
# (./run.sh https://school.example) the app talks to that server instead.
set -euo pipefail
cd "$(dirname "$0")"
BUILD=build/release
# Only what it runs: the app, the demo server and the tool that points the app at a server.
./scripts/build.sh Release "$BUILD" zorvel zorvel-fake-server zorvel-set-server

SERVER="${1:-}"
export ZORVEL_DATA_DIR="$PWD/.run/data"
mkdir -p "$ZORVEL_DATA_DIR"

if [ -z "$SERVER" ]; then
  SERVER="http://127.0.0.1:8000"
  "$BUILD/tests/support/zorvel-fake-server" --port 8000 &
  FAKE_PID=$!
  trap 'kill $FAKE_PID 2>/dev/null || true' EXIT
  sleep 0.5
fi

# The app reads its server address from settings.cfg; keep the user's other settings.
"$BUILD/tests/support/zorvel-set-server" "$ZORVEL_DATA_DIR/settings.cfg" "$SERVER"
"$BUILD/src/zorvel"
