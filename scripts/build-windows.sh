#!/usr/bin/env bash
# Builds Velmora for 64-bit Windows on a Debian 12 machine, from Debian's packages and source packages only:
# Qt's qtbase for Windows (the host's Qt 6 as its host tools), fbclient.dll from the Firebird 3 client's sources
# (windows/fbclient), GoogleTest, and Velmora, all cross-compiled with MinGW-w64 (posix threads). Leaves
#   build-windows/      the build, its programs and tests in bin/ beside every DLL they need
#   dist/               what a Windows machine needs to run Velmora, the operator's manual as HTML among it
#   Velmora-instalar.exe  the installer (NSIS)
# velmora.exe and the installer carry the project's version and an icon made from windows/velmora.svg.
# The built Qt, client and GoogleTest are kept in a cache folder outside the clone, keyed by their versions and
# by our own recipe for them; a second run rebuilds only Velmora. VELMORA_WINDOWS_CACHE names the folder
# (default ~/.cache/velmora-windows).
#
#   scripts/build-windows.sh [-j N]   N compilations at once (also VELMORA_WINDOWS_JOBS=N); the machine's cores
#                                     by default
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() { echo "usage: scripts/build-windows.sh [-j N]" >&2; exit 2; }
jobs=${VELMORA_WINDOWS_JOBS:-$(nproc)}
while [ $# -gt 0 ]; do
    case $1 in
        -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
        -j*) jobs=${1#-j}; shift ;;
        *) usage ;;
    esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "build-windows: the jobs must be a whole number from 1 on, not \"$jobs\"" >&2; exit 2; }

cache=${VELMORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora-windows}
build=$root/build-windows
dist=$root/dist
mingw=x86_64-w64-mingw32
toolchain=$root/windows/mingw-w64.cmake

echo "build-windows: $jobs jobs at once"
started=$SECONDS
step_started=$SECONDS
step() {
    echo "build-windows: $1 ($((SECONDS - step_started)) s)"
    step_started=$SECONDS
}

# --- packages ----------------------------------------------------------------------------------------------------
# The Linux set (the host's Qt tools, the Firebird headers, gpre and isql-fb, GoogleTest's source, the fonts),
# then the cross compilers and what building from source packages takes.
scripts/setup.sh \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    ninja-build dpkg-dev libicu-dev qt6-translations-l10n nsis python3-fonttools librsvg2-bin icoutils netpbm pandoc
step "packages"

# --- versions and cache keys ---------------------------------------------------------------------------------------
version() { dpkg-query -W -f='${Version}' "$1"; }
qt_version=$(version qt6-base-dev)
fb_version=$(version firebird-dev)
tommath_version=$(version libtommath1)
gtest_version=$(version googletest)
gcc_version=$($mingw-g++-posix -dumpversion)
# The host tools must be the very Qt the Windows one is built from.
[ "$(version qt6-base-dev-tools)" = "$qt_version" ] || { echo "qt6-base-dev-tools differs from qt6-base-dev" >&2; exit 1; }
[ "$(version libfbclient2)" = "$fb_version" ] || { echo "libfbclient2 differs from firebird-dev" >&2; exit 1; }

qt_options=(
    -release -shared -xplatform win32-g++ -qt-host-path /usr
    -nomake tests -nomake examples
    -no-dbus -no-icu -no-openssl -no-opengl
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml
    # Debian's tarball drops src/3rdparty/wintab, which tablet events need.
    -no-feature-tabletevent
    # The program draws its few images itself: no JPEG, GIF or icon-file plugins.
    -no-libjpeg -no-gif -no-ico
    -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz
)
# A change to the recipe (options, toolchain, the client's project and patches) makes a new cache entry.
recipe() { cat "$toolchain" "$@" | sha256sum | cut -c1-12; }
qt_key=qtbase-$qt_version-gcc$gcc_version-$(recipe <(printf '%s\n' "${qt_options[@]}"))
fb_key=fbclient-$fb_version-tommath$tommath_version-gcc$gcc_version-$(recipe windows/fbclient/CMakeLists.txt windows/fbclient/patches/*.patch)
gtest_key=googletest-$gtest_version-gcc$gcc_version-$(recipe)
qt_prefix=$cache/$qt_key
fb_prefix=$cache/$fb_key
gtest_prefix=$cache/$gtest_key
mkdir -p "$cache"

work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- Debian's sources ------------------------------------------------------------------------------------------
# apt-get source through a configuration of this run's own: the machine's deb entries turned into deb-src ones in
# a folder of the run, with their own lists, gone with it. The machine's apt sources are not touched.
fetch_sources() {
    local apt=$work/apt
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : > "$apt/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$apt/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822: every stanza of binary packages becomes one of sources.
        awk 'BEGIN { RS = "" }
             {
                 n = split($0, line, "\n"); stanza = ""; binary = 0
                 for (i = 1; i <= n; i++) {
                     if (line[i] ~ /^Types:/) {
                         if ((" " substr(line[i], 7) " ") ~ /[ \t]deb[ \t]/) binary = 1
                         line[i] = "Types: deb-src"
                     }
                     stanza = stanza line[i] "\n"
                 }
                 if (binary) printf "%s\n", stanza
             }' "$f" > "$apt/sources.list.d/$(basename "$f")"
    done
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    apt-get "${options[@]}" -q update > "$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log" >&2; exit 1; }
    (cd "$work" && apt-get "${options[@]}" -q source "$@") > "$work/apt-source.log" 2>&1 \
        || { cat "$work/apt-source.log" >&2; exit 1; }
}

wanted=()
[ -d "$qt_prefix" ] || wanted+=("qt6-base=$qt_version")
[ -d "$fb_prefix" ] || wanted+=("firebird3.0=$fb_version" "libtommath=$tommath_version")
if [ ${#wanted[@]} -gt 0 ]; then
    fetch_sources "${wanted[@]}"
    step "sources: ${wanted[*]}"
fi
source_dir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }

logged() { # logged NAME command...: the command's output in a log, shown only when it fails
    local log=$work/$1.log
    shift
    "$@" > "$log" 2>&1 || { tail -n 60 "$log" >&2; echo "failed: see above" >&2; exit 1; }
}

# --- Qt for Windows: Core, Gui, Widgets, Test, the windows platform plugin ----------------------------------------
if [ ! -d "$qt_prefix" ]; then
    mkdir -p "$work/qt-build"
    (
        cd "$work/qt-build"
        logged qt-configure "$(source_dir qt6-base)/configure" -prefix "$qt_prefix.part" "${qt_options[@]}" -- \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        logged qt-build cmake --build . --parallel "$jobs"
        logged qt-install cmake --install .
    )
    rm -rf "$work/qt-build"
    mv "$qt_prefix.part" "$qt_prefix"
    step "Qt $qt_version for Windows"
fi

# --- fbclient.dll ------------------------------------------------------------------------------------------------
if [ ! -d "$fb_prefix" ]; then
    fb_source=$(source_dir firebird3.0)
    for patch in windows/fbclient/patches/*.patch; do
        patch -d "$fb_source" -p1 -s < "$patch"
    done
    logged fbclient-configure cmake -S windows/fbclient -B "$work/fb-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DFIREBIRD_SOURCE_DIR="$fb_source" -DTOMMATH_SOURCE_DIR="$(source_dir libtommath)" \
        -DCMAKE_INSTALL_PREFIX="$fb_prefix.part"
    logged fbclient-build cmake --build "$work/fb-build" --parallel "$jobs"
    logged fbclient-install cmake --install "$work/fb-build"
    mv "$fb_prefix.part" "$fb_prefix"
    step "fbclient.dll from Firebird $fb_version"
fi

# --- GoogleTest, from the source Debian's googletest package ships --------------------------------------------------
if [ ! -d "$gtest_prefix" ]; then
    logged gtest-configure cmake -S /usr/src/googletest -B "$work/gtest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix.part"
    logged gtest-build cmake --build "$work/gtest-build" --parallel "$jobs"
    logged gtest-install cmake --install "$work/gtest-build"
    mv "$gtest_prefix.part" "$gtest_prefix"
    step "GoogleTest $gtest_version"
fi

# --- Velmora -----------------------------------------------------------------------------------------------------
# Warnings are errors here as in scripts/test.sh. ctest runs the tests under Wine (scripts/test-windows.sh), where
# they reach the sources through drive Z:.
# A build made over other cache entries starts its configuration afresh (it remembers where it found them).
prefixes="$qt_prefix;$fb_prefix;$gtest_prefix"
if [ "$(cat "$build/.prefixes" 2>/dev/null)" != "$prefixes" ]; then
    rm -f "$build/CMakeCache.txt"
fi
logged velmora-configure cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON \
    "-DCMAKE_PREFIX_PATH=$prefixes" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
    -DVELMORA_TEST_SOURCE_DIR="Z:$root" -DVELMORA_TEST_QPA_PLATFORM=windows
echo "$prefixes" > "$build/.prefixes"
logged velmora-build cmake --build "$build" --parallel "$jobs"
step "Velmora"

# --- what a Windows machine needs ----------------------------------------------------------------------------------
runtime_dlls=("$qt_prefix"/bin/Qt6Core.dll "$qt_prefix"/bin/Qt6Gui.dll "$qt_prefix"/bin/Qt6Widgets.dll
    "$fb_prefix"/bin/fbclient.dll)
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do # the compiler's own runtime
    runtime_dlls+=("$(realpath "$($mingw-g++-posix -print-file-name=$dll)")")
done
# Tarvisk.ini and the metric-compatible stand-ins for Arial and Tahoma, loaded only where the machine lacks them.
place_runtime() { # place_runtime FOLDER: the DLLs, plugins, translation and fonts beside the executable
    local to=$1
    mkdir -p "$to/platforms" "$to/styles" "$to/translations" "$to/fonts"
    cp "${runtime_dlls[@]}" "$to/"
    cp "$qt_prefix"/plugins/platforms/qwindows.dll "$to/platforms/"
    cp "$qt_prefix"/plugins/styles/qwindowsvistastyle.dll "$to/styles/"
    cp /usr/share/qt6/translations/qtbase_pt_BR.qm "$to/translations/"
    cp /usr/share/fonts/truetype/liberation2/LiberationSans-{Regular,Bold}.ttf "$to/fonts/"
    # Wine's Tahoma without its bitmap strikes: Windows draws the 16-pixel ones with pieces missing; the outlines
    # are whole at every size.
    for face in tahoma tahomabd; do
        /usr/bin/python3 - /usr/share/wine/fonts/$face.ttf "$to/fonts/$face.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
for table in ("EBDT", "EBLC", "EBSC", "BDF "):
    if table in font:
        del font[table]
font.save(sys.argv[2])
PY
    done
}
# The tests run from build-windows/bin as the program does from its folder; they also take Qt's test library and
# the offscreen platform.
place_runtime "$build/bin"
cp "$qt_prefix"/bin/Qt6Test.dll "$build/bin/"
cp "$qt_prefix"/plugins/platforms/qoffscreen.dll "$build/bin/platforms/"

rm -rf "$dist"
mkdir -p "$dist/licencas"
cp "$build/bin/velmora.exe" "$dist/"
place_runtime "$dist"
# No symbols on the operator's machine: a third of the size.
find "$dist" \( -name '*.dll' -o -name '*.exe' \) -exec $mingw-strip --strip-unneeded {} +
# A sample configuration, with Windows line ends; the installer never overwrites one that is there.
sed 's/$/\r/' windows/Tarvisk.ini > "$dist/Tarvisk.ini"
# The operator's manual as one HTML page, its pictures inside it.
if [ -f docs/manual-do-operador.md ]; then
    logged manual pandoc --standalone --self-contained --resource-path=docs --shift-heading-level-by=-1 \
        --metadata lang=pt-BR -o "$dist/manual-do-operador.html" docs/manual-do-operador.md
fi
# The licences of what the folder carries, as Debian ships them.
licence() { cp "$2" "$dist/licencas/$1.txt"; }
licence Qt "/usr/share/doc/qt6-base-dev/copyright"
licence Firebird "/usr/share/doc/firebird-dev/copyright"
licence libtommath "/usr/share/doc/libtommath1/copyright"
licence MinGW-w64-runtime-gcc "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright"
licence MinGW-w64-winpthreads "/usr/share/doc/mingw-w64-x86-64-dev/copyright"
licence fontes-Liberation "/usr/share/doc/fonts-liberation2/copyright"
licence fontes-Wine "/usr/share/doc/fonts-wine/copyright"
step "dist/"

# --- the installer -----------------------------------------------------------------------------------------------
# Every file of dist/ by name, for the uninstaller to remove exactly those (Tarvisk.ini and the operator's data
# folder stay).
(
    cd "$dist"
    find . -type f ! -name Tarvisk.ini | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) > "$work/desinstalar.nsh"
# The version and the commit as the build wrote them for velmora.exe; the side panel of the first and last pages
# from the icon's drawing.
header() { sed -n "s/^#define $1 \"\(.*\)\"$/\1/p" "$build/gerado/app/Versao.h"; }
{ rsvg-convert windows/painel.svg | pngtopnm | ppmtobmp -bpp 24 > "$work/painel.bmp"; } 2> "$work/painel.log" \
    || { cat "$work/painel.log" >&2; exit 1; }
logged nsis makensis -V2 -INPUTCHARSET UTF8 -DDIST="$dist" -DDESINSTALAR="$work/desinstalar.nsh" \
    -DSAIDA="$root/Velmora-instalar.exe" -DVERSAO="$(header VELMORA_VERSAO)" -DCOMMIT="$(header VELMORA_COMMIT)" \
    -DICONE="$build/gerado/velmora.ico" -DPAINEL="$work/painel.bmp" windows/velmora.nsi
step "installer Velmora-instalar.exe ($(du -h Velmora-instalar.exe | cut -f1))"

echo "build-windows: done in $((SECONDS - started)) s"
