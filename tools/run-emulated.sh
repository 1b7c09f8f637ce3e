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

# The programs run side by side, one per core, the longest first where the build's last ctest run
# timed them (the sum of a program's test times), so that the run does not end waiting on one long
# program started last.
order_programs() {
  python3 - "$build" <<'PY'
import json, os, subprocess, sys
build = sys.argv[1]
programs = sorted(os.path.join(build, 'bin', n) for n in os.listdir(os.path.join(build, 'bin'))
                  if '.test_' in n and os.access(os.path.join(build, 'bin', n), os.X_OK))
cost = {}
try:
    with open(os.path.join(build, 'Testing', 'Temporary', 'CTestCostData.txt')) as f:
        for line in f:
            parts = line.split()
            if line.startswith('---'):
                break
            if len(parts) == 3:
                cost[parts[0]] = float(parts[2])
    tests = json.loads(subprocess.run(['ctest', '--test-dir', build, '--show-only=json-v1'], check=True,
                                      capture_output=True, text=True).stdout)['tests']
except (OSError, ValueError, subprocess.CalledProcessError, KeyError):
    tests = []
total = {}
for t in tests:
    command = t.get('command') or []
    if command:
        exe = os.path.realpath(command[0])
        total[exe] = total.get(exe, 0.0) + cost.get(t['name'], 0.0)
programs.sort(key=lambda p: -total.get(os.path.realpath(p), 0.0))
print('\n'.join(programs))
PY
}
results=$(order_programs | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {})
echo "$results"
passed=$(grep -c '^ok ' <<<"$results" || true)
failed=$(grep -c '^FAIL ' <<<"$results" || true)
echo "emulated: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
