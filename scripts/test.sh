#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: installs what is missing, builds, then runs every test against
# each server the stores run: the machine's Firebird 3 (started here if it is not running) and Debian 13's
# Firebird 4 in a root and network namespace of its own (scripts/firebird4.sh), with the Firebird 3 client as a
# store has it; then, where Firebird 3 is among them, every test again in the sanitizer build (build-debug).
#
#   scripts/test.sh                 both servers, one after the other
#   scripts/test.sh --firebird 3    one of them (3 or 4)
#   scripts/test.sh ... -- ARGS     ARGS go to ctest (-R Totais, say)
set -euo pipefail
cd "$(dirname "$0")/.."

servers=(3 4)
ctest_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --firebird)
        [ $# -ge 2 ] || { echo "test.sh: --firebird takes 3 or 4" >&2; exit 2; }
        servers=("$2")
        shift 2
        ;;
    --firebird=*)
        servers=("${1#--firebird=}")
        shift
        ;;
    --)
        shift
        ctest_args=("$@")
        break
        ;;
    *)
        echo "usage: scripts/test.sh [--firebird 3|4] [-- ctest arguments]" >&2
        exit 2
        ;;
    esac
done
for s in "${servers[@]}"; do
    case "$s" in 3 | 4) ;; *) echo "test.sh: no Firebird $s here: 3 or 4" >&2; exit 2 ;; esac
done

scripts/setup.sh
scripts/check-format.sh

build=${VELMORA_BUILD_DIR:-build}
export VELMORA_BUILD_DIR=$build
# Warnings are errors here (and so in CI), not in a user's own build.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON
cmake --build "$build" -j"$(nproc)"

results=()
failed=0
# A Firebird 4 server this run starts it stops at the end, with its namespace; one it found running it leaves.
firebird4_started=false
stop_firebird4() {
    if $firebird4_started; then
        scripts/firebird4.sh stop && echo "Stopped the Firebird 4 server this run started, and removed its namespace."
    fi
}
trap stop_firebird4 EXIT
for s in "${servers[@]}"; do
    started=$SECONDS
    if [ "$s" = 3 ]; then
        scripts/start-firebird.sh
        name="Firebird $(dpkg-query -W -f='${Version}' firebird3.0-server | cut -d. -f1-3) (the machine's, 127.0.0.1:3050)"
        run=()
    else
        scripts/firebird4.sh status >/dev/null || firebird4_started=true
        scripts/firebird4.sh start
        name="Firebird $(dpkg-query --admindir="$build/firebird4/root/var/lib/dpkg" -W -f='${Version}' \
            firebird4.0-server | cut -d. -f1-3) (Debian 13 in $build/firebird4, its own 127.0.0.1:3050)"
        run=(scripts/firebird4.sh run)
    fi
    setup=$((SECONDS - started))
    echo "=== Tests against $name"
    started=$SECONDS
    rc=0
    QT_QPA_PLATFORM=offscreen "${run[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
        "${ctest_args[@]}" || rc=$?
    took=$((SECONDS - started))
    if [ "$rc" -eq 0 ]; then
        results+=("$name: every test passed (${took} s; server ready in ${setup} s)")
    else
        results+=("$name: FAILED (${took} s; server ready in ${setup} s)")
        failed=1
    fi
    echo "=== ${results[-1]}"
done

# Every test once more in the AddressSanitizer and UndefinedBehaviorSanitizer build (the debug preset), against
# Firebird 3: a use after free, an overflow or undefined behaviour stops the test that meets it. Leaks are not
# looked for here: the client library's own threads end at exit while the leak checker walks the threads, and the
# checker of Debian 12's compiler then crashes now and then ("Tracer caught signal 11", seen in PortuguesTest).
if [[ " ${servers[*]} " == *" 3 "* ]]; then
    echo "=== Tests of the sanitizer build (build-debug) against Firebird 3"
    started=$SECONDS
    cmake --preset debug -DVELMORA_WERROR=ON >/dev/null
    cmake --build --preset debug -j"$(nproc)"
    scripts/start-firebird.sh
    rc=0
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ctest --preset debug -j"$(nproc)" "${ctest_args[@]}" || rc=$?
    if [ "$rc" -eq 0 ]; then
        results+=("Sanitizer build against Firebird 3: every test passed (built and run in $((SECONDS - started)) s)")
    else
        results+=("Sanitizer build against Firebird 3: FAILED (built and run in $((SECONDS - started)) s)")
        failed=1
    fi
    echo "=== ${results[-1]}"
fi

echo
printf '%s\n' "${results[@]}"
exit "$failed"
