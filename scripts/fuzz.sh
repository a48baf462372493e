#!/usr/bin/env bash
# Fuzzes MAVROK's parsers with libFuzzer, AddressSanitizer and UBSan, each target for the given
# time, and keeps each target's corpus, minimised, in fuzz/corpus/<target>/.
#
# Usage: scripts/fuzz.sh [seconds] [target ...]
#   scripts/fuzz.sh                 60 s for every target
#   scripts/fuzz.sh 3600 reader     an hour for the picture readers
#   FUZZ_JOBS=4 scripts/fuzz.sh     4 fuzzing processes a target (default 1)
#   FUZZ_BUILD=dir                  another build directory than build-fuzz (for runs side by side)
# The targets are fuzz/<target>_fuzz.cpp, built as build-fuzz/fuzz_<target> by -DMAVROK_FUZZ=ON;
# fuzz/<target>.dict, where there is one, lists words of the target's input for the mutator.
# A run goes on past a finding; each failing input is left in build-fuzz/findings/<target>/.
# Run one again with: build-fuzz/fuzz_<target> build-fuzz/findings/<target>/crash-<hash>
# After each target a line gives its CPU time, executions, coverage features and corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD:-build-fuzz}"
seconds="${1:-60}"
[[ $# -gt 0 ]] && shift
all_targets=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  all_targets+=("$name")
done
targets=("${@:-${all_targets[@]}}")

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DMAVROK_FUZZ=ON >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-8}" --target make_seed_corpus "${targets[@]/#/fuzz_}" >/dev/null

# A picture file with its option bytes can run to 70,000 bytes, a modern picture to 64 KB; the
# recogniser pads its input to the size it names, and the other inputs are lines.
max_len() {
  case $1 in
    reader) echo 70000 ;;
    import) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

seed() {
  local target=$1 work=$2
  cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  if [[ $target == reader ]]; then
    rm -rf "$build/seeds"
    "$build/make_seed_corpus" "$build/seeds" >/dev/null
    cp -n "$build/seeds"/seed-* "$work"/
  fi
}

# The corpus reduced to the inputs that add coverage, in place of the old one.
minimise() {
  local target=$1 work=$2 kept="$build/minimised-$1"
  rm -rf "$kept" && mkdir -p "$kept"
  "$build/fuzz_$target" -merge=1 -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=4096 \
    "$kept" "$work" >"$build/merge-$target.log" 2>&1
  rm -rf fuzz/corpus/"$target" && mkdir -p fuzz/corpus/"$target"
  cp "$kept"/* fuzz/corpus/"$target"/ 2>/dev/null || true
}

# User and system time of this shell's finished children, the fuzzers' forks included.
children_cpu_ticks() {
  local stat
  read -r -a stat </proc/$$/stat
  echo $((stat[15] + stat[16]))
}

for target in "${targets[@]}"; do
  work="$build/corpus-$target"
  findings="$build/findings/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$work" "$findings"
  seed "$target" "$work"
  dictionary=()
  [[ -f fuzz/$target.dict ]] && dictionary=(-dict="fuzz/$target.dict")
  echo "== $target: $seconds s, log in $log"
  cpu_before=$(children_cpu_ticks)
  "$build/fuzz_$target" -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 "${dictionary[@]}" "$work" >"$log" 2>&1 || true
  cpu=$((($(children_cpu_ticks) - cpu_before) / $(getconf CLK_TCK)))
  minimise "$target" "$work"
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  executions=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
  features=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  inputs=$(find fuzz/corpus/"$target" -type f | wc -l)
  bytes=$(du -sb fuzz/corpus/"$target" | cut -f1)
  found=$(find "$findings" -type f | wc -l)
  echo "$target: cpu ${cpu} s, ${executions:-0} executions, ${features:-0} features," \
    "corpus $inputs inputs ($bytes bytes), $found findings"
done
