#!/bin/sh
# Builds the fuzzers with clang's libFuzzer, outside the CMake build (which needs no clang): the SQL splitter's and
# the run record's parser's.
# Usage: fuzz/build.sh [output directory, default build-fuzz at the repository root]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz"}
mkdir -p "$out"
flags="-std=c++20 -g -O1 -Wall -Wextra -Wconversion -Wsign-conversion -Werror -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=all -I $root"
# shellcheck disable=SC2086 # the flags are words
${CXX:-clang++-14} $flags \
    "$root/fuzz/sql_splitter_fuzz.cpp" "$root/platform/sql/SqlTokenizer.cpp" "$root/platform/sql/SqlSplitter.cpp" \
    -o "$out/sql_splitter_fuzz"
# The record's parser: no file, no toolkit, no client library (the Firebird headers only, through the item code).
# shellcheck disable=SC2086
${CXX:-clang++-14} $flags \
    "$root/fuzz/registro_fuzz.cpp" "$root/generation/LeiauteDoRegistro.cpp" "$root/generation/LinhasComSoma.cpp" \
    "$root/generation/EstadoDaGeracao.cpp" "$root/platform/money/Currency.cpp" "$root/platform/db/Value.cpp" \
    -o "$out/registro_fuzz"
echo "$out/sql_splitter_fuzz"
echo "$out/registro_fuzz"
