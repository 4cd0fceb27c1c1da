#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one
# over its seeds in fuzz/corpus/ and then for a few seconds of fuzzing, so a
# target that no longer runs, or that a seed or a quick finding breaks, fails
# the run. Run by CI; see TESTING.md for longer runs by hand.
#
#   tools/run-fuzz-corpus.sh [TARGET...]   every target, or the ones named
#                                          (fuzz_record, fuzz_sort …)
#
# TORVIN_FUZZ_SECONDS sets the fuzzing time per target (10 by default; 0
# runs the seeds only). A finding is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
torvin_install_missing "${torvin_packages[@]}" "${torvin_fuzz_packages[@]}"

seconds=${TORVIN_FUZZ_SECONDS:-10}
limit=(-max_total_time="$seconds")
[ "$seconds" -eq 0 ] && limit=(-runs=0) # libFuzzer takes a time of 0 as no limit
build=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORVIN_BUILD_FUZZERS=ON -DTORVIN_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# The instrumented code counts its coverage in counters that every thread
# shares, so the parallel steps slow down with each thread they use: two
# CPUs still run them in two parts.
two_cpus() {
    local list part c cpus=()
    list=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
    IFS=, read -ra parts <<<"$list"
    for part in "${parts[@]}"; do
        for ((c = ${part%-*}; c <= ${part#*-} && ${#cpus[@]} < 2; c++)); do
            cpus+=("$c")
        done
    done
    [ ${#cpus[@]} -eq 2 ] && echo "${cpus[0]},${cpus[1]}"
}
pin=()
if command -v taskset >/dev/null && cpus=$(two_cpus); then
    pin=(taskset -c "$cpus")
fi

findings=$build/findings
mkdir -p "$findings"
failed=()
for target in "${targets[@]}"; do
    seeds=fuzz/corpus/${target#fuzz_}
    [ -d "$seeds" ] || { echo "no seed corpus $seeds for $target" >&2; exit 1; }
    # Inputs found now go to a scratch folder: the seeds stay as committed.
    scratch=$build/corpus/${target#fuzz_}
    rm -rf "$scratch"
    mkdir -p "$scratch"
    echo "== $target: $(ls "$seeds" | wc -l) seeds, then ${seconds} s"
    # Every seed is run before the fuzzing starts, whatever the time limit.
    # An input of many rows takes seconds; scaling each input's share of the
    # mutations by its speed keeps the fuzzing on the quick ones.
    if ! "${pin[@]}" "$build/bin/$target" "${limit[@]}" -timeout=120 \
        -entropic_scale_per_exec_time=1 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$scratch" "$seeds" >"$build/$target.log" 2>&1; then
        tail -n 40 "$build/$target.log" >&2
        failed+=("$target")
        continue
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets failed: ${failed[*]} (inputs in $findings)" >&2
    exit 1
fi
echo "every fuzz target ran its seeds and ${seconds} s of fuzzing without a finding"
