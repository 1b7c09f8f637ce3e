"""What the header generators under tools/ share: mpmath at 200 bits (exit 77, the tests' skip
code, when it is missing) and the last step, which writes the header or, with --check, exits 1 when
the committed file differs from what the generator writes now."""
import sys


def mpmath_at_200_bits():
    try:
        import mpmath
    except ImportError:
        print("mpmath missing (run tools/install-deps.sh)")
        sys.exit(77)
    mpmath.mp.prec = 200
    return mpmath


def write_or_check(target, text, generator):
    if "--check" in sys.argv:
        with open(target) as f:
            if f.read() != text:
                print("%s is stale: run python3 tools/%s" % (target, generator))
                return 1
        return 0
    with open(target, "w") as f:
        f.write(text)
    return 0
