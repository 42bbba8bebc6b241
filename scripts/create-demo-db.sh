#!/usr/bin/env bash
# Builds (or rebuilds) the demo store database and its user.
#
#   scripts/create-demo-db.sh [DATABASE_PATH]
#
# DATABASE_PATH is the file as the server sees it, by default
# /var/lib/firebird/3.0/data/velmora-demo.fdb. An existing database there is
# dropped first, so the script can run any number of times.
#
# Runs as root (it reads the SYSDBA password of the Debian package, unless
# ISC_USER and ISC_PASSWORD are already set). The demo user VELMORA gets the
# password in VELMORA_DEMO_PASSWORD or, when that is unset, a random one made
# on the first run and kept in /var/lib/velmora/demo-password (root only).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
db_dir="$here/../db"

database=${1:-/var/lib/firebird/3.0/data/velmora-demo.fdb}
server=127.0.0.1/3050
target="$server:$database"
demo_user=VELMORA
password_file=/var/lib/velmora/demo-password

die() { echo "create-demo-db: $*" >&2; exit 1; }

command -v isql-fb >/dev/null || die "isql-fb not found (package firebird3.0-utils)"
for f in schema.sql procedure.sql demo-data.sql grants.sql municipios.awk municipios.csv; do
    [ -r "$db_dir/$f" ] || die "missing $db_dir/$f"
done

if [ -z "${ISC_USER:-}" ] || [ -z "${ISC_PASSWORD:-}" ]; then
    sysdba_file=/etc/firebird/3.0/SYSDBA.password
    [ -r "$sysdba_file" ] || die "cannot read $sysdba_file: run as root, or set ISC_USER and ISC_PASSWORD"
    # shellcheck disable=SC1090
    . "$sysdba_file"
fi
# isql-fb takes the credentials from the environment, which keeps them off
# the command line (and out of ps).
export ISC_USER ISC_PASSWORD

if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    [ -x "$here/start-firebird.sh" ] || die "no Firebird server listens on 127.0.0.1:3050"
    "$here/start-firebird.sh"
fi

if [ -n "${VELMORA_DEMO_PASSWORD:-}" ]; then
    demo_password=$VELMORA_DEMO_PASSWORD
else
    if [ ! -s "$password_file" ]; then
        (
            umask 077
            mkdir -p "$(dirname "$password_file")"
            head -c 30 /dev/urandom | base64 | tr -d '+/=\n' | cut -c1-20 >"$password_file"
        )
    fi
    demo_password=$(cat "$password_file")
fi
[ -n "$demo_password" ] || die "empty demo password"
sql_password=${demo_password//\'/\'\'}

run_sql() { isql-fb -q -b -ch UTF8 "$@"; }

if [ -e "$database" ]; then
    # Through the server, not rm: a database still in use is refused.
    echo "DROP DATABASE;" | run_sql "$target" || die "could not drop $database (still in use?)"
fi

echo "CREATE DATABASE '$target' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;" | run_sql

run_sql -i "$db_dir/schema.sql" "$target"
run_sql -i "$db_dir/procedure.sql" "$target"
run_sql -i "$db_dir/demo-data.sql" "$target"
awk -f "$db_dir/municipios.awk" "$db_dir/municipios.csv" | run_sql "$target"

run_sql "$target" <<EOF
CREATE OR ALTER USER $demo_user PASSWORD '$sql_password';
COMMIT;
EOF
# Exactly what the program uses: db/grants.sql, written for this very user.
run_sql -i "$db_dir/grants.sql" "$target"

echo "Database: $target"
echo "User:     $demo_user"
if [ -n "${VELMORA_DEMO_PASSWORD:-}" ]; then
    echo "Password: from VELMORA_DEMO_PASSWORD"
else
    echo "Password: in $password_file"
fi
