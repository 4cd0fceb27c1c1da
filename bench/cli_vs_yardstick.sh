#!/usr/bin/env bash
# Whole processes of torvin-cli beside the plain yardsticks (csv_yardstick)
# on one database, interleaved round by round so that each ratio pairs
# figures of one round. Prints, per command, the range of its wall times and
# of its ratio to its yardstick over the rounds, and the median ratio: the
# yardstick's own time moves by several times from run to run on a shared
# machine, so a single round says little and the median of many says most.
#
#   bench/cli_vs_yardstick.sh BUILD_BIN DB [ROUNDS] [COLUMNS]
#   taskset -c 0,1 bench/cli_vs_yardstick.sh build/bin DB 5     # on 2 cores
#
# COLUMNS: the sort columns to time (default "1 2 3 4 5 6 7 8 9 10 11").
set -euo pipefail
bin=$1
db=$2
rounds=${3:-5}
columns=${4:-1 2 3 4 5 6 7 8 9 10 11}
cli=$bin/torvin-cli
yard=$bin/csv_yardstick

names=("yardstick" "load only" "rows")
commands=("$yard '$db'" "$cli export '$db' /dev/null --mark ''" "$cli rows '$db'")
yardsticks=(0 0 0)
names+=("yardstick --sort 1")
commands+=("$yard '$db' --sort 1")
yardsticks+=(3)
title=3
for column in $columns; do
    if [ "$column" != 1 ]; then
        names+=("yardstick --sort $column")
        commands+=("$yard '$db' --sort $column")
        yardsticks+=(${#names[@]})
        yardsticks[-1]=$((${#names[@]} - 1))
    fi
    own=$(( column == 1 ? title : ${#names[@]} - 1 ))
    names+=("rows --sort $column")
    commands+=("$cli rows '$db' --sort $column")
    yardsticks+=("$own")
done

declare -A times
now() { date +%s%N; }
for ((r = 0; r < rounds; ++r)); do
    for i in "${!commands[@]}"; do
        start=$(now)
        eval "${commands[$i]}" >/dev/null
        times[$r,$i]=$(( ($(now) - start) / 1000000 ))
    done
done

printf '%-22s %-14s %s\n' "command" "wall ms" "ratio to its yardstick"
for i in "${!commands[@]}"; do
    y=${yardsticks[$i]}
    list=""
    ratios=""
    for ((r = 0; r < rounds; ++r)); do
        list+="${times[$r,$i]} "
        ratios+="$(awk -v a="${times[$r,$i]}" -v b="${times[$r,$y]}" 'BEGIN { printf "%.2f", a / b }') "
    done
    range=$(tr ' ' '\n' <<<"$list" | sed '/^$/d' | sort -n | sed -n '1p;$p' | paste -sd-)
    ratio=$(tr ' ' '\n' <<<"$ratios" | sed '/^$/d' | sort -n | sed -n '1p;$p' | paste -sd-)
    median=$(tr ' ' '\n' <<<"$ratios" | sed '/^$/d' | sort -n |
             awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    if [ "$y" = "$i" ]; then
        ratio="(yardstick)"
    else
        ratio="$ratio x ${names[$y]} (median $median)"
    fi
    printf '%-22s %-14s %s\n' "${names[$i]}" "$range" "$ratio"
done
