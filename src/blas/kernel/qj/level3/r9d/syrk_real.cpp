// Real symmetric rank-k update, C := alpha*op(A)*op(A)' + beta*C on the uplo triangle of C, for
// double and float from one set of templates:
//   - the entries x?syrk: k = 0 goes to the plain kernel (beta only), k < 0 returns, otherwise the
//     first-level recursion routine of the triangle;
//   - the recursion routines ?syrk_{l,u}_{1,2}: one routine driven by a table of (parts, block
//     routine, form of the GEMM rectangles); they choose sub-problems and do no arithmetic;
//   - the plain kernels ?syrk_pst: diagonal blocks of 32 computed here from a 32 x 72 work array,
//     every rectangle beside them handed to the GEMM entry with the whole k;
//   - the four-column kernels ?syrk_4k: a block of order 4, ten running sums over one pass of k.
// Letters: uplo U (either case) is the upper triangle, every other letter the lower; trans N
// (either case) uses A as stored, every other letter its transpose.
//
// Order of roundings in the plain kernel: for each chunk of at most 72 terms, the sum of element
// (i, j) is formed in L lanes (L = 2 for double, 4 for float): lane t adds the products of the
// terms q = t, t + L, ... below the last full set of L, each product W(i,q)*W(j,q) added to the
// lane in increasing q; the lanes are combined as (l0 + l1) for double and ((l0 + l1) + (l2 + l3))
// for float; the remaining terms are then added one by one in increasing q. The first chunk
// stores beta*C + alpha*s (alpha*s unread when beta is 0), every later chunk C + alpha*s.
// The four-column kernel keeps one running sum per element from the product of step 0 on.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace opt = vek::opt;
namespace sse = vek::sse;
using vek::syrk_family::engine;

template <class T>
using syrk_fn = void(VEK_SYRK_ARGS(T, T));

template <class T>
struct real_syrk;
template <>
struct real_syrk<double> {
  static constexpr syrk_fn<double>* pst = vek_blas_qj_dsyrk_pst;
  static constexpr syrk_fn<double>* four = vek_blas_qj_dsyrk_4k;
  static constexpr syrk_fn<double>* l_2 = vek_blas_qj_dsyrk_l_2;
  static constexpr syrk_fn<double>* u_2 = vek_blas_qj_dsyrk_u_2;
  static constexpr syrk_fn<double>* l_1 = vek_blas_qj_dsyrk_l_1;
  static constexpr syrk_fn<double>* u_1 = vek_blas_qj_dsyrk_u_1;
};
template <>
struct real_syrk<float> {
  static constexpr syrk_fn<float>* pst = vek_blas_qj_ssyrk_pst;
  static constexpr syrk_fn<float>* four = vek_blas_qj_ssyrk_4k;
  static constexpr syrk_fn<float>* l_2 = vek_blas_qj_ssyrk_l_2;
  static constexpr syrk_fn<float>* u_2 = vek_blas_qj_ssyrk_u_2;
  static constexpr syrk_fn<float>* l_1 = vek_blas_qj_ssyrk_l_1;
  static constexpr syrk_fn<float>* u_1 = vek_blas_qj_ssyrk_u_1;
};

const char kN = 'N';
const char kT = 'T';
const char kC = 'C';

// ---- the recursion ----

// Where the GEMM rectangle of step t lies (j0, j1 the bounds of part t, w the width of part t+1):
// below: C(j1:n-1, j0:j1-1); left: C(j1:j1+w-1, 0:j1-1); right: C(j0:j1-1, j1:n-1);
// above: C(0:j1-1, j1:j1+w-1).
enum class form : std::uint8_t { below, left, right, above };
enum class level : std::uint8_t { first, second };

struct rule {
  int parts;
  form shape;
};

template <class T, opt::uplo U, level L>
constexpr rule rule_of() {
  constexpr bool d = sizeof(T) == 8, lo = U == opt::uplo::lower, one = L == level::first;
  if (d) return lo ? rule{one ? 5 : 3, form::below} : rule{one ? 5 : 3, one ? form::above : form::right};
  if (lo) return rule{one ? 5 : 6, form::left};
  return one ? rule{3, form::right} : rule{4, form::above};
}

template <class T, opt::uplo U, level L>
void recurse(VEK_SYRK_ARGS(T, T)) {
  using K = real_syrk<T>;
  constexpr rule r = rule_of<T, U, L>();
  constexpr bool lo = U == opt::uplo::lower;
  syrk_fn<T>* const block = L == level::first ? (lo ? K::l_2 : K::u_2) : K::pst;
  const i64 order = *n;
  if (order == 4) return K::four(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
  if (order < 4 * r.parts) return block(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);

  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 ld = *lda, ldcc = *ldc;
  auto row = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? a + j * ld : a + j; };
  auto at = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return c + i + j * ldcc; };
  // A real operand's transpose; the caller's own letter stays transa.
  const char* transb = tr ? &kN : &kC;
  const i64 nb = 4 * (order / (4 * r.parts));
  const i64 last = order - (r.parts - 1) * nb;
  for (int t = 0; t + 1 < r.parts; ++t) {
    const i64 j0 = t * nb, j1 = j0 + nb;
    block(uplo, trans, &nb, k, alpha, row(j0), lda, beta, at(j0, j0), ldc);
    const i64 w = t + 2 < r.parts ? nb : last;
    i64 m = 0, cols = 0;
    switch (r.shape) {
      case form::below:
        m = order - j1, cols = nb;
        engine<T>::gemm(trans, transb, &m, &cols, k, alpha, row(j1), lda, row(j0), lda, beta, at(j1, j0), ldc);
        break;
      case form::left:
        m = w, cols = j1;
        engine<T>::gemm(trans, transb, &m, &cols, k, alpha, row(j1), lda, row(0), lda, beta, at(j1, 0), ldc);
        break;
      case form::right:
        m = nb, cols = order - j1;
        engine<T>::gemm(trans, transb, &m, &cols, k, alpha, row(j0), lda, row(j1), lda, beta, at(j0, j1), ldc);
        break;
      case form::above:
        m = j1, cols = w;
        engine<T>::gemm(trans, transb, &m, &cols, k, alpha, row(0), lda, row(j1), lda, beta, at(0, j1), ldc);
        break;
    }
  }
  const i64 j0 = (r.parts - 1) * nb;
  (last == 4 ? K::four : block)(uplo, trans, &last, k, alpha, row(j0), lda, beta, at(j0, j0), ldc);
}

template <class T>
void entry(VEK_SYRK_ARGS(T, T)) {
  using K = real_syrk<T>;
  if (*k == 0) return K::pst(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
  if (*k < 0) return;
  (opt::decode_uplo(uplo) == opt::uplo::upper ? K::u_1 : K::l_1)(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

// ---- the plain kernel ----

constexpr int block_width = 32;
constexpr int chunk = 72;

// beta times the uplo triangle of the order-n block, column by column; +0 unread for beta 0.
template <class T>
void beta_pass(opt::uplo u, i64 n, T beta, T* c, i64 ldc) {
  for (i64 j = 0; j < n; ++j) {
    const i64 lo = u == opt::uplo::upper ? 0 : j, hi = u == opt::uplo::upper ? j + 1 : n;
    T* col = c + j * ldc;
    if (beta == T(0))
      for (i64 i = lo; i < hi; ++i) col[i] = T(0);
    else
      for (i64 i = lo; i < hi; ++i) col[i] = beta * col[i];
  }
}

// The sums of rows i..i+R-1 against rows j..j+C-1 of the work array over kc terms, in the lane
// order of the file's opening comment.
template <class T, int R, int C>
VEK_INLINE void sums(const T (*w)[chunk], int i, int j, int kc, T (&s)[R][C]) {
  constexpr int L = sse::lanes<T>;
  const int full = kc / L * L;
  sse::reg<T> acc[R][C];
  vek::static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
    vek::static_for<C>([&](auto q) VEK_INLINE_LAMBDA { acc[r][q] = sse::zero<T>(); });
  });
  for (int q = 0; q < full; q += L) {
    sse::reg<T> x[R], y[C];
    vek::static_for<R>([&](auto r) VEK_INLINE_LAMBDA { x[r] = sse::load(&w[i + r][q]); });
    vek::static_for<C>([&](auto p) VEK_INLINE_LAMBDA { y[p] = sse::load(&w[j + p][q]); });
    vek::static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
      vek::static_for<C>([&](auto p) VEK_INLINE_LAMBDA { acc[r][p] = sse::add(acc[r][p], sse::mul(x[r], y[p])); });
    });
  }
  vek::static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
    vek::static_for<C>([&](auto p) VEK_INLINE_LAMBDA {
      alignas(16) T l[L];
      sse::store(l, acc[r][p]);
      T v;
      if constexpr (L == 2)
        v = l[0] + l[1];
      else
        v = (l[0] + l[1]) + (l[2] + l[3]);
      // A chunk shorter than one set of lanes starts from its first product.
      int q = full;
      if (full == 0) v = w[i + r][0] * w[j + p][0], q = 1;
      for (; q < kc; ++q) v = v + w[i + r][q] * w[j + p][q];
      s[r][p] = v;
    });
  });
}

template <class T>
struct chunk_update {
  T alpha, beta;
  bool first;
  VEK_INLINE void operator()(T* e, T s) const {
    if (!first)
      *e = *e + alpha * s;
    else if (beta == T(0))
      *e = alpha * s;
    else
      *e = beta * *e + alpha * s;
  }
};

// Element (i, j) of the block triangle is C(j0+i, j0+j); the block's C corner is cb.
template <class T, int R, int C>
VEK_INLINE void update(const T (*w)[chunk], int i, int j, int kc, const chunk_update<T>& up, T* cb, i64 ldc) {
  T s[R][C];
  sums<T, R, C>(w, i, j, kc, s);
  for (int r = 0; r < R; ++r)
    for (int p = 0; p < C; ++p) up(cb + (i + r) + (j + p) * ldc, s[r][p]);
}

template <class T>
void block_triangle(opt::uplo u, const T (*w)[chunk], int width, int kc, const chunk_update<T>& up, T* cb,
                    i64 ldc) {
  if (u == opt::uplo::upper) {
    for (int c = width - 2; c >= 0; c -= 2) {
      const int grouped = 4 * (c / 4);
      for (int i = 0; i < grouped; i += 4) update<T, 4, 2>(w, i, c, kc, up, cb, ldc);
      for (int i = grouped; i <= c; ++i) update<T, 1, 2>(w, i, c, kc, up, cb, ldc);
      update<T, 1, 1>(w, c + 1, c + 1, kc, up, cb, ldc);
    }
    if (width % 2 != 0) update<T, 1, 1>(w, 0, 0, kc, up, cb, ldc);
  } else {
    for (int c = 0; c + 1 < width; c += 2) {
      update<T, 1, 1>(w, c, c, kc, up, cb, ldc);
      const int singles = (width - 1 - c) % 4;
      int i = c + 1;
      for (; i < c + 1 + singles; ++i) update<T, 1, 2>(w, i, c, kc, up, cb, ldc);
      for (; i < width; i += 4) update<T, 4, 2>(w, i, c, kc, up, cb, ldc);
    }
    if (width % 2 != 0) update<T, 1, 1>(w, width - 1, width - 1, kc, up, cb, ldc);
  }
}

template <class T>
void plain(VEK_SYRK_ARGS(T, T)) {
  const opt::uplo u = opt::decode_uplo(uplo);
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 order = *n, depth = *k, ld = *lda, ldcc = *ldc;
  if (order <= 0) return;
  const T al = *alpha, be = *beta;
  if ((al == T(0) || depth == 0) && be == T(1)) return;
  if (al == T(0) || depth == 0) return beta_pass(u, order, be, c, ldcc);

  alignas(16) T w[block_width][chunk];
  const char* ta = tr ? &kT : &kN;
  const char* tb = tr ? &kN : &kT;
  auto row = [&](i64 j) VEK_INLINE_LAMBDA { return tr ? a + j * ld : a + j; };
  const i64 blocks = (order + block_width - 1) / block_width;
  for (i64 b = 0; b < blocks; ++b) {
    i64 j0, j1;
    if (u == opt::uplo::upper)
      j0 = block_width * b, j1 = j0 + block_width < order ? j0 + block_width : order;
    else
      j1 = order - block_width * b, j0 = j1 - block_width > 0 ? j1 - block_width : 0;
    const i64 width = j1 - j0;
    if (u == opt::uplo::upper && b > 0) {
      const i64 m = j0;
      engine<T>::gemm(ta, tb, &m, &width, k, alpha, row(0), lda, row(j0), lda, beta, c + j0 * ldcc, ldc);
    }
    for (i64 l0 = 0; l0 < depth; l0 += chunk) {
      const int kc = static_cast<int>(depth - l0 < chunk ? depth - l0 : chunk);
      for (int r = 0; r < width; ++r)
        for (int q = 0; q < kc; ++q) w[r][q] = tr ? a[(l0 + q) + (j0 + r) * ld] : a[(j0 + r) + (l0 + q) * ld];
      block_triangle<T>(u, w, static_cast<int>(width), kc, chunk_update<T>{al, be, l0 == 0}, c + j0 + j0 * ldcc,
                        ldcc);
    }
    if (u == opt::uplo::lower && b > 0) {
      const i64 m = order - j1;
      engine<T>::gemm(ta, tb, &m, &width, k, alpha, row(j1), lda, row(j0), lda, beta, c + j1 + j0 * ldcc, ldc);
    }
  }
}

// ---- the four-column kernel ----

// The ten elements (i <= j) of the order-4 block; S(i, j) serves C(i, j) upper or C(j, i) lower.
template <class T>
void four_columns(VEK_SYRK_ARGS(T, T)) {
  if (*n == 0) return;
  const bool upper = opt::decode_uplo(uplo) == opt::uplo::upper;
  const T al = *alpha, be = *beta;
  const i64 depth = *k, ld = *lda, ldcc = *ldc;
  auto elem = [&](int i, int j) VEK_INLINE_LAMBDA -> T& { return upper ? c[i + j * ldcc] : c[j + i * ldcc]; };
  if (al == T(0) || depth == 0) {
    if (be == T(1)) return;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i <= j; ++i) elem(i, j) = be == T(0) ? T(0) : be * elem(i, j);
    return;
  }
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  const i64 step = tr ? 1 : ld, across = tr ? ld : 1;
  T s[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) s[i][j] = a[i * across] * a[j * across];
  for (i64 l = 1; l < depth; ++l) {
    const T* p = a + l * step;
    const T v[4] = {p[0], p[across], p[2 * across], p[3 * across]};
    for (int i = 0; i < 4; ++i)
      for (int j = i; j < 4; ++j) s[i][j] = s[i][j] + v[i] * v[j];
  }
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i <= j; ++i) {
      T& e = elem(i, j);
      if (be == T(0))
        e = al * s[i][j];
      else if (be == T(1) && al == T(-1))
        e = e - s[i][j];
      else if (be == T(1))
        e = e + al * s[i][j];
      else
        e = be * e + al * s[i][j];
    }
}

}  // namespace

#define VEK_SYRK_REAL(p, T)                                                                                      \
  VEK_API void vek_blas_qj_x##p##syrk(VEK_SYRK_ARGS(T, T)) { entry<T>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc); } \
  VEK_API void vek_blas_qj_##p##syrk_l_1(VEK_SYRK_ARGS(T, T)) {                                                  \
    recurse<T, opt::uplo::lower, level::first>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                   \
  }                                                                                                              \
  VEK_API void vek_blas_qj_##p##syrk_l_2(VEK_SYRK_ARGS(T, T)) {                                                  \
    recurse<T, opt::uplo::lower, level::second>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                  \
  }                                                                                                              \
  VEK_API void vek_blas_qj_##p##syrk_u_1(VEK_SYRK_ARGS(T, T)) {                                                  \
    recurse<T, opt::uplo::upper, level::first>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                   \
  }                                                                                                              \
  VEK_API void vek_blas_qj_##p##syrk_u_2(VEK_SYRK_ARGS(T, T)) {                                                  \
    recurse<T, opt::uplo::upper, level::second>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                  \
  }                                                                                                              \
  VEK_API void vek_blas_qj_##p##syrk_pst(VEK_SYRK_ARGS(T, T)) { plain<T>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc); } \
  VEK_API void vek_blas_qj_##p##syrk_4k(VEK_SYRK_ARGS(T, T)) {                                                   \
    four_columns<T>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                                              \
  }

VEK_SYRK_REAL(d, double)
VEK_SYRK_REAL(s, float)

#undef VEK_SYRK_REAL
