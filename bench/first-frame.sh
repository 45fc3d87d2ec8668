#!/bin/sh
# Times the game's start-up to its first frame on screen, in SDL's offscreen window at the phone's
# size (Mesa's software GL without a GPU), as the window host logs it:
#   bench/first-frame.sh [BUILD_DIR [RUNS [OTHER_BUILD_DIR...]]]
# Goal: at most 400 ms from the process's start to the end of the first frame's swap.
# Each run starts on a fresh data folder (a first start: the stores are created), once with the user's
# GL shader cache as it is (warm after the first run ever) and once with an empty cache of its own, as
# on a machine that has never run the game. Given several builds, their runs take turns, so that a
# change in the machine's load falls on all of them alike; each line gives the load average of the
# moment, and the medians close the report. The game rehearses its first frame's drawing on helper
# threads while it starts (its log says how long the first frame waited for them): a cold cache gains
# most where cores are idle, so the load says how far the figures can be trusted.
set -eu
build=${1:-build}
runs=${2:-5}
[ $# -gt 2 ] && shift 2 || set --
builds="$build $*"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One run of `game` with the environment in the remaining arguments; prints the milliseconds.
first_frame() {
    game=$1
    shift
    rm -rf "$scratch/data" "$scratch/cache"
    env "$@" SDL_VIDEODRIVER=offscreen "$game" --offscreen --autopilot --frames 1 \
        --data-dir "$scratch/data" >/dev/null 2>&1 || { echo "the game failed: $game" >&2; exit 1; }
    grep -o "first frame shown .* after the process started" "$scratch/data/mosquito.log" |
        sed 's/.*, \([0-9]*\) ms after the process started/\1/'
}
for b in $builds; do
    # One run first so that the cache holds this build's shaders.
    env SDL_VIDEODRIVER=offscreen "$b/src/app/mosquito" --offscreen --autopilot --frames 1 \
        --data-dir "$scratch/warmup" >/dev/null 2>&1 || true
    rm -rf "$scratch/warmup"
done
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    for b in $builds; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        warm=$(first_frame "$b/src/app/mosquito" MOSQUITO_BENCH=1)
        cold=$(first_frame "$b/src/app/mosquito" MESA_SHADER_CACHE_DIR="$scratch/cache")
        echo "$b: shader cache warm $warm ms, cold $cold ms (load $load)"
        echo "$b warm $warm" >>"$scratch/results"
        echo "$b cold $cold" >>"$scratch/results"
    done
done
for b in $builds; do
    for cache in warm cold; do
        grep "^$b $cache " "$scratch/results" | cut -d' ' -f3 | sort -n |
            awk -v what="$b, shader cache $cache" \
                '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                   printf "%s: median %d ms of %d runs (%d to %d)\n", what, m, NR, v[1], v[NR] }'
    done
done
