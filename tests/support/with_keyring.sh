#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked keyring daemon of its own, so
# that the real credential store can be tested without touching the user's keyring. Home, data
# and runtime folders all live in a temporary folder removed afterwards.
set -eu

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-keyring.XXXXXX")
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT INT TERM

export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/data"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Under a display a locked keyring would ask for its password in a window and wait.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

status=0
dbus-run-session -- sh -c '
    eval "$(printf "%s" "zorvel-test-keyring" | gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    "$@"
' with_keyring "$@" || status=$?
exit "$status"
