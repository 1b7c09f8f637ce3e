#!/usr/bin/env python3
"""Writes src/dft/kernel/smallradix/roots.hpp: cos(2 pi k / n) and sin(2 pi k / n) for n = 2..64,
k = 0..n-1, and the convolution constants of the Rader form of the primes 13..61, each computed with
mpmath at 200 bits and rounded to the nearest double.

The Rader constants of a prime p with generator g (N = p - 1):
    G_k = (1/N) sum_(t=0..N-1) exp(-2 pi i g^(-t) / p) exp(-2 pi i t k / N),  k = 0..N-1,
the length-N transform of the roots taken in the order of the powers of g^(-1), divided by N; the
forward kernel multiplies bin k of its length-N transform by G_k, the inverse kernel by conj(G_k).
The Rader forms with the rotated root W_p^q (the p-point passes that Good's numbering of a
prime-factor length gives the root W_p^q) take the same rule with exp(-2 pi i q g^(-t) / p).
The split Rader form multiplies by 2·|Re G_k| and 2·|Im G_k| (twice the nearest doubles, exactly) and,
for the bins whose part enters a 3-point step only through the factor sin(pi/3), by the products
2·|Re G_k|·sin(pi/3) and 2·|Im G_k|·sin(pi/3), written here rounded from the exact values (for the
rotated roots as well); the 9-point
half-spectrum form rotates its unscaled 3-point sine parts by |cos(2 pi k/9)|·sin(pi/3) and
sin(2 pi k/9)·sin(pi/3), likewise.

    python3 tools/gen_smallradix_roots.py            # rewrite the header
    python3 tools/gen_smallradix_roots.py --check    # exit 1 when the committed header differs
"""
import os
import sys

from generated_header import mpmath_at_200_bits, write_or_check

mpmath = mpmath_at_200_bits()
HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "src", "dft", "kernel", "smallradix", "roots.hpp")


def nearest(x):
    # mpmath converts to the nearest double (ties to even).
    return repr(float(x))


# The generator of each prime's input order (a primitive root modulo p).
RADER_GENERATORS = {13: 2, 17: 3, 19: 2, 23: 5, 29: 2, 31: 3, 37: 2, 41: 6, 43: 3, 47: 5, 53: 2, 59: 2, 61: 2}
# The rotated roots (p, q) of the Rader passes of the prime-factor lengths numbered by Good's map on
# both sides: 26 and 39 (13 with q = 2, 3), 34 (17, 2), 38 and 57 (19 with q = 2, 3), 46 (23, 2), 62 (31, 2).
RADER_ROTATIONS = [(13, 2), (13, 3), (17, 2), (19, 2), (19, 3), (23, 2), (31, 2)]


def rader_constants(p, g, q=1):
    n = p - 1
    ginv = pow(g, -1, p)
    out = []
    for k in range(n):
        acc = mpmath.mpc(0)
        for t in range(n):
            e = q * pow(ginv, t, p) % p
            acc += mpmath.expjpi(-mpmath.mpf(2 * e) / p) * mpmath.expjpi(-mpmath.mpf(2 * t * k) / n)
        # Parts that vanish exactly (Im G_0, and the real or imaginary G_(N/2)) come out as residues
        # of the working precision: they are stored as exact zeros.
        z = acc / n
        out.append(mpmath.mpc(0 if abs(z.real) < 1e-50 else z.real, 0 if abs(z.imag) < 1e-50 else z.imag))
    return out


def rader_text():
    out = ["// rader_generator[p]: the generator of the prime p's input order (0: no Rader form).",
           "// rader_re[p][k], rader_im[p][k]: the real and imaginary part of G_k, k = 0..p-2, the nearest doubles.",
           "inline constexpr int rader_generator[62] = {"
           + ", ".join(str(RADER_GENERATORS.get(p, 0)) for p in range(62)) + "};"]
    tables = {p: rader_constants(p, g) for p, g in RADER_GENERATORS.items()}
    s3 = mpmath.sqrt(3) / 2

    def per_prime(name, value):
        # One row per p = 0..61, empty for the numbers without a Rader form.
        out.append("inline constexpr double %s[62][60] = {" % name)
        for p in range(62):
            out.append("    {" + ", ".join(nearest(value(z)) for z in tables[p]) + "}," if p in tables else "    {},")
        out.append("};")
        out.append("")

    per_prime("rader_re", lambda z: z.real)
    per_prime("rader_im", lambda z: z.imag)
    out += ["// rader_scaled_re[p][k], rader_scaled_im[p][k]: 2·|Re G_k| and 2·|Im G_k| times sin(pi/3), the nearest",
            "// doubles of the exact products (the split form's bins that enter a 3-point step only through that factor)."]
    per_prime("rader_scaled_re", lambda z: 2 * abs(z.real) * s3)
    per_prime("rader_scaled_im", lambda z: 2 * abs(z.imag) * s3)
    out += ["// rader_rotated_key[i] = p + 100·q: the Rader form of p with the root W_p^q;",
            "// rader_rotated_re[i][k], rader_rotated_im[i][k]: its G_k, k = 0..p-2, the nearest doubles.",
            "inline constexpr int rader_rotated_key[%d] = {" % len(RADER_ROTATIONS)
            + ", ".join(str(p + 100 * q) for p, q in RADER_ROTATIONS) + "};"]
    rotated = [rader_constants(p, RADER_GENERATORS[p], q) for p, q in RADER_ROTATIONS]

    def per_rotation(name, value):
        # One row per rotated root, in the order of rader_rotated_key.
        out.append("inline constexpr double %s[%d][60] = {" % (name, len(RADER_ROTATIONS)))
        for table in rotated:
            out.append("    {" + ", ".join(nearest(value(z)) for z in table) + "},")
        out.append("};")
        out.append("")

    per_rotation("rader_rotated_re", lambda z: z.real)
    per_rotation("rader_rotated_im", lambda z: z.imag)
    out += ["// rader_rotated_scaled_re[i][k], rader_rotated_scaled_im[i][k]: 2·|Re G_k| and 2·|Im G_k| times sin(pi/3)",
            "// for the rotated root of row i, the nearest doubles of the exact products."]
    per_rotation("rader_rotated_scaled_re", lambda z: 2 * abs(z.real) * s3)
    per_rotation("rader_rotated_scaled_im", lambda z: 2 * abs(z.imag) * s3)
    return out


def text():
    out = ["// Generated by tools/gen_smallradix_roots.py; regenerate with",
           "//   python3 tools/gen_smallradix_roots.py",
           "// root_cos[n][k] = cos(2 pi k / n) and root_sin[n][k] = sin(2 pi k / n), n = 2..64, k = 0..n-1, each the",
           "// double nearest to the value computed at 200 bits (cospi/sinpi: the exact zeros and ones stay exact);",
           "// the Rader constants G_k of the primes 13..61 and of the rotated roots (see the generator for their rule).",
           "#pragma once", "", "namespace vek::dft::smallradix {", ""]
    for name, fn in (("root_cos", mpmath.cospi), ("root_sin", mpmath.sinpi)):
        out.append("inline constexpr double %s[65][64] = {" % name)
        for n in range(65):
            if n < 2:
                out.append("    {},")
                continue
            vals = [nearest(fn(mpmath.mpf(2 * k) / n)) for k in range(n)]
            out.append("    {" + ", ".join(vals) + "},")
        out.append("};")
        out.append("")
    out += ["// nine_scaled_cos[k], nine_scaled_sin[k]: |cos(2 pi k/9)| and sin(2 pi k/9) times sin(pi/3), k = 0..4, the",
            "// stored 9-point magnitudes times the stored 0.8660254037844386, each product rounded once (the 9-point",
            "// rotations of a 3-point sine part).",]
    # The stored magnitudes of the 9-point form (|cos|, sin by k), a unit in the last place from the nearest
    # double at cos(2 pi/9), sin(2 pi/9) and cos(4 pi/9).
    stored9 = {0: (1.0, 0.0), 1: (0.7660444431189781, 0.6427876096865393), 2: (0.17364817766693033, 0.984807753012208),
               3: (0.5, 0.8660254037844386), 4: (0.9396926207859084, 0.3420201433256687)}
    s3 = 0.8660254037844386
    for name, part in (("nine_scaled_cos", 0), ("nine_scaled_sin", 1)):
        out.append("inline constexpr double %s[5] = {" % name
                   + ", ".join(repr(stored9[k][part] * s3) for k in range(5)) + "};")
    out.append("")
    out += rader_text()
    out.append("}  // namespace vek::dft::smallradix")
    return "\n".join(out) + "\n"


def main():
    return write_or_check(TARGET, text(), "gen_smallradix_roots.py")


if __name__ == "__main__":
    sys.exit(main())
