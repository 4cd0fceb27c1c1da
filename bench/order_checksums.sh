#!/usr/bin/env bash
# Prints a checksum of every order and export torvin-cli makes of the given
# databases: `rows` unsorted, `rows --sort N` for every column in both
# directions, a found subset, exports of scattered marks after sorts and
# the rows of such a list found again.
# Run it before and after a change to the list, the sort or the CSV writer
# and compare the two outputs: they must be the same, line for line.
#
#   bench/order_checksums.sh CLI DB... > sums.txt
set -euo pipefail
cli=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
marks=$(seq 1 997 1000000 | paste -sd, -)
for db in "$@"; do
    name=$(basename "$db")
    echo "$name rows $("$cli" rows "$db" | md5sum | cut -c1-32)"
    echo "$name rows --filter a $("$cli" rows "$db" --filter a --sort 1 | md5sum | cut -c1-32)"
    for column in $(seq 1 11); do
        for direction in "" --descending; do
            echo "$name rows --sort $column $direction $("$cli" rows "$db" --sort "$column" $direction | md5sum | cut -c1-32)"
        done
    done
    for column in 1 4 7; do
        "$cli" export "$db" "$out/list.zjl" --sort "$column" --mark "$marks" >/dev/null
        echo "$name export --sort $column $(md5sum <"$out/list.zjl" | cut -c1-32)"
    done
    echo "$name rows --marked-from $("$cli" rows "$db" --marked-from "$out/list.zjl" | md5sum | cut -c1-32)"
done
