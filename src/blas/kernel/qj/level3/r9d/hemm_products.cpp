// Hermitian matrix product, C := alpha*A*B + beta*C (side left) or alpha*B*A + beta*C (side
// right), A Hermitian and given by its uplo triangle; the imaginary parts of its diagonal are
// never read. One template for both complex types:
//   - the entries x?hemm apply beta once (a beta-one test in front of the engine's ?gemm_mscale),
//     then walk the diagonal of A in blocks of 128: each block expanded into a full Hermitian
//     square W (diagonal Re + 0i, the unnamed triangle the conjugate mirror), one GEMM product with
//     W and, for every block after the first, two with the rectangle of the stored triangle
//     beside it, as stored and conjugate-transposed; every product added with beta one. The
//     single-complex square is on the stack (128 KiB); the double-complex one is asked of the
//     core, and a refused block is given back and the call runs zhemm_nobufs;
//   - zhemm_nobufs runs the reference loops: side left, per column, x = alpha*B(i,j) spread over
//     the rows before it (after it, lower) and s = sum B(k,j)*conj(A(k,i)) gathered in sequence,
//     then (beta*C + x*Re A(i,i)) + alpha*s; side right, per column, beta*C + (alpha*Re A(j,j))*B,
//     then the columns k < j and k > j of B in increasing k, each times alpha times its element
//     of A (conjugated from the mirror).
// Letters: side L (either case) left, every other letter right; uplo U upper, every other lower.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace opt = vek::opt;
using vek::syrk_family::engine;

constexpr i64 order_w = 128;
const char kN = 'N';
const char kC = 'C';

template <class T>
void blocks(opt::side s, opt::uplo u, VEK_SYMM_ARGS(T), T* w) {
  using K = engine<T>;
  const i64 rows = *m, cols = *n, la = *lda, lb = *ldb, lc = *ldc;
  if (!vek::is_one(*beta)) K::mscale(m, n, beta, c, ldc);
  static const T one{1, 0};
  static const i64 ldw = order_w;
  const bool upper = u == opt::uplo::upper, left = s == opt::side::left;
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + i + j * la; };
  auto B = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return b + i + j * lb; };
  auto C = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return c + i + j * lc; };
  const i64 dim = left ? rows : cols;
  for (i64 off = 0; off < dim; off += order_w) {
    const i64 jb = dim - off < order_w ? dim - off : order_w;
    for (i64 j = 0; j < jb; ++j) {
      const T* col = A(off, off + j);
      for (i64 i = 0; i < jb; ++i) {
        if (i == j)
          w[i + j * order_w] = T{col[j].re, 0};
        else if ((i < j) == upper)
          w[i + j * order_w] = col[i];
        else
          w[i + j * order_w] = vek::conj(*A(off + j, off + i));
      }
    }
    if (left) {
      K::gemm(&kN, &kN, &jb, n, &jb, alpha, w, &ldw, B(off, 0), ldb, &one, C(off, 0), ldc);
      if (off == 0) continue;
      if (upper) {
        K::gemm(&kN, &kN, &off, n, &jb, alpha, A(0, off), lda, B(off, 0), ldb, &one, C(0, 0), ldc);
        K::gemm(&kC, &kN, &jb, n, &off, alpha, A(0, off), lda, B(0, 0), ldb, &one, C(off, 0), ldc);
      } else {
        K::gemm(&kN, &kN, &jb, n, &off, alpha, A(off, 0), lda, B(0, 0), ldb, &one, C(off, 0), ldc);
        K::gemm(&kC, &kN, &off, n, &jb, alpha, A(off, 0), lda, B(off, 0), ldb, &one, C(0, 0), ldc);
      }
    } else {
      K::gemm(&kN, &kN, m, &jb, &jb, alpha, B(0, off), ldb, w, &ldw, &one, C(0, off), ldc);
      if (off == 0) continue;
      if (upper) {
        K::gemm(&kN, &kN, m, &jb, &off, alpha, B(0, 0), ldb, A(0, off), lda, &one, C(0, off), ldc);
        K::gemm(&kN, &kC, m, &off, &jb, alpha, B(0, off), ldb, A(0, off), lda, &one, C(0, 0), ldc);
      } else {
        K::gemm(&kN, &kN, m, &off, &jb, alpha, B(0, off), ldb, A(off, 0), lda, &one, C(0, 0), ldc);
        K::gemm(&kN, &kC, m, &jb, &off, alpha, B(0, 0), ldb, A(off, 0), lda, &one, C(0, off), ldc);
      }
    }
  }
}

void loops(VEK_SYMM_ARGS(vek_complex16)) {
  using T = vek_complex16;
  using vek::add;
  using vek::mul;
  const bool upper = opt::decode_uplo(uplo) == opt::uplo::upper;
  const bool left = opt::decode_side(side) == opt::side::left;
  const i64 rows = *m, cols = *n, la = *lda, lb = *ldb, lc = *ldc;
  if (rows == 0 || cols == 0) return;
  const T al = *alpha, be = *beta;
  if (vek::is_zero(al)) {
    if (!vek::is_one(be)) engine<T>::mscale(m, n, beta, c, ldc);
    return;
  }
  const bool beta0 = vek::is_zero(be);
  if (left) {
    for (i64 j = 0; j < cols; ++j) {
      T* cj = c + j * lc;
      const T* bj = b + j * lb;
      for (i64 step = 0; step < rows; ++step) {
        const i64 i = upper ? step : rows - 1 - step;
        const T x = mul(al, bj[i]);
        T s{0, 0};
        const T* ai = a + i * la;
        for (i64 k = upper ? 0 : i + 1; k < (upper ? i : rows); ++k) {
          cj[k] = add(cj[k], mul(x, ai[k]));
          s = add(s, vek::mul_conj(ai[k], bj[k]));
        }
        const T d = mul(x, ai[i].re);
        cj[i] = beta0 ? add(d, mul(al, s)) : add(add(mul(be, cj[i]), d), mul(al, s));
      }
    }
    return;
  }
  for (i64 j = 0; j < cols; ++j) {
    T* cj = c + j * lc;
    const T x = mul(al, a[j + j * la].re);
    const T* bj = b + j * lb;
    for (i64 i = 0; i < rows; ++i) cj[i] = beta0 ? mul(x, bj[i]) : add(mul(be, cj[i]), mul(x, bj[i]));
  }
  // Factor of column k of B in column j of C: alpha times A(k, j), read from the stored triangle.
  auto factor = [&](i64 k, i64 j) VEK_INLINE_LAMBDA {
    const bool stored = (k < j) == upper;
    return mul(al, stored ? a[k + j * la] : vek::conj(a[j + k * la]));
  };
  for (i64 j = 0; j < cols; ++j) {
    T* cj = c + j * lc;
    for (i64 k = 0; k < cols; ++k) {
      if (k == j) continue;
      const T t = factor(k, j);
      const T* bk = b + k * lb;
      for (i64 i = 0; i < rows; ++i) cj[i] = add(cj[i], mul(t, bk[i]));
    }
  }
}

template <class T>
void entry(VEK_SYMM_ARGS(T)) {
  const opt::side s = opt::decode_side(side);
  const opt::uplo u = opt::decode_uplo(uplo);
  if (*m == 0 || *n == 0 || (vek::is_zero(*alpha) && vek::is_one(*beta))) return;
  if constexpr (sizeof(T) == 8) {
    alignas(16) T w[order_w * order_w];
    blocks<T>(s, u, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc, w);
  } else {
    vek::scratch work(264192, 128, "zhemm");
    if (!work) {
      work.release();
      return loops(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
    }
    blocks<T>(s, u, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc, work.as<T>());
  }
}

}  // namespace

VEK_API void vek_blas_qj_xchemm(VEK_SYMM_ARGS(vek_complex8)) {
  entry<vek_complex8>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}
VEK_API void vek_blas_qj_xzhemm(VEK_SYMM_ARGS(vek_complex16)) {
  entry<vek_complex16>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}
VEK_API void vek_blas_qj_zhemm_nobufs(VEK_SYMM_ARGS(vek_complex16)) {
  loops(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}
