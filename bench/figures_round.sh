#!/usr/bin/env bash
# One round of the figures in BENCHMARKS.md's table, on every core and on
# two (taskset -c 0,1), each command beside its yardstick: the CLI against
# csv_yardstick on the four 1M databases, the window's clicks, finds and
# continued lists, and the window's peak memory. Run it on a quiet machine
# after ./test.sh has built everything; it takes about a quarter of an hour.
#
#   bench/figures_round.sh BUILD_BIN [ROUNDS] > round.txt
set -euo pipefail
bin=$1
rounds=${2:-3}
here=$(dirname "$0")
dbs=(/tmp/torvin-bench-1000000.sdb /tmp/torvin-bench-real-1000000.sdb
     /tmp/torvin-bench-packs-torvin-bench-1000000.sdb
     /tmp/torvin-bench-packs-torvin-bench-real-1000000.sdb)
window='StartUp|BM_HeaderClick|BM_FirstTitleClick|BM_LocationClickAfterTitle|BM_ClickAfterAnotherColumn|BM_FindCommonLetter|BM_FindSortedAgainstUnsorted|BM_RepaintAlone|BM_ContinueAList'

for cores in all two; do
    run=()
    [ "$cores" = two ] && run=(taskset -c 0,1)
    echo "### $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M) UTC"
    for db in "${dbs[@]}"; do
        if [ -e "$db" ]; then
            echo "## $(basename "$db")"
            "${run[@]}" "$here/cli_vs_yardstick.sh" "$bin" "$db" "$rounds" "1 4 7"
        fi
    done
    echo "## window"
    "${run[@]}" "$bin/bench_window" --benchmark_filter="$window" 2>/dev/null | grep '^BM_'
    echo "## continuing a list without a window"
    "${run[@]}" "$bin/bench_find" --benchmark_filter='ContinueList|ReadSavedList' 2>/dev/null | grep '^BM_'
done
echo "### the window's peak memory"
for db in "${dbs[@]}"; do
    [ -e "$db" ] && { echo "## $(basename "$db")"; "$bin/bench_window_peak_memory" "$db" 2>/dev/null | grep peak; }
done
