#!/usr/bin/env bash
# Velmora's Windows build under Wine (Debian's wine64, on an Xvfb screen), against the local Firebird 3 server:
#   1. every test program of the Windows build, on the real windows platform (the ones that need the Linux fault
#      tools, the TCP proxy, fork and the clock-stepped server, are built for Linux only);
#   2. the installer, silently, into a fresh Wine prefix that has nothing else: the installed program starts,
#      attaches to a demo store of its own, and its window is driven through a whole generation; then a second
#      one killed after its first notes, started again and continued. Each time every product with stock must be
#      in exactly one note, checked from the database; then the silent uninstall.
# Builds first, or takes the build from the cache (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS

scripts/build-windows.sh

scripts/setup.sh wine64 xvfb xauth xdotool xclip
scripts/start-firebird.sh

work=$(mktemp -d /tmp/velmora-wine.XXXXXX)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A screen of our own, on the first free display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
cleanup() {
    "$wineserver" -k 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
"$wine" wineboot -i > "$work/wineboot.log" 2>&1
"$wineserver" -w

# The tests read SYSDBA's password from the environment: a Windows program cannot open Debian's file.
VELMORA_SYSDBA_PASSWORD=$(. /etc/firebird/3.0/SYSDBA.password && echo "$ISC_PASSWORD")
export VELMORA_SYSDBA_PASSWORD

# --- 1. the test programs ----------------------------------------------------------------------------------------
tests_started=$SECONDS
ctest --test-dir build-windows --output-on-failure -j"$(nproc)" --timeout 600
echo "test-windows: test programs ($((SECONDS - tests_started)) s)"

# --- 2. the installed program ------------------------------------------------------------------------------------
smoke_started=$SECONDS
fail() {
    echo "test-windows: $*" >&2
    xwd -root -silent > "$root/build-windows/falha.xwd" 2> /dev/null || true
    # What the program knew: its run record and history, and what it printed.
    for f in "${data:-/nonexistent}"/geracao-*.txt "${data:-/nonexistent}"/historico-*.txt "$work/velmora.log"; do
        [ -f "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; } >&2
    done
    exit 1
}
# wait_for SECONDS WHAT command...: until the command succeeds, or fails the run naming WHAT.
wait_for() {
    local limit=$(($1 * 10)) what=$2
    shift 2
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    fail "waited for $what"
}

# One demo store per clone: two clones testing at once on the machine's server do not meet.
database=/var/lib/firebird/3.0/data/velmora-windows-demo-$(pwd | sha1sum | cut -c1-10).fdb
data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Velmora
scripts/create-demo-db.sh "$database" > "$work/demo.log"
sql_run() { # statements as SYSDBA, stopping at the first error
    ISC_USER=SYSDBA ISC_PASSWORD=$VELMORA_SYSDBA_PASSWORD isql-fb -q -b "127.0.0.1/3050:$database" <<< "$1" > /dev/null
}
sql() { # the first line of a query's answer, as SYSDBA
    printf 'SET HEADING OFF;\n%s\n' "$1" \
        | ISC_USER=SYSDBA ISC_PASSWORD=$VELMORA_SYSDBA_PASSWORD isql-fb -q "127.0.0.1/3050:$database" \
        | awk 'NF { $1 = $1; print; exit }'
}

"$wine" "$root/Velmora-instalar.exe" /S
"$wineserver" -w
installed=$WINEPREFIX/drive_c/Program\ Files/Velmora
for f in velmora.exe fbclient.dll Qt6Widgets.dll platforms/qwindows.dll translations/qtbase_pt_BR.qm Tarvisk.ini \
    Desinstalar.exe; do
    [ -f "$installed/$f" ] || fail "the installer left no $f"
done
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora.lnk" ] \
    || fail "the installer made no Start-menu shortcut"
# A windowed program: no console opens beside the window.
subsystem=$(x86_64-w64-mingw32-objdump -p "$installed/velmora.exe" | sed -n 's/^Subsystem.*(\(.*\))$/\1/p')
[ "$subsystem" = "Windows GUI" ] || fail "velmora.exe is not a windowed program ($subsystem)"
printf '[Tarvisk]\r\nServidor=127.0.0.1\r\nCaminho=%s\r\nUsuario=VELMORA\r\nSenha=%s\r\n' \
    "$database" "$(cat /var/lib/velmora/demo-password)" > "$installed/Tarvisk.ini"

windows() { xdotool search --onlyvisible --name "$1" 2> /dev/null || true; }
# Conditions waited for, asked afresh at every try.
main_window_shown() { [ -n "$(windows '^Velmora$')" ]; }
program_gone() { [ -z "$(windows '^Velmora$')" ]; }
search_shown() { [ -n "$(windows 'Pesquisa de c')" ]; }
search_gone() { [ -z "$(windows 'Pesquisa de c')" ]; }
# A message box over the window: a visible top-level window besides it.
message_box() { [ "$(windows '^Velmora$' | wc -l)" -ge 2 ]; }
no_message_box() { ! message_box; }
notes_after() { [ "$(last_note)" -gt "$1" ]; }
last_note() { sql "SELECT COALESCE(MAX(SEQUENCIAL), 0) FROM NOTASENTRADASESAIDAS;"; }
attached() {
    [ "$(sql "SELECT COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$USER = 'VELMORA'
              AND MON\$REMOTE_PROCESS CONTAINING 'velmora.exe';")" -ge 1 ]
}
start_program() {
    cd "$work"
    "$wine" 'C:\Program Files\Velmora\velmora.exe' > "$work/velmora.log" 2>&1 &
    program=$!
    cd "$root"
    wait_for 60 "the window" main_window_shown
    window=$(windows '^Velmora$' | head -n1)
    wait_for 60 "the attachment" attached
}
click() { # click X Y, in the main window's client area (974 by 469, as designed)
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
}
type_in() { # type_in X Y TEXT
    click "$1" "$2"
    xdotool type --delay 20 "$3"
}
# answer_message_box KEYS...: the box takes the focus (a click on its text), its text is copied (Ctrl+C, as an
# operator sends it to support) into $said and the log, then the keys.
answer_message_box() {
    local box
    box=$(windows '^Velmora$' | grep -vx "$window" | head -n1)
    xdotool mousemove --window "$box" 20 20 click 1
    printf '' | xclip -selection clipboard
    xdotool key ctrl+c
    said=
    for _ in $(seq 100); do # Wine hands the text to X's clipboard from a thread of its own
        said=$(xclip -o -selection clipboard 2> /dev/null | tr -d '\r' | sed '/^-*$/d;/^Velmora$/d' | tr '\n' ' ')
        [ -n "$said" ] && break
        sleep 0.1
    done
    echo "test-windows: the window said: ${said:-(its text could not be copied)}"
    xdotool key "$@"
    wait_for 10 "the message box to close" no_message_box
}
# said_begins TEXT WHAT: the last message box answered began with TEXT.
said_begins() { [[ "$said" == "$1"* ]] || fail "$2: the window said something else"; }
close_message_box() { answer_message_box Return; } # its OK
answer_yes() { answer_message_box shift+Tab space; } # from "Não", the default, back to "Sim"
fill_window() {
    type_in 204 134 "Farmacia Destino Ltda"
    type_in 568 134 "Avenida dos Autonomistas"
    type_in 786 134 "1000"
    type_in 128 177 "Centro"
    click 339 177 # the municipality search: Osasco, the only one of its name
    wait_for 20 "the municipality search" search_shown
    xdotool type --delay 20 "Osasco"
    xdotool key Return
    sleep 1
    xdotool key Return Return
    wait_for 20 "the search to close" search_gone
    type_in 730 177 "06090000"
    type_in 871 177 "11222333000181"
    type_in 128 220 "110.042.490.114"
    click 49 49 # Nota Fiscal de Venda
    click 637 54
    xdotool key Down Return
    sleep 0.5
}
# Every product with stock and a value of at least a cent in exactly one of the notes after SEQUENCIAL $1, and no
# pending item left.
check_notes() {
    local answer
    answer=$(sql "SELECT
        (SELECT COUNT(*) FROM PRODUTOS WHERE COALESCE(ESTOQUEATUAL, 0.000) > 0.000
            AND COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01),
        (SELECT COUNT(*) FROM PRODUTOS P WHERE COALESCE(P.ESTOQUEATUAL, 0.000) > 0.000
            AND COALESCE(P.PRECOCUSTO, CAST(P.PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01
            AND (SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS I
                 WHERE I.SEQUENCIAL > $1 AND I.CODIGOPRODUTO = P.CODIGO) = 1),
        (SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS WHERE SEQUENCIAL > $1),
        (SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888)
        FROM RDB\$DATABASE;")
    read -r with_stock once items pending <<< "$answer"
    echo "test-windows: $2: $with_stock products with stock, $once in exactly one note, $items items, $pending pending"
    [ "$with_stock" -gt 0 ] && [ "$once" = "$with_stock" ] && [ "$items" = "$with_stock" ] && [ "$pending" = 0 ] \
        || fail "$2: not every product in exactly one note"
}
# A whole generation.
start_program
fill_window
before=$(last_note)
click 860 440 # Lançar Items na Nota
wait_for 300 "the end of the generation" message_box
close_message_box
check_notes "$before" "generation"
said_begins "Notas cadastradas com sucesso!!!" "the generation"

# Another, killed as soon as its record is written and its first note is in (a power cut, for the program), then
# continued from the record after a new start. The demo store's products eight times over first, so that the run
# lasts long enough to be caught in the middle (a couple of seconds otherwise).
for offset in 10000 20000 40000; do
    sql_run "INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, LABORATORIO, PRECOCUSTO, PRECOVENDA, UNIDADE, NCM,
             CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL)
         SELECT CODIGO + $offset, PRODUTO, APRESENTACAO, LABORATORIO, PRECOCUSTO,
             PRECOVENDA, UNIDADE, NCM, CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL FROM PRODUTOS;
         COMMIT;"
done
record_and_note() { compgen -G "$data/geracao-*.txt" > /dev/null && notes_after "$before"; }
before=$(last_note)
click 860 440
# The run just completed put every product in a note: Lançar asks first, "Sim" makes them all again.
wait_for 30 "the question about the completed run" message_box
answer_yes
wait_for 300 "the record and the first note" record_and_note
kill -KILL "$program"
wait "$program" 2> /dev/null || true
wait_for 30 "the program to end" program_gone
# Everything of Wine goes too, as at a machine's restart: the next start gets the dead program's process number,
# which its record's lock still names.
"$wineserver" -w
compgen -G "$data/geracao-*.txt" > /dev/null || fail "the run ended before it was killed"
echo "test-windows: killed after $(($(last_note) - before)) note(s)"
start_program
wait_for 30 "the unfinished run's message" message_box
close_message_box
said_begins "Uma geração de notas neste banco de dados não terminou" "the start after the kill"
click 580 440 # Continuar (N)
wait_for 300 "the end of the continuation" message_box
close_message_box
check_notes "$before" "generation killed and continued"
said_begins "Notas cadastradas com sucesso!!!" "the continuation"
click 480 395 # the gauge: the window takes the focus
xdotool key alt+F4
wait_for 30 "the program to close" program_gone
"$wineserver" -w

# The uninstaller takes what it installed; the store's Tarvisk.ini and the operator's data folder stay.
"$wine" "$installed/Desinstalar.exe" /S
"$wineserver" -w
wait_for 30 "the uninstaller" test ! -e "$installed/velmora.exe"
[ -f "$installed/Tarvisk.ini" ] || fail "the uninstaller took Tarvisk.ini"
[ -d "$data" ] || fail "the operator's data folder is gone"
echo "test-windows: installed program ($((SECONDS - smoke_started)) s)"
echo "test-windows: done in $((SECONDS - started)) s"
