#!/usr/bin/env bash
# A Firebird 4 server for the tests, from Debian's next release, beside the machine's Firebird 3 and touching
# nothing of it: Debian 13's packages in a root of its own under the build folder (debootstrap; the machine's
# package sources are left alone), started in a network namespace of its own, where 127.0.0.1:3050 is its alone
# (Velmora always uses port 3050), with its own SYSDBA password (Debian's, generated when the package is
# configured), lock folder and data folder. Its settings are Debian's own: read consistency, wire encryption
# required, Srp256.
#
#   scripts/firebird4.sh start     sets the root up the first time (about half a minute), starts the server
#   scripts/firebird4.sh run CMD   runs CMD in the server's namespace, with VELMORA_SYSDBA_PASSWORD and
#                                  VELMORA_DATA_DIR set for the test support (CMD reaches it on 127.0.0.1)
#   scripts/firebird4.sh stop      stops the server
#   scripts/firebird4.sh status    says whether it runs
#   scripts/firebird4.sh mirror    says which Debian mirror the root is set up from (mirror RELEASE FILE...: the
#                                  one those apt source files give for that release)
#
# The folder is ${VELMORA_BUILD_DIR:-build}/firebird4. Runs as root, or through sudo. The root's packages come from
# the Debian mirror of the machine's own apt sources (a store's or a company's mirror serves as well as any), or
# from the one VELMORA_DEBIAN_MIRROR names.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELMORA_BUILD_DIR:-build}

die() { echo "firebird4.sh: $*" >&2; exit 1; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

in_ns() { $sudo ip netns exec "$ns" "$@"; }
listening() { in_ns bash -c 'exec 3<>/dev/tcp/127.0.0.1/3050' 2>/dev/null; }
running() { [ -f "$pidfile" ] && $sudo kill -0 "$(cat "$pidfile")" 2>/dev/null; }

password() {
    $sudo sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$root/etc/firebird/4.0/SYSDBA.password"
}

# mirror_in RELEASE FILE...: the address of the first Debian archive among the apt source files, in the order
# given: an entry of binary packages (one-line "deb" or a deb822 stanza) for RELEASE with the main component. A
# suite named by its class (stable, testing...) counts only where no entry names RELEASE. Fails when none does.
mirror_in() {
    local release=$1
    shift
    awk -v release="$release" '
        function emit(uris, suites, components,   nu, ns, u, s, i, j) {
            nu = split(uris, u, " ")
            ns = split(suites, s, " ")
            for (i = 1; i <= nu; i++)
                for (j = 1; j <= ns; j++)
                    print u[i], s[j], components
        }
        function has(list, word,   n, w, i) {
            n = split(list, w, /[ \t]+/)
            for (i = 1; i <= n; i++)
                if (w[i] == word) return 1
            return 0
        }
        function stanza_end() {
            if (has(fields["types"], "deb") && !has(tolower(fields["enabled"]), "no"))
                emit(fields["uris"], fields["suites"], fields["components"])
            delete fields
            field = ""
        }
        FNR == 1 { if (deb822) stanza_end(); deb822 = FILENAME ~ /\.sources$/ }
        deb822 {
            if ($0 ~ /^#/) next
            if ($0 ~ /^[ \t]*$/) { stanza_end(); next }
            if ($0 ~ /^[ \t]/) { if (field != "") fields[field] = fields[field] " " $0; next }
            field = tolower(substr($0, 1, index($0, ":") - 1))
            fields[field] = substr($0, index($0, ":") + 1)
            next
        }
        {
            sub(/#.*/, "")
            if ($1 != "deb") next
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            components = ""
            for (j = i + 2; j <= NF; j++) components = components " " $j
            emit($i, $(i + 1), components)
        }
        END { if (deb822) stanza_end() }
    ' "$@" | awk -v release="$release" '
        # URI SUITE COMPONENTS...: a Debian archive is one debootstrap can fetch from, with main.
        $1 ~ /^(https?|ftp|file):/ {
            main = 0
            for (i = 3; i <= NF; i++) if ($i == "main") main = 1
            if (!main) next
            uri = $1
            sub(/\/+$/, "", uri)
            if ($2 == release) { print uri; found = 1; exit }
            if (alias == "" && $2 ~ /^(oldstable|stable|testing|unstable|sid)$/) alias = uri
        }
        END { if (!found && alias != "") print alias; if (!found && alias == "") exit 1 }
    '
}

# The mirror the root is set up from: VELMORA_DEBIAN_MIRROR, or the machine's own, from its apt sources where apt
# finds them.
debian_mirror() {
    if [ -n "${VELMORA_DEBIAN_MIRROR:-}" ]; then
        echo "$VELMORA_DEBIAN_MIRROR"
        return
    fi
    local list parts release files=()
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -f "$list" ] && files+=("$list")
    for f in "$parts"/*; do # in apt's order: by name, whatever the format
        case "$f" in *.list | *.sources) [ -f "$f" ] && files+=("$f") ;; esac
    done
    [ ${#files[@]} -gt 0 ] && mirror_in "$release" "${files[@]}" && return
    die "no Debian mirror for $release in the machine's apt sources ($list, $parts): set VELMORA_DEBIAN_MIRROR to one"
}

make_namespace() {
    if ! $sudo ip netns list | grep -qw "$ns"; then
        $sudo ip netns add "$ns"
    fi
    in_ns ip link set lo up
}

# The root, once: Debian 13 minimal, then the server's packages, fetched with the machine's network and
# configured inside the namespace, so that nothing the package scripts start can reach the machine's 3050.
make_root() {
    [ -f "$root/.velmora-pronta" ] && return
    for c in debootstrap ip unshare chroot; do
        command -v "$c" >/dev/null || [ -x "/usr/sbin/$c" ] || die "$c not found (scripts/setup.sh installs it)"
    done
    getent passwd firebird >/dev/null || die "no firebird user on this machine (package firebird3.0-server)"
    local uid gid mirror
    mirror=$(debian_mirror)
    uid=$(id -u firebird)
    gid=$(id -g firebird)
    echo "Setting up Debian 13 with Firebird 4 in $root, from $mirror"
    $sudo rm -rf "$root"
    $sudo debootstrap --variant=minbase trixie "$root" "$mirror" >"$dir/debootstrap.log" 2>&1 \
        || die "debootstrap failed, see $dir/debootstrap.log"
    # No service starts inside the root; the server is started below, by hand.
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$root/usr/sbin/policy-rc.d" >/dev/null
    $sudo chmod 755 "$root/usr/sbin/policy-rc.d"
    # Debian's firebird.conf binds RemoteBindAddress = localhost: IPv4 only, where the tests connect.
    printf '127.0.0.1\tlocalhost\n' | $sudo tee "$root/etc/hosts" >/dev/null
    # The machine's firebird user, same numbers: the folders tests hand to that user are writable for the server.
    $sudo chroot "$root" groupadd -g "$gid" firebird
    $sudo chroot "$root" useradd -r -u "$uid" -g "$gid" -d /var/lib/firebird -s /usr/sbin/nologin firebird
    local packages=(firebird4.0-server firebird4.0-utils)
    {
        $sudo chroot "$root" apt-get update -q
        $sudo env DEBIAN_FRONTEND=noninteractive chroot "$root" \
            apt-get install -y -q --download-only --no-install-recommends "${packages[@]}"
    } >"$dir/apt.log" 2>&1 || die "downloading ${packages[*]} failed, see $dir/apt.log"
    make_namespace
    in_ns unshare --mount --propagation private sh -c '
        mount -t proc proc "$1/proc" &&
        DEBIAN_FRONTEND=noninteractive chroot "$1" apt-get install -y -q --no-install-recommends "$2" "$3"' \
        sh "$root" "${packages[@]}" >>"$dir/apt.log" 2>&1 || die "installing ${packages[*]} failed, see $dir/apt.log"
    [ -n "$(password)" ] || die "the package left no SYSDBA password in $root/etc/firebird/4.0/SYSDBA.password"
    $sudo touch "$root/.velmora-pronta"
}

start() {
    make_root
    make_namespace
    if listening; then
        running && return
        # The namespace is named after this folder's path: a server in it without our pid file was left by an
        # earlier clone at this very path, whose pid file went with it.
        [ -n "$(servers)" ] && [ -z "$(others)" ] || die "something else listens on 127.0.0.1:3050 in namespace $ns"
        echo "firebird4.sh: ending the Firebird server an earlier clone at this path left in namespace $ns"
        end_servers
        make_namespace
    fi
    local uid gid
    uid=$(id -u firebird)
    gid=$(id -g firebird)
    $sudo install -d -o "$uid" -g "$gid" -m 0770 "$data" "$root$lock"
    # /tmp is the machine's, so that a database path means the same file to the server and to the tests; /proc
    # is the namespace's. Both mounts live in a mount namespace of the server's own and go with it.
    # shellcheck disable=SC2016
    # A plain command in the background, not a function: its pid is the server's, every step execs the next. A UTF-8
    # locale: the server turns the UTF-8 database paths it is given into the system's character set.
    $sudo ip netns exec "$ns" setsid unshare --mount --propagation private sh -c '
        mount --bind /tmp "$1/tmp" && mount -t proc proc "$1/proc" &&
        exec chroot --userspec="$2:$3" "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 FIREBIRD_LOCK="$4" \
            /usr/sbin/firebird' sh "$root" "$uid" "$gid" "$lock" </dev/null >"$log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
        listening && return
        running || die "the server ended at once, see $log"
        sleep 0.1
    done
    die "Firebird 4 did not start listening on 127.0.0.1:3050 in namespace $ns, see $log"
}

# The namespace's processes: the Firebird servers (ours, and one an earlier clone at this path left), and the rest.
in_namespace() { # PID COMMAND, for each process still there
    local p c
    for p in $($sudo ip netns pids "$ns" 2>/dev/null || true); do
        c=$(ps -o comm= -p "$p" || true)
        [ -z "$c" ] || echo "$p $c"
    done
}
servers() { in_namespace | awk '$2 == "firebird" { print $1 }'; }
others() { in_namespace | awk '$2 != "firebird" { print $1 }'; }

# Ends every Firebird server in the namespace, and the namespace with them.
end_servers() {
    local pids
    pids=$( (running && cat "$pidfile"; servers) | sort -u)
    if [ -n "$pids" ]; then
        # shellcheck disable=SC2086
        $sudo kill $pids 2>/dev/null || true
        for _ in $(seq 1 100); do
            [ -z "$(alive $pids)" ] && break
            sleep 0.1
        done
        [ -z "$(alive $pids)" ] || die "the Firebird server did not end (pid $(alive $pids)) in namespace $ns"
    fi
    rm -f "$pidfile"
    if $sudo ip netns list | grep -qw "$ns"; then
        $sudo ip netns del "$ns"
    fi
}
alive() { for p in "$@"; do ! $sudo kill -0 "$p" 2>/dev/null || echo "$p"; done; }

stop() {
    end_servers
    ! $sudo ip netns list | grep -qw "$ns" || die "namespace $ns is still there"
}

if [ "${1:-}" = mirror ]; then
    # With arguments, RELEASE and the files to read instead of the machine's own.
    shift
    if [ $# -gt 0 ]; then
        [ $# -ge 2 ] || die "mirror: RELEASE FILE..."
        mirror_in "$@" || die "no Debian mirror for $1 in ${*:2}"
    else
        debian_mirror
    fi
    exit 0
fi

mkdir -p "$build/firebird4"
dir=$(cd "$build/firebird4" && pwd)
root=$dir/root
# One namespace, one data folder per build folder: two clones testing at once do not meet.
tag=$(printf '%s' "$dir" | sha1sum | cut -c1-10)
ns=velmora-fb4-$tag
data=/tmp/velmora-fb4-$tag
lock=/run/firebird4.0/lock # in the root: Debian's /tmp/firebird would be the machine's Firebird 3 one
pidfile=$dir/firebird.pid
log=$dir/firebird.log

case "${1:-}" in
start)
    start
    ;;
stop)
    stop
    ;;
status)
    if running && listening; then
        echo "Firebird 4 runs on 127.0.0.1:3050 in namespace $ns (pid $(cat "$pidfile")), data in $data"
    else
        echo "Firebird 4 is not running"
        exit 1
    fi
    ;;
run)
    shift
    [ $# -gt 0 ] || die "run: no command"
    running && listening || die "Firebird 4 is not running: scripts/firebird4.sh start"
    # The caller's own user and environment inside the namespace.
    exec $sudo ${sudo:+-E} ip netns exec "$ns" setpriv --reuid="$(id -u)" --regid="$(id -g)" --init-groups \
        env VELMORA_SYSDBA_PASSWORD="$(password)" VELMORA_DATA_DIR="$data" "$@"
    ;;
*)
    echo "usage: scripts/firebird4.sh start|stop|status|mirror|run COMMAND..." >&2
    exit 2
    ;;
esac
