#!/usr/bin/env bash
# Builds and runs every test: the optimised build, the AddressSanitizer + UndefinedBehaviorSanitizer
# build, and the optimised build once more under emulation of a Core 2 processor, where any
# instruction beyond SSSE3 raises SIGILL.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=$(nproc)
status=0

echo "== optimised build"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" || status=1

echo "== sanitizer build"
# The unoptimised sanitizer build's largest units need up to about 2 GB of compiler memory each:
# no more compiles at once than the available memory holds at 2 GB apiece.
available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
asan_jobs=$(( available_kb / (2 * 1024 * 1024) ))
(( asan_jobs < 1 )) && asan_jobs=1
(( asan_jobs > jobs )) && asan_jobs=$jobs
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$asan_jobs"
# ctest starts the tests it knows to be slowest first, from the times of its last run in the build
# tree; a fresh sanitizer tree takes the optimised run's times (the same tests, in much the same
# proportions), so its parallel run does not end waiting on one long test started last.
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "build/asan/$costs" ] && [ -f "build/default/$costs" ]; then
  mkdir -p "build/asan/$(dirname "$costs")"
  cp "build/default/$costs" "build/asan/$costs"
fi
ctest --preset asan -j "$jobs" || status=1

echo "== emulated Core 2 processor"
bash tools/run-emulated.sh build/default || status=1

exit $status
