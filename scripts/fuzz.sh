#!/usr/bin/env bash
# Builds the URL parser's libFuzzer target with clang and runs it for
# SECONDS (default 30): scripts/fuzz.sh [SECONDS]
# Work files (the binary, the corpus it grows, any crashing input) go to
# build-fuzz/, or FUZZ_DIR if set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
work=${FUZZ_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++-16}
mkdir -p "$work/corpus"

# libstdc++ 12 declares std::expected only when __cpp_concepts announces
# C++20 concepts in full; clang 16 handles what <expected> needs but still
# announces an older value, so the build states the newer one.
"$cxx" -std=c++2b -O1 -g \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wno-macro-redefined -D__cpp_concepts=202002L \
    -I "$root/src" "$root"/src/url/*.cpp "$root/tests/url/fuzz/url_fuzzer.cpp" \
    $(pkg-config --libs icu-uc) -o "$work/url_fuzzer"

# A single input taking more than 10 s counts as a hang and fails the run.
"$work/url_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -dict="$root/tests/url/fuzz/url.dict" -artifact_prefix="$work/" -print_final_stats=1 \
    "$work/corpus" "$root/tests/url/fuzz/corpus"
