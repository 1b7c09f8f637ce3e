#!/usr/bin/env python3
"""Checks the kernel library's linkage: what it exports, what it imports, and that it carries no
static constructors or writable state.

usage: check_exports.py LIBRARY EXPECTED_DIR

- every dynamic symbol it defines carries the system's naming (dll_cpu_version, vek_<domain>_qj_...,
  vek_qj_..., zq_...), and every name listed in EXPECTED_DIR/*.txt is among them;
- every symbol it imports is either a service of the core (vek_..., zor...) or a versioned
  symbol of the C or mathematics library: nothing of the C++ runtime;
- it needs no shared object but libc and libm;
- it has no static constructor and no writable data of its own.
"""
import os
import re
import subprocess
import sys

EXPORT_NAME = re.compile(r'^(dll_cpu_version|vek_[a-z0-9]+(_[a-z0-9]+)*?_qj_[A-Za-z0-9_]+|vek_qj_[A-Za-z0-9_]+|zq_[A-Za-z0-9_]+)$')
CORE_IMPORT = re.compile(r'^(vek_[A-Za-z0-9_]+|zor[A-Za-z0-9_]+|fft_fix_twiddle_table_(64f|32f))$')
ALLOWED_NEEDED = {'libc.so.6', 'libm.so.6', 'ld-linux-x86-64.so.2'}
SANITIZER_NEEDED = re.compile(r'^lib(a|ub|l)san\.so')
SANITIZER_COMPANIONS = {'libstdc++.so.6', 'libgcc_s.so.1'}
# Writable objects that the toolchain's start files put in every shared object.
TOOLCHAIN_DATA = {'completed.0', '__dso_handle', '__TMC_END__', '_DYNAMIC', '_GLOBAL_OFFSET_TABLE_',
                  '__FRAME_END__', '__GNU_EH_FRAME_HDR', 'DW.ref.__gcc_personality_v0'}


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def main():
    lib, expected_dir = sys.argv[1], sys.argv[2]
    failures = []

    defined = {}
    for line in run('nm', '-D', '--defined-only', lib).splitlines():
        parts = line.split()
        if len(parts) >= 3:
            defined[parts[2].split('@')[0]] = parts[1]
    for name in sorted(defined):
        if not EXPORT_NAME.match(name):
            failures.append(f'export outside the system naming: {name}')

    expected = set()
    for fname in sorted(os.listdir(expected_dir)):
        if fname.endswith('.txt'):
            with open(os.path.join(expected_dir, fname)) as f:
                expected |= {l.strip() for l in f if l.strip() and not l.startswith('#')}
    for name in sorted(expected - defined.keys()):
        failures.append(f'expected export missing: {name}')

    needed = []
    for line in run('readelf', '-d', lib).splitlines():
        m = re.search(r'\(NEEDED\).*\[(.*)\]', line)
        if m:
            needed.append(m.group(1))
    # The sanitizer runtimes bring the C++ runtime with them; only then may it appear.
    sanitized = any(SANITIZER_NEEDED.match(so) for so in needed)
    for so in needed:
        if SANITIZER_NEEDED.match(so) or (sanitized and so in SANITIZER_COMPANIONS):
            continue
        if so not in ALLOWED_NEEDED:
            failures.append(f'needs a shared object beyond libc and libm: {so}')

    for line in run('nm', '-D', '--undefined-only', lib).splitlines():
        parts = line.split()
        if not parts:
            continue
        sym = parts[-1]
        base = sym.split('@')[0]
        if CORE_IMPORT.match(base):
            continue
        if '@GLIBC_' in sym or '@@GLIBC_' in sym:
            continue
        if sanitized or base.startswith('__asan') or base.startswith('__ubsan') or base.startswith('__sanitizer'):
            continue
        if parts[0] == 'w':  # weak references of the start files
            continue
        failures.append(f'imports something that is neither the core nor libc/libm: {sym}')

    if not sanitized:
        for line in run('nm', lib).splitlines():
            parts = line.split()
            if len(parts) >= 3 and (parts[2].startswith('_GLOBAL__sub_I_') or parts[2].startswith('_GLOBAL__I_')):
                failures.append(f'static constructor: {parts[2]}')
        # Objects in writable sections. Tables of function addresses live in .data.rel.ro: written
        # once by the dynamic loader, read-only from then on.
        for line in run('objdump', '-t', lib).splitlines():
            m = re.match(r'^[0-9a-f]+\s+(\S+)\s+(\S*)\s*(\.\S+)\s+[0-9a-f]+\s+(\S+)$', line)
            if not m:
                continue
            section, name = m.group(3), m.group(4)
            if section not in ('.data', '.bss', '.tbss', '.tdata'):
                continue
            if name in TOOLCHAIN_DATA or name.startswith('__') or name.startswith('.'):
                continue
            failures.append(f'writable data object: {name} ({section})')

    for f in failures:
        print(f)
    print(f'{len(defined)} exports, {len(expected)} expected, {len(failures)} problems')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
