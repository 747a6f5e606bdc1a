#!/bin/bash
# Side by side with the peer's stress scene: for each case, rounds of the peer, ours on all
# threads and ours on one core, interleaved so that all three see the same state of the machine.
# Prints every run, then the medians and the ratios.
#
#   bench/sidebyside.sh PEER_RUN [ROUNDS] N:SIDE:FRAMES...
#   bench/sidebyside.sh ../shared/peer/run.sh 3 1000:200:600 4000:800:600
#
# BENCH overrides the benchmark (default build/release/bench/physics_bench); CORE the core of
# the one-core runs (default 0).
set -euo pipefail
peer=${1:?usage: sidebyside.sh PEER_RUN [ROUNDS] N:SIDE:FRAMES...}
shift
rounds=3
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    rounds=$1
    shift
fi
[[ $# -gt 0 ]] || { echo "no case given (N:SIDE:FRAMES)" >&2; exit 2; }
bench=${BENCH:-build/release/bench/physics_bench}
core=${CORE:-0}
[[ -x $bench ]] || { echo "no benchmark at $bench (build the release preset)" >&2; exit 2; }
[[ -x $peer ]] || { echo "no peer runner at $peer" >&2; exit 2; }

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

for c in "$@"; do
    IFS=: read -r n side frames <<<"$c"
    [[ -n $n && -n $side && -n $frames ]] || { echo "bad case '$c' (want N:SIDE:FRAMES)" >&2; exit 2; }
    peers=() alls=() ones=()
    for ((r = 1; r <= rounds; ++r)); do
        p=$("$peer" "$n" --side="$side" --frames="$frames")
        a=$("$bench" --peer "$n" --side="$side" --frames="$frames" | grep '^strat N=')
        o=$(taskset -c "$core" "$bench" --peer "$n" --side="$side" --frames="$frames" --threads=1 | grep '^strat N=')
        peers+=("$(field ms_per_frame <<<"$p")")
        alls+=("$(field ms_per_frame <<<"$a")")
        ones+=("$(field ms_per_frame <<<"$o")")
        echo "$(date +%T) N=$n side=$side round $r: peer ${peers[-1]} (enters $(field enters <<<"$p")," \
            "hits $(field hits <<<"$p")), ours ${alls[-1]} (enters $(field enters <<<"$a"), hits" \
            "$(field hits <<<"$a")), one core ${ones[-1]}"
    done
    mp=$(median "${peers[@]}") ma=$(median "${alls[@]}") mo=$(median "${ones[@]}")
    awk -v n="$n" -v s="$side" -v p="$mp" -v a="$ma" -v o="$mo" 'BEGIN {
        printf "N=%s side=%s medians: peer %.3f ms, ours %.3f ms (%.1fx), one core %.3f ms (%.1fx)\n",
               n, s, p, a, p / a, o, p / o }'
done
