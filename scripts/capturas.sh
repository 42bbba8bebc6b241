#!/usr/bin/env bash
# Makes every picture the pages under docs/ show, from the real program: it builds Velmora, makes a fresh copy of
# the demo store (the database scripts/run.sh makes, under a name of its own, so that the demo store and its runs
# are left alone), and drives the window on a virtual screen of its own with a window manager (Xvfb and openbox),
# as an operator would: a whole run with the preview, a second one stopped and continued after a new start, the
# history, a failed connection. Every step waits for what it needs (a window, the database's notes, the run's
# record) and fails, naming it, when it does not come; the operator's data and documents folders are fresh ones.
#
#   scripts/capturas.sh              writes docs/*.png; then look at each and commit them
#   scripts/capturas.sh --windows    also the Windows build's window under Wine (docs/windows-wine.png), which
#                                    builds it first (scripts/build-windows.sh)
#
# Positions in the main window are those of its design (974 by 469 pixels), listed once below. On a failure the
# screen as it was is left in $build/capturas-falha.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
windows=false
for arg in "$@"; do
    case "$arg" in
    --windows) windows=true ;;
    *) echo "usage: scripts/capturas.sh [--windows]" >&2; exit 2 ;;
    esac
done

scripts/setup.sh openbox x11-apps x11-utils netpbm xdotool xclip
scripts/start-firebird.sh
build=${VELMORA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target velmora > /dev/null

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
database=/var/lib/firebird/3.0/data/velmora-capturas.fdb
$sudo scripts/create-demo-db.sh "$database" > /dev/null
demo_password=${VELMORA_DEMO_PASSWORD:-$($sudo cat /var/lib/velmora/demo-password)}
sysdba_password=$($sudo sh -c '. /etc/firebird/3.0/SYSDBA.password && echo "$ISC_PASSWORD"')

# The program from a folder of its own, with its own Tarvisk.ini; the operator's folders in the work folder.
work=$(mktemp -d /tmp/velmora-capturas.XXXXXX)
mkdir -p "$work/programa" "$work/operador/Documentos" "$work/operador/.config" "$work/dados"
cp "$build/app/velmora" "$work/programa/"
printf 'XDG_DOCUMENTS_DIR="$HOME/Documentos"\n' > "$work/operador/.config/user-dirs.dirs"
data=$work/dados/Velmora
ini() { # ini PASSWORD
    printf '[Tarvisk]\nServidor=127.0.0.1\nCaminho=%s\nUsuario=VELMORA\nSenha=%s\n' "$database" "$1" \
        > "$work/programa/Tarvisk.ini"
}

program=""
cleanup() {
    [ -z "$program" ] || kill "$program" 2> /dev/null || true
    [ -z "${wineserver:-}" ] || "$wineserver" -k 2> /dev/null || true
    [ -z "${openbox:-}" ] || kill "$openbox" 2> /dev/null || true
    [ -z "${xvfb:-}" ] || kill "$xvfb" 2> /dev/null || true
    [ -z "$program" ] || wait "$program" 2> /dev/null || true
    # The copy goes with the run; the server refuses while a window is still on it, which the kills above end.
    echo "DROP DATABASE;" | ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_password isql-fb -q "127.0.0.1/3050:$database" \
        > /dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- the screen ----------------------------------------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
fail() {
    echo "capturas: $*" >&2
    xwd -root -silent 2> /dev/null | xwdtopnm 2> /dev/null | pnmtopng > "$build/capturas-falha.png" 2> /dev/null || true
    [ ! -f "$work/b.pnm" ] || pnmtopng "$work/b.pnm" > "$build/capturas-falha-janelas.png" 2> /dev/null || true
    exit 1
}
# wait_for SECONDS WHAT command...: until the command succeeds, or fails the run naming WHAT.
wait_for() {
    local seconds=$1 what=$2
    local deadline=$((SECONDS + seconds))
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited $seconds s for $(eval "echo \"$what\"")"
        sleep 0.1
    done
}
display_given() { [ -s "$work/display" ]; }
wait_for 10 "the virtual screen" display_given
export DISPLAY=:$(cat "$work/display")
openbox --sm-disable > "$work/openbox.log" 2>&1 &
openbox=$!
window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; }
wait_for 10 "the window manager" window_manager

# --- the database --------------------------------------------------------------------------------------------
sql() { # the first line of a query's answer, as SYSDBA
    printf 'SET HEADING OFF;\n%s\n' "$1" \
        | ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_password isql-fb -q -ch UTF8 "127.0.0.1/3050:$database" \
        | awk 'NF { $1 = $1; print; exit }'
}
sql_run() {
    ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_password isql-fb -q -b "127.0.0.1/3050:$database" <<< "$1" > /dev/null
}
last_note() { sql "SELECT COALESCE(MAX(SEQUENCIAL), 0) FROM NOTASENTRADASESAIDAS;"; }
notes_after() { [ "$(last_note)" -gt "$1" ]; }
attached() {
    [ "$(sql "SELECT COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$USER = 'VELMORA'
              AND MON\$REMOTE_PROCESS CONTAINING 'velmora';")" -ge 1 ]
}
record() { compgen -G "$data/geracao-*.txt" > /dev/null; }
no_record() { ! record; }
# Every product with stock and a value of at least a cent in exactly one of the notes after SEQUENCIAL $1, each of
# those notes a sale of the note type chosen to the recipient typed in, and no pending item left.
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
        (SELECT COUNT(*) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL > $1 AND NOT (NOME = '$recipient'
            AND CODCIDADEIBGE = $ibge AND CPFCNPJ = '$cnpj' AND INFORMACOESADICIONAIS = '$memo'
            AND TIPOVENDA = 'V' AND CONFIGURACAONOTA = $note_type)),
        (SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888)
        FROM RDB\$DATABASE;")
    read -r with_stock once items strangers pending <<< "$answer"
    echo "capturas: $2: $with_stock products with stock, $once in exactly one note, $items items," \
        "$strangers notes of other data, $pending pending"
    [ "$with_stock" -gt 0 ] && [ "$once" = "$with_stock" ] && [ "$items" = "$with_stock" ] && [ "$strangers" = 0 ] \
        && [ "$pending" = 0 ] || fail "$2: not every product in exactly one note of the data typed in"
}

# --- the windows ---------------------------------------------------------------------------------------------
windows() { xdotool search --onlyvisible --name "$1" 2> /dev/null || true; }
main_window_shown() { [ -n "$(windows '^Velmora$')" ]; }
program_gone() { ! kill -0 "$program" 2> /dev/null; }
# A message box over the window: a visible window of the same title, transient.
message_box() { [ -n "$(box)" ]; }
no_message_box() { ! message_box; }
box() { # the message box: another window of that title, transient for one of the program's
    local w
    for w in $(windows '^Velmora$' | grep -vx "$window"); do
        xprop -id "$w" WM_TRANSIENT_FOR 2> /dev/null | grep -q 'window id' && { echo "$w"; return; }
    done
}
shown() { [ -n "$(windows "$1")" ]; }
gone() { [ -z "$(windows "$1")" ]; }

start_program() {
    (
        cd "$work"
        exec env HOME="$work/operador" XDG_CONFIG_HOME="$work/operador/.config" XDG_DATA_HOME="$work/dados" \
            XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$work/programa/velmora"
    ) > "$work/velmora.log" 2>&1 &
    program=$!
    wait_for 60 "the window" main_window_shown
    window=$(windows '^Velmora$' | head -n1)
}
stop_program() {
    keys_to "$window" alt+F4
    wait_for 30 "the program to close" program_gone
    wait "$program" 2> /dev/null || true
    program=""
}

# Places in the main window's client area at 974 by 469, inside each box as the window lays it out both here and
# under Wine (whose fonts differ).
at_recipient=(204 131)
at_address=(568 131)
at_number=(786 131)
at_district=(128 174)
at_search=(339 174)
at_cep=(730 174)
at_cnpj=(871 174)
at_ie=(128 215)
at_sale=(49 49)
at_note_type=(637 54)
at_memo=(480 320)
at_history=(754 411)
at_preview=(580 447)
at_continue=(660 447)
at_run=(880 447)
# A click, and the pointer away, so that no highlight or tool tip shows in a picture.
click() { # click X Y [WINDOW]
    xdotool mousemove --window "${3:-$window}" "$1" "$2" click 1
    xdotool mousemove 0 0
}
# Typed in; a text with accents is pasted, as xdotool's typing of a letter the keyboard lacks may drop it.
type_in() { # type_in X Y TEXT
    click "$1" "$2"
    if LC_ALL=C grep -q '^[ -~]*$' <<< "$3"; then
        xdotool type --delay 15 "$3"
    else
        printf '%s' "$3" | xclip -selection clipboard 2> /dev/null
        wait_for 10 "the clipboard to hold \"$3\"" clipboard_holds "$3"
        xdotool key ctrl+v
    fi
}
clipboard_holds() { [ "$(xclip -o -selection clipboard 2> /dev/null)" = "$1" ]; }

# --- the pictures ----------------------------------------------------------------------------------------------
# The frame of a window on the screen: X Y WIDTH HEIGHT, its border and title bar included.
frame() {
    local x y w h extents left right top bottom
    read -r x y w h <<< "$(content "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r left right top bottom <<< "${extents:-0,0,0,0}"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
# The screen with the windows' own content laid over it: the root window alone shows some of the program's dialogs
# as they were before they were painted, while each window's own image is as drawn.
screen_now() { # screen_now FILE WINDOW...
    local out=$1 x y w h
    shift
    xwd -root -silent | xwdtopnm 2> /dev/null > "$out.root"
    for win in "$@"; do
        read -r x y w h <<< "$(content "$win")"
        xwd -id "$win" -silent | xwdtopnm 2> /dev/null > "$out.win"
        pnmpaste "$out.win" "$x" "$y" "$out.root" > "$out.next"
        mv "$out.next" "$out.root"
    done
    mv "$out.root" "$out"
    rm -f "$out.win"
}
# Where a window's own content is on the screen: X Y WIDTH HEIGHT, within its frame.
content() {
    xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }'
}
# Two looks at the screen alike: no more than a text cursor's few pixels differ (a focused box's cursor blinks).
alike() {
    local differing
    differing=$(pamarith -difference "$1" "$2" | ppmhist -noheader | awk '$1 + $2 + $3 > 0 { n += $5 } END { print n + 0 }')
    [ "$differing" -le 40 ]
}
# The screen no longer changing (three looks a quarter of a second apart alike), and each of the windows painted:
# a window the program has not drawn yet is one flat colour.
settled() {
    local x y w h colours
    screen_now "$work/a.pnm" "$@"
    for look in b c; do
        sleep 0.25
        screen_now "$work/$look.pnm" "$@"
        alike "$work/a.pnm" "$work/$look.pnm" || { unsettled="the screen still changes"; return 1; }
    done
    for win in "$@"; do
        read -r x y w h <<< "$(content "$win")"
        colours=$(pamcut -left "$x" -top "$y" -width "$w" -height "$h" "$work/b.pnm" | ppmhist -noheader | wc -l)
        [ "$colours" -gt 8 ] || { unsettled="window $win ($w by $h at $x,$y) is not painted"; return 1; }
    done
}
# picture NAME [--moving] WINDOW...: the part of the screen the windows' frames cover, as docs/NAME.png, once the
# screen has settled with every one of them painted (a run in progress never settles: --moving takes it as it is).
picture() {
    local name=$1 x0=100000 y0=100000 x1=0 y1=0 x y w h
    shift
    if [ "$1" = --moving ]; then
        shift
        screen_now "$work/b.pnm" "$@"
    else
        unsettled=""
        wait_for 20 "the screen to settle for $name: \$unsettled" settled "$@"
    fi
    for win in "$@"; do
        read -r x y w h <<< "$(frame "$win")"
        [ "$x" -ge "$x0" ] || x0=$x
        [ "$y" -ge "$y0" ] || y0=$y
        [ $((x + w)) -le "$x1" ] || x1=$((x + w))
        [ $((y + h)) -le "$y1" ] || y1=$((y + h))
    done
    pamcut -left "$x0" -top "$y0" -width $((x1 - x0)) -height $((y1 - y0)) "$work/b.pnm" | pnmtopng > "docs/$name.png"
    echo "capturas: docs/$name.png"
}
# Keys to a window, once the window manager has given it the focus.
keys_to() { # keys_to WINDOW KEY...
    local win=$1
    shift
    xdotool windowactivate --sync "$win" 2> /dev/null || fail "the window $win could not take the focus"
    xdotool key "$@"
}
close_message_box() {
    keys_to "$(box)" Return
    wait_for 10 "the message box to close" no_message_box
}
answer_yes() { # from "Não", the default, back to "Sim"
    keys_to "$(box)" shift+Tab space
    wait_for 10 "the message box to close" no_message_box
}

# The window filled in as the operator does, the municipality found through its search; a picture's name, if
# given, takes the search with its findings.
fill_window() { # fill_window [SEARCH_PICTURE]
    type_in "${at_recipient[@]}" "$recipient"
    type_in "${at_address[@]}" "Avenida Paulista"
    type_in "${at_number[@]}" "1000"
    type_in "${at_district[@]}" "Bela Vista"
    click "${at_search[@]}"
    wait_for 20 "the municipality search" shown 'Pesquisa de c'
    local search
    search=$(windows 'Pesquisa de c' | head -n1)
    xdotool type --delay 15 "sao paulo"
    xdotool key Return
    wait_for 20 "the search's findings" settled "$window" "$search"
    [ -z "${1:-}" ] || picture "$1" "$window" "$search"
    xdotool key Return Return
    wait_for 20 "the search to close" gone 'Pesquisa de c'
    type_in "${at_cep[@]}" "01310100"
    type_in "${at_cnpj[@]}" "${cnpj//[^0-9]/}"
    type_in "${at_ie[@]}" "110.042.490.114"
    click "${at_sale[@]}"
    click "${at_note_type[@]}" # its list opens; closed again, Home takes the first type
    xdotool key Escape Home
    type_in "${at_memo[@]}" "$memo"
    click "${at_sale[@]}" # the focus out of the memo, whose blinking cursor would never let the screen settle
}

# --- 1. a whole run, with its preview --------------------------------------------------------------------------
recipient="Farmácia Destino Ltda"
ibge=3550308
cnpj=11.222.333/0001-81
note_type=1 # VENDA DE MERCADORIA, the first of the list
memo="Venda do estoque para a Farmácia Destino."
ini "$demo_password"
start_program
wait_for 60 "the attachment" attached
picture inicio "$window"

fill_window pesquisa
picture principal "$window"

click "${at_preview[@]}"
wait_for 20 "the preview" shown '^Visualização das notas$'
preview=$(windows '^Visualização das notas$' | head -n1)
# "Salvar" is enabled once the notes are worked out: its dialog opening says the preview is whole.
save_opened() {
    keys_to "$preview" alt+s
    sleep 0.3
    shown '^Salvar a visualização$'
}
wait_for 60 "the preview's notes (its save dialog)" save_opened
picture salvar "$(windows '^Salvar a visualização$' | head -n1)"
xdotool key Escape
wait_for 10 "the save dialog to close" gone '^Salvar a visualização$'
picture previa "$preview"
# The warnings' tab, the fourth, and its second group opened: the first tab takes the focus, the arrows move to
# the fourth, Tab goes into its list.
cp "$work/b.pnm" "$work/notas.pnm"
click 40 68 "$preview"
xdotool key Right Right Right Tab Down Right
wait_for 10 "the warnings' tab" settled "$preview"
! alike "$work/b.pnm" "$work/notas.pnm" || fail "the warnings' tab did not open"
picture previa-avisos "$preview"
keys_to "$preview" alt+f
wait_for 10 "the preview to close" gone '^Visualização das notas$'

before=$(last_note)
click "${at_run[@]}"
# The one question before anything is written, once the notes are worked out; nothing is written before "Sim".
wait_for 120 "the question before the run" message_box
picture pergunta "$window" "$(box)"
[ "$(last_note)" = "$before" ] || fail "a note was registered before the question was answered"
answer_yes
wait_for 300 "the end of the run" message_box
check_notes "$before" "the run"
picture desfecho "$window" "$(box)"
close_message_box

# --- 2. a longer run, stopped, then continued after a new start ---------------------------------------------------
# The demo store's products eight times over, so that the run lasts long enough to be seen and stopped.
for offset in 10000 20000 40000; do
    sql_run "INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, LABORATORIO, PRECOCUSTO, PRECOVENDA, UNIDADE, NCM,
             CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL)
         SELECT CODIGO + $offset, PRODUTO, APRESENTACAO, LABORATORIO, PRECOCUSTO,
             PRECOVENDA, UNIDADE, NCM, CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL FROM PRODUTOS;
         COMMIT;"
done
before=$(last_note)
click "${at_run[@]}"
# The run just completed put every product in a note: "Lançar" asks first, and nothing starts meanwhile.
wait_for 30 "the question about the completed run" message_box
picture concluida-recente "$window" "$(box)"
[ "$(last_note)" = "$before" ] || fail "a run started before the question was answered"
answer_yes
wait_for 120 "the question before the second run" message_box
answer_yes
record_and_note() { record && notes_after "$before"; }
wait_for 60 "the record and the first note" record_and_note
picture andamento --moving "$window"
no_message_box || fail "the run ended before its picture was taken"
keys_to "$window" alt+p
wait_for 120 "the stopped run's message" message_box
record || fail "the stopped run left no record"
stopped_at=$(last_note)
picture interrompida "$window" "$(box)"
close_message_box
picture continuar "$window"
[ "$(last_note)" = "$stopped_at" ] || fail "a note was registered after the run stopped"

stop_program
start_program
wait_for 60 "the unfinished run's message at start" message_box
record || fail "the record is gone at the new start"
picture retomada "$window" "$(box)"
close_message_box
click "${at_continue[@]}"
wait_for 120 "the question before the continuation" message_box
answer_yes
wait_for 300 "the end of the continuation" message_box
check_notes "$before" "the run stopped and continued"
wait_for 10 "the record to go" no_record
picture continuacao "$window" "$(box)"
close_message_box

click "${at_history[@]}"
wait_for 20 "the history" shown '^Gerações de notas concluídas$'
[ "$(cat "$data"/historico-*.txt | grep -c .)" -ge 2 ] || fail "the history holds fewer than the two runs"
picture historico "$window" "$(windows '^Gerações de notas concluídas$' | head -n1)"
xdotool key Escape
wait_for 10 "the history to close" gone '^Gerações de notas concluídas$'
stop_program

# --- 3. a connection that fails ----------------------------------------------------------------------------------
ini "not-the-password"
start_program
wait_for 60 "the failed connection's message" message_box
attached && fail "the program attached with a wrong password"
picture falha-conexao "$window" "$(box)"
close_message_box
stop_program

# --- 4. the Windows build, under Wine ----------------------------------------------------------------------------
if $windows; then
    scripts/build-windows.sh > "$work/build-windows.log" 2>&1 || { tail -n 40 "$work/build-windows.log" >&2; fail "the Windows build failed"; }
    scripts/setup.sh wine64
    wine=/usr/lib/wine/wine64
    wineserver=/usr/lib/wine/wineserver64
    export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    "$wine" wineboot -i > "$work/wineboot.log" 2>&1
    "$wineserver" -w
    # What the installer puts in the program's folder, with a Tarvisk.ini as an administrator writes it.
    cp -r dist "$work/windows"
    printf '[Tarvisk]\r\nServidor=127.0.0.1\r\nCaminho=%s\r\nUsuario=VELMORA\r\nSenha=%s\r\n' "$database" \
        "$demo_password" > "$work/windows/Tarvisk.ini"
    (cd "$work" && exec "$wine" "$work/windows/velmora.exe") > "$work/velmora-windows.log" 2>&1 &
    program=$!
    wait_for 60 "the window under Wine" main_window_shown
    window=$(windows '^Velmora$' | head -n1)
    wait_for 60 "the attachment under Wine" attached
    fill_window
    picture windows-wine "$window"
    stop_program
    "$wineserver" -w
fi

echo "capturas: done in $((SECONDS - started)) s: look at each picture before committing it"
