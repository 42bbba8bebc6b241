#!/usr/bin/env bash
# Installs what building, testing and running need, from Debian's packages only, and any further packages named
# as arguments (the Windows build's and its tests'). Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
    cmake g++ make pkg-config clang-format
    qt6-base-dev libgl-dev
    qt6-translations-l10n
    firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
    libfaketime
    libgtest-dev googletest
    fonts-liberation2 fonts-wine
    xvfb xauth
    debootstrap iproute2
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
