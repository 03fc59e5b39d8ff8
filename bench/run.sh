#!/usr/bin/env bash
# Footprint and latency of VELNO-Blinker beside its peers, measured in one run
# on this machine. Builds a release build with the D-Bus test hook
# (build/bench-app) and the native benchmarks, then runs:
#   1. native hot paths (Google Benchmark, 7 repetitions interleaved at random)
#   2. latency in a private desktop (bench/latency.mjs): start to tray item
#      registered, first and later toast, settings window on a second launch
#   3. optionally, a day in fast motion (bench/fast-day.mjs): N toasts, each
#      in a view host of its own, and the tray process's growth across them
#   4. idle cost (../shared/bench/peers.sh, runs interleaved with the peers):
#      the app with the tray only, the app after one toast came and went
#      (bench/blinker-idle.sh --toast), and the peers workrave and safeeyes,
#      which it installs (Debian packages) when they are missing
#   5. idle wake-ups with a StatusNotifierItem host (bench/sni-idle.mjs), tray
#      only and after a toast, as many runs, in the private desktop
# and prints the tables of bench/README.md (bench/report.mjs). Raw figures and
# the report stay in the results directory.
#
# Usage: bench/run.sh [options]
#   --runs N           idle-cost runs per app (default 3)
#   --idle S           idle window in seconds (default 60)
#   --mem-at S         memory snapshot, seconds after start (default 30)
#   --latency-runs N   latency runs (default 5)
#   --fast-day N       toasts in the fast-motion day (default 0: skipped; 200
#                      take about 40 minutes)
#   --tray-modes M     "on" (an XEmbed tray host, default), "off" or "off on"
#   --out DIR          results directory (default build/bench-results/<time>)
# Defaults take about 30 minutes after the build; e.g. --runs 1 --idle 20
# --mem-at 20 --latency-runs 2 gives rough figures in about 6.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=3 idle=60 mem_at=30 latency_runs=5 fast_day=0 modes=on
out="build/bench-results/$(date +%Y%m%d-%H%M%S)"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --mem-at) mem_at=$2; shift 2 ;;
    --latency-runs) latency_runs=$2; shift 2 ;;
    --fast-day) fast_day=$2; shift 2 ;;
    --tray-modes) modes=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h | --help) sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown option $1" >&2; exit 2 ;;
  esac
done
peers_sh=$(readlink -f "$root/../shared/bench/peers.sh")
[[ -x "$peers_sh" ]] || { echo "bench: $peers_sh not found" >&2; exit 3; }

bash scripts/install-deps.sh
build=build/bench-app
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBLINKER_TEST_HOOKS=ON -DBLINKER_TESTS=OFF -DBLINKER_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target velno-blinker native_bench
exe="$root/$build/native/velno-blinker"

mkdir -p "$out"
out=$(readlink -f "$out")
echo "bench: results in $out" >&2
{
  echo "date $(date -Iseconds)"
  echo "commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- native web || echo ' (native/ or web/ modified)')"
  echo "machine $(nproc) cores, $(awk '/MemTotal/{printf "%.1f GiB", $2/1048576}' /proc/meminfo), $(uname -r)"
  echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "options runs=$runs idle=$idle mem_at=$mem_at latency_runs=$latency_runs fast_day=$fast_day tray_modes=$modes"
} >"$out/run.txt"

echo "bench: native hot paths ($(date +%T))" >&2
"$build/bench/native_bench" --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/native.json" --benchmark_out_format=json >"$out/native.txt"

echo "bench: latency, $latency_runs runs ($(date +%T))" >&2
node bench/latency.mjs "$exe" "$latency_runs" | tee "$out/latency.txt" >&2 \
  || echo "bench: some latency runs failed (see above); the report counts the runs that finished" >&2

if ((fast_day > 0)); then
  echo "bench: a day in fast motion, $fast_day toasts ($(date +%T))" >&2
  node bench/fast-day.mjs "$exe" "$fast_day" | tee "$out/fast-day.txt" >&2 \
    || echo "bench: the fast-motion day failed (see above)" >&2
fi

echo "bench: idle cost beside the peers, $runs runs ($(date +%T))" >&2
"$peers_sh" --install --no-size --runs "$runs" --idle "$idle" --mem-at "$mem_at" --tray-modes "$modes" \
  --peer "blinker::$root/bench/blinker-idle.sh $exe" \
  --peer "blinker-toast::$root/bench/blinker-idle.sh --toast $exe" \
  --peer "workrave:workrave:workrave" \
  --peer "safeeyes:safeeyes,gir1.2-ayatanaappindicator3-0.1:safeeyes" \
  --out "$out/peers.txt" >"$out/peers.log"

echo "bench: idle wake-ups with a StatusNotifierItem host, $runs runs ($(date +%T))" >&2
node bench/sni-idle.mjs "$exe" "$runs" "$mem_at" "$idle" >"$out/sni.txt" \
  || echo "bench: some StatusNotifierItem runs failed (see above)" >&2
echo "load $(cut -d' ' -f1-3 /proc/loadavg) (end)" >>"$out/run.txt"

node bench/report.mjs "$out" | tee "$out/report.md"
