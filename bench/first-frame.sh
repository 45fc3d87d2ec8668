#!/bin/sh
# Times the game's start-up to its first frame on screen, in SDL's offscreen window at the phone's
# size (Mesa's software GL without a GPU), as the window host logs it:
#   bench/first-frame.sh [BUILD_DIR] [RUNS]
# Goal: at most 400 ms from the process's start to the end of the first frame's swap.
# Each run starts on a fresh data folder (a first start: the stores are created). The first block
# runs with the user's GL shader cache as it is (warm after the first run ever); the second gives
# each run an empty cache of its own, as on a machine that has never run the game.
set -eu
build=${1:-build}
runs=${2:-5}
game="$build/src/app/mosquito"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
measure() {
    label=$1
    shift
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        rm -rf "$scratch/data" "$scratch/cache"
        env "$@" SDL_VIDEODRIVER=offscreen "$game" --offscreen --autopilot --frames 1 \
            --data-dir "$scratch/data" >/dev/null 2>&1 || { echo "the game failed"; exit 1; }
        grep -o "first frame shown .*" "$scratch/data/mosquito.log" | sed "s/^/$label: /"
    done
}
# One run first so that the cache holds this build's shaders.
env SDL_VIDEODRIVER=offscreen "$game" --offscreen --autopilot --frames 1 --data-dir "$scratch/warmup" \
    >/dev/null 2>&1 || true
measure "shader cache warm" MOSQUITO_BENCH=1
measure "shader cache cold" MESA_SHADER_CACHE_DIR="$scratch/cache"
