// Symmetric and Hermitian rank-2k updates, one block walk for the four SYR2K and two HER2K
// members:
//   SYR2K: C := alpha*op(A)*op(B)^T + alpha*op(B)*op(A)^T + beta*C, nothing conjugated;
//   HER2K: C := alpha*op(A)*op(B)^H + conj(alpha)*op(B)*op(A)^H + beta*C, beta real, the diagonal
//          of C kept real (its imaginary parts are never read and end as +0).
// Steps: quick returns (n = 0 or k < 0; alpha or k zero with beta one); beta applied to the uplo triangle
// (+0 unread for beta 0; for beta one nothing is multiplied, so an infinite element stays as it is,
// while HER2K still stores (Re C(j,j), 0)); return when alpha is zero; then diagonal blocks of nb
// (128; 64 for double complex): the block's full product square T = alpha*X*Y^T (^H) by one GEMM
// call with beta 0 into a stack array, folded as (C + T(i,j)) + T(j,i) (HER2K: + conj(T(j,i)),
// diagonal Re C + (Re T(j,j) + Re T(j,j))), then the rectangle beside the block by two GEMM calls
// with beta 1, the alpha term with A first, then the alpha (conj(alpha)) term with B first.
// Letters: uplo U (either case) upper, every other letter lower; trans N as stored, every other
// letter transposed (SYR2K) or conjugate transposed (HER2K).
#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace opt = vek::opt;
using vek::syrk_family::engine;

enum class kind : std::uint8_t { symmetric, hermitian };

template <class T, kind K>
using beta_t = std::conditional_t<K == kind::symmetric, T, vek::real_t<T>>;

const char kN = 'N';
const char kT = 'T';
const char kC = 'C';

// An off-diagonal element times HER2K's real beta: both parts by beta in single complex, the
// complex product with (beta, 0) in double complex (they differ only for non-finite parts and the
// sign of a zero).
template <class T>
VEK_INLINE T times_real(T v, vek::real_t<T> beta) {
  if constexpr (sizeof(T) == 16)
    return vek::mul(v, T{beta, 0});
  else
    return vek::mul(v, beta);
}

template <class T, kind K>
void beta_pass(bool upper, i64 n, beta_t<T, K> beta, T* c, i64 ldc) {
  const bool zero = vek::is_zero(beta), one = vek::is_one(beta);
  for (i64 j = 0; j < n; ++j) {
    T* col = c + j * ldc;
    const i64 lo = upper ? 0 : j, hi = upper ? j + 1 : n;
    for (i64 i = lo; i < hi; ++i) {
      if constexpr (K == kind::hermitian) {
        if (i == j) {
          col[i] = zero ? T{0, 0} : T{one ? col[i].re : beta * col[i].re, 0};
          continue;
        }
      }
      if (zero)
        col[i] = vek::zero_of<T>();
      else if (!one) {
        if constexpr (K == kind::hermitian)
          col[i] = times_real(col[i], beta);
        else
          col[i] = vek::mul(col[i], beta);
      }
    }
  }
}

// The beta type of member (T, K), spelled without a comma for the argument-list macro.
#define VEK_BETA_TK beta_t<T, K>

template <class T, kind K>
void update(VEK_SYR2K_ARGS(T, VEK_BETA_TK, T)) {
  using G = engine<T>;
  const bool upper = opt::decode_uplo(uplo) == opt::uplo::upper;
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 order = *n;
  if (order == 0 || *k < 0) return;  // a negative depth: C untouched
  const T al = *alpha;
  const beta_t<T, K> be = *beta;
  if ((vek::is_zero(al) || *k == 0) && vek::is_one(be)) return;
  beta_pass<T, K>(upper, order, be, c, *ldc);
  if (vek::is_zero(al)) return;

  constexpr i64 nb = sizeof(T) == 16 ? 64 : 128;
  alignas(16) T square[nb * nb];
  static const i64 ldt = nb;
  static const T zero = vek::zero_of<T>(), one = vek::one_of<T>();
  constexpr char other = K == kind::symmetric ? 'T' : 'C';
  const char* ta = tr ? (other == 'T' ? &kT : &kC) : &kN;
  const char* tb = tr ? &kN : (other == 'T' ? &kT : &kC);
  const i64 la = *lda, lb = *ldb, lc = *ldc;
  auto rowa = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? a + j * la : a + j; };
  auto rowb = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? b + j * lb : b + j; };
  for (i64 j0 = 0; j0 < order; j0 += nb) {
    const i64 jb = order - j0 < nb ? order - j0 : nb, rest = j0 + jb, nr = order - rest;
    G::gemm(ta, tb, &jb, &jb, k, alpha, rowa(j0), lda, rowb(j0), ldb, &zero, square, &ldt);
    for (i64 j = 0; j < jb; ++j) {
      T* col = c + j0 + (j0 + j) * lc;
      for (i64 i = upper ? 0 : j; i < (upper ? j + 1 : jb); ++i) {
        const T tij = square[i + j * nb], tji = square[j + i * nb];
        if constexpr (K == kind::hermitian) {
          if (i == j) {
            col[i] = T{col[i].re + (tij.re + tij.re), 0};
            continue;
          }
          col[i] = vek::add(vek::add(col[i], tij), vek::conj(tji));
        } else {
          col[i] = vek::add(vek::add(col[i], tij), tji);
        }
      }
    }
    T second = al;
    if constexpr (K == kind::hermitian) second = vek::conj(al);
    if (upper) {
      T* target = c + j0 + rest * lc;
      G::gemm(ta, tb, &jb, &nr, k, alpha, rowa(j0), lda, rowb(rest), ldb, &one, target, ldc);
      G::gemm(ta, tb, &jb, &nr, k, &second, rowb(j0), ldb, rowa(rest), lda, &one, target, ldc);
    } else {
      T* target = c + rest + j0 * lc;
      G::gemm(ta, tb, &nr, &jb, k, alpha, rowa(rest), lda, rowb(j0), ldb, &one, target, ldc);
      G::gemm(ta, tb, &nr, &jb, k, &second, rowb(rest), ldb, rowa(j0), lda, &one, target, ldc);
    }
  }
}

}  // namespace

#define VEK_SYR2K(name, S, T, K)                                                  \
  VEK_API void vek_blas_qj_##name(VEK_SYR2K_ARGS(T, S, T)) {                      \
    update<T, K>(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);         \
  }

VEK_SYR2K(xssyr2k, float, float, kind::symmetric)
VEK_SYR2K(xdsyr2k, double, double, kind::symmetric)
VEK_SYR2K(xcsyr2k, vek_complex8, vek_complex8, kind::symmetric)
VEK_SYR2K(xzsyr2k, vek_complex16, vek_complex16, kind::symmetric)
VEK_SYR2K(xcher2k, float, vek_complex8, kind::hermitian)
VEK_SYR2K(xzher2k, double, vek_complex16, kind::hermitian)
#undef VEK_SYR2K
#undef VEK_BETA_TK
