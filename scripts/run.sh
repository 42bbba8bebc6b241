#!/usr/bin/env bash
# Velmora for a newcomer, on a fresh Debian 12 machine: installs what is missing, builds, starts a local Firebird
# server, creates the demo store database with its own user, writes Tarvisk.ini beside the program and opens
# the main window.
#
#   scripts/run.sh              # keeps the demo database of an earlier start, with its notes and runs
#   scripts/run.sh --recreate   # drops it and creates it anew (close any window still open on it first)
set -euo pipefail
cd "$(dirname "$0")/.."

recreate=false
for arg in "$@"; do
    case "$arg" in
        --recreate) recreate=true ;;
        *) echo "usage: scripts/run.sh [--recreate]" >&2; exit 2 ;;
    esac
done

scripts/setup.sh
scripts/start-firebird.sh

build=${VELMORA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target velmora

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
database=${VELMORA_DEMO_DATABASE:-/var/lib/firebird/3.0/data/velmora-demo.fdb}
password_file=/var/lib/velmora/demo-password
# An existing demo database is kept: what was done in it stays, and a window open on it does not stop the start.
# Without its password (none in the environment, none kept) it could not be reached, and is made anew.
if ! $recreate && $sudo test -e "$database" && { [ -n "${VELMORA_DEMO_PASSWORD:-}" ] || $sudo test -s "$password_file"; }; then
    echo "Keeping the existing demo database $database (scripts/run.sh --recreate makes it anew)."
else
    $sudo scripts/create-demo-db.sh "$database"
fi

# The program reads its connection from Tarvisk.ini beside its executable. The file holds the demo user's
# password, as the format requires, so only its owner may read it.
ini="$build/app/Tarvisk.ini"
(
    umask 077
    {
        echo "[Tarvisk]"
        echo "Servidor=127.0.0.1"
        echo "Caminho=$database"
        echo "Usuario=VELMORA"
        echo "Senha=${VELMORA_DEMO_PASSWORD:-$($sudo cat "$password_file")}"
    } >"$ini"
)
echo "Demo database ready: $database (user VELMORA); configuration in $ini"

# Without a display the window could only open on a screen nobody sees: say how to see it on this machine instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    program=$(cd "$build/app" && pwd)/velmora
    echo "No display here, so the window was not opened. To see it, start the program on this machine as $(id -un)"
    echo "(the configuration is readable by that account only):"
    echo "  - from a desktop session on the machine's own screen:  $program"
    echo "  - or from another computer, through ssh with X forwarding:"
    echo "      ssh -X $(id -un)@$(hostname -f 2>/dev/null || hostname)  then  $program"
    exit 0
fi
exec "$build/app/velmora"
