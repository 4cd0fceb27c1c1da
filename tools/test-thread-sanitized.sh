#!/usr/bin/env bash
# Builds the tests that run the parallel code (sorting, loading, the CSV
# writer, the find rule, continuing a saved list, matching a difficulty
# table, worker counts that change and threads that cannot start) with
# ThreadSanitizer into build-tsan/ and runs them; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
torvin_install_missing "${torvin_packages[@]}"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIN_SANITIZE_THREAD=ON \
      -DTORVIN_BUILD_BENCHMARKS=OFF >/dev/null
tests=(tst_parallel_for tst_worker_count_change tst_csv_rows tst_thread_start_failure tst_cell_compare
       tst_song_list tst_display_order
       tst_database_loader tst_jukebox_export tst_cli tst_song_query tst_saved_list tst_fault_injection
       tst_table_matching)
cmake --build build-tsan -j "$(nproc)" --target "${tests[@]}" torvin-cli
export QT_QPA_PLATFORM=offscreen
# The tests start torvin-cli from a process that has threads already.
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:die_after_fork=0:suppressions=$PWD/tools/tsan-suppressions.txt"
# A report aborts; Qt Test would then fork a debugger, which hangs under
# ThreadSanitizer instead of failing.
export QTEST_DISABLE_STACK_DUMP=1
regex=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R "$regex"
