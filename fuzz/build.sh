#!/bin/sh
# Builds the splitter fuzzer with clang's libFuzzer, outside the CMake build (which needs no clang).
# Usage: fuzz/build.sh [output directory, default build-fuzz at the repository root]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz"}
mkdir -p "$out"
${CXX:-clang++-14} -std=c++20 -g -O1 -Wall -Wextra -Wconversion -Wsign-conversion -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I "$root" \
    "$root/fuzz/sql_splitter_fuzz.cpp" "$root/platform/sql/SqlTokenizer.cpp" "$root/platform/sql/SqlSplitter.cpp" \
    -o "$out/sql_splitter_fuzz"
echo "$out/sql_splitter_fuzz"
