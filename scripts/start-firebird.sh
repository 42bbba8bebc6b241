#!/usr/bin/env bash
# Starts the local Firebird server on 127.0.0.1:3050 unless something already listens there.
# The package's own service start needs an init system; the guardian is started directly instead.
set -euo pipefail

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if listening; then
    exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo install -d -o firebird -g firebird -m 0770 /run/firebird3.0
# A UTF-8 locale whatever the caller's: the server turns the UTF-8 database paths it is given (a folder with accents)
# into the system's character set, which the C locale cannot hold.
if [ "$(id -u)" -eq 0 ]; then
    su -s /bin/sh firebird -c 'LANG=C.UTF-8 LC_ALL=C.UTF-8 /usr/sbin/fbguard -daemon -forever'
else
    $sudo -u firebird env LANG=C.UTF-8 LC_ALL=C.UTF-8 /usr/sbin/fbguard -daemon -forever
fi

for _ in $(seq 1 100); do
    listening && exit 0
    sleep 0.1
done
echo "Firebird did not start listening on 127.0.0.1:3050" >&2
exit 1
