#!/usr/bin/env bash
# A Firebird 3 server of its own, whose clock a test can step: the machine's clock and the shared server on
# 127.0.0.1 stay as they are.
#
#   servidor-com-relogio.sh DIR ADDRESS
#
# Listens on ADDRESS port 3050 (the program always uses 3050) and keeps everything in DIR: its configuration, its
# security database, its lock files and its databases (DIR/dados, the only folder it opens databases in). SYSDBA's
# password comes in the environment (VELMORA_SYSDBA_INSTANCIA), never on a command line.
#
# The clock: libfaketime reads the offset in seconds in DIR/relogio ("+0", "-3600") on every reading of the
# clock, so writing another offset there steps the server's CURRENT_TIMESTAMP at once. The monotonic clock is
# left alone: the server's waits and timeouts keep real time.
#
# Runs the server in the foreground (exec) until it is killed; the caller kills it and removes DIR.
set -euo pipefail

die() { echo "servidor-com-relogio: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: $0 DIR ADDRESS"
dir=$1
address=$2
[ -n "${VELMORA_SYSDBA_INSTANCIA:-}" ] || die "VELMORA_SYSDBA_INSTANCIA is not set"
[ -d "$dir" ] || die "no folder $dir"
case "$dir" in /*) ;; *) die "DIR must be an absolute path" ;; esac

server=/usr/sbin/firebird
[ -x "$server" ] || die "$server not found (package firebird3.0-server)"
command -v isql-fb >/dev/null || die "isql-fb not found (package firebird3.0-utils)"
security_sql=/usr/share/firebird/3.0/security.sql
[ -r "$security_sql" ] || die "$security_sql not found (package firebird3.0-server)"

# The thread-safe flavour: the server reads the clock from many threads.
faketime_lib=""
for f in /usr/lib/*/faketime/libfaketimeMT.so.1; do
    [ -r "$f" ] && faketime_lib=$f && break
done
[ -n "$faketime_lib" ] || die "libfaketimeMT.so.1 not found (package libfaketime)"

# The package's own root (plugins, intl, messages, UDF): everything but the configuration is linked from there.
fb_root=""
for d in /usr/lib/*/firebird/3.0; do
    [ -e "$d/plugins/libEngine12.so" ] && fb_root=$d && break
done
[ -n "$fb_root" ] || die "Firebird 3 plugins not found (package firebird3.0-server-core)"

mkdir -p "$dir/lock" "$dir/dados" "$dir/intl"
for entry in "$fb_root"/*; do
    name=$(basename "$entry")
    case "$name" in
        firebird.conf | databases.conf | plugins.conf | intl) ;;
        *) ln -sfn "$entry" "$dir/$name" ;;
    esac
done
cp /etc/firebird/3.0/plugins.conf "$dir/plugins.conf"
# The character sets' module is copied, not linked: the server looks it up again under $(root)/intl by the path
# it resolved on loading, and through a link the two differ ("CHARACTER SET ISO8859_1 is not installed").
cp "$fb_root/intl/libfbintl.so" "$dir/intl/"
ln -sfn "$fb_root/intl/fbintl.conf" "$dir/intl/fbintl.conf"

cat >"$dir/firebird.conf" <<EOF
RemoteBindAddress = $address
RemoteServicePort = 3050
SecurityDatabase = $dir/security3.fdb
DatabaseAccess = Restrict $dir/dados
UdfAccess = None
ServerMode = Super
EOF
cat >"$dir/databases.conf" <<EOF
security.db = $dir/security3.fdb
{
    RemoteAccess = false
}
EOF

# FIREBIRD points the server, and isql's embedded engine below, at this configuration; FIREBIRD_LOCK keeps their
# lock files and shared memory apart from the shared server's.
export FIREBIRD=$dir
export FIREBIRD_LOCK=$dir/lock

# A security database of its own, made as the package makes the system one, with SYSDBA's password.
if [ ! -e "$dir/security3.fdb" ]; then
    echo "CREATE DATABASE '$dir/security3.fdb';" | isql-fb -q
    isql-fb -q -b -user SYSDBA -i "$security_sql" "$dir/security3.fdb"
    password=${VELMORA_SYSDBA_INSTANCIA//\'/\'\'}
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$password" \
        | isql-fb -q -b -user SYSDBA "$dir/security3.fdb"
fi
unset VELMORA_SYSDBA_INSTANCIA

[ -e "$dir/relogio" ] || echo "+0" >"$dir/relogio"

export LD_PRELOAD=$faketime_lib
export FAKETIME_TIMESTAMP_FILE=$dir/relogio
export FAKETIME_NO_CACHE=1
export FAKETIME_DONT_FAKE_MONOTONIC=1
exec "$server"
