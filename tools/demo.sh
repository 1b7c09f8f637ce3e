#!/usr/bin/env bash
# Builds the library, the stand-in core and the demo, then runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vek_demo vek_qj
exec build/default/bin/vek_demo
