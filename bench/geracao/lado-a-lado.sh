#!/usr/bin/env bash
# The program's run against an earlier revision's, side by side in one sitting: builds bench_geracao of both (the
# earlier one in a worktree of its own under build-lado-a-lado/), then runs them in turn, earlier then this one,
# ROUNDS times, each with the program's run alone, and prints every line they print, labelled.
#
#   bench/geracao/lado-a-lado.sh REVISION [ROUNDS] [bench_geracao options...]
#   bench/geracao/lado-a-lado.sh e62fce9 5 --produtos 10000 --fbproxy /path/to/fbproxy
set -euo pipefail
cd "$(dirname "$0")/../.."

revisao=${1:?"revisão anterior (commit) a comparar"}
rodadas=${2:-5}
shift $(( $# >= 2 ? 2 : 1 ))

base=build-lado-a-lado
mkdir -p "$base"
if [ ! -d "$base/anterior" ]; then
    git worktree add --detach "$base/anterior" "$revisao" >/dev/null
else
    git -C "$base/anterior" checkout --detach -q "$revisao"
fi
for arvore in "$base/anterior" .; do
    destino="$base/$( [ "$arvore" = . ] && echo atual || echo anterior-build )"
    cmake -S "$arvore" -B "$destino" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$destino" --target bench_geracao -j"$(nproc)" >/dev/null
done

for rodada in $(seq 1 "$rodadas"); do
    for lado in anterior-build atual; do
        QT_QPA_PLATFORM=offscreen "$base/$lado/bench/geracao/bench_geracao" --so-programa "$@" \
            | sed "s/^/[$rodada $lado] /"
    done
done
