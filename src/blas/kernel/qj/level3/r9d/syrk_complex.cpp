// Complex symmetric (SYRK) and Hermitian (HERK) rank-k updates, single and double complex, from
// one set of templates over the element type and the kind (symmetric: C := alpha*op(A)*op(A)^T +
// beta*C with complex scalars, nothing conjugated; Hermitian: C := alpha*op(A)*op(A)^H + beta*C
// with real scalars, the diagonal of C kept real):
//   - entries x?syrk / x?herk: k = 0 to the plain kernel, k < 0 returns, else the first level
//     (the recursion and the plain kernels below also return for k < 0, C untouched);
//   - the recursion ?{syrk,herk}_{l,u}_{1,2}: five parts of a multiple of 4 at the first level
//     (orders of 20 and more), blocks of 96 at the second (orders above 96); each strip beside a
//     diagonal block goes to the complex GEMM entry, each diagonal block to the plain kernel;
//   - the plain SYRK kernels ?syrk_pst: the triangle is scaled by beta first; then per diagonal
//     block of 128 (32 for the double-complex transposed form) the block product goes through
//     GEMM into a 128 x 128 work square with beta 0, its lower triangle is added into C, and the
//     strip beside the block goes through GEMM with beta 1. csyrk keeps the square on the stack
//     (128 KiB); zsyrk asks the core for it and, when refused, runs zsyrk_nobufs, plain loops in
//     the reference order;
//   - the plain HERK kernels ?herk_pst: the beta pass (diagonal beta*Re C + 0i), then blocks of 8
//     (double) or 16 (single) columns whose triangles are summed here in chunks of 48 terms, one
//     running sum per element in increasing l, and a GEMM panel beside each block but the last
//     with beta 1. The sums run in registers (two rows of a column of C per single-complex
//     register, one element per double-complex one), each lane in the order of the scalar sum:
//     conj(x)*y = (xr*yr + xi*yi, xr*yi - xi*yr) as the product of the conjugated x and y, the
//     diagonal d + (xr*xr + xi*xi), then C + alpha*s part by part.
// Letters: uplo U (either case) upper, every other letter lower; trans N (either case) as stored,
// every other letter the transpose (SYRK, never conjugated) or conjugate transpose (HERK). The
// recursion hands GEMM the caller's N letter or, transposed, the caller's own T (SYRK) or C (HERK)
// letter, and T or C for any other letter.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "common/complex_reg.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace opt = vek::opt;
using vek::syrk_family::engine;

enum class kind : std::uint8_t { symmetric, hermitian };
enum class level : std::uint8_t { first, second };

template <class T, kind K>
using scalar_t = std::conditional_t<K == kind::symmetric, T, vek::real_t<T>>;
// The scalar type of member (T, K), spelled without a comma for the argument-list macro.
#define VEK_SCALAR_TK scalar_t<T, K>

template <class T, kind K>
using syrk_fn = void(VEK_SYRK_ARGS(VEK_SCALAR_TK, T));

template <class T, kind K>
struct routines;
#define VEK_SYRK_ROUTINES(T, K, p)                                              \
  template <>                                                                   \
  struct routines<T, K> {                                                       \
    static constexpr syrk_fn<T, K>* pst = vek_blas_qj_##p##_pst;                \
    static constexpr syrk_fn<T, K>* l_1 = vek_blas_qj_##p##_l_1;                \
    static constexpr syrk_fn<T, K>* l_2 = vek_blas_qj_##p##_l_2;                \
    static constexpr syrk_fn<T, K>* u_1 = vek_blas_qj_##p##_u_1;                \
    static constexpr syrk_fn<T, K>* u_2 = vek_blas_qj_##p##_u_2;                \
  };
VEK_SYRK_ROUTINES(vek_complex8, kind::symmetric, csyrk)
VEK_SYRK_ROUTINES(vek_complex16, kind::symmetric, zsyrk)
VEK_SYRK_ROUTINES(vek_complex8, kind::hermitian, cherk)
VEK_SYRK_ROUTINES(vek_complex16, kind::hermitian, zherk)
#undef VEK_SYRK_ROUTINES

const char kN = 'N';
const char kT = 'T';
const char kC = 'C';

template <class T>
VEK_INLINE T widen(vek::real_t<T> r) {
  return T{r, 0};
}

// ---- the recursion ----

template <class T, kind K, opt::uplo U, level L>
void recurse(VEK_SYRK_ARGS(VEK_SCALAR_TK, T)) {
  using R = routines<T, K>;
  constexpr bool lo = U == opt::uplo::lower;
  const i64 order = *n;
  if (*k < 0) return;  // a negative depth leaves C untouched, as the entries do
  syrk_fn<T, K>* const down = lo ? R::l_2 : R::u_2;
  if constexpr (L == level::first) {
    if (order == 4) return R::pst(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
    if (order < 20) return down(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
  } else {
    if (order == 4 || order < 96) return R::pst(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
  }
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  constexpr char own = K == kind::symmetric ? 'T' : 'C';
  const char* transa = !tr || opt::letter_is(trans, own) ? trans : (K == kind::symmetric ? &kT : &kC);
  const char* transb = tr ? &kN : (K == kind::symmetric ? &kT : &kC);
  T al, be;
  if constexpr (K == kind::symmetric)
    al = *alpha, be = *beta;
  else
    al = widen<T>(*alpha), be = widen<T>(*beta);
  const i64 ld = *lda, ldcc = *ldc;
  auto row = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? a + j * ld : a + j; };
  auto at = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return c + i + j * ldcc; };
  // Part t covers [start(t), start(t+1)); the strip after block t is that of part t+1.
  const i64 nb = L == level::first ? 4 * (order / 20) : 96;
  const i64 parts = L == level::first ? 5 : (order + 95) / 96;
  const i64 last = order - (parts - 1) * nb;
  syrk_fn<T, K>* const block = L == level::first ? down : R::pst;
  for (i64 t = 0; t + 1 < parts; ++t) {
    const i64 j0 = t * nb, j1 = j0 + nb;
    block(uplo, trans, &nb, k, alpha, row(j0), lda, beta, at(j0, j0), ldc);
    const i64 w = t + 2 < parts ? nb : last;
    if (lo)
      engine<T>::gemm(transa, transb, &w, &j1, k, &al, row(j1), lda, row(0), lda, &be, at(j1, 0), ldc);
    else
      engine<T>::gemm(transa, transb, &j1, &w, k, &al, row(0), lda, row(j1), lda, &be, at(0, j1), ldc);
  }
  const i64 j0 = (parts - 1) * nb;
  syrk_fn<T, K>* const tail = L == level::first && last == 4 ? R::pst : block;
  tail(uplo, trans, &last, k, alpha, row(j0), lda, beta, at(j0, j0), ldc);
}

template <class T, kind K>
void entry(VEK_SYRK_ARGS(VEK_SCALAR_TK, T)) {
  using R = routines<T, K>;
  if (*k == 0) return R::pst(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
  if (*k < 0) return;
  (opt::decode_uplo(uplo) == opt::uplo::upper ? R::u_1 : R::l_1)(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

// ---- plain complex SYRK ----

// beta times the uplo triangle, column by column, through the engine's scaling (+0 unread for
// beta 0, one complex product otherwise).
template <class T>
void scale_triangle(opt::uplo u, i64 n, const T* beta, T* c, i64 ldc) {
  const i64 one = 1;
  for (i64 j = 0; j < n; ++j) {
    const i64 lo = u == opt::uplo::upper ? 0 : j, len = u == opt::uplo::upper ? j + 1 : n - j;
    engine<T>::mscale(&len, &one, beta, c + lo + j * ldc, &ldc);
  }
}

constexpr i64 square = 128;

// The blocked path over a work square w of order 128.
template <class T>
void symmetric_blocks(opt::uplo u, bool tr, i64 order, const i64* k, const T* alpha, const T* a, const i64* lda,
                      const T* beta, T* c, i64 ldc, T* w, i64 b) {
  static const T zero{0, 0}, one{1, 0};
  static const i64 ldw = square;
  const i64 ld = *lda;
  if (!vek::is_one(*beta)) scale_triangle(u, order, beta, c, ldc);
  const char* ta = tr ? &kT : &kN;
  const char* tb = tr ? &kN : &kT;
  auto row = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? a + j * ld : a + j; };
  for (i64 i0 = 0; i0 < order; i0 += b) {
    const i64 nb = order - i0 < b ? order - i0 : b, next = i0 + nb, m2 = order - next;
    engine<T>::gemm(ta, tb, &nb, &nb, k, alpha, row(i0), lda, row(i0), lda, &zero, w, &ldw);
    T* cb = c + i0 + i0 * ldc;
    for (i64 jj = 0; jj < nb; ++jj)
      for (i64 ii = jj; ii < nb; ++ii) {
        // Lower reads W(ii, jj) into C(ii, jj); upper the same W element into C(jj, ii).
        T& e = u == opt::uplo::upper ? cb[jj + ii * ldc] : cb[ii + jj * ldc];
        e = vek::add(e, w[ii + jj * square]);
      }
    if (u == opt::uplo::upper)
      engine<T>::gemm(ta, tb, &nb, &m2, k, alpha, row(i0), lda, row(next), lda, &one, c + i0 + next * ldc,
                            &ldc);
    else
      engine<T>::gemm(ta, tb, &m2, &nb, k, alpha, row(next), lda, row(i0), lda, &one, c + next + i0 * ldc,
                            &ldc);
  }
}

// The reference loops (double complex, no work memory).
void symmetric_loops(VEK_SYRK_ARGS(vek_complex16, vek_complex16)) {
  using T = vek_complex16;
  const opt::uplo u = opt::decode_uplo(uplo);
  const bool upper = u == opt::uplo::upper;
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 order = *n, depth = *k, ld = *lda, ldcc = *ldc;
  const T al = *alpha, be = *beta;
  if (order <= 0 || depth < 0) return;  // an empty order or a negative depth: C untouched
  if ((vek::is_zero(al) || depth == 0) && vek::is_one(be)) return;
  if (vek::is_zero(al)) return scale_triangle(u, order, beta, c, ldcc);
  for (i64 j = 0; j < order; ++j) {
    const i64 lo = upper ? 0 : j, hi = upper ? j + 1 : order;
    T* col = c + j * ldcc;
    if (!tr) {
      if (vek::is_zero(be))
        for (i64 i = lo; i < hi; ++i) col[i] = T{0, 0};
      else if (!vek::is_one(be))
        for (i64 i = lo; i < hi; ++i) col[i] = vek::mul(be, col[i]);
      for (i64 l = 0; l < depth; ++l) {
        const T ajl = a[j + l * ld];
        // The lower triangle skips a zero term, the upper adds every one.
        if (!upper && vek::is_zero(ajl)) continue;
        const T temp = vek::mul(al, ajl);
        for (i64 i = lo; i < hi; ++i) col[i] = vek::add(col[i], vek::mul(temp, a[i + l * ld]));
      }
    } else {
      for (i64 i = lo; i < hi; ++i) {
        T temp{0, 0};
        for (i64 l = 0; l < depth; ++l) temp = vek::add(temp, vek::mul(a[l + i * ld], a[l + j * ld]));
        col[i] = vek::is_zero(be) ? vek::mul(al, temp) : vek::add(vek::mul(al, temp), vek::mul(be, col[i]));
      }
    }
  }
}

template <class T>
void symmetric_plain(VEK_SYRK_ARGS(T, T)) {
  const opt::uplo u = opt::decode_uplo(uplo);
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 order = *n, ldcc = *ldc;
  if (order <= 0 || *k < 0) return;  // an empty order or a negative depth: C untouched
  if ((vek::is_zero(*alpha) || *k == 0) && vek::is_one(*beta)) return;
  if constexpr (sizeof(T) == 8) {
    if (vek::is_zero(*alpha)) return scale_triangle(u, order, beta, c, ldcc);
    alignas(16) T w[square * square];
    symmetric_blocks<T>(u, tr, order, k, alpha, a, lda, beta, c, ldcc, w, square);
  } else {
    // A refused block is given back by the guard; the loops need no memory.
    vek::scratch work(square * square * sizeof(T), 128, "ZSYRK");
    if (!work) {
      work.release();
      return symmetric_loops(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
    }
    if (vek::is_zero(*alpha)) return scale_triangle(u, order, beta, c, ldcc);
    symmetric_blocks<T>(u, tr, order, k, alpha, a, lda, beta, c, ldcc, work.as<T>(), tr ? 32 : square);
  }
}

// ---- plain HERK ----

constexpr i64 herk_chunk = 48;

template <class T>
void hermitian_beta(opt::uplo u, i64 n, vek::real_t<T> beta, T* c, i64 ldc) {
  using P = vek::real_t<T>;
  for (i64 j = 0; j < n; ++j) {
    const i64 lo = u == opt::uplo::upper ? 0 : j + 1, hi = u == opt::uplo::upper ? j : n;
    T* col = c + j * ldc;
    if (beta == P(0)) {
      for (i64 i = lo; i < hi; ++i) col[i] = T{0, 0};
      col[j] = T{0, 0};
    } else {
      // (re*beta, im*beta), a register of rows at a time.
      const vek::creg::V<T> bv = vek::sse::splat(beta);
      vek::creg::over_rows<T>(lo, hi, [&](auto w, i64 i) VEK_INLINE_LAMBDA {
        constexpr int W = decltype(w)::value;
        vek::creg::store<W>(col + i, vek::sse::mul(vek::creg::load<W>(col + i), bv));
      });
      col[j] = T{beta * col[j].re, 0};
    }
  }
}

// The block triangle of one chunk, terms [l0, l1), in registers: one running sum per element in
// increasing l, the terms conj(x)*y formed as creg::mul of the conjugated x and y (the
// same four products, sum and difference as vek::mul_conj); a single-complex register holds two
// rows of one column of C, a double-complex register one element. The diagonal sum adds
// (xr*xr + xi*xi) of each term (one multiply, one horizontal add) to its running real sum.
template <class T>
void hermitian_chunk(bool upper, bool tr, const T* a, i64 ld, i64 j0, i64 j1, i64 l0, i64 l1, vek::real_t<T> al,
                     T* c, i64 ldc) {
  namespace cr = vek::creg;
  namespace sse = vek::sse;
  using P = vek::real_t<T>;
  using V = cr::V<T>;
  const V alv = sse::splat(al);
  for (i64 j = j0; j < j1; ++j) {
    T* col = c + j * ldc;
    // Rows [i0, i1) of column j, W at a time: 'N' sums conj(A(j,l))*A(i,l), transposed
    // conj(A(l,i))*A(l,j).
    auto rows = [&](i64 i0, i64 i1) VEK_INLINE_LAMBDA {
      cr::over_rows<T>(i0, i1, [&](auto w, i64 i) VEK_INLINE_LAMBDA {
        constexpr int W = decltype(w)::value;
        V s = sse::zero<P>();
        for (i64 l = l0; l < l1; ++l) {
          if (tr) {
            const T* const al_ = a + l + i * ld;
            V x;
            if constexpr (W == 1)
              x = cr::load<1>(al_);
            else
              x = sse::load_high_half(cr::load<1>(al_), al_ + ld);
            s = sse::add(s, cr::mul(sse::conj(x), cr::splat(a[l + j * ld])));
          } else {
            s = sse::add(s, cr::mul(sse::conj(cr::splat(a[j + l * ld])), cr::load<W>(a + i + l * ld)));
          }
        }
        cr::store<W>(col + i, sse::add(cr::load<W>(col + i), sse::mul(alv, s)));
      });
    };
    auto diagonal = [&] VEK_INLINE_LAMBDA {
      V d = sse::zero<P>();
      for (i64 l = l0; l < l1; ++l) {
        const V x = cr::load<1>(tr ? a + l + j * ld : a + j + l * ld);
        const V sq = sse::mul(x, x);
        d = sse::add_low(d, sse::hadd(sq, sq));
      }
      col[j] = T{col[j].re + al * sse::low(d), 0};
    };
    if (upper) {
      rows(j0, j);
      diagonal();
    } else {
      diagonal();
      rows(j + 1, j1);
    }
  }
}

template <class T>
void hermitian_plain(VEK_SYRK_ARGS(vek::real_t<T>, T)) {
  using P = vek::real_t<T>;
  const opt::uplo u = opt::decode_uplo(uplo);
  const bool upper = u == opt::uplo::upper;
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 order = *n, depth = *k, ld = *lda, ldcc = *ldc;
  if (order <= 0 || depth < 0) return;  // an empty order or a negative depth: C untouched
  const P al = *alpha, be = *beta;
  if ((al == P(0) || depth == 0) && be == P(1)) return;
  if (be != P(1) || al == P(0)) hermitian_beta<T>(u, order, be, c, ldcc);
  if (al == P(0)) return;
  static const T one{1, 0};
  const T alw = widen<T>(al);
  const i64 nb = sizeof(T) == 16 ? 8 : 16;
  for (i64 j0 = 0; j0 < order; j0 += nb) {
    const i64 j1 = j0 + nb < order ? j0 + nb : order;
    for (i64 l0 = 0; l0 < depth; l0 += herk_chunk) {
      const i64 l1 = l0 + herk_chunk < depth ? l0 + herk_chunk : depth;
      hermitian_chunk<T>(upper, tr, a, ld, j0, j1, l0, l1, al, c, ldcc);
    }
    if (order >= j0 + nb + 1) {
      const i64 m = order - j1;
      const char* ta = tr ? &kC : &kN;
      const char* tb = tr ? &kN : &kC;
      auto row = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? a + j * ld : a + j; };
      if (upper)
        engine<T>::gemm(ta, tb, &nb, &m, k, &alw, row(j0), lda, row(j1), lda, &one, c + j0 + j1 * ldcc, ldc);
      else
        engine<T>::gemm(ta, tb, &m, &nb, k, &alw, row(j1), lda, row(j0), lda, &one, c + j1 + j0 * ldcc, ldc);
    }
  }
}

}  // namespace

#define VEK_SYRK_COMPLEX(p, S, T, K)                                                                              \
  VEK_API void vek_blas_qj_x##p(VEK_SYRK_ARGS(S, T)) {                                          \
    entry<T, K>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                                               \
  }                                                                                                            \
  VEK_API void vek_blas_qj_##p##_l_1(VEK_SYRK_ARGS(S, T)) {                                     \
    recurse<T, K, opt::uplo::lower, level::first>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);              \
  }                                                                                                            \
  VEK_API void vek_blas_qj_##p##_l_2(VEK_SYRK_ARGS(S, T)) {                                     \
    recurse<T, K, opt::uplo::lower, level::second>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);             \
  }                                                                                                            \
  VEK_API void vek_blas_qj_##p##_u_1(VEK_SYRK_ARGS(S, T)) {                                     \
    recurse<T, K, opt::uplo::upper, level::first>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);              \
  }                                                                                                            \
  VEK_API void vek_blas_qj_##p##_u_2(VEK_SYRK_ARGS(S, T)) {                                     \
    recurse<T, K, opt::uplo::upper, level::second>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);             \
  }

VEK_SYRK_COMPLEX(csyrk, vek_complex8, vek_complex8, kind::symmetric)
VEK_SYRK_COMPLEX(zsyrk, vek_complex16, vek_complex16, kind::symmetric)
VEK_SYRK_COMPLEX(cherk, float, vek_complex8, kind::hermitian)
VEK_SYRK_COMPLEX(zherk, double, vek_complex16, kind::hermitian)
#undef VEK_SYRK_COMPLEX
#undef VEK_SCALAR_TK

VEK_API void vek_blas_qj_csyrk_pst(VEK_SYRK_ARGS(vek_complex8, vek_complex8)) {
  symmetric_plain<vek_complex8>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}
VEK_API void vek_blas_qj_zsyrk_pst(VEK_SYRK_ARGS(vek_complex16, vek_complex16)) {
  symmetric_plain<vek_complex16>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}
VEK_API void vek_blas_qj_zsyrk_nobufs(VEK_SYRK_ARGS(vek_complex16, vek_complex16)) {
  symmetric_loops(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}
VEK_API void vek_blas_qj_cherk_pst(VEK_SYRK_ARGS(float, vek_complex8)) {
  hermitian_plain<vek_complex8>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}
VEK_API void vek_blas_qj_zherk_pst(VEK_SYRK_ARGS(double, vek_complex16)) {
  hermitian_plain<vek_complex16>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}
