#!/usr/bin/env bash
# Runs every test program of a build under qemu's Core 2 Duo model (SSE2, SSE3, SSSE3 and nothing
# later). The kernel library is loaded inside the emulated process, so an instruction of a later
# extension anywhere in it ends the run with SIGILL.
set -uo pipefail
build=${1:-build/default}
cd "$(dirname "$0")/.."

passed=0
failed=0
failures=()
run_one() {
  local exe=$1
  local log
  log=$(mktemp)
  # VEK_EMULATED tells the programs that they run emulated, so exhaustive sweeps can shrink.
  if VEK_EMULATED=1 qemu-x86_64 -cpu core2duo "$exe" --gtest_brief=1 >"$log" 2>&1; then
    echo "ok   $(basename "$exe")"
    rm -f "$log"
    return 0
  fi
  echo "FAIL $(basename "$exe")"
  tail -n 30 "$log"
  rm -f "$log"
  return 1
}
export -f run_one

# The programs run side by side, one per core.
results=$(find "$build/bin" -maxdepth 1 -type f -executable -name '*.test_*' | sort |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {})
echo "$results"
passed=$(grep -c '^ok ' <<<"$results" || true)
failed=$(grep -c '^FAIL ' <<<"$results" || true)
echo "emulated: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
