"""What the Python oracle scripts share: importing an oracle package that Debian ships (exit 77, a
skip for ctest, only when the package is missing because tools/install-deps.sh was not run;
installed but not importable fails), and the stand-in core loaded from the command line
(argv[1]) with the kernel library (argv[2]) behind it."""
import ctypes
import importlib
import subprocess
import sys


def require(module, package):
    """The module, imported; exits 77 when the Debian package holding it is not installed."""
    try:
        return importlib.import_module(module)
    except ImportError as e:
        installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', package], capture_output=True, text=True)
        if 'install ok installed' in installed.stdout:
            print(f'{package} is installed but does not import: {e}')
            sys.exit(1)
        print(f'{module} missing (tools/install-deps.sh not run): skipped')
        sys.exit(77)


def open_core():
    """The core of argv[1] with the kernel library of argv[2] loaded; exits 1 when it cannot load."""
    core = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_GLOBAL)
    core.vek_core_load.argtypes = [ctypes.c_char_p]
    core.vek_core_kernel.argtypes = [ctypes.c_char_p]
    core.vek_core_kernel.restype = ctypes.c_void_p
    if core.vek_core_load(sys.argv[2].encode()) != 0:
        print('the core could not load the kernel library')
        sys.exit(1)
    return core
