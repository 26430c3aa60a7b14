#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, ASan and UBSan, and runs each one.
#   scripts/fuzz.sh              short run, as the test command does: 100000 inputs per target
#   scripts/fuzz.sh 10000000     long run; the corpus in build/fuzz/corpus grows across runs
# Without clang++ the fuzz run is skipped with a note (the rest of the tests do not need it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-100000}"
build="${VESTOMARK_FUZZ_BUILD_DIR:-$root/build/fuzz}"
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ not found; fuzz run skipped"
    exit 0
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" >/dev/null
for target in fuzz_protocol fuzz_cli_text fuzz_calendar; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # The calendar target starts from the test fixtures: a first byte 0 reads an iCalendar file.
    if [ "$target" = fuzz_calendar ]; then
        for f in "$root"/tests/programmes/ics/*.ics; do
            { printf '\0'; head -c 500 "$f"; } >"$corpus/seed-$(basename "$f")"
        done
    fi
    log="$build/$target.log"
    if ! "$build/$target" -runs="$runs" -max_len=512 -print_final_stats=1 -artifact_prefix="$build/$target-" \
        "$corpus" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz: $target found a failing input (saved under $build/$target-*)"
        exit 1
    fi
    echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') inputs, no failure"
done
