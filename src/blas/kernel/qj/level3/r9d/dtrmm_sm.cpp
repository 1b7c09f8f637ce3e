// Double TRMM for a triangle of order k = 1 to 8 in one pass, alpha included:
// B := alpha*op(A)*B (left, k = m) or B := alpha*B*op(A) (right, k = n), in place.
//
// The coefficients t(i, j) of op(A)'s triangle are loaded once with alpha folded in:
// op(A)(i, j)*alpha off the diagonal, A(i, i)*alpha (non-unit) or alpha (unit) on it; with
// alpha exactly 1 the stored values are taken and, on a unit diagonal, the diagonal term is
// the element of B itself (the alpha-one unit form). Each new element is one sum, from left to
// right in increasing summation index, every product rounded on its own:
//   left, upper:  B(i, j) = t(i, i)*B(i, j) + t(i, i+1)*B(i+1, j) + ... + t(i, k)*B(k, j)
//   left, lower:  B(i, j) = t(i, 1)*B(1, j) + ... + t(i, i)*B(i, j)
//   right, upper: B(i, j) = B(i, 1)*t(1, j) + ... + B(i, j)*t(j, j)
//   right, lower: B(i, j) = B(i, j)*t(j, j) + B(i, j+1)*t(j+1, j) + ... + B(i, k)*t(k, j)
// (upper and lower of op(A)). A sum with no term besides the alpha-one unit diagonal leaves its
// element as it is. Columns (left) or rows (right) are computed two at a time in the two lanes
// of a register, each lane exactly as alone; the right side first peels one row when column 1
// starts 8 bytes past a 16-byte boundary; B not 8-byte aligned is walked one element at a time.
// diag 'U' or 'u' is a unit diagonal, any other letter a non-unit one. With no columns of B (left)
// or no rows (right) the routine returns before anything of A or B is read.
#include <array>
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace sse = vek::sse;
using sse::d2;

enum class form { general, alpha_one_unit };

VEK_INLINE double mul(double a, double b) { return a * b; }
VEK_INLINE double add(double a, double b) { return a + b; }
VEK_INLINE d2 mul(d2 a, d2 b) { return sse::mul(a, b); }
VEK_INLINE d2 add(d2 a, d2 b) { return sse::add(a, b); }

template <int K, bool Left, bool Upper, form F>
struct small_case {
  // Diagonal term first: left upper and right lower.
  static constexpr bool diagonal_first = Left == Upper;
  double t[K][K];  // t[i][j] of op(A)'s triangle

  // The new values of the K elements x (a column on the left, a row on the right).
  template <class V, class S>
  VEK_INLINE void apply(const V* x, V* y, S splat) const {
    vek::static_for<K>([&](auto ic) VEK_INLINE_LAMBDA {
      constexpr int i = ic;
      constexpr int lo = diagonal_first ? i : 0, hi = diagonal_first ? K - 1 : i;
      V s{};
      vek::static_for<hi - lo + 1>([&](auto dc) VEK_INLINE_LAMBDA {
        constexpr int l = lo + dc;
        V term;
        if constexpr (F == form::alpha_one_unit && l == i)
          term = x[i];
        else if constexpr (Left)
          term = mul(splat(t[i][l]), x[l]);
        else
          term = mul(x[l], splat(t[l][i]));
        s = dc == 0 ? term : add(s, term);
      });
      y[i] = s;
    });
  }

  void left_pass(i64 n, double* b, i64 ldb) const {
    const auto dup = [](double v) VEK_INLINE_LAMBDA { return sse::splat(v); };
    const auto same = [](double v) VEK_INLINE_LAMBDA { return v; };
    const bool aligned = reinterpret_cast<std::uintptr_t>(b) % 8 == 0;
    i64 j = 0;
    if (aligned)
      for (; j + 2 <= n; j += 2) {
        double* c0 = b + j * ldb;
        double* c1 = c0 + ldb;
        d2 x[K], y[K];
        for (int i = 0; i < K; ++i) x[i] = sse::set_lanes(c0[i], c1[i]);
        apply(x, y, dup);
        for (int i = 0; i < K; ++i) {
          sse::store_low(c0 + i, y[i]);
          sse::store_high(c1 + i, y[i]);
        }
      }
    for (; j < n; ++j) {
      double* c = b + j * ldb;
      double x[K], y[K];
      for (int i = 0; i < K; ++i) x[i] = vek::load(c, i);
      apply(x, y, same);
      for (int i = 0; i < K; ++i) vek::store(c, i, y[i]);
    }
  }

  void right_pass(i64 m, double* b, i64 ldb) const {
    const auto dup = [](double v) VEK_INLINE_LAMBDA { return sse::splat(v); };
    const auto same = [](double v) VEK_INLINE_LAMBDA { return v; };
    const auto one_row = [&](i64 r) VEK_INLINE_LAMBDA {
      double x[K], y[K];
      for (int l = 0; l < K; ++l) x[l] = vek::load(b + r + l * ldb);
      apply(x, y, same);
      for (int l = 0; l < K; ++l) vek::store(b + r + l * ldb, y[l]);
    };
    const auto address = reinterpret_cast<std::uintptr_t>(b);
    i64 r = 0;
    if (address % 8 == 0) {
      const i64 peel = address % 16 == 0 ? 0 : 1;
      if (m >= peel + 2) {
        for (; r < peel; ++r) one_row(r);
        for (; r + 2 <= m; r += 2) {
          d2 x[K], y[K];
          for (int l = 0; l < K; ++l) x[l] = sse::loadu(b + r + l * ldb);
          apply(x, y, dup);
          for (int l = 0; l < K; ++l) sse::storeu(b + r + l * ldb, y[l]);
        }
      }
    }
    for (; r < m; ++r) one_row(r);
  }

  static void run(bool notrans, bool unit, double alpha, const double* a, i64 lda, i64 m, i64 n, double* b,
                  i64 ldb) {
    small_case c;
    const bool scaled = !(alpha == 1.0);
    for (int i = 0; i < K; ++i)
      for (int j = Upper ? i : 0; j <= (Upper ? K - 1 : i); ++j) {
        if (i == j) {
          if (F == form::alpha_one_unit) continue;
          c.t[i][i] = unit ? alpha : scaled ? a[i + i * lda] * alpha : a[i + i * lda];
        } else {
          const double v = notrans ? a[i + j * lda] : a[j + i * lda];
          c.t[i][j] = scaled ? v * alpha : v;
        }
      }
    if (Left) {
      if (n >= 1) c.left_pass(n, b, ldb);
    } else if (m >= 1) {
      c.right_pass(m, b, ldb);
    }
  }
};

using case_fn = void (*)(bool, bool, double, const double*, i64, i64, i64, double*, i64);

// The cases by order, side, triangle of op(A) and form.
template <int K>
constexpr std::array<case_fn, 8> cases_of_order() {
  return {small_case<K, true, true, form::general>::run,       small_case<K, true, true, form::alpha_one_unit>::run,
          small_case<K, true, false, form::general>::run,      small_case<K, true, false, form::alpha_one_unit>::run,
          small_case<K, false, true, form::general>::run,      small_case<K, false, true, form::alpha_one_unit>::run,
          small_case<K, false, false, form::general>::run,     small_case<K, false, false, form::alpha_one_unit>::run};
}
constexpr std::array<std::array<case_fn, 8>, 8> cases = {cases_of_order<1>(), cases_of_order<2>(), cases_of_order<3>(),
                                                         cases_of_order<4>(), cases_of_order<5>(), cases_of_order<6>(),
                                                         cases_of_order<7>(), cases_of_order<8>()};

}  // namespace

VEK_API void vek_blas_qj_dtrmm_sm_01_08(const char* side, const char* uplo, const char* transa, const char* diag,
                                        const int64_t* m, const int64_t* n, const double* alpha, int64_t lda,
                                        const double* a, int64_t ldb, double* b) {
  namespace o = vek::opt;
  const bool left = o::decode_side(side) == o::side::left;
  const bool notrans = o::decode_trans<o::trans_rule::n_else_t>(transa) == o::trans::n;
  const bool upper = (o::decode_uplo(uplo) == o::uplo::upper) == notrans;  // triangle of op(A)
  const i64 M = *m, N = *n, k = left ? M : N;
  if (k < 1 || k > 8) return;
  if ((left ? N : M) < 1) return;  // no columns (left) or rows (right) of B: nothing of A or B is read
  const double al = *alpha;
  const bool unit = o::decode_diag(diag) == o::diag::unit;
  const bool one_unit = unit && al == 1.0;
  if (one_unit && k == 1) return;
  const int at = (left ? 0 : 4) + (upper ? 0 : 2) + (one_unit ? 1 : 0);
  cases[size_t(k - 1)][size_t(at)](notrans, unit, al, a, lda, M, N, b, ldb);
}
