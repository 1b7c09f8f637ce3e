#!/usr/bin/env bash
# Compares the library's own timings at two revisions in one run: builds the benchmarks of a base
# revision (default HEAD~1) in build/compare/<rev> and of the working tree in build/bench, then runs
# each named program of both builds in turn, alternating base and current, on one processor with
# OpenBLAS held to its Core 2 kernels and one thread. tools/bench_compare.py then prints, per
# benchmark that both builds ran, the base and current times and their ratio (current / base:
# below 1 is faster), marked as ours or a peer's, with the geometric mean over ours and, apart,
# over the peers' (whose ratio shows the noise of the run); benchmarks only one side ran are
# listed as such.
#   tools/bench-compare.sh [--base REV] [--rounds N] [--kernels-only] PROGRAM[:FILTER] ...
# e.g. tools/bench-compare.sh --base main~3 'vek_bench_dgemm:(d|s)gemm/1000x' vek_bench_dtrsm:1000x1000
#
# --kernels-only builds only the base revision's kernel library (target vek_qj) and runs the
# working tree's programs on both sides: the base side loads the base library through a copy of
# the current core beside it (build/compare/kernels-<rev>, put first on LD_LIBRARY_PATH, which
# the programs' RUNPATH gives way to; the core loads the libvek_qj.so beside itself). The first
# base run of each program is traced by the dynamic loader and the script stops if it did not
# load the base library. Use it when the base revision's benchmark programs differ from the
# working tree's. It serves programs that reach the kernels through the core (every program of
# bench/ does; none links libvek_qj.so): code a program compiles in from the sources' headers
# is the working tree's on both sides.
#
# A program that exits with a non-zero status, writes no results or matches no benchmark is
# reported by name in the summary, and the script then exits with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: $0 [--base REV] [--rounds N] [--kernels-only] PROGRAM[:FILTER] ..." >&2
  exit 2
}
base=HEAD~1
rounds=3
kernels_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --base) [ $# -ge 2 ] || usage; base=$2; shift 2 ;;
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --kernels-only) kernels_only=1; shift ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
case "$rounds" in '' | *[!0-9]* | 0) echo "--rounds takes a positive count, not '$rounds'" >&2; exit 2 ;; esac

if [ -f tools/install-deps.sh ]; then bash tools/install-deps.sh; fi
source tools/bench-common.sh

rev=$(git rev-parse --short "$base")
src=build/compare/src-$rev
if [ ! -d "$src" ]; then
  git worktree add --detach "$src" "$rev" >/dev/null
fi
programs=()
for spec in "$@"; do
  prog=${spec%%:*}
  [[ " ${programs[*]} " == *" $prog "* ]] || programs+=("$prog")
done

base_build=build/compare/$rev
base_targets=(vek_qj)
[ $kernels_only = 1 ] || base_targets+=("${programs[@]}")
cmake -S "$src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF -DVEK_BENCH=ON >/dev/null
if ! cmake --build "$base_build" --target "${base_targets[@]}"; then
  echo "error: the build of ${base_targets[*]} at $rev failed" >&2
  [ $kernels_only = 1 ] || echo "(a program the base revision lacks or names otherwise: try --kernels-only)" >&2
  exit 1
fi
bench_build vek_qj "${programs[@]}"
bench_pin

# The base side's libraries in kernels-only mode: the current build's (the core and whatever else
# the programs take from its lib directory) with the base kernel library in place of the current.
kernels=$root/build/compare/kernels-$rev
if [ $kernels_only = 1 ]; then
  rm -rf "$kernels"
  mkdir -p "$kernels"
  cp -a "$build/lib/." "$kernels/"
  cp -f "$base_build/lib/libvek_qj.so" "$kernels/libvek_qj.so"
  echo "base side: the kernel library of $rev, through the current core in $kernels"
fi

# Stops the run unless the traced base run of a program loaded the core and the kernel library
# from the kernels directory (a program whose filter kept it from loading any is let through: the
# summary reports what it gave).
check_base_kernels() {
  local prog=$1 trace=$2 inits
  inits=$(cat "$trace".* 2>/dev/null | sed -n 's/.*calling init: //p' | sort -u)
  rm -f "$trace".*
  if ! grep -q 'libvek_qj\.so$' <<<"$inits"; then
    echo "note: $prog loaded no kernel library in its first base run; its base side is unchecked" >&2
    return
  fi
  if ! grep -qxF "$kernels/libvek_qj.so" <<<"$inits" || ! grep -qxF "$kernels/libvek_core.so" <<<"$inits" ||
    grep 'libvek_\(qj\|core\)\.so$' <<<"$inits" | grep -qvxF -e "$kernels/libvek_qj.so" -e "$kernels/libvek_core.so"; then
    echo "error: the base run of $prog did not load the base kernel library through $kernels; it loaded:" >&2
    grep 'libvek_' <<<"$inits" | sed 's/^/  /' >&2
    echo "(a program that carries an RPATH in place of a RUNPATH ignores LD_LIBRARY_PATH: readelf -d)" >&2
    exit 1
  fi
  echo "$prog: base side loads $kernels/libvek_qj.so"
}

out=build/compare/results-$rev
mkdir -p "$out"
rm -f "$out"/*.json "$out"/*.log "$out"/*.trace.* "$out"/runs.tsv
: >"$out/runs.tsv"
failures=0
k=0
for spec in "$@"; do
  k=$((k + 1))
  prog=${spec%%:*}
  filter=.
  [ "$spec" != "$prog" ] && filter=${spec#*:}
  for r in $(seq "$rounds"); do
    for side in base current; do
      bin=$build/bin/$prog
      envs=()
      trace=
      if [ $side = base ]; then
        if [ $kernels_only = 1 ]; then
          envs=(LD_LIBRARY_PATH="$kernels${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}")
          if [ "$r" = 1 ]; then
            trace=$root/$out/$k.$prog.trace
            envs+=(LD_DEBUG=libs LD_DEBUG_OUTPUT="$trace")
          fi
        else
          bin=$base_build/bin/$prog
        fi
      fi
      stem=$k.$prog.$side.$r
      status=0
      OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 VEK_NUM_THREADS=1 "${pin[@]}" env "${envs[@]}" "$bin" \
        --benchmark_filter="$filter" --benchmark_out_format=json --benchmark_out="$out/$stem.json" \
        >"$out/$stem.log" 2>&1 || status=$?
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$prog" "$filter" "$side" "$r" "$status" "$stem.json" "$stem.log" >>"$out/runs.tsv"
      if [ $status != 0 ]; then
        failures=$((failures + 1))
        echo "$prog ($side build, round $r) exited with status $status: $out/$stem.log" >&2
      fi
      if [ -n "$trace" ]; then check_base_kernels "$prog" "$trace"; fi
    done
  done
done
summary=0
python3 tools/bench_compare.py "$out" || summary=$?
if [ $summary = 0 ] && [ $failures != 0 ]; then summary=1; fi
exit $summary
