#!/usr/bin/env bash
# Prints where each exported NAME of the kernel library is made: the file and line of its member
# table line (the macro call that pastes the name together), the template that line instantiates,
# and where the definition was expanded when that is another line (a list of members).
#
# usage: tools/where.sh NAME...        e.g. tools/where.sh vek_spblas_qj_zcsr1cslnf__mmout_par
#
# It reads the map the optimised build writes beside the library (build/default/names.map, the
# target vek_names_map, part of every build of that tree); VEK_BUILD_DIR names another build tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VEK_BUILD_DIR:-$root/build/default}"
map="$build/names.map"
if [ $# -eq 0 ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
if [ ! -f "$map" ]; then
  echo "no map at $map: build the tree first (cmake --build $build --target vek_names_map)" >&2
  exit 1
fi
exec python3 "$root/tools/names_map.py" find "$map" "$@"
