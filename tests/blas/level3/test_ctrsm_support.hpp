// Shared pieces of the complex TRMM and TRSM tests: the reference BLAS (64-bit integers) as
// oracle, well-conditioned triangles with NaN outside the triangle, dense op(A) in double, the
// product bound and the solve residual, B at any byte offset.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace ctri_testing {

using vt::i64;
using C = vek_complex8;
using cd = std::complex<double>;

// ctrmm_ / ctrsm_: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb.
using blas3_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const C*, const C*,
                      const i64*, C*, const i64*);
using left_fn = void(const char*, const i64*, const i64*, const C*, const i64*, C*, const i64*);
using right_fn = void(const char*, const i64*, const i64*, const C*, const C*, const i64*, C*, const i64*);

inline blas3_fn* ref_trmm() { return oracle::get<blas3_fn>(oracle::lib::ref64, "ctrmm_"); }
inline blas3_fn* ref_trsm() { return oracle::get<blas3_fn>(oracle::lib::ref64, "ctrsm_"); }

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

inline const float nan_f = std::numeric_limits<float>::quiet_NaN();
inline C cx(double re, double im) { return C{static_cast<float>(re), static_cast<float>(im)}; }
inline cd wide(C v) { return cd(v.re, v.im); }

inline bool is_left(char s) { return s == 'L' || s == 'l'; }
inline bool is_upper(char u) { return u == 'U' || u == 'u'; }
inline bool is_unit(char d) { return d == 'U' || d == 'u'; }
inline int op_of(char t) { return (t == 'N' || t == 'n') ? 0 : (t == 'T' || t == 't') ? 1 : 2; }

// A value with both parts in (-1, -1/16] or [1/16, 1): never zero in a part.
inline double part(vt::Rng& rng) { return (rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(0.0625, 1.0); }
inline C nonzero(vt::Rng& rng) { return cx(part(rng), part(rng)); }

// A triangle of order k: diagonal of modulus 1 to 2, off-diagonal parts at most 1/k, none zero;
// NaN outside the triangle and, for a unit diagonal, on the diagonal.
inline std::vector<C> triangle(vt::Rng& rng, i64 k, i64 lda, bool upper, bool unit) {
  std::vector<C> a(static_cast<size_t>(std::max<i64>(lda * k, 1)), C{nan_f, nan_f});
  const double off = 1.0 / static_cast<double>(std::max<i64>(k, 1));
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      C& v = a[i + j * lda];
      if (i == j) {
        if (!unit) {
          const double r = rng.uniform(1.0, 2.0), t = rng.uniform(-3.14159, 3.14159);
          v = cx(r * std::cos(t), r * std::sin(t));
          if (v.re == 0 || v.im == 0) v = cx(1.5, -0.75);
        }
      } else if ((i < j) == upper) {
        v = cx(off * part(rng), off * part(rng));
      }
    }
  return a;
}

inline void fill_nonzero(vt::Rng& rng, C* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const C v = nonzero(rng);
    std::memcpy(p + i, &v, sizeof v);
  }
}

inline C getc(const C* p, i64 i) {
  C v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// op(A) as a dense k x k matrix in double (unit diagonal as 1, zero outside the triangle).
inline std::vector<cd> dense_op(const C* a, i64 k, i64 lda, bool upper, int op, bool unit) {
  std::vector<cd> d(static_cast<size_t>(k * k), 0.0);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      cd v = 0;
      if (i == j)
        v = unit ? cd(1) : wide(a[i + j * lda]);
      else if ((i < j) == upper)
        v = wide(a[i + j * lda]);
      if (op == 2) v = std::conj(v);
      (op != 0 ? d[j + i * k] : d[i + j * k]) = v;
    }
  return d;
}

struct Problem {
  char side, uplo, trans, diag;
  i64 m, n;
  C alpha;
};

inline double eps() { return std::ldexp(1.0, -24); }
inline double mag(cd v) { return std::fabs(v.real()) + std::fabs(v.imag()); }

// Entries breaking |got - alpha*op(A)*B| <= c*k*eps*|alpha|*(|op(A)||B|) (left) or the mirror.
inline i64 product_breaks(const C* got, const C* b0, i64 ldb, const Problem& p, const C* a, i64 lda) {
  const bool left = is_left(p.side);
  const i64 k = left ? p.m : p.n;
  const auto op = dense_op(a, k, lda, is_upper(p.uplo), op_of(p.trans), is_unit(p.diag));
  const cd alpha = wide(p.alpha);
  i64 breaks = 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      cd s = 0;
      double mg = 0;
      for (i64 l = 0; l < k; ++l) {
        const cd o = left ? op[i + l * k] : op[l + j * k];
        const cd bv = left ? wide(getc(b0, l + j * ldb)) : wide(getc(b0, i + l * ldb));
        s += o * bv;
        mg += mag(o) * mag(bv);
      }
      const cd want = alpha * s, g = wide(getc(got, i + j * ldb));
      if (!(mag(g - want) <= 8.0 * (k + 2) * eps() * mag(alpha) * mg + 1e-30)) ++breaks;
    }
  return breaks;
}

// Entries breaking |op(A)X - alpha*B| <= c*k*eps*(|op(A)||X|) + c*eps*|alpha*B| (left) or mirror.
inline i64 solve_breaks(const C* x, const C* b0, i64 ldb, const Problem& p, const C* a, i64 lda) {
  const bool left = is_left(p.side);
  const i64 k = left ? p.m : p.n;
  const auto op = dense_op(a, k, lda, is_upper(p.uplo), op_of(p.trans), is_unit(p.diag));
  const cd alpha = wide(p.alpha);
  i64 breaks = 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      cd s = 0;
      double mg = 0;
      for (i64 l = 0; l < k; ++l) {
        const cd o = left ? op[i + l * k] : op[l + j * k];
        const cd xv = left ? wide(getc(x, l + j * ldb)) : wide(getc(x, i + l * ldb));
        s += o * xv;
        mg += mag(o) * mag(xv);
      }
      const cd rhs = alpha * wide(getc(b0, i + j * ldb));
      if (!(mag(s - rhs) <= 8.0 * (k + 2) * eps() * mg + 8.0 * eps() * mag(rhs) + 1e-30)) ++breaks;
    }
  return breaks;
}

inline std::string describe(const Problem& p) {
  return std::string("side ") + p.side + " uplo " + p.uplo + " trans " + p.trans + " diag " + p.diag + " m " +
         std::to_string(p.m) + " n " + std::to_string(p.n) + " alpha (" + std::to_string(p.alpha.re) + ", " +
         std::to_string(p.alpha.im) + ")";
}

// The letters of every case, upper and lower case alternating.
inline std::vector<Problem> all_letters(i64 m, i64 n, C alpha, int variant) {
  std::vector<Problem> v;
  int q = variant;
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T', 'C'})
        for (char d : {'N', 'U'}) {
          auto lower_if = [&](char c) { return (q++ % 3 == 0) ? static_cast<char>(std::tolower(c)) : c; };
          v.push_back({lower_if(s), lower_if(u), lower_if(t), lower_if(d), m, n, alpha});
        }
  return v;
}

// A and B of a problem, B at byte offset `offset` with leading dimension ldb.
struct Data {
  i64 k, lda, ldb;
  std::vector<C> a;
  vt::Guarded<C> b;
  std::vector<C> b0;
  Data(vt::Rng& rng, const Problem& p, i64 ldb_extra = 3, size_t offset = 0)
      : k(is_left(p.side) ? p.m : p.n),
        lda(std::max<i64>(k, 1) + 2),
        ldb(std::max<i64>(p.m, 1) + ldb_extra),
        a(triangle(rng, k, lda, is_upper(p.uplo), is_unit(p.diag))),
        b(static_cast<size_t>(ldb * std::max<i64>(p.n, 1)), offset) {
    fill_nonzero(rng, b.data(), b.size());
    b0 = b.values();
  }
  void restore() { b.assign(b0); }
};

}  // namespace ctri_testing
