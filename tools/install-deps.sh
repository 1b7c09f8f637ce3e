#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the tests, the demo and the benchmarks need
# and the machine lacks. Safe to run again: it asks apt only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3 binutils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libblas3 libblas64-3 liblapack3 liblapack64-3 libopenblas0-pthread
  qemu-user
  python3-scipy python3-numpy libeigen3-dev libfftw3-dev pkg-config
  python3-mpmath libqd-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
