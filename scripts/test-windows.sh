#!/usr/bin/env bash
# Velmora's Windows build under Wine (Debian's wine64, on an Xvfb screen), against the local Firebird 3 server:
#   1. every test program of the Windows build, on the real windows platform (the ones that need the Linux fault
#      tools, the TCP proxy, fork and the clock-stepped server, are built for Linux only), their databases in a
#      folder named with accents and spaces, as stores name theirs;
#   2. the installer into a fresh Wine prefix that has nothing else: once through its pages with every default
#      (its last page must start nothing), then silently with the operators given in each way a command line gives
#      them, with an account icacls does not know, and without them (an update keeps the former ones); each time the
#      icacls lines it ran (Wine keeps no access rights: a stand-in records them), and what the system reads of the
#      installed program: its version resource and icon, the uninstall entry;
#   3. the installed program: it starts, attaches to a demo store of its own in a folder with accents and spaces
#      through a Tarvisk.ini saved as Notepad's "Unicode", and its window is driven through a whole generation;
#      then a second one killed after its first notes, started again (the Tarvisk.ini now in Latin-1) and
#      continued. Each time every product with stock must be in exactly one note, checked from the database. Then,
#      without fbclient.dll, its message alone; last, the uninstaller through its pages.
# Builds first, or takes the build from the cache (scripts/build-windows.sh).
#
#   scripts/test-windows.sh [-j N]   N compilations and test programs at once (also VELMORA_WINDOWS_JOBS=N); the
#                                    machine's cores by default
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS

jobs=${VELMORA_WINDOWS_JOBS:-$(nproc)}
while [ $# -gt 0 ]; do
    case $1 in
        -j) [ $# -ge 2 ] || { echo "usage: scripts/test-windows.sh [-j N]" >&2; exit 2; }; jobs=$2; shift 2 ;;
        -j*) jobs=${1#-j}; shift ;;
        *) echo "usage: scripts/test-windows.sh [-j N]" >&2; exit 2 ;;
    esac
done
scripts/build-windows.sh -j "$jobs"

scripts/setup.sh wine64 xvfb xauth xdotool xclip x11-apps
scripts/start-firebird.sh

# Paths with accents pass through isql and Wine's environment as UTF-8 whatever the machine's locale.
export LC_ALL=C.UTF-8
work=$(mktemp -d /tmp/velmora-wine.XXXXXX)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# icacls.exe is the test's stand-in (windows/teste/registra-icacls.c), put in place before the installer runs.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;icacls.exe=n"
# The databases of this run, the tests' and the demo store's, in a folder of its own named as a store's; the
# server writes there, so it is its user's.
fb_data=/var/lib/firebird/3.0/data/$(basename "$work")
store_folder="$fb_data/Farmácia São João"
install -d -o firebird -g firebird -m 0770 "$fb_data" "$store_folder"

# A screen of our own, on the first free display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
cleanup() {
    "$wineserver" -k 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    # The demo store through the server, which may still hold it; then whatever a failed test left.
    if [ -n "${database:-}" ] && [ -e "$database" ]; then
        echo "DROP DATABASE;" | ISC_USER=SYSDBA ISC_PASSWORD=$VELMORA_SYSDBA_PASSWORD \
            isql-fb -q "127.0.0.1/3050:$database" > /dev/null 2>&1 || true
    fi
    rm -rf "$work" "$fb_data"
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
# One Wine server for the whole phase: with its default linger, a program started just as the server was going
# away failed at once (seen here as two tests failing in 0.00 s without a word). Wine's own errors are kept, so
# that a test that fails before its first line says why; a passing test's output is not shown.
"$wineserver" -p < /dev/null > /dev/null 2>&1
# Wine's services start with the first program and stay with the server: started here, so that they hold no test's
# output open (the test's run would wait for it to close).
"$wine" cmd.exe /c exit < /dev/null > /dev/null 2>&1
WINEDEBUG=err+all VELMORA_DATA_DIR="$store_folder/" ctest --test-dir build-windows --output-on-failure -j"$jobs" \
    --timeout 600
"$wineserver" -k
"$wineserver" -w
echo "test-windows: test programs ($((SECONDS - tests_started)) s)"

# --- 2. the installer ----------------------------------------------------------------------------------------------
installer_started=$SECONDS
fail() {
    echo "test-windows: $*" >&2
    xwd -root -silent > "$root/build-windows/falha.xwd" 2> /dev/null || true
    # What the program knew: its run record and history, and what it printed; what the installer ran.
    for f in "${data:-/nonexistent}"/geracao-*.txt "${data:-/nonexistent}"/historico-*.txt "$work/velmora.log" \
        "$work/icacls.log"; do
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
windows() { xdotool search --onlyvisible --name "$1" 2> /dev/null || true; }

# The version the build gives everything, from project() in CMakeLists.txt, and the commit it was made from.
version=$(sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no VERSION in CMakeLists.txt's project()"
commit=$(git rev-parse --short=12 HEAD)

# The test's own Windows programs: icacls's stand-in, and what Windows reads of a program's version.
for tool in registra-icacls versao-do-arquivo; do
    x86_64-w64-mingw32-gcc-posix -municode -O2 -Wall -Wextra -Werror -o "$work/$tool.exe" "windows/teste/$tool.c" \
        -lversion
done
cp "$work/registra-icacls.exe" "$WINEPREFIX/drive_c/windows/system32/icacls.exe"
export VELMORA_ICACLS_REGISTRO="Z:$work/icacls.log"

installed=$WINEPREFIX/drive_c/Program\ Files/Velmora
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
account=$("$wine" cmd /c 'echo %USERDOMAIN%\%USERNAME%' | tr -d '\r')
# icacls_ran ACCOUNT [closed]: the lines the installer gave icacls, exactly: the file's rights made anew, then its
# own; after a failure, the file closed to all but the administrators and the system.
icacls_ran() {
    local icacls='"C:\windows\system32\icacls.exe" "C:\Program Files\Velmora\Tarvisk.ini"' expected
    expected="$icacls /reset
$icacls /inheritance:r /grant:r *S-1-5-32-544:(F) *S-1-5-18:(F) \"$1:(R,W)\""
    [ "${2:-}" = closed ] && expected+="
$icacls /inheritance:r /grant:r *S-1-5-32-544:(F) *S-1-5-18:(F)"
    [ "$(cat "$work/icacls.log" 2> /dev/null)" = "$expected" ] \
        || fail "the installer's icacls lines for $1${2:+ ($2)} are not the expected ones: $(cat "$work/icacls.log" 2> /dev/null)"
    rm -f "$work/icacls.log"
}
# version_of FILE: what Windows reads of its version resource and icons, one name=value a line.
version_of() { "$wine" "$work/versao-do-arquivo.exe" "$1" | tr -d '\r'; }
# said_by LINES NAME: the value of NAME in those lines.
said_by() { sed -n "s/^$2=//p" <<< "$1"; }
check_version() { # check_version FILE WHAT
    local said
    said=$(version_of "$1") || fail "$2 has no version resource"
    [ "$(said_by "$said" numeros)" = "$version.0" ] || fail "$2: version numbers $(said_by "$said" numeros)"
    for name in ProductVersion FileVersion; do
        [ "$(said_by "$said" $name)" = "$version" ] || fail "$2: $name $(said_by "$said" $name), not $version"
    done
    [ "$(said_by "$said" ProductName)" = Velmora ] || fail "$2: ProductName $(said_by "$said" ProductName)"
    [ "$(said_by "$said" CompanyName)" = Velmora ] || fail "$2: CompanyName $(said_by "$said" CompanyName)"
    [[ "$(said_by "$said" Commit)" == "$commit"* ]] || fail "$2: commit $(said_by "$said" Commit), not $commit"
    [ "$(said_by "$said" icones)" -ge 1 ] || fail "$2 has no icon"
    echo "test-windows: $2: version $version, commit $(said_by "$said" Commit), $(said_by "$said" icones) icon(s)"
}
uninstall_entry() { # the value of NAME in the uninstall entry, as reg prints it
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora' /v "$1" 2> /dev/null \
        | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# Through its pages, every default taken: each page names itself in the window's title; Enter presses its default
# button (Próximo, Próximo, Instalar, Concluir).
installer_page() { windows "^Instalação do Velmora $version: $1\$"; }
page_shown() { [ -n "$(installer_page "$1")" ]; }
"$wine" "$root/Velmora-instalar.exe" > "$work/instalador.log" 2>&1 &
installer=$!
for page in boas-vindas pasta operadores concluída; do
    wait_for 60 "the installer's page \"$page\"" page_shown "$page"
    xdotool mousemove --window "$(installer_page "$page" | head -n1)" 250 30 click 1 # the page's heading
    sleep 0.3
    xdotool key Return
done
installer_rc=0
wait "$installer" || installer_rc=$?
[ "$installer_rc" = 0 ] || fail "the installer through its pages ended with $installer_rc"
# Its last page starts nothing by default: a program started from it (as the administrator, with the sample
# Tarvisk.ini) would keep its window up, and Wine with it.
timeout 30 "$wineserver" -w || fail "a program still runs 30 s after the installer's last page: the page started it"
[ -z "$(windows '^Velmora$')" ] || fail "the installer's last page started the program"
icacls_ran "$account"
manual=()
[ -f docs/manual-do-operador.md ] && manual=(manual-do-operador.html)
for f in velmora.exe fbclient.dll Qt6Widgets.dll platforms/qwindows.dll translations/qtbase_pt_BR.qm Tarvisk.ini \
    Desinstalar.exe "${manual[@]}"; do
    [ -f "$installed/$f" ] || fail "the installer left no $f"
done
[ -f "$start_menu/Velmora.lnk" ] || fail "the installer made no Start-menu shortcut"
if [ ${#manual[@]} -gt 0 ]; then
    grep -q '<title>Manual do operador</title>' "$installed/manual-do-operador.html" \
        || fail "the operator's manual is not the HTML made from docs/manual-do-operador.md"
    [ -f "$start_menu/Manual do operador do Velmora.lnk" ] || fail "the manual has no Start-menu shortcut"
fi
# A windowed program: no console opens beside the window.
subsystem=$(x86_64-w64-mingw32-objdump -p "$installed/velmora.exe" | sed -n 's/^Subsystem.*(\(.*\))$/\1/p')
[ "$subsystem" = "Windows GUI" ] || fail "velmora.exe is not a windowed program ($subsystem)"
check_version 'C:\Program Files\Velmora\velmora.exe' "the installed velmora.exe"
check_version "Z:$root/Velmora-instalar.exe" "the installer"
[ "$(uninstall_entry DisplayVersion)" = "$version" ] || fail "uninstall entry: DisplayVersion $(uninstall_entry DisplayVersion)"
[ "$(uninstall_entry Publisher)" = Velmora ] || fail "uninstall entry: Publisher $(uninstall_entry Publisher)"
[ "$(uninstall_entry DisplayIcon)" = 'C:\Program Files\Velmora\velmora.exe,0' ] \
    || fail "uninstall entry: DisplayIcon $(uninstall_entry DisplayIcon)"
# The size the system's list shows, in KB, as the files take it (within a tenth).
size=$(($(uninstall_entry EstimatedSize)))
files=$(du -sk --apparent-size "$installed" | cut -f1)
[ "$size" -gt $((files * 9 / 10)) ] && [ "$size" -lt $((files * 11 / 10)) ] \
    || fail "uninstall entry: EstimatedSize $size KB for $files KB of files"

# Silently, the operators given as a person types them in a command window, as a program quotes a whole argument
# (the name with accents and spaces), and as an account icacls does not know: the installation ends with 2 and the
# file closed to all but the administrators and the system. The last leaves the rights the program runs with.
silent_install() { # silent_install EXIT_CODE ACCOUNT [closed] -- the installer's arguments, or a command line
    local rc=0 expected=$1 operators=$2 closed=${3:-}
    shift 3
    if [ "$1" = typed ]; then # a command window takes the line as it is (in its OEM code page: ASCII only)
        printf '@"Z:%s" %s\r\n@exit /b %%errorlevel%%\r\n' "${root//\//\\}\\Velmora-instalar.exe" "$2" \
            > "$work/instalar.bat"
        "$wine" cmd /c "Z:${work//\//\\}\\instalar.bat" > /dev/null 2>&1 || rc=$?
    else
        "$wine" "$root/Velmora-instalar.exe" "$@" > /dev/null 2>&1 || rc=$?
    fi
    "$wineserver" -w
    [ "$rc" = "$expected" ] || fail "the silent installation for $operators ended with $rc, not $expected"
    icacls_ran "$operators" $closed
}
silent_install 0 'LOJA\Operadores do Caixa' '' typed '/S /OPERADORES="LOJA\Operadores do Caixa"'
VELMORA_ICACLS_FALHA="Grupo que não há" silent_install 2 "Grupo que não há" closed /S "/OPERADORES=Grupo que não há"
silent_install 0 "João da Farmácia" '' "/OPERADORES=João da Farmácia" /S
# An update without the option keeps the operators the installation before it gave (the failed one gave none).
silent_install 0 "João da Farmácia" '' /S
echo "test-windows: installer ($((SECONDS - installer_started)) s)"

# --- 3. the installed program --------------------------------------------------------------------------------------
smoke_started=$SECONDS
database="$store_folder/LOJA DEMO.FDB"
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

# Tarvisk.ini as Notepad saves it as "Unicode": UTF-16, little-endian, behind its byte-order mark; the store's
# database in a folder named with accents and spaces.
tarvisk() { # tarvisk ENCODING: the configuration of the demo store, in that encoding, with Windows line ends
    printf '[Tarvisk]\r\nServidor=127.0.0.1\r\nCaminho=%s\r\nUsuario=VELMORA\r\nSenha=%s\r\n' \
        "$database" "$(cat /var/lib/velmora/demo-password)" | iconv -f UTF-8 -t "$1"
}
{ printf '\xFF\xFE'; tarvisk UTF-16LE; } > "$installed/Tarvisk.ini"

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
start_program_alone() { # until its window shows
    cd "$work"
    "$wine" 'C:\Program Files\Velmora\velmora.exe' > "$work/velmora.log" 2>&1 &
    program=$!
    cd "$root"
    wait_for 60 "the window" main_window_shown
    window=$(windows '^Velmora$' | head -n1)
}
start_program() { # until it is attached to the demo store
    start_program_alone
    wait_for 60 "the attachment" attached
}
click() { # click X Y, in the main window's client area (974 by 469 where the screen has room)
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
    type_in 204 124 "Farmacia Destino Ltda"
    type_in 565 124 "Avenida dos Autonomistas"
    type_in 782 124 "1000"
    type_in 128 167 "Centro"
    click 338 167 # the municipality search: Osasco, the only one of its name
    wait_for 20 "the municipality search" search_shown
    xdotool type --delay 20 "Osasco"
    xdotool key Return
    sleep 1
    xdotool key Return Return
    wait_for 20 "the search to close" search_gone
    type_in 726 167 "06090000"
    type_in 867 167 "11222333000181"
    type_in 128 207 "110.042.490.114"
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
click 880 446 # Lançar Items na Nota
# The one question before anything is written, once the notes are worked out.
wait_for 120 "the question before the generation" message_box
answer_yes
said_begins "Serão cadastradas 9 nota(s) com 1.694 produto(s)" "the question before the generation"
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
click 880 446
# The run just completed put every product in a note: Lançar asks first, "Sim" makes them all again.
wait_for 30 "the question about the completed run" message_box
answer_yes
wait_for 120 "the question before the generation" message_box
answer_yes
said_begins "Serão cadastradas" "the question before the second generation"
wait_for 300 "the record and the first note" record_and_note
kill -KILL "$program"
wait "$program" 2> /dev/null || true
wait_for 30 "the program to end" program_gone
# Everything of Wine goes too, as at a machine's restart: the next start gets the dead program's process number,
# which its record's lock still names.
"$wineserver" -w
compgen -G "$data/geracao-*.txt" > /dev/null || fail "the run ended before it was killed"
echo "test-windows: killed after $(($(last_note) - before)) note(s)"
# Meanwhile Tarvisk.ini saved again, as Notepad's "ANSI": Latin-1, the same database.
tarvisk ISO-8859-1 > "$installed/Tarvisk.ini"
start_program
wait_for 30 "the unfinished run's message" message_box
close_message_box
said_begins "Uma geração de notas neste banco de dados não terminou" "the start after the kill"
click 671 446 # Continuar
wait_for 120 "the question before the continuation" message_box
answer_yes
said_begins "Serão cadastradas" "the question before the continuation"
wait_for 300 "the end of the continuation" message_box
close_message_box
check_notes "$before" "generation killed and continued"
said_begins "Notas cadastradas com sucesso!!!" "the continuation"
click 480 380 # the gauge: the window takes the focus
xdotool key alt+F4
wait_for 30 "the program to close" program_gone
"$wineserver" -w

# Without fbclient.dll the program says only that: which file, every place it looked in and what stopped each, what
# to install. Not a connection failure, and no advice on Tarvisk.ini or the network.
mkdir "$work/guardado" # not the program's working folder, which the system's search takes in too
mv "$installed/fbclient.dll" "$work/guardado/fbclient.dll"
start_program_alone
wait_for 60 "the missing client library's message" message_box
close_message_box
said_begins "A biblioteca cliente do Firebird (fbclient.dll) não foi encontrada. O Velmora a procurou, nesta ordem: - C:\Program Files\Velmora\fbclient.dll: não existe - no caminho de busca do sistema: não encontrada Instale o Velmora de novo (o instalador põe o fbclient.dll ao lado do velmora.exe), ou o cliente do Firebird de 64 bits, e abra o programa outra vez." "the start without fbclient.dll"
for other in "Falha na conexão" "Confira" "Texto do servidor"; do
    [[ "$said" != *"$other"* ]] || fail "the start without fbclient.dll: its message says \"$other\""
done
click 480 395
xdotool key alt+F4
wait_for 30 "the program to close" program_gone
"$wineserver" -w
mv "$work/guardado/fbclient.dll" "$installed/fbclient.dll"

# The uninstaller, through its pages, takes what it installed; the store's Tarvisk.ini and the operator's data folder
# stay, as its last page says. It runs from a copy of itself, so the first one ends at once.
uninstaller_page() { windows "^Desinstalação do Velmora $version: $1\$"; }
uninstaller_page_shown() { [ -n "$(uninstaller_page "$1")" ]; }
"$wine" "$installed/Desinstalar.exe" > /dev/null 2>&1
for page in confirmar concluída; do
    wait_for 60 "the uninstaller's page \"$page\"" uninstaller_page_shown "$page"
    xdotool mousemove --window "$(uninstaller_page "$page" | head -n1)" 250 30 click 1 # the page's heading
    sleep 0.3
    xdotool key Return # Desinstalar, Concluir
done
timeout 30 "$wineserver" -w || fail "the uninstaller still runs 30 s after its last page"
[ ! -e "$installed/velmora.exe" ] || fail "the uninstaller left velmora.exe"
[ ! -e "$start_menu/Velmora.lnk" ] || fail "the uninstaller left the Start-menu shortcut"
[ -z "$(uninstall_entry DisplayName)" ] || fail "the uninstaller left its entry in the system's list of programs"
[ -f "$installed/Tarvisk.ini" ] || fail "the uninstaller took Tarvisk.ini"
[ -d "$data" ] || fail "the operator's data folder is gone"
echo "test-windows: installed program ($((SECONDS - smoke_started)) s)"
echo "test-windows: done in $((SECONDS - started)) s"
