// The BSR matrix-matrix kernels, one-based (column-major) and zero-based (row-major, with the
// contiguous single-column path): general, diagonal, symmetric, skew-symmetric and triangular.
// Bit for bit against a scalar model of each member's forms, both builds equal, exactly against
// the dense product on small integers, and the edge cases (flags 0, 2, -1, n = 1 ignoring the
// leading dimensions, empty sizes, the kernels' worked examples, no conjugation, the unit diagonal
// once for every block row, canaries around C, NaN in every value never read).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "bsr_testing.hpp"

using namespace bsr_testing;

namespace {

// One signature serves three kinds: the first pointer is the operation for the general kernels,
// the flag for diag and the triangle for skew. After it come m, n, lb, alpha, the values, block
// columns, row begins and row ends, then B and C, each followed by its leading dimension. Scalars
// go by address too, so callers need storage for them.
template <class T, class I>
using mm_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                   const I*, T*, const I*);

// The index width picks the prefix, the form adds the zero-based infix, and the type letter and
// kind close the name. For example t = d, form 1, 64 bits and kind gen give
// vek_spblas_qj_dbsrmmgen. The export test at the end builds its table from this function, so a
// change here changes which names it expects.
std::string mm_name(char t, int form, int bits, const char* kind = "gen") {
  return std::string(bits == 64 ? "vek_spblas_qj_" : "vek_spblas_lp64_qj_") + (form == 0 ? "cspblas_" : "") + t +
         "bsrmm" + kind;
}

// A dense operand of `rows` x n: column-major (form 1, element (x, j) at x + j*ld) or row-major
// (form 0, x*ld + j; n = 1 contiguous).
struct dense_shape {
  int form;
  i64 rows, n, ld;
  // With ld = 9, element (2, 1) lies at 2 + 9 = 11 in column-major and at 2*9 + 1 = 19 in
  // row-major order.
  i64 at(i64 x, i64 j) const {
    if (form == 1) return x + j * ld;
    // A single row-major column ignores ld altogether, even when the caller sets one such as 4;
    // the models and the buffer sizes rely on the same rule.
    return n == 1 ? x : x * ld + j;
  }
  // The last column (form 1) or last row (form 0) carries no padding, so the buffer ends right at
  // the last element of the operand. Rows = 6, n = 3, ld = 9 in form 1 gives 9*2 + 6 = 24, and a
  // write beyond that lands outside the operand.
  size_t size() const {
    if (form == 1) return static_cast<size_t>(ld * (n - 1) + rows);
    return static_cast<size_t>(n == 1 ? rows : (rows - 1) * ld + n);
  }
};

template <class T, class I>
void call_mm(char t, i64 op, const bsr<T>& A, i64 n, T alpha, const T* b, i64 ldb, T* c, i64 ldc,
             const char* kind = "gen") {
  auto* f = reinterpret_cast<mm_fn<T, I>*>(vt::kernel_or_die(mm_name(t, A.form, sizeof(I) == 8 ? 64 : 32, kind).c_str()));
  const I o = static_cast<I>(op), m = static_cast<I>(A.mb), nn = static_cast<I>(n), lb = static_cast<I>(A.lb);
  const I lbb = static_cast<I>(ldb), ldcc = static_cast<I>(ldc);
  // The converted index arrays are locals that live until the kernel returns; the pointers handed
  // over are valid for this one call.
  const std::vector<I> cols = as_indices<I>(A.cols), bg = as_indices<I>(A.begin), e = as_indices<I>(A.end);
  f(&o, &m, &nn, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), b, &lbb, c, &ldcc);
}

// The members' forms, from their descriptions.
template <class T>
void model_mm(char t, i64 op, const bsr<T>& A, i64 n, T alpha, const std::vector<T>& b, const dense_shape& sb,
              std::vector<T>& c, const dense_shape& sc) {
  const i64 lb = A.lb;
  if (A.mb <= 0 || n <= 0 || lb <= 0) return;
  // Any op other than 1 counts as transposed, which is why the tests run 0, 2 and -1 beside 1.
  // Complex values are transposed without conjugation.
  const bool tr = op != 1, cplx = t == 'c' || t == 'z';
  // Visits the stored blocks row by row in storage order, with p the position of the block.
  // Floating-point sums depend on this order, so it is part of the model. The row accessors take a
  // one-based row, hence i + 1, while col0 is compared with the zero-based i elsewhere.
  auto walk = [&](auto per_block) {
    for (i64 i = 0; i < A.mb; ++i)
      for (i64 p = A.first(i + 1); p < A.last(i + 1); ++p) per_block(i, p, A.col0(p));
  };
  if (A.form == 1) {
    for (i64 j = 0; j < n; ++j)
      walk([&](i64 i, i64 p, i64 J) {
        for (i64 r = 0; r < lb; ++r) {
          // Target row, and terms a'(r, k), x(k).
          const i64 dst = (tr ? J : i) * lb + r, src = (tr ? i : J) * lb;
          // Transposition swaps the indices inside the block here and the roles of block row i and
          // block column J in dst and src above; both swaps are needed for a correct transposed
          // product.
          auto a = [&](i64 k) { return tr ? A.v(p, k, r) : A.v(p, r, k); };
          auto x = [&](i64 k) { return b[sb.at(src + k, j)]; };
          T& y = c[sc.at(dst, j)];
          // For lb 2 and 3 the row of the block is summed first and alpha multiplies the finished
          // sum once: y + alpha*(a0*x0 + a1*x1). The other sizes round differently, so the
          // branches must stay apart.
          if (lb == 2 || lb == 3) {
            T s = mul_(a(0), x(0));
            for (i64 k = 1; k < lb; ++k) s = add_(s, mul_(a(k), x(k)));
            y = add_(y, mul_(alpha, s));
          } else if (!tr) {
            // The untransposed form scales x by alpha first and adds each product to y on its own,
            // which for lb = 1 gives 0.7*(0.9*3).
            for (i64 k = 0; k < lb; ++k) y = add_(y, mul_(a(k), mul_(x(k), alpha)));
          } else if (!cplx) {
            i64 k = 0;
            // Real transposed blocks add terms two at a time: the pair is summed, scaled by alpha,
            // then added to y. With lb = 5 the pairs are (0, 1) and (2, 3), and k = 4 is left for
            // the next line.
            for (; k + 1 < lb; k += 2) y = add_(y, mul_(add_(mul_(a(k), x(k)), mul_(a(k + 1), x(k + 1))), alpha));
            // The odd last term multiplies the matrix entry by alpha before x, unlike the pairs.
            // With lb = 1 this is the whole computation, (0.7*3)*0.9.
            if (k < lb) y = add_(y, mul_(mul_(a(k), alpha), x(k)));
          } else {
            for (i64 k = 0; k < lb; ++k) y = add_(y, mul_(x(k), mul_(a(k), alpha)));
          }
        }
      });
    return;
  }
  // With several columns alpha*a is formed once per entry and spread over the n columns; the
  // transposed case uses the same factor and merely swaps the target and source rows.
  if (n != 1) {
    walk([&](i64 i, i64 p, i64 J) {
      for (i64 r = 0; r < lb; ++r)
        for (i64 k = 0; k < lb; ++k) {
          const T s = mul_(alpha, A.v(p, r, k));
          for (i64 j = 0; j < n; ++j) {
            T& y = c[sc.at((tr ? J * lb + k : i * lb + r), j)];
            y = add_(y, mul_(s, b[sb.at((tr ? i * lb + r : J * lb + k), j)]));
          }
        }
    });
    return;
  }
  // In the untransposed single-column path s and z add two block columns per step, while d and c
  // add one; the grouping changes the rounding, so it depends on the type letter.
  const bool pairs = t == 's' || t == 'z';
  walk([&](i64 i, i64 p, i64 J) {
    if (tr) {
      for (i64 r = 0; r < lb; ++r) {
        // The transposed single column folds alpha into b before the matrix entry, a*(alpha*b),
        // the opposite of the (alpha*a)*b used with more columns.
        const T s = mul_(alpha, b[i * lb + r]);
        for (i64 k = 0; k < lb; ++k) c[J * lb + k] = add_(c[J * lb + k], mul_(A.v(p, r, k), s));
      }
    } else if (!pairs) {
      for (i64 k = 0; k < lb; ++k)
        for (i64 r = 0; r < lb; ++r) c[i * lb + r] = add_(c[i * lb + r], mul_(mul_(alpha, A.v(p, r, k)), b[J * lb + k]));
    } else {
      i64 k = 0;
      // Two products are summed before alpha is applied: y + alpha*(a0*b0 + a1*b1). With an odd lb
      // the last block column falls to the loop below, which uses (alpha*a)*b.
      for (; k + 1 < lb; k += 2)
        for (i64 r = 0; r < lb; ++r)
          c[i * lb + r] = add_(c[i * lb + r],
                               mul_(alpha, add_(mul_(A.v(p, r, k), b[J * lb + k]), mul_(A.v(p, r, k + 1), b[J * lb + k + 1]))));
      if (k < lb)
        for (i64 r = 0; r < lb; ++r) c[i * lb + r] = add_(c[i * lb + r], mul_(mul_(alpha, A.v(p, r, k)), b[J * lb + k]));
    }
  });
}

template <class T>
void model_bits(char t) {
  // The seed is fixed per type letter, so a failing case comes back with the same data on the next
  // run. The checks below use ASSERT, which leaves this function at the first mismatch; that is
  // why the helper returns void.
  vt::Rng rng(4460 + t);
  for (int form : {1, 0})
    for (i64 lb : {1, 2, 3, 4, 5, 8, 9, 17})
      for (i64 n : {1, 3, 9})
        for (i64 op : {1, 0, 2, -1}) {
          shape s;
          s.mb = 5, s.nb = 4, s.lb = lb, s.form = form, s.base = lb % 3 == 0 ? 5 : 0, s.gap = lb % 2;
          const bsr<T> A = random_bsr<T>(rng, s);
          const bool tr = op != 1;
          // B and C trade row counts with the operation: at lb = 2, op 1 reads 4*2 = 8 rows and
          // writes 5*2 = 10, and the transposed product does the reverse. The paddings of 3 and 2
          // differ so that a mix-up of ldb and ldc shows.
          const dense_shape sb{form, (tr ? s.mb : s.nb) * lb, n, (form == 1 ? (tr ? s.mb : s.nb) * lb : n) + 3};
          const dense_shape sc{form, (tr ? s.nb : s.mb) * lb, n, (form == 1 ? (tr ? s.nb : s.mb) * lb : n) + 2};
          const std::vector<T> b = random_vector<T>(rng, static_cast<i64>(sb.size()));
          // The padding between columns or rows is random as well. The model never touches it, so
          // the comparison over the whole buffer also catches a kernel that writes into it.
          const std::vector<T> c0 = random_vector<T>(rng, static_cast<i64>(sc.size()));
          const T alpha = make<T>(0.75 + rng.uniform(0, 0.5), rng.uniform());
          std::vector<T> want = c0;
          model_mm(t, op, A, n, alpha, b, sb, want, sc);
          const std::string what = mm_name(t, form, 64) + " lb " + std::to_string(lb) + " n " + std::to_string(n) +
                                   " op " + std::to_string(op);
          for (int bits : {64, 32}) {
            // Each build starts from a fresh copy of c0, since the kernels add to C and a second
            // run on the same buffer would accumulate.
            vt::Guarded<T> gc(c0.size(), 8);
            gc.assign(c0);
            if (bits == 64) call_mm<T, std::int64_t>(t, op, A, n, alpha, b.data(), sb.ld, gc.data(), sc.ld);
            else call_mm<T, std::int32_t>(t, op, A, n, alpha, b.data(), sb.ld, gc.data(), sc.ld);
            ASSERT_TRUE(gc.canaries_intact()) << what;
            const std::vector<T> got = gc.values();
            for (size_t k = 0; k < got.size(); ++k) ASSERT_TRUE(vt::same_bits(got[k], want[k])) << what << " bits " << bits << " element " << k;
          }
        }
}

TEST(BsrMm, ModelBitsSingle) { model_bits<float>('s'); }
TEST(BsrMm, ModelBitsDouble) { model_bits<double>('d'); }
TEST(BsrMm, ModelBitsComplex8) { model_bits<vek_complex8>('c'); }
TEST(BsrMm, ModelBitsComplex16) { model_bits<vek_complex16>('z'); }

// Small integers: every form gives the exact dense product.
TEST(BsrMm, ExactIntegers) {
  // Integer data in double precision keeps the products and sums exact, so the order and grouping
  // of terms no longer matter and a plain dense product can serve as the reference for every path.
  vt::Rng rng(4470);
  for (int form : {1, 0})
    for (i64 lb : {1, 2, 3, 4, 7})
      for (i64 n : {1, 4})
        for (i64 op : {1, 0}) {
          shape s;
          s.mb = 4, s.nb = 3, s.lb = lb, s.form = form, s.integers = true;
          const bsr<vek_complex16> A = random_bsr<vek_complex16>(rng, s);
          const bool tr = op != 1;
          const i64 rb = (tr ? s.mb : s.nb) * lb, rc = (tr ? s.nb : s.mb) * lb;
          // The leading dimensions are tight here: the row count in form 1, n in form 0. Both
          // operands are therefore contiguous without padding.
          const dense_shape sb{form, rb, n, form == 1 ? rb : n}, sc{form, rc, n, form == 1 ? rc : n};
          std::vector<vek_complex16> b(sb.size()), c(sc.size());
          for (auto& v : b) v = {std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4))};
          for (auto& v : c) v = {std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4))};
          const vek_complex16 alpha{2, -1};
          member M{'z', form, 'g'};
          // The dense copy is column-major with mb*lb rows, so (x, k) is D[x + k*rows] and the
          // transposed entry is D[k + x*rows].
          const std::vector<vek_complex16> D = dense_of(M, A);  // (mb*lb) x (nb*lb)
          const i64 rows = s.mb * lb;
          std::vector<vek_complex16> want = c;
          for (i64 j = 0; j < n; ++j)
            for (i64 x = 0; x < rc; ++x) {
              // The full row sum is taken first and alpha applied once at the end; with exact
              // arithmetic this equals the kernels' different groupings.
              vek_complex16 acc{0, 0};
              for (i64 k = 0; k < rb; ++k)
                acc = add_(acc, mul_(tr ? D[k + x * rows] : D[x + k * rows], b[sb.at(k, j)]));
              want[sc.at(x, j)] = add_(want[sc.at(x, j)], mul_(alpha, acc));
            }
          call_mm<vek_complex16, std::int64_t>('z', op, A, n, alpha, b.data(), sb.ld, c.data(), sc.ld);
          // Compares with == rather than by bits, so a zero of either sign is accepted in this
          // test.
          for (size_t k = 0; k < c.size(); ++k)
            ASSERT_TRUE(c[k].re == want[k].re && c[k].im == want[k].im) << "form " << form << " lb " << lb << " n " << n;
        }
}

// The examples of the one-based general kernel, double, lb = 2 and lb = 1.
TEST(BsrMm, OneBasedExamples) {
  // One-based blocks are column-major, so the values {1, 3, 2, 4} are [[1, 2], [3, 4]]. With b =
  // (1, 10) the product is 1 + 20 = 21 and 3 + 40 = 43; transposed it is 1 + 30 = 31 and 2 + 40 =
  // 42.
  bsr<double> A;
  A.mb = 1, A.nb = 1, A.lb = 2, A.form = 1, A.begin = {1}, A.end = {2}, A.cols = {1}, A.values = {1, 3, 2, 4};
  const std::vector<double> b = {1, 10};
  for (i64 op : {1, 0, 2, -1}) {
    std::vector<double> c = {0, 0};
    call_mm<double, std::int64_t>('d', op, A, 1, 1.0, b.data(), 2, c.data(), 2);
    EXPECT_EQ(c, (op == 1 ? std::vector<double>{21, 43} : std::vector<double>{31, 42})) << op;
  }
  A.lb = 1, A.values = {0.7};
  const std::vector<double> b1 = {0.9};
  // The two results differ in the last digits because of where alpha goes: op 1 computes
  // 0.7*(0.9*3) and the transposed kernel (0.7*3)*0.9.
  for (auto [op, want] : {std::pair<i64, double>{1, 1.89}, {0, 1.8899999999999997}}) {
    std::vector<double> c = {0};
    call_mm<double, std::int32_t>('d', op, A, 1, 3.0, b1.data(), 1, c.data(), 1);
    EXPECT_EQ(c[0], want) << op;
  }
  // The same numbers with lb = 2 take the third route, 3*(0.7*0.9), for both operations and round
  // to yet another value. The exact comparisons would fail if a kernel switched between the forms.
  A.lb = 2, A.values = {0.7, 0, 0, 0};
  const std::vector<double> b2 = {0.9, 0};
  for (i64 op : {1, 0}) {
    std::vector<double> c = {0, 0};
    call_mm<double, std::int64_t>('d', op, A, 1, 3.0, b2.data(), 2, c.data(), 2);
    EXPECT_EQ(c[0], 1.8900000000000001);
    EXPECT_EQ(c[1], 0.0);
  }
  // alpha = 0 is no shortcut: -0 + 0*1 becomes +0, a NaN block value NaN.
  A.lb = 1, A.values = {1.0};
  const std::vector<double> one = {1.0};
  std::vector<double> c = {-0.0};
  call_mm<double, std::int64_t>('d', 1, A, 1, 0.0, one.data(), 1, c.data(), 1);
  EXPECT_FALSE(std::signbit(c[0]));
  A.values = {NAN};
  call_mm<double, std::int64_t>('d', 1, A, 1, 0.0, one.data(), 1, c.data(), 1);
  EXPECT_TRUE(std::isnan(c[0]));
}

// Zero-based, n = 1: ldb = 5 and ldc = 7 are not used; no conjugation with A^T.
TEST(BsrMm, ZeroBasedSingleColumn) {
  vt::Rng rng(4480);
  shape s;
  s.mb = 4, s.nb = 4, s.lb = 3, s.form = 0;
  const bsr<double> A = random_bsr<double>(rng, s);
  const std::vector<double> b = random_vector<double>(rng, 12);
  std::vector<double> c1 = random_vector<double>(rng, 12), c2 = c1;
  // The two calls differ in their leading dimensions alone; equal results show that one row-major
  // column is read and written contiguously.
  call_mm<double, std::int64_t>('d', 1, A, 1, 0.5, b.data(), 5, c1.data(), 7);
  call_mm<double, std::int64_t>('d', 1, A, 1, 0.5, b.data(), 1, c2.data(), 1);
  EXPECT_EQ(c1, c2);
  bsr<vek_complex8> U;
  // The begin value is 5 although one block is stored, so positions count from the first begin
  // value and not from zero.
  U.mb = 1, U.nb = 1, U.lb = 1, U.form = 0, U.begin = {5}, U.end = {6}, U.cols = {0}, U.values = {{0, 1}};
  const std::vector<vek_complex8> one = {{1, 0}, {0, 0}};  // B of one row and up to two columns
  for (i64 n : {1, 2}) {
    std::vector<vek_complex8> c(2, vek_complex8{0, 0});
    // The block holds i and is applied transposed to 1, so C must be i; conjugation would give -i.
    // Running n = 1 and n = 2 covers both the contiguous path and the row-major one.
    call_mm<vek_complex8, std::int32_t>('c', 0, U, n, vek_complex8{1, 0}, one.data(), n, c.data(), n);
    EXPECT_EQ(c[0].re, 0.0f);
    EXPECT_EQ(c[0].im, 1.0f);
  }
}

// Sizes below 1 leave C untouched.
TEST(BsrMm, EmptySizes) {
  vt::Rng rng(4490);
  for (int form : {1, 0}) {
    shape s;
    s.form = form;
    bsr<float> A = random_bsr<float>(rng, s);
    std::vector<float> b(400, 1.0f), c(400, 3.0f);
    // Each tuple has one size that is zero or negative while the others stay positive, so each of
    // the three guards is exercised on its own, and m with a negative value too.
    for (auto [m, n, lb] : {std::tuple<i64, i64, i64>{0, 2, 3}, {6, 0, 3}, {6, 2, 0}, {-1, 2, 3}}) {
      // Changes the sizes and leaves the index and value arrays of the generated matrix in place.
      A.mb = m, A.lb = lb;
      call_mm<float, std::int64_t>('s', 1, A, n, 1.0f, b.data(), 20, c.data(), 20);
      EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float v) { return v == 3.0f; }));
    }
  }
}

// The diagonal kernels against their forms: (a(r,r)*alpha)*b per diagonal block in storage order
// (flag 1), b*alpha (any other flag); the one-based ones serve one column, the zero-based n.
template <class T>
void diagonal_bits(char t) {
  // Follows the pattern of the general test: generate, fill unread values with NaN, run the model,
  // then compare both builds bit for bit. The matrix is square, so B and C share one shape.
  vt::Rng rng(4500 + t);
  for (int form : {1, 0})
    for (i64 lb : {1, 2, 3, 8, 9})
      for (i64 n : {1, 3})
        for (i64 flag : {1, 0, 2, -1}) {
          shape s;
          s.mb = 6, s.nb = 6, s.lb = lb, s.form = form, s.base = 5, s.gap = 1;
          bsr<T> A = random_bsr<T>(rng, s);
          // Only the diagonal entries of diagonal blocks are read.
          for (i64 i = 1; i <= A.mb; ++i)
            for (i64 p = A.first(i); p < A.last(i); ++p)
              for (i64 r = 0; r < lb; ++r)
                for (i64 c = 0; c < lb; ++c)
                  if (A.col0(p) != i - 1 || r != c || flag != 1) A.values[A.at(p, r, c)] = nan_v<T>();
          // The one-based kernels serve a single column, so the model uses one column for form 1
          // whatever n is. Row-major operands get a padding of 2 when n is above 1.
          const i64 rows = s.mb * lb, cols = form == 1 ? 1 : n, ld = (form == 0 && n != 1) ? n + 2 : rows;
          const dense_shape sd{form, rows, cols, ld};
          // Both buffers are longer than the operand by 4*rows. In form 1 that is room for five
          // contiguous columns; the model leaves everything after the first at c0, so work on a
          // second column there shows up as a changed element.
          const std::vector<T> b = random_vector<T>(rng, static_cast<i64>(sd.size()) + 4 * rows);
          const std::vector<T> c0 = random_vector<T>(rng, static_cast<i64>(sd.size()) + 4 * rows);
          const T alpha = make<T>(0.5 + rng.uniform(0, 1), rng.uniform());
          std::vector<T> want = c0;
          for (i64 x = 0; x < rows; ++x)
            for (i64 j = 0; j < cols; ++j) {
              T& y = want[sd.at(x, j)];
              // Under any flag but 1 the block diagonal counts as the identity, and each row gets
              // b*alpha exactly once whether or not a diagonal block is stored.
              if (flag != 1) {
                y = add_(y, mul_(b[sd.at(x, j)], alpha));
                continue;
              }
              // Splits the scalar row into a one-based block row and the row inside the block:
              // with lb = 3, x = 7 gives i = 3 and r = 1.
              const i64 i = x / lb + 1, r = x % lb;
              // The whole block row is searched, so a diagonal block stored twice is added twice,
              // in storage order.
              for (i64 p = A.first(i); p < A.last(i); ++p)
                if (A.col0(p) == i - 1) y = add_(y, mul_(mul_(A.v(p, r, r), alpha), b[sd.at(x, j)]));
            }
          for (int bits : {64, 32}) {
            vt::Guarded<T> gc(c0.size());
            gc.assign(c0);
            // The one-based kernels read neither n nor the leading dimensions: pass n = 5, ld 100.
            const i64 n_arg = form == 1 ? 5 : n, ld_arg = form == 1 ? 100 : ld;
            if (bits == 64) call_mm<T, std::int64_t>(t, flag, A, n_arg, alpha, b.data(), ld_arg, gc.data(), ld_arg, "diag");
            else call_mm<T, std::int32_t>(t, flag, A, n_arg, alpha, b.data(), ld_arg, gc.data(), ld_arg, "diag");
            ASSERT_TRUE(gc.canaries_intact());
            const std::vector<T> got = gc.values();
            for (size_t k = 0; k < got.size(); ++k)
              ASSERT_TRUE(vt::same_bits(got[k], want[k])) << mm_name(t, form, bits, "diag") << " lb " << lb << " n " << n
                                                          << " flag " << flag << " element " << k;
          }
        }
}
TEST(BsrMmDiagonal, ModelBitsSingle) { diagonal_bits<float>('s'); }
TEST(BsrMmDiagonal, ModelBitsDouble) { diagonal_bits<double>('d'); }
TEST(BsrMmDiagonal, ModelBitsComplex8) { diagonal_bits<vek_complex8>('c'); }
TEST(BsrMmDiagonal, ModelBitsComplex16) { diagonal_bits<vek_complex16>('z'); }

// The one-based example (11, 181) / (3, 21); block rows holding only off-diagonal blocks keep c;
// negative m and lb together write nothing (their product is positive).
TEST(BsrMmDiagonal, Examples) {
  bsr<double> A;
  // The block is [[5, 7], [2, 9]], and the diagonal entries 5 and 9 are the ones used: 1 + 5*2*1 =
  // 11 and 1 + 9*2*10 = 181. With flag 0 the result is 1 + 2 = 3 and 1 + 20 = 21.
  A.mb = 1, A.nb = 1, A.lb = 2, A.form = 1, A.begin = {1}, A.end = {2}, A.cols = {1}, A.values = {5, 2, 7, 9};
  const std::vector<double> b = {1, 10};
  for (i64 flag : {1, 0}) {
    std::vector<double> c = {1, 1};
    call_mm<double, std::int64_t>('d', flag, A, 1, 2.0, b.data(), 2, c.data(), 2, "diag");
    EXPECT_EQ(c, (flag == 1 ? std::vector<double>{11, 181} : std::vector<double>{3, 21}));
  }
  bsr<double> X;
  X.mb = 2, X.nb = 2, X.lb = 1, X.begin = {0, 1}, X.end = {1, 2}, X.values = {4, 5};
  for (int form : {1, 0}) {
    // Block row 0 holds block column 1 and block row 1 holds column 0, written in the index base
    // of the form, so no diagonal block exists and C must keep its ones.
    X.form = form, X.cols = {1 + form, 0 + form};
    std::vector<double> c = {1, 1};
    const std::vector<double> bb = {1, 1};
    call_mm<double, std::int32_t>('d', 1, X, 1, 1.0, bb.data(), 1, c.data(), 1, "diag");
    EXPECT_EQ(c, (std::vector<double>{1, 1}));
    X.mb = -2, X.lb = -1;
    for (i64 flag : {1, 0}) call_mm<double, std::int64_t>('d', flag, X, 1, 1.0, bb.data(), 1, c.data(), 1, "diag");
    EXPECT_EQ(c, (std::vector<double>{1, 1}));
    // Restores the sizes, because X is reused for the second form.
    X.mb = 2, X.lb = 1;
  }
}

// ---- the one-based symmetric kernels ----
template <class T, class I>
using mm14_fn = void(const I*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*,
                     const T*, const I*, T*, const I*);

// The symmetric kernels take the triangle and the diagonal flag ahead of the sizes, which needs
// the signature with 14 arguments. The form is fixed at 1 in the name, so A must be a one-based
// matrix.
template <class T, class I>
void call_sym(char t, i64 tri, i64 dflag, const bsr<T>& A, i64 n, T alpha, const T* b, i64 ldb, T* c, i64 ldc) {
  auto* f = reinterpret_cast<mm14_fn<T, I>*>(vt::kernel_or_die(mm_name(t, 1, sizeof(I) == 8 ? 64 : 32, "sym").c_str()));
  const I tr = static_cast<I>(tri), df = static_cast<I>(dflag), m = static_cast<I>(A.mb), nn = static_cast<I>(n),
          lb = static_cast<I>(A.lb), lbb = static_cast<I>(ldb), ldcc = static_cast<I>(ldc);
  const std::vector<I> cols = as_indices<I>(A.cols), bg = as_indices<I>(A.begin), e = as_indices<I>(A.end);
  f(&tr, &df, &m, &nn, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), b, &lbb, c, &ldcc);
}

// A single column's partial sums (step B for `mirrored`, step C otherwise) by the member's table.
template <class T, class F>
T sym_sum(char t, bool mirrored, i64 n, T start, F term, bool subtract = false) {
  // Subtraction applies to the terms alone. The partial sums already carry the negative sign and
  // are still added to each other at the end, so with subtract the result is start minus the
  // terms.
  const auto acc = [subtract](T x, T y) { return subtract ? sub_v(x, y) : add_(x, y); };
  // The type letter decides the split: s uses eight sums, d eight for mirrored terms and four
  // otherwise, c two, and z keeps a single running sum. group is the number of terms below which
  // no split happens, and also the step of the split part.
  int ways = 1, group = 8;
  bool adjacent = false;
  if (t == 's') ways = 8;
  if (t == 'd') ways = mirrored ? 8 : 4, adjacent = mirrored;
  if (t == 'c') ways = 2, group = mirrored ? 8 : 4;
  T s = start;
  i64 q = 0;
  if (ways > 1 && n >= group) {
    std::vector<T> part(static_cast<size_t>(ways), T{});
    part[0] = start;
    // Terms are dealt out in turn, and the split part covers whole groups. With n = 17 and group
    // 8, terms 0 to 15 go to the partial sums and term 16 is added afterwards. The old value rides
    // in sum 0 and the others start from zero.
    for (; q < n / group * group; ++q) part[q % ways] = acc(part[q % ways], term(q));
    // The order in which the partial sums are joined is fixed, because each order rounds
    // differently. For eight sums, adjacent joins 0 with 2 and 4 with 6 first; the other order
    // joins 0 with 4 and 2 with 6.
    if (ways == 2) s = add_(part[0], part[1]);
    else if (ways == 4) s = add_(add_(part[0], part[2]), add_(part[1], part[3]));
    else if (adjacent) s = add_(add_(add_(part[0], part[2]), add_(part[4], part[6])), add_(add_(part[1], part[3]), add_(part[5], part[7])));
    else s = add_(add_(add_(part[0], part[4]), add_(part[2], part[6])), add_(add_(part[1], part[5]), add_(part[3], part[7])));
  }
  // Handles the terms after the last whole group, or the full sum when it is too short to split.
  for (; q < n; ++q) s = acc(s, term(q));
  return s;
}

template <class T>
void model_sym(char t, i64 tri, i64 dflag, const bsr<T>& A, i64 n, T alpha, const std::vector<T>& b, i64 ldb,
               std::vector<T>& c, i64 ldc) {
  const i64 lb = A.lb, m = A.mb;
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const bool lower = tri == 1;
  // With one column q stays 0 and neither leading dimension may matter, so both are cleared; the
  // accessors below then depend on x alone.
  if (n == 1) ldb = ldc = 0;
  auto C = [&](i64 x, i64 q) -> T& { return c[x + q * ldc]; };
  auto Bv = [&](i64 x, i64 q) { return b[x + q * ldb]; };
  for (i64 i = 0; i < m; ++i)
    for (i64 p = A.first(i + 1); p < A.last(i + 1); ++p) {
      const i64 j = A.col0(p);
      // A diagonal block is dropped when dflag is 0 and kept for any other value. An off-diagonal
      // block is dropped when it lies outside the chosen triangle, where any tri other than 1
      // means upper.
      if (j == i ? dflag == 0 : (lower ? j > i : j < i)) continue;
      const i64 ri = i * lb, rj = j * lb;
      if (j != i) {
        if (n != 1) {
          // The direct part of the block is finished before the mirrored part starts. They write
          // different block rows of C, ri and rj, and each target element receives its terms in
          // the order of these loops.
          for (i64 k = 0; k < lb; ++k)
            for (i64 r = 0; r < lb; ++r)
              for (i64 q = 0; q < n; ++q) C(ri + r, q) = add_(C(ri + r, q), mul_(mul_(A.v(p, r, k), alpha), Bv(rj + k, q)));
          for (i64 k = 0; k < lb; ++k)
            for (i64 r = 0; r < lb; ++r)
              for (i64 q = 0; q < n; ++q) C(rj + k, q) = add_(C(rj + k, q), mul_(mul_(A.v(p, r, k), alpha), Bv(ri + r, q)));
        } else {
          // With one column alpha is applied to b first, a*(b*alpha), while the mirrored part
          // below scales the matrix entry first.
          for (i64 k = 0; k < lb; ++k)
            for (i64 r = 0; r < lb; ++r) C(ri + r, 0) = add_(C(ri + r, 0), mul_(A.v(p, r, k), mul_(Bv(rj + k, 0), alpha)));
          // Each mirrored element is a dot product over the rows of the block, accumulated by the
          // partial sums onto the old C value.
          for (i64 k = 0; k < lb; ++k)
            C(rj + k, 0) = sym_sum<T>(t, true, lb, C(rj + k, 0), [&](i64 r) { return mul_(mul_(A.v(p, r, k), alpha), Bv(ri + r, 0)); });
        }
        continue;
      }
      for (i64 k = 0; k < lb; ++k) {
        // The strict part of column k inside the kept triangle: for lower and lb = 3, k = 0 gives
        // rows 1 and 2 and k = 2 gives none. The other half of the diagonal block is never read.
        std::vector<i64> rows;
        for (i64 r = 0; r < lb; ++r)
          if (lower ? r > k : r < k) rows.push_back(r);
        if (n != 1) {
          for (i64 r : rows)
            for (i64 q = 0; q < n; ++q) {
              // One factor feeds both updates, the entry in its own place and its mirror image,
              // row by row. The mirrored terms thus reach C one at a time, unlike in the n = 1
              // branch.
              const T f = mul_(A.v(p, r, k), alpha);
              C(ri + r, q) = add_(C(ri + r, q), mul_(f, Bv(ri + k, q)));
              C(ri + k, q) = add_(C(ri + k, q), mul_(f, Bv(ri + r, q)));
            }
          for (i64 q = 0; q < n; ++q) C(ri + k, q) = add_(C(ri + k, q), mul_(mul_(A.v(p, k, k), alpha), Bv(ri + k, q)));
        } else {
          for (i64 r : rows) C(ri + r, 0) = add_(C(ri + r, 0), mul_(A.v(p, r, k), mul_(Bv(ri + k, 0), alpha)));
          // Here the mirrored sum starts from zero and is added to C in one step, which keeps
          // small terms that would vanish one by one against a large C.
          const T S = sym_sum<T>(t, false, static_cast<i64>(rows.size()), T{},
                                 [&](i64 e) { return mul_(mul_(A.v(p, rows[e], k), alpha), Bv(ri + rows[e], 0)); });
          // The step is skipped for an empty strict part, since adding +0 to an element that holds
          // -0 would change its sign bit.
          if (!rows.empty()) C(ri + k, 0) = add_(S, C(ri + k, 0));
          C(ri + k, 0) = add_(C(ri + k, 0), mul_(mul_(A.v(p, k, k), alpha), Bv(ri + k, 0)));
        }
      }
    }
}

template <class T>
void symmetric_bits(char t) {
  // Covers sizes on both sides of the group lengths 4 and 8, so that running sums, whole groups
  // and remainders after them all occur.
  vt::Rng rng(4520 + t);
  for (i64 lb : {1, 2, 3, 4, 7, 8, 9, 17})
    for (i64 n : {1, 2, 5})
      for (i64 tri : {1, 0, 2, -1})
        for (i64 dflag : {1, 0, -1}) {
          shape s;
          s.mb = 5, s.nb = 5, s.lb = lb, s.form = 1, s.base = 0, s.gap = 1;
          bsr<T> A = random_bsr<T>(rng, s);
          // Puts NaN in the values outside the chosen triangle; a kernel that reads one spoils its
          // result.
          poison_unread(A, tri == 1 ? 'l' : 'u');
          // One element of padding per column keeps random data that neither side may alter.
          const i64 rows = s.mb * lb, ld = rows + 1;
          const std::vector<T> b = random_vector<T>(rng, ld * n);
          const std::vector<T> c0 = random_vector<T>(rng, ld * n);
          const T alpha = make<T>(0.5 + rng.uniform(0, 1), rng.uniform());
          std::vector<T> want = c0;
          model_sym(t, tri, dflag, A, n, alpha, b, ld, want, ld);
          for (int bits : {64, 32}) {
            vt::Guarded<T> gc(c0.size(), 8);
            gc.assign(c0);
            // n = 1 reads neither leading dimension.
            const i64 ld_arg = n == 1 ? 0 : ld;
            if (bits == 64) call_sym<T, std::int64_t>(t, tri, dflag, A, n, alpha, b.data(), ld_arg, gc.data(), ld_arg);
            else call_sym<T, std::int32_t>(t, tri, dflag, A, n, alpha, b.data(), ld_arg, gc.data(), ld_arg);
            ASSERT_TRUE(gc.canaries_intact());
            const std::vector<T> got = gc.values();
            for (size_t k = 0; k < got.size(); ++k) {
              ASSERT_TRUE(vt::same_bits(got[k], want[k])) << mm_name(t, 1, bits, "sym") << " lb " << lb << " n " << n
                                                          << " tri " << tri << " dflag " << dflag << " element " << k;
              // Guards the reference as well: two matching NaN results could pass the bit
              // comparison, and a NaN here would mean that the model itself had read a poisoned
              // value.
              ASSERT_FALSE(is_nan_v(got[k]));
            }
          }
        }
}
TEST(BsrMmSymmetric, ModelBitsSingle) { symmetric_bits<float>('s'); }
TEST(BsrMmSymmetric, ModelBitsDouble) { symmetric_bits<double>('d'); }
TEST(BsrMmSymmetric, ModelBitsComplex8) { symmetric_bits<vek_complex8>('c'); }
TEST(BsrMmSymmetric, ModelBitsComplex16) { symmetric_bits<vek_complex16>('z'); }

TEST(BsrMmSymmetric, Examples) {
  const auto run = [](bsr<double>& A, i64 tri, i64 dflag, i64 n, std::vector<double> b, std::vector<double> c, i64 ld) {
    call_sym<double, std::int64_t>('d', tri, dflag, A, n, 1.0, b.data(), ld, c.data(), ld);
    return c;
  };
  bsr<double> A;
  // Stored are 2 at (1, 1), 3 at (2, 1) and 4 at (2, 2). Lower with the diagonal gives 2 + 30 = 32
  // and 3 + 40 = 43; without it 30 and 3. Upper finds no off-diagonal block and gives 2 and 40.
  A.mb = 2, A.nb = 2, A.lb = 1, A.form = 1, A.begin = {1, 2}, A.end = {2, 4}, A.cols = {1, 1, 2}, A.values = {2, 3, 4};
  EXPECT_EQ(run(A, 1, 1, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{32, 43}));
  EXPECT_EQ(run(A, 1, 0, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{30, 3}));
  EXPECT_EQ(run(A, 0, 1, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{2, 40}));
  bsr<double> D;
  // The single block [[5, 7], [2, 9]] is made symmetric from one half: lower uses 2 twice, 5 + 20
  // = 25 and 2 + 90 = 92; upper uses 7 twice, 5 + 70 = 75 and 7 + 90 = 97.
  D.mb = 1, D.nb = 1, D.lb = 2, D.form = 1, D.begin = {1}, D.end = {2}, D.cols = {1}, D.values = {5, 2, 7, 9};
  EXPECT_EQ(run(D, 1, 1, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{25, 92}));
  EXPECT_EQ(run(D, 0, 1, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{75, 97}));
  // lb = 8: eight ones onto 1e16 in partial sums give 1e16 + 6.
  bsr<double> E;
  // Block row 0 is empty and row 1 stores one block in column 0. The row pointers start at 0
  // though the column indices are one-based, since positions are relative to the first begin
  // value.
  E.mb = 2, E.nb = 2, E.lb = 8, E.form = 1, E.begin = {0, 0}, E.end = {0, 1}, E.cols = {1};
  E.values.assign(64, 0.0);
  for (int r = 0; r < 8; ++r) E.values[r] = 1.0;
  std::vector<double> b(16, 0.0), c(16, 0.0);
  for (int k = 8; k < 16; ++k) b[k] = 1.0;
  c[0] = 1e16;
  const std::vector<double> got = run(E, 1, 1, 1, b, c, 0);
  // Neighbouring doubles near 1e16 are 2 apart, so 1e16 + 1 rounds back to 1e16. Sum 0 loses its
  // one and loses the one from sum 2 as well; sums 4 and 6 then bring 2 and the odd sums 4, which
  // makes 1e16 + 6. A single running sum would stay at 1e16.
  EXPECT_EQ(got[0], 1e16 + 6);
  for (int k = 1; k < 16; ++k) EXPECT_EQ(got[k], 0.0);
  // lb = 3 diagonal block: the mirrored terms summed apart (n = 1) or one at a time (n = 2).
  bsr<double> F;
  F.mb = 1, F.nb = 1, F.lb = 3, F.form = 1, F.begin = {1}, F.end = {2}, F.cols = {1}, F.values = {0, 1, 1, 0, 0, 0, 0, 0, 0};
  // With n = 1 the two ones are summed to 2 before they meet 1e16, so they survive. With n = 2
  // each is added to 1e16 by itself and rounds away.
  EXPECT_EQ(run(F, 1, 1, 1, {0, 1, 1}, {1e16, 0, 0}, 3)[0], 1e16 + 2);
  EXPECT_EQ(run(F, 1, 1, 2, {0, 1, 1, 0, 1, 1}, {1e16, 0, 0, 1e16, 0, 0}, 3)[0], 1e16);
  F.values = {0, 0, 0, 0, 0, 0, 1, 1, 0};
  EXPECT_EQ(run(F, 0, 1, 1, {1, 1, 0}, {0, 0, 1e16}, 3)[2], 1e16 + 2);
  EXPECT_EQ(run(F, 0, 1, 2, {1, 1, 0, 1, 1, 0}, {0, 0, 1e16, 0, 0, 1e16}, 3)[2], 1e16);
  // Both triangles stored.
  bsr<double> G;
  G.mb = 2, G.nb = 2, G.lb = 1, G.form = 1, G.begin = {1, 3}, G.end = {3, 5}, G.cols = {1, 2, 1, 2}, G.values = {1, 100, 3, 1};
  // Of the two stored off-diagonal values only the one in the chosen triangle counts, on both
  // sides: lower uses 3 for 1 + 30 = 31 and 3 + 10 = 13, upper uses 100 for 1 + 1000 = 1001 and
  // 100 + 10 = 110.
  EXPECT_EQ(run(G, 1, 1, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{31, 13}));
  EXPECT_EQ(run(G, 0, 1, 1, {1, 10}, {0, 0}, 1), (std::vector<double>{1001, 110}));
}

// ---- the one-based skew-symmetric kernels ----
template <class T>
void model_skew(char t, i64 tri, const bsr<T>& A, T alpha, const std::vector<T>& b, std::vector<T>& c) {
  // There is no column count and no diagonal flag: the kernel serves one column, and the diagonal
  // of the matrix counts as zero. Apart from the sign, off-diagonal blocks follow the
  // single-column symmetric model.
  const i64 lb = A.lb, m = A.mb;
  if (m <= 0 || lb <= 0) return;
  const bool lower = tri == 1;
  for (i64 i = 0; i < m; ++i)
    for (i64 p = A.first(i + 1); p < A.last(i + 1); ++p) {
      const i64 j = A.col0(p), ri = i * lb, rj = j * lb;
      if (lower ? j > i : j < i) continue;
      if (j != i) {
        for (i64 k = 0; k < lb; ++k)
          for (i64 r = 0; r < lb; ++r) c[ri + r] = add_(c[ri + r], mul_(A.v(p, r, k), mul_(b[rj + k], alpha)));
        for (i64 k = 0; k < lb; ++k) {
          // Step B: subtract t_r by the member's partial sums (those of the symmetric step B).
          c[rj + k] = sym_sum<T>(
              t, true, lb, c[rj + k], [&](i64 r) { return mul_(mul_(A.v(p, r, k), alpha), b[ri + r]); }, true);
        }
        continue;
      }
      // Inside a diagonal block the direct and the mirrored update alternate, one entry at a time,
      // with no partial sums; this differs from the symmetric model, which sums the mirrored terms
      // apart.
      for (i64 k = 0; k < lb; ++k)
        for (i64 r = 0; r < lb; ++r) {
          // Equality is skipped too, so the diagonal entries are never used.
          if (lower ? r <= k : r >= k) continue;
          c[ri + r] = add_(c[ri + r], mul_(A.v(p, r, k), mul_(b[ri + k], alpha)));
          c[ri + k] = sub_v(c[ri + k], mul_(mul_(A.v(p, r, k), alpha), b[ri + r]));
        }
    }
}

template <class T>
void skew_bits(char t) {
  // The sizes 16 and 17 add two whole groups of eight, without and with a remainder.
  vt::Rng rng(4540 + t);
  for (i64 lb : {1, 2, 3, 7, 8, 9, 16, 17})
    for (i64 tri : {1, 0, 2, -1}) {
      shape s;
      s.mb = 5, s.nb = 5, s.lb = lb, s.form = 1, s.base = 3, s.gap = 1;
      bsr<T> A = random_bsr<T>(rng, s);
      poison_unread(A, tri == 1 ? 'l' : 'u');
      // The diagonal of a diagonal block is never read either.
      for (i64 i = 1; i <= A.mb; ++i)
        for (i64 p = A.first(i); p < A.last(i); ++p)
          if (A.col0(p) == i - 1)
            for (i64 r = 0; r < lb; ++r) A.values[A.at(p, r, r)] = nan_v<T>();
      const i64 rows = s.mb * lb;
      const std::vector<T> b = random_vector<T>(rng, rows);
      const std::vector<T> c0 = random_vector<T>(rng, rows);
      const T alpha = make<T>(0.5 + rng.uniform(0, 1), rng.uniform());
      std::vector<T> want = c0;
      model_skew(t, tri, A, alpha, b, want);
      for (int bits : {64, 32}) {
        vt::Guarded<T> gc(c0.size(), 8);
        gc.assign(c0);
        // n = 5 with leading dimensions 100: one column all the same.
        if (bits == 64) call_mm<T, std::int64_t>(t, tri, A, 5, alpha, b.data(), 100, gc.data(), 100, "skew");
        else call_mm<T, std::int32_t>(t, tri, A, 5, alpha, b.data(), 100, gc.data(), 100, "skew");
        ASSERT_TRUE(gc.canaries_intact());
        const std::vector<T> got = gc.values();
        for (size_t k = 0; k < got.size(); ++k) {
          ASSERT_TRUE(vt::same_bits(got[k], want[k])) << mm_name(t, 1, bits, "skew") << " lb " << lb << " tri " << tri
                                                      << " element " << k;
          ASSERT_FALSE(is_nan_v(got[k]));
        }
      }
    }
}
TEST(BsrMmSkew, ModelBitsSingle) { skew_bits<float>('s'); }
TEST(BsrMmSkew, ModelBitsDouble) { skew_bits<double>('d'); }
TEST(BsrMmSkew, ModelBitsComplex8) { skew_bits<vek_complex8>('c'); }
TEST(BsrMmSkew, ModelBitsComplex16) { skew_bits<vek_complex16>('z'); }

TEST(BsrMmSkew, Examples) {
  const auto run = [](const bsr<double>& A, i64 tri, std::vector<double> b, std::vector<double> c) {
    call_mm<double, std::int64_t>('d', tri, A, 1, 1.0, b.data(), 1, c.data(), 1, "skew");
    return c;
  };
  bsr<double> A;
  // The one stored value is 3 at (2, 1). Lower gives C(2) = 3*1 and C(1) = -3*2 = -6. Under upper
  // the block lies on the wrong side and nothing is written.
  A.mb = 2, A.nb = 2, A.lb = 1, A.form = 1, A.begin = {1, 1}, A.end = {1, 2}, A.cols = {1}, A.values = {3};
  EXPECT_EQ(run(A, 1, {1, 2}, {0, 0}), (std::vector<double>{-6, 3}));
  EXPECT_EQ(run(A, 0, {1, 2}, {0, 0}), (std::vector<double>{0, 0}));
  bsr<double> D;
  // From [[5, 7], [2, 9]] lower takes 2, giving -2*10 = -20 and 2*1 = 2; upper takes 7, giving
  // 7*10 = 70 and -7*1 = -7. The diagonal values 5 and 9 leave no trace.
  D.mb = 1, D.nb = 1, D.lb = 2, D.form = 1, D.begin = {1}, D.end = {2}, D.cols = {1}, D.values = {5, 2, 7, 9};
  EXPECT_EQ(run(D, 1, {1, 10}, {0, 0}), (std::vector<double>{-20, 2}));
  EXPECT_EQ(run(D, 0, {1, 10}, {0, 0}), (std::vector<double>{70, -7}));
  bsr<double> E;
  E.mb = 2, E.nb = 2, E.lb = 8, E.form = 1, E.begin = {0, 0}, E.end = {0, 1}, E.cols = {1};
  E.values.assign(64, 0.0);
  for (int r = 0; r < 8; ++r) E.values[r] = 1.0;
  std::vector<double> b(16, 0.0), c(16, 0.0);
  for (int k = 8; k < 16; ++k) b[k] = 1.0;
  c[0] = 1e16;
  const std::vector<double> got = run(E, 1, b, c);
  // The mirror image of the symmetric case: 1e16 - 1 rounds back to 1e16, the sums 4 and 6
  // contribute -2 and the odd ones -4. The same split is used with negative terms.
  EXPECT_EQ(got[0], 1e16 - 6);
  bsr<vek_complex8> U;
  U.mb = 2, U.nb = 2, U.lb = 1, U.form = 1, U.begin = {1, 1}, U.end = {1, 2}, U.cols = {1}, U.values = {{0, 1}};
  const std::vector<vek_complex8> bu = {{0, 0}, {1, 0}};
  std::vector<vek_complex8> cu(2, vek_complex8{0, 0});
  // The mirrored term is -(i*1) = -i; a conjugated entry would leave +i. B(1) is zero, so the
  // direct part adds nothing to C(2).
  call_mm<vek_complex8, std::int32_t>('c', 1, U, 1, vek_complex8{1, 0}, bu.data(), 1, cu.data(), 1, "skew");
  EXPECT_EQ(cu[0].re, 0.0f);
  EXPECT_EQ(cu[0].im, -1.0f);
  EXPECT_EQ(cu[1].re, 0.0f);
  EXPECT_EQ(cu[1].im, 0.0f);
}

// ---- the one-based triangular kernels ----
template <class T, class I>
using mm15_fn = void(const I*, const I*, const I*, const I*, const I*, const I*, const T*, const T*, const I*,
                     const I*, const I*, const T*, const I*, T*, const I*);

// The triangular kernels take three leading flags: the operation, the triangle and the diagonal
// kind. The null arguments below make a read of n or of a leading dimension fail at once.
template <class T, class I>
void call_tr(char t, i64 op, i64 tri, i64 dg, const bsr<T>& A, T alpha, const T* b, T* c) {
  auto* f = reinterpret_cast<mm15_fn<T, I>*>(vt::kernel_or_die(mm_name(t, 1, sizeof(I) == 8 ? 64 : 32, "tr").c_str()));
  const I o = static_cast<I>(op), tr = static_cast<I>(tri), d = static_cast<I>(dg), m = static_cast<I>(A.mb),
          lb = static_cast<I>(A.lb);
  const std::vector<I> cols = as_indices<I>(A.cols), bg = as_indices<I>(A.begin), e = as_indices<I>(A.end);
  // n, ldb and ldc are not read: null.
  f(&o, &tr, &d, &m, nullptr, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), b, nullptr, c, nullptr);
}

// The members' forms; the unit diagonal comes once per block row, at its first stored diagonal
// block or after its walk.
template <class T>
void model_tr(char t, i64 op, i64 tri, i64 dg, const bsr<T>& A, T alpha, const std::vector<T>& b, std::vector<T>& c) {
  const i64 lb = A.lb, m = A.mb;
  if (m <= 0 || lb <= 0) return;
  // The value 1 selects lower, untransposed and stored diagonal respectively; every other value
  // selects the opposite choice.
  const bool lower = tri == 1, tr = op != 1, stored = dg == 1;
  for (i64 i = 0; i < m; ++i) {
    // Starts as done when the diagonal is stored, so the identity is never added in that case.
    bool unit_done = stored;
    auto unit = [&] {
      for (i64 r = 0; r < lb; ++r) c[i * lb + r] = add_(c[i * lb + r], mul_(b[i * lb + r], alpha));
      unit_done = true;
    };
    for (i64 p = A.first(i + 1); p < A.last(i + 1); ++p) {
      const i64 j = A.col0(p), ri = i * lb, rj = j * lb;
      if (lower ? j > i : j < i) continue;
      // Under a unit diagonal the whole diagonal block is ignored, its off-diagonal entries
      // included. Its first occurrence merely marks the point in the walk where the identity is
      // added; this place matters because C may already hold other terms.
      if (j == i && !stored) {
        if (!unit_done) unit();
        continue;
      }
      // Off-diagonal blocks are used in full. Within a diagonal block the chosen triangle counts
      // together with its diagonal.
      auto kept = [&](i64 r, i64 q) { return j != i || (lower ? r >= q : r <= q); };
      if (!tr) {
        for (i64 q = 0; q < lb; ++q)
          for (i64 r = 0; r < lb; ++r)
            if (kept(r, q)) c[ri + r] = add_(c[ri + r], mul_(A.v(p, r, q), mul_(b[rj + q], alpha)));
      } else {
        // The transposed product is a dot product per block column, split by the mirrored table
        // over the kept entries alone. In a lower diagonal block with lb = 9, column 0 has nine
        // terms and is split for s, d and c, while column 2 has seven and falls back to a running
        // sum.
        for (i64 r = 0; r < lb; ++r) {
          std::vector<i64> qs;
          for (i64 q = 0; q < lb; ++q)
            if (kept(q, r)) qs.push_back(q);
          c[rj + r] = sym_sum<T>(t, true, static_cast<i64>(qs.size()), c[rj + r],
                                 [&](i64 x) { return mul_(mul_(A.v(p, qs[x], r), alpha), b[ri + qs[x]]); });
        }
      }
    }
    // A block row without a stored diagonal block, an empty one included, still gets the identity,
    // after its other blocks.
    if (!unit_done) unit();
  }
}

template <class T>
void triangular_bits(char t) {
  vt::Rng rng(4560 + t);
  for (i64 lb : {1, 2, 3, 7, 8, 9, 16, 17})
    for (i64 op : {1, 0, 2})
      for (i64 tri : {1, 0, -1})
        for (i64 dg : {1, 0, 2}) {
          shape s;
          s.mb = 5, s.nb = 5, s.lb = lb, s.form = 1, s.base = 1, s.gap = 1, s.empty_rows = 0.3;
          bsr<T> A = random_bsr<T>(rng, s);
          poison_unread(A, tri == 1 ? 'l' : 'u');
          if (dg != 1)  // a unit diagonal reads no value of a diagonal block
            for (i64 i = 1; i <= A.mb; ++i)
              for (i64 p = A.first(i); p < A.last(i); ++p)
                if (A.col0(p) == i - 1)
                  for (i64 e = 0; e < lb * lb; ++e) A.values[p * lb * lb + e] = nan_v<T>();
          const i64 rows = s.mb * lb;
          const std::vector<T> b = random_vector<T>(rng, rows), c0 = random_vector<T>(rng, rows);
          const T alpha = make<T>(0.5 + rng.uniform(0, 1), rng.uniform());
          std::vector<T> want = c0;
          model_tr(t, op, tri, dg, A, alpha, b, want);
          for (int bits : {64, 32}) {
            vt::Guarded<T> gc(c0.size(), 8);
            gc.assign(c0);
            if (bits == 64) call_tr<T, std::int64_t>(t, op, tri, dg, A, alpha, b.data(), gc.data());
            else call_tr<T, std::int32_t>(t, op, tri, dg, A, alpha, b.data(), gc.data());
            ASSERT_TRUE(gc.canaries_intact());
            const std::vector<T> got = gc.values();
            for (size_t k = 0; k < got.size(); ++k) {
              ASSERT_TRUE(vt::same_bits(got[k], want[k])) << mm_name(t, 1, bits, "tr") << " lb " << lb << " op " << op
                                                          << " tri " << tri << " dg " << dg << " element " << k;
              ASSERT_FALSE(is_nan_v(got[k]));
            }
          }
        }
}
TEST(BsrMmTriangular, ModelBitsSingle) { triangular_bits<float>('s'); }
TEST(BsrMmTriangular, ModelBitsDouble) { triangular_bits<double>('d'); }
TEST(BsrMmTriangular, ModelBitsComplex8) { triangular_bits<vek_complex8>('c'); }
TEST(BsrMmTriangular, ModelBitsComplex16) { triangular_bits<vek_complex16>('z'); }

TEST(BsrMmTriangular, Examples) {
  const auto run = [](const bsr<double>& A, i64 op, i64 tri, i64 dg, std::vector<double> b, std::vector<double> c,
                      double alpha = 1.0) {
    call_tr<double, std::int64_t>('d', op, tri, dg, A, alpha, b.data(), c.data());
    return c;
  };
  using v = std::vector<double>;
  bsr<double> D;
  // The block is [[5, 7], [2, 9]]. Lower gives 5 and 2 + 90 = 92, upper 5 + 70 = 75 and 90;
  // transposed, lower gives 5 + 20 = 25 and 90, upper 5 and 7 + 90 = 97.
  D.mb = 1, D.nb = 1, D.lb = 2, D.form = 1, D.begin = {1}, D.end = {2}, D.cols = {1}, D.values = {5, 2, 7, 9};
  EXPECT_EQ(run(D, 1, 1, 1, {1, 10}, {0, 0}), (v{5, 92}));
  EXPECT_EQ(run(D, 1, 0, 1, {1, 10}, {0, 0}), (v{75, 90}));
  EXPECT_EQ(run(D, 0, 1, 1, {1, 10}, {0, 0}), (v{25, 90}));
  EXPECT_EQ(run(D, 0, 0, 1, {1, 10}, {0, 0}), (v{5, 97}));
  for (i64 op : {1, 0})
    for (i64 tri : {1, 0}) EXPECT_EQ(run(D, op, tri, 0, {1, 10}, {0, 0}), (v{1, 10}));
  bsr<double> A;
  // The lower matrix is [[2, 0], [3, 4]]. Applied to (1, 2) it gives 2 and 3 + 8 = 11, with a unit
  // diagonal 1 and 3 + 2 = 5; transposed 2 + 6 = 8 and 8, or 1 + 6 = 7 and 2.
  A.mb = 2, A.nb = 2, A.lb = 1, A.form = 1, A.begin = {1, 2}, A.end = {2, 4}, A.cols = {1, 1, 2}, A.values = {2, 3, 4};
  EXPECT_EQ(run(A, 1, 1, 1, {1, 2}, {0, 0}), (v{2, 11}));
  EXPECT_EQ(run(A, 1, 1, 0, {1, 2}, {0, 0}), (v{1, 5}));
  EXPECT_EQ(run(A, 0, 1, 1, {1, 2}, {0, 0}), (v{8, 8}));
  EXPECT_EQ(run(A, 0, 1, 0, {1, 2}, {0, 0}), (v{7, 2}));
  for (i64 op : {1, 0}) {
    EXPECT_EQ(run(A, op, 0, 1, {1, 2}, {0, 0}), (v{2, 8}));
    EXPECT_EQ(run(A, op, 0, 0, {1, 2}, {0, 0}), (v{1, 2}));
  }
  // The unit diagonal comes once for every block row: a row storing two diagonal blocks gets it
  // once, a row storing none gets it too.
  bsr<double> U;
  U.mb = 2, U.nb = 2, U.lb = 1, U.form = 1, U.begin = {1, 3}, U.end = {3, 3}, U.cols = {1, 1}, U.values = {7, 8};
  EXPECT_EQ(run(U, 1, 0, 0, {1, 2}, {0, 0}), (v{1, 2}));
  // Eight ones onto 1e16 in partial sums.
  bsr<double> E;
  E.mb = 2, E.nb = 2, E.lb = 8, E.form = 1, E.begin = {0, 0}, E.end = {0, 1}, E.cols = {1};
  E.values.assign(64, 0.0);
  for (int r = 0; r < 8; ++r) E.values[r] = 1.0;
  v b(16, 0.0), c(16, 0.0);
  for (int k = 8; k < 16; ++k) b[k] = 1.0;
  c[0] = 1e16;
  // The transposed kernel uses the mirrored split, so the sum matches the symmetric example with
  // the same data.
  EXPECT_EQ(run(E, 0, 1, 1, b, c)[0], 1e16 + 6);
  {
    bsr<vek_complex16> Z;
    Z.mb = 2, Z.nb = 2, Z.lb = 8, Z.form = 1, Z.begin = {0, 0}, Z.end = {0, 1}, Z.cols = {1};
    Z.values.assign(64, vek_complex16{0, 0});
    for (int r = 0; r < 8; ++r) Z.values[r] = {1, 0};
    std::vector<vek_complex16> bz(16, vek_complex16{0, 0}), cz(16, vek_complex16{0, 0});
    for (int k = 8; k < 16; ++k) bz[k] = {1, 0};
    cz[0] = {1e16, 0};
    call_tr<vek_complex16, std::int64_t>('z', 0, 1, 1, Z, vek_complex16{1, 0}, bz.data(), cz.data());
    // The double complex kernel keeps one running sum, so each of the eight ones is added to 1e16
    // separately and rounds away.
    EXPECT_EQ(cz[0].re, 1e16);
  }
  {
    bsr<float> S;
    S.mb = 2, S.nb = 2, S.lb = 8, S.form = 1, S.begin = {0, 0}, S.end = {0, 1}, S.cols = {1};
    S.values.assign(64, 0.0f);
    for (int r = 0; r < 8; ++r) S.values[r] = 1.0f;
    std::vector<float> bs(16, 0.0f), cs(16, 0.0f);
    for (int k = 8; k < 16; ++k) bs[k] = 1.0f;
    // The value is 2^24, from which on neighbouring floats are 2 apart, so it absorbs a single 1
    // just as 1e16 does in double precision.
    cs[0] = 16777216.0f;
    call_tr<float, std::int32_t>('s', 0, 1, 1, S, 1.0f, bs.data(), cs.data());
    EXPECT_EQ(cs[0], 16777216.0f + 6);
    bsr<vek_complex8> C8;
    C8.mb = 2, C8.nb = 2, C8.lb = 8, C8.form = 1, C8.begin = {0, 0}, C8.end = {0, 1}, C8.cols = {1};
    C8.values.assign(64, vek_complex8{0, 0});
    for (int r = 0; r < 8; ++r) C8.values[r] = {1, 0};
    std::vector<vek_complex8> bc(16, vek_complex8{0, 0}), cc(16, vek_complex8{0, 0});
    for (int k = 8; k < 16; ++k) bc[k] = {1, 0};
    cc[0] = {16777216.0f, 0};
    call_tr<vek_complex8, std::int64_t>('c', 0, 1, 1, C8, vek_complex8{1, 0}, bc.data(), cc.data());
    // With two partial sums the even one holds the start and absorbs its four ones, while the odd
    // one collects 4 from zero and brings them in together.
    EXPECT_EQ(cc[0].re, 16777216.0f + 4);
  }
  bsr<double> P;
  P.mb = 1, P.nb = 1, P.lb = 1, P.form = 1, P.begin = {1}, P.end = {2}, P.cols = {1}, P.values = {0.7};
  // Same rounding check as for the general kernels: 0.7*(0.9*3) untransposed and (0.7*3)*0.9
  // transposed.
  EXPECT_EQ(run(P, 1, 1, 1, {0.9}, {0}, 3.0)[0], 1.89);
  EXPECT_EQ(run(P, 0, 1, 1, {0.9}, {0}, 3.0)[0], 1.8899999999999997);
}

// ---- the zero-based symmetric, skew-symmetric and triangular kernels ----

// One call of a zero-based kind: `flags` are the leading flag arguments (two for sym, one for
// skew, three for tr); ldb and ldc are passed as null when n = 1, which reads neither.
template <class T, class I>
void call_zero(const char* kind, std::vector<i64> flags, const bsr<T>& A, i64 n, T alpha, const T* b, i64 ldb, T* c,
               i64 ldc, bool null_arrays = false) {
  // The type letter comes from the value type and the form is fixed at 0, so the caller gives the
  // kind alone.
  void* f = vt::kernel_or_die(mm_name(vt::value<T>::letter, 0, sizeof(I) == 8 ? 64 : 32, kind).c_str());
  std::vector<I> fl;
  for (i64 v : flags) fl.push_back(static_cast<I>(v));
  const I m = static_cast<I>(A.mb), nn = static_cast<I>(n), lb = static_cast<I>(A.lb), lbb = static_cast<I>(ldb),
          ldcc = static_cast<I>(ldc);
  const std::vector<I> cols = as_indices<I>(A.cols), bg = as_indices<I>(A.begin), e = as_indices<I>(A.end);
  const I* pb = n == 1 ? nullptr : &lbb;
  const I* pc = n == 1 ? nullptr : &ldcc;
  // Null index and value arrays let a test prove that a kernel returns before it reads them; B and
  // C stay valid so that C can be checked afterwards.
  const I* begin = null_arrays ? nullptr : bg.data();
  const I* cp = null_arrays ? nullptr : cols.data();
  const I* ep = null_arrays ? nullptr : e.data();
  const T* vp = null_arrays ? nullptr : A.values.data();
  // The number of flags picks the signature. Behind the flags the argument order is the same for
  // the three kinds, so the cast must match the flag count exactly.
  if (flags.size() == 1)
    reinterpret_cast<mm_fn<T, I>*>(f)(&fl[0], &m, &nn, &lb, &alpha, vp, cp, begin, ep, b, pb, c, pc);
  else if (flags.size() == 2)
    reinterpret_cast<mm14_fn<T, I>*>(f)(&fl[0], &fl[1], &m, &nn, &lb, &alpha, vp, cp, begin, ep, b, pb, c, pc);
  else
    reinterpret_cast<mm15_fn<T, I>*>(f)(&fl[0], &fl[1], &fl[2], &m, &nn, &lb, &alpha, vp, cp, begin, ep, b, pb, c, pc);
}

// A sum of n terms onto `start`: one at a time, or `ways` partial sums over the first
// group*floor(n/group) terms (the first from `start`, the others from zero), combined as
// (0+2)+(1+3) for four, even+odd for two, ((0+4)+(2+6))+((1+5)+(3+7)) for eight, or
// ((0+2)+(4+6))+((1+3)+(5+7)) for eight `adjacent`; the rest one at a time.
template <class T, class F>
T grouped_sum(int ways, int group, bool adjacent, i64 n, T start, F term) {
  T s = start;
  i64 q = 0;
  if (ways > 1 && n >= group) {
    std::vector<T> part(static_cast<size_t>(ways), T{});
    part[0] = start;
    // With four sums and nine terms in groups of eight, sum 0 takes terms 0 and 4, sum 1 terms 1
    // and 5, and so on; term 8 is added after the sums are joined. A whole group may therefore go
    // round the sums more than once.
    for (; q < n / group * group; ++q) part[q % ways] = add_(part[q % ways], term(q));
    if (ways == 2) s = add_(part[0], part[1]);
    else if (ways == 4) s = add_(add_(part[0], part[2]), add_(part[1], part[3]));
    else if (adjacent)
      s = add_(add_(add_(part[0], part[2]), add_(part[4], part[6])), add_(add_(part[1], part[3]), add_(part[5], part[7])));
    else
      s = add_(add_(add_(part[0], part[4]), add_(part[2], part[6])), add_(add_(part[1], part[5]), add_(part[3], part[7])));
  }
  for (; q < n; ++q) s = add_(s, term(q));
  return s;
}

// The row sums of the members: the direct sum of a diagonal-block row of sym and skew (from zero),
// and the row sum of tr's diagonal blocks (onto the old element).
struct grouping {
  // ways is the number of partial sums and group the least number of terms for a split. With ways
  // = 1 the sum stays a running one and group has no effect.
  int ways, group;
  bool adjacent;
};
// The strict part of a diagonal-block row in the symmetric and skew models. Here c already splits
// from four terms on, while s and d need eight.
inline grouping mirrored_grouping(char t) {
  switch (t) {
    case 's': return {8, 8, false};
    case 'd': return {4, 8, false};
    case 'c': return {2, 4, false};
    default: return {1, 8, false};
  }
}
// Differs from the mirrored table for d, which uses eight sums in the adjacent order, and for c,
// which splits from eight terms instead of four.
inline grouping triangular_grouping(char t) {
  switch (t) {
    case 's': return {8, 8, false};
    case 'd': return {8, 8, true};
    case 'c': return {2, 8, false};
    default: return {1, 8, false};
  }
}
// The single column's direct part of an off-diagonal block in pairs (s and z) or entry by entry.
inline bool pairs_single(char t) { return t == 's' || t == 'z'; }

// dense operand access of the zero-based kernels: n = 1 contiguous, else row-major.
struct rows_at {
  // The row-major half of the addressing rule in dense_shape: with ld = 8, element (2, 1) is at
  // 17, and with n = 1 element x is simply at x.
  i64 n, ld;
  i64 operator()(i64 x, i64 j) const { return n == 1 ? x : x * ld + j; }
};

// The direct part of an off-diagonal block with n = 1: C(dst + r) from B(src + c).
template <class T>
void model_direct_single(char t, const bsr<T>& A, i64 p, i64 dst, i64 src, T alpha, const std::vector<T>& b,
                         std::vector<T>& c) {
  // Shared by the mirrored and the triangular model, since their untransposed off-diagonal blocks
  // use the same arithmetic.
  const i64 lb = A.lb;
  if (!pairs_single(t)) {
    for (i64 k = 0; k < lb; ++k)
      for (i64 r = 0; r < lb; ++r) c[dst + r] = add_(c[dst + r], mul_(mul_(alpha, A.v(p, r, k)), b[src + k]));
    return;
  }
  i64 k = 0;
  // s and z add alpha*(a0*b0 + a1*b1) per step; an odd last block column uses (alpha*a)*b like the
  // unpaired types.
  for (; k + 1 < lb; k += 2)
    for (i64 r = 0; r < lb; ++r)
      c[dst + r] = add_(c[dst + r], mul_(alpha, add_(mul_(A.v(p, r, k), b[src + k]), mul_(A.v(p, r, k + 1), b[src + k + 1]))));
  if (k < lb)
    for (i64 r = 0; r < lb; ++r) c[dst + r] = add_(c[dst + r], mul_(mul_(alpha, A.v(p, r, k)), b[src + k]));
}

// The symmetric (skew = false) and skew-symmetric products, step by step.
template <class T>
void model_mirrored(char t, bool skew, i64 tri, i64 dflag, const bsr<T>& A, i64 n, T alpha, const std::vector<T>& b,
                    i64 ldb, std::vector<T>& c, i64 ldc) {
  const i64 lb = A.lb, m = A.mb;
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const bool lower = tri == 1;
  const rows_at Bx{n, ldb}, Cx{n, ldc};
  // The one difference in sign between the two products: direct terms are always added, mirrored
  // ones are added for symmetric and subtracted for skew.
  const auto mirror = [skew](T y, T v) { return skew ? sub_v(y, v) : add_(y, v); };
  const grouping g = mirrored_grouping(t);
  for (i64 i = 0; i < m; ++i)
    for (i64 p = A.first(i + 1); p < A.last(i + 1); ++p) {
      const i64 J = A.col0(p), ri = i * lb, rj = J * lb;
      // dflag matters for the symmetric product alone; a skew diagonal block is always visited for
      // its strict triangle.
      if (J == i ? (!skew && dflag == 0) : (lower ? J > i : J < i)) continue;
      if (J != i) {
        if (n != 1) {
          // Row-major blocks are walked row by row. The direct part runs to its end before the
          // mirrored part, which forms the same factors alpha*a again and writes the other block
          // row.
          for (i64 r = 0; r < lb; ++r)
            for (i64 k = 0; k < lb; ++k) {
              const T s = mul_(alpha, A.v(p, r, k));
              for (i64 j = 0; j < n; ++j) c[Cx(ri + r, j)] = add_(c[Cx(ri + r, j)], mul_(s, b[Bx(rj + k, j)]));
            }
          for (i64 r = 0; r < lb; ++r)
            for (i64 k = 0; k < lb; ++k) {
              const T s = mul_(alpha, A.v(p, r, k));
              for (i64 j = 0; j < n; ++j) c[Cx(rj + k, j)] = mirror(c[Cx(rj + k, j)], mul_(s, b[Bx(ri + r, j)]));
            }
        } else {
          model_direct_single(t, A, p, ri, rj, alpha, b, c);
          // The mirrored part of a single column goes row by row with a*(alpha*b) and has no
          // partial sums, unlike the one-based kernels, where it is a split dot product.
          for (i64 r = 0; r < lb; ++r) {
            const T u = mul_(alpha, b[ri + r]);
            for (i64 k = 0; k < lb; ++k) c[rj + k] = mirror(c[rj + k], mul_(A.v(p, r, k), u));
          }
        }
        continue;
      }
      for (i64 r = 0; r < lb; ++r) {
        // The strict entries of row r inside the kept triangle: for lower with lb = 3, row 0 has
        // none and row 2 has columns 0 and 1.
        std::vector<i64> ks;
        for (i64 k = 0; k < lb; ++k)
          if (lower ? k < r : k > r) ks.push_back(k);
        if (n != 1) {
          for (i64 k : ks) {
            const T s = mul_(alpha, A.v(p, r, k));
            for (i64 j = 0; j < n; ++j) {
              c[Cx(ri + r, j)] = add_(c[Cx(ri + r, j)], mul_(s, b[Bx(ri + k, j)]));
              c[Cx(ri + k, j)] = mirror(c[Cx(ri + k, j)], mul_(s, b[Bx(ri + r, j)]));
            }
          }
          // The diagonal entry comes after the strict entries of its row, and a skew product
          // leaves it out.
          if (!skew) {
            const T s = mul_(alpha, A.v(p, r, r));
            for (i64 j = 0; j < n; ++j) c[Cx(ri + r, j)] = add_(c[Cx(ri + r, j)], mul_(s, b[Bx(ri + r, j)]));
          }
        } else {
          // An empty strict part is skipped completely, because adding a sum of +0 would turn a -0
          // in C into +0.
          if (!ks.empty()) {
            const T u = mul_(alpha, b[ri + r]);
            // The mirrored terms of the row are written first, one by one; the direct terms then
            // go through the split sum, which starts from zero and reaches C in a single addition.
            for (i64 k : ks) c[ri + k] = mirror(c[ri + k], mul_(A.v(p, r, k), u));
            const T sigma = grouped_sum<T>(g.ways, g.group, g.adjacent, static_cast<i64>(ks.size()), T{}, [&](i64 e) {
              return mul_(mul_(alpha, A.v(p, r, ks[e])), b[ri + ks[e]]);
            });
            c[ri + r] = add_(c[ri + r], sigma);
          }
          if (!skew) c[ri + r] = add_(c[ri + r], mul_(mul_(alpha, A.v(p, r, r)), b[ri + r]));
        }
      }
    }
}

// The triangular products; the unit diagonal once for every block row, at its first stored
// diagonal block or after its walk.
template <class T>
void model_triangular(char t, i64 op, i64 tri, i64 dg, const bsr<T>& A, i64 n, T alpha, const std::vector<T>& b,
                      i64 ldb, std::vector<T>& c, i64 ldc) {
  const i64 lb = A.lb, m = A.mb;
  if (m <= 0 || n <= 0 || lb <= 0) return;
  const bool lower = tri == 1, tr = op != 1, stored = dg == 1;
  const rows_at Bx{n, ldb}, Cx{n, ldc};
  const grouping g = triangular_grouping(t);
  for (i64 i = 0; i < m; ++i) {
    const i64 ri = i * lb;
    // As in the one-based model, the flag starts as true for a stored diagonal, which disables the
    // identity.
    bool unit_done = stored;
    // Adds alpha*b to the n columns of the block row, reading no matrix value.
    auto unit = [&] {
      for (i64 r = 0; r < lb; ++r)
        for (i64 j = 0; j < n; ++j) c[Cx(ri + r, j)] = add_(c[Cx(ri + r, j)], mul_(alpha, b[Bx(ri + r, j)]));
      unit_done = true;
    };
    for (i64 p = A.first(i + 1); p < A.last(i + 1); ++p) {
      const i64 J = A.col0(p), rj = J * lb;
      if (lower ? J > i : J < i) continue;
      if (J == i && !stored) {
        if (!unit_done) unit();
        continue;
      }
      // The triangle inside a diagonal block includes the diagonal; blocks off the diagonal are
      // used whole.
      const auto used = [&](i64 r, i64 k) { return J != i || (lower ? k <= r : k >= r); };
      if (n != 1) {
        for (i64 r = 0; r < lb; ++r)
          for (i64 k = 0; k < lb; ++k) {
            if (!used(r, k)) continue;
            const T s = mul_(alpha, A.v(p, r, k));
            for (i64 j = 0; j < n; ++j) {
              // Both operations share the walk and the factor alpha*a. The transposed one swaps
              // target and source, so entry (r, k) takes B of row r to C of row k.
              T& y = tr ? c[Cx(rj + k, j)] : c[Cx(ri + r, j)];
              y = add_(y, mul_(s, b[tr ? Bx(ri + r, j) : Bx(rj + k, j)]));
            }
          }
      } else if (tr) {
        for (i64 r = 0; r < lb; ++r) {
          // Alpha goes to b first and the entries of the row are scattered one at a time, hence no
          // partial sums in the transposed single column.
          const T u = mul_(alpha, b[ri + r]);
          for (i64 k = 0; k < lb; ++k)
            if (used(r, k)) c[rj + k] = add_(c[rj + k], mul_(A.v(p, r, k), u));
        }
      } else if (J != i) {
        model_direct_single(t, A, p, ri, rj, alpha, b, c);
      } else {
        for (i64 r = 0; r < lb; ++r) {
          std::vector<i64> ks;
          for (i64 k = 0; k < lb; ++k)
            if (used(r, k)) ks.push_back(k);
          // The split sum starts from the old C value here, not from zero as in the symmetric
          // model, so small terms that fall into sum 0 can vanish beside a large C.
          c[ri + r] = grouped_sum<T>(g.ways, g.group, g.adjacent, static_cast<i64>(ks.size()), c[ri + r],
                                     [&](i64 e) { return mul_(mul_(alpha, A.v(p, r, ks[e])), b[ri + ks[e]]); });
        }
      }
    }
    if (!unit_done) unit();
  }
}

// NaN in every value a zero-based kind never reads.
template <class T>
void poison_zero(bsr<T>& A, const char* kind, i64 tri, i64 second) {
  const std::string k = kind;
  // Covers the triangle that is not chosen; the loop below adds the entries that go unread because
  // of the kind and its flags.
  poison_unread(A, tri == 1 ? 'l' : 'u');
  for (i64 i = 1; i <= A.mb; ++i)
    for (i64 p = A.first(i); p < A.last(i); ++p) {
      if (A.col0(p) != i - 1) continue;
      for (i64 r = 0; r < A.lb; ++r)
        for (i64 q = 0; q < A.lb; ++q) {
          // second is the diagonal flag of sym or the diagonal kind of tr. Symmetric flag 0 and a
          // non-stored triangular diagonal leave the full diagonal block unread, while skew leaves
          // just the entries with r equal to q.
          const bool unread = (k == "sym" && second == 0) || (k == "skew" && r == q) || (k == "tr" && second != 1);
          if (unread) A.values[A.at(p, r, q)] = nan_v<T>();
        }
    }
}

// Every zero-based kind, every flag value, bit for bit against the model, both builds equal to
// it, canaries around C, NaN in every unread value.
template <class T>
void zero_based_bits(const char* kind) {
  const char t = vt::value<T>::letter;
  const std::string k = kind;
  vt::Rng rng(4600 + t + 7 * static_cast<int>(k.size()));
  // The flag lists are in the order call_zero passes them: triangle and diagonal flag for sym,
  // triangle for skew, and operation, triangle and diagonal kind for tr.
  std::vector<std::vector<i64>> flag_sets;
  if (k == "sym")
    for (i64 tri : {1, 0, 2, -1})
      for (i64 d : {1, 0, -1}) flag_sets.push_back({tri, d});
  if (k == "skew")
    for (i64 tri : {1, 0, 2, -1}) flag_sets.push_back({tri});
  if (k == "tr")
    for (i64 op : {1, 0, 2})
      for (i64 tri : {1, 0, -1})
        for (i64 d : {1, 0, -1}) flag_sets.push_back({op, tri, d});
  for (i64 lb : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17})
    for (i64 n : {1, 2, 5})
      for (const auto& fl : flag_sets) {
        shape s;
        s.mb = 5, s.nb = 5, s.lb = lb, s.form = 0, s.base = lb % 3 == 0 ? 7 : (lb % 3 == 1 ? 0 : 1), s.gap = lb % 2;
        s.empty_rows = 0.25;
        bsr<T> A = random_bsr<T>(rng, s);
        // The triangle is the first flag except for tr, where the operation precedes it. Skew has
        // no second flag and passes 0, which poison_zero ignores for that kind.
        poison_zero(A, kind, fl[k == "tr" ? 1 : 0], k == "sym" ? fl[1] : k == "tr" ? fl[2] : 0);
        const i64 rows = s.mb * lb, ld = n == 1 ? 1 : n + 3;
        // Exact size of the row-major operand: the last row has no padding, and one column is
        // contiguous. With rows = 10, n = 2 and ld = 5 that is 9*5 + 2 = 47.
        const i64 size = n == 1 ? rows : (rows - 1) * ld + n;
        const std::vector<T> b = random_vector<T>(rng, size), c0 = random_vector<T>(rng, size);
        const T alpha = make<T>(0.5 + rng.uniform(0, 1), rng.uniform());
        std::vector<T> want = c0;
        if (k == "tr") model_triangular(t, fl[0], fl[1], fl[2], A, n, alpha, b, ld, want, ld);
        else model_mirrored(t, k == "skew", fl[0], k == "sym" ? fl[1] : 1, A, n, alpha, b, ld, want, ld);
        for (int bits : {64, 32}) {
          vt::Guarded<T> gc(c0.size(), 8);
          gc.assign(c0);
          if (bits == 64) call_zero<T, std::int64_t>(kind, fl, A, n, alpha, b.data(), ld, gc.data(), ld);
          else call_zero<T, std::int32_t>(kind, fl, A, n, alpha, b.data(), ld, gc.data(), ld);
          ASSERT_TRUE(gc.canaries_intact());
          const std::vector<T> got = gc.values();
          for (size_t e = 0; e < got.size(); ++e) {
            // In the message a 9 stands for a flag that the kind does not have.
            ASSERT_TRUE(vt::same_bits(got[e], want[e]))
                << mm_name(t, 0, bits, kind) << " lb " << lb << " n " << n << " flags " << fl[0] << " "
                << (fl.size() > 1 ? fl[1] : 9) << " " << (fl.size() > 2 ? fl[2] : 9) << " element " << e;
            ASSERT_FALSE(is_nan_v(got[e]));
          }
        }
      }
}
TEST(BsrMmZeroBased, SymmetricModelBitsSingle) { zero_based_bits<float>("sym"); }
TEST(BsrMmZeroBased, SymmetricModelBitsDouble) { zero_based_bits<double>("sym"); }
TEST(BsrMmZeroBased, SymmetricModelBitsComplex8) { zero_based_bits<vek_complex8>("sym"); }
TEST(BsrMmZeroBased, SymmetricModelBitsComplex16) { zero_based_bits<vek_complex16>("sym"); }
TEST(BsrMmZeroBased, SkewModelBitsSingle) { zero_based_bits<float>("skew"); }
TEST(BsrMmZeroBased, SkewModelBitsDouble) { zero_based_bits<double>("skew"); }
TEST(BsrMmZeroBased, SkewModelBitsComplex8) { zero_based_bits<vek_complex8>("skew"); }
TEST(BsrMmZeroBased, SkewModelBitsComplex16) { zero_based_bits<vek_complex16>("skew"); }
TEST(BsrMmZeroBased, TriangularModelBitsSingle) { zero_based_bits<float>("tr"); }
TEST(BsrMmZeroBased, TriangularModelBitsDouble) { zero_based_bits<double>("tr"); }
TEST(BsrMmZeroBased, TriangularModelBitsComplex8) { zero_based_bits<vek_complex8>("tr"); }
TEST(BsrMmZeroBased, TriangularModelBitsComplex16) { zero_based_bits<vek_complex16>("tr"); }

// Builds a square zero-based matrix from literals. Blocks are row-major here, so {1, 2, 3, 4} is
// [[1, 2], [3, 4]], the transpose of what the one-based examples would read.
template <class T>
bsr<T> zero_bsr(i64 mb, i64 lb, std::vector<i64> begin, std::vector<i64> end, std::vector<i64> cols,
                std::vector<T> values) {
  bsr<T> A;
  A.mb = mb, A.nb = mb, A.lb = lb, A.form = 0, A.begin = begin, A.end = end, A.cols = cols, A.values = values;
  return A;
}

// The symmetric kernels' examples: the unused triangle of a diagonal block is never read.
TEST(BsrMmZeroBased, SymmetricExamples) {
  using v = std::vector<double>;
  const auto run = [](const bsr<double>& A, i64 tri, i64 d, i64 n, v b, v c, i64 ld) {
    call_zero<double, std::int64_t>("sym", {tri, d}, A, n, 1.0, b.data(), ld, c.data(), ld);
    return c;
  };
  const double q = NAN;
  // Lower reads [[4, .], [3, 5]] and mirrors the 3: 4 + 6 = 10 and 3 + 10 = 13. A read of the
  // upper entry would turn the result into NaN.
  const auto L = zero_bsr<double>(1, 2, {0}, {1}, {0}, {4, q, 3, 5});
  EXPECT_EQ(run(L, 1, 1, 1, {1, 2}, {0, 0}, 1), (v{10, 13}));
  EXPECT_EQ(run(L, 1, 1, 2, {1, 0, 2, 0}, {0, 0, 0, 0}, 2), (v{10, 0, 13, 0}));
  const auto U = zero_bsr<double>(1, 2, {0}, {1}, {0}, {4, 99, q, 5});
  // Upper mirrors the 99: 4 + 198 = 202 and 99 + 10 = 109. The diagonal flag 2 is treated like 1.
  EXPECT_EQ(run(U, 0, 2, 1, {1, 2}, {0, 0}, 1), (v{202, 109}));
  // diagonal_blocks_flag 0: a matrix of diagonal blocks only leaves C as it is.
  EXPECT_EQ(run(zero_bsr<double>(1, 2, {0}, {1}, {0}, {q, q, q, q}), 1, 0, 1, {1, 2}, {3, 4}, 1), (v{3, 4}));
  // lb = 1, off-diagonal a = 3 at (1, 0) and diagonal 2 at (0, 0): both rows, the diagonal once.
  const auto O = zero_bsr<double>(2, 1, {7, 8}, {8, 9}, {0, 0}, {2, 3});
  EXPECT_EQ(run(O, 1, 1, 1, {1, 10}, {0, 0}, 1), (v{32, 3}));
  // No conjugation: an imaginary unit off the diagonal adds i to its row and to the mirrored one.
  const auto Z = zero_bsr<vek_complex16>(2, 1, {0, 1}, {1, 2}, {0, 0}, {{0, 1}, {0, 1}});
  std::vector<vek_complex16> bz(2, vek_complex16{1, 0}), cz(2, vek_complex16{0, 0});
  call_zero<vek_complex16, std::int32_t>("sym", {1, 1}, Z, 1, vek_complex16{1, 0}, bz.data(), 1, cz.data(), 1);
  EXPECT_EQ(cz[0].re, 0.0);
  EXPECT_EQ(cz[0].im, 2.0);
  EXPECT_EQ(cz[1].re, 0.0);
  EXPECT_EQ(cz[1].im, 1.0);
}

// The skew-symmetric kernels' examples: no diagonal entry is read.
TEST(BsrMmZeroBased, SkewExamples) {
  using v = std::vector<double>;
  const double q = NAN;
  // Lower takes the 5 at (1, 0), giving C(0) = -5*2 = -10 and C(1) = 5*1 = 5; the 8 above the
  // diagonal is not used and both diagonal entries are NaN.
  const auto D = zero_bsr<double>(1, 2, {0}, {1}, {0}, {q, 8, 5, q});
  for (i64 n : {1, 2}) {
    // With n = 2 and ld = 3 the second row starts at index 3, hence the values at 0 and 3 and the
    // buffer of six.
    v b = n == 1 ? v{1, 2} : v{1, 0, 0, 2, 0, 0}, c(n == 1 ? 2 : 6, 0.0);
    call_zero<double, std::int64_t>("skew", {1}, D, n, 1.0, b.data(), 3, c.data(), 3);
    EXPECT_EQ(c[0], -10.0) << n;
    EXPECT_EQ(c[n == 1 ? 1 : 3], 5.0) << n;
  }
  const auto O = zero_bsr<double>(2, 1, {0, 0}, {0, 1}, {0}, {3});
  v b = {1, 2}, c = {0, 0};
  call_zero<double, std::int32_t>("skew", {1}, O, 1, 1.0, b.data(), 1, c.data(), 1);
  EXPECT_EQ(c, (v{-6, 3}));
  const auto Z = zero_bsr<vek_complex8>(2, 1, {0, 0}, {0, 1}, {0}, {{0, 1}});
  std::vector<vek_complex8> bz(2, vek_complex8{1, 0}), cz(2, vek_complex8{0, 0});
  call_zero<vek_complex8, std::int64_t>("skew", {1}, Z, 1, vek_complex8{1, 0}, bz.data(), 1, cz.data(), 1);
  EXPECT_EQ(cz[0].im, -1.0f);
  EXPECT_EQ(cz[1].im, 1.0f);
  EXPECT_EQ(cz[0].re, 0.0f);
  EXPECT_EQ(cz[1].re, 0.0f);
}

// The triangular kernels' examples, the unit diagonal once for every block row (a row without a
// stored diagonal block gets it too), and the partial sums of a long diagonal-block row.
TEST(BsrMmZeroBased, TriangularExamples) {
  using v = std::vector<double>;
  const double q = NAN;
  const auto run = [](const bsr<double>& A, i64 op, i64 tri, i64 d, i64 n, v b, v c, i64 ld) {
    call_zero<double, std::int64_t>("tr", {op, tri, d}, A, n, 1.0, b.data(), ld, c.data(), ld);
    return c;
  };
  // Block row 0 is empty and row 1 holds [[1, 2], [3, 4]] and a NaN diagonal block. On ones, T
  // gives 1, 1, 3 + 1 = 4 and 7 + 1 = 8; transposed it gives 1 + 4 = 5, 1 + 6 = 7, 1 and 1.
  const auto U = zero_bsr<double>(2, 2, {0, 0}, {0, 2}, {0, 1}, {1, 2, 3, 4, q, q, q, q});
  for (i64 d : {0, 2, -1}) {
    EXPECT_EQ(run(U, 1, 1, d, 1, {1, 1, 1, 1}, {0, 0, 0, 0}, 1), (v{1, 1, 4, 8}));
    EXPECT_EQ(run(U, 0, 1, d, 1, {1, 1, 1, 1}, {0, 0, 0, 0}, 1), (v{5, 7, 1, 1}));
    EXPECT_EQ(run(U, 1, 1, d, 2, {1, 0, 1, 0, 1, 0, 1, 0}, v(8, 0.0), 2), (v{1, 0, 1, 0, 4, 0, 8, 0}));
    EXPECT_EQ(run(U, 0, 1, d, 2, {1, 0, 1, 0, 1, 0, 1, 0}, v(8, 0.0), 2), (v{5, 0, 7, 0, 1, 0, 1, 0}));
  }
  // With a stored diagonal, row 0 has no diagonal block and stays 0. Row 1 gives 3 + 5 = 8 and 7 +
  // 15 = 22; transposed the results are 4, 6, 5 + 7 = 12 and 8. The NaN above the diagonal must
  // not be read.
  const auto S = zero_bsr<double>(2, 2, {0, 0}, {0, 2}, {0, 1}, {1, 2, 3, 4, 5, q, 7, 8});
  EXPECT_EQ(run(S, 1, 1, 1, 1, {1, 1, 1, 1}, {0, 0, 0, 0}, 1), (v{0, 0, 8, 22}));
  EXPECT_EQ(run(S, 0, 1, 1, 1, {1, 1, 1, 1}, {0, 0, 0, 0}, 1), (v{4, 6, 12, 8}));
  EXPECT_EQ(run(S, 1, 1, 1, 2, {1, 0, 1, 0, 1, 0, 1, 0}, v(8, 0.0), 2), (v{0, 0, 0, 0, 8, 0, 22, 0}));
  // Two stored diagonal blocks under a unit diagonal: the identity once.
  const auto T2 = zero_bsr<double>(1, 1, {0}, {2}, {0, 0}, {q, q});
  EXPECT_EQ(run(T2, 1, 0, 0, 1, {3}, {0}, 1), (v{3}));
  // The complex members: alpha = i, [i, -1 + 2i] with T, [-2 + i, 2i] with T^T.
  for (int bits : {64, 32}) {
    const auto Z = zero_bsr<vek_complex16>(2, 1, {0, 1}, {1, 2}, {0, 0}, {{q, q}, {0, 1}});
    const std::vector<vek_complex16> bz = {{1, 0}, {2, 0}};
    for (i64 op : {1, 0}) {
      std::vector<vek_complex16> cz(2, vek_complex16{0, 0});
      if (bits == 64) call_zero<vek_complex16, std::int64_t>("tr", {op, 1, 0}, Z, 1, {0, 1}, bz.data(), 1, cz.data(), 1);
      else call_zero<vek_complex16, std::int32_t>("tr", {op, 1, 0}, Z, 1, {0, 1}, bz.data(), 1, cz.data(), 1);
      const std::vector<double> want = op == 1 ? std::vector<double>{0, 1, -1, 2} : std::vector<double>{-2, 1, 0, 2};
      EXPECT_EQ((std::vector<double>{cz[0].re, cz[0].im, cz[1].re, cz[1].im}), want) << op << " " << bits;
    }
    // No conjugation: lb = 2, upper, stored diagonal, [[1 + i, 2], [3, 4i]], B = [1, i].
    const auto N = zero_bsr<vek_complex8>(1, 2, {0}, {1}, {0}, {{1, 1}, {2, 0}, {q, q}, {0, 4}});
    const std::vector<vek_complex8> bn = {{1, 0}, {0, 1}, {0, 0}, {0, 0}};
    for (i64 op : {1, 0})
      for (i64 n : {1, 2}) {
        std::vector<vek_complex8> cn(4, vek_complex8{0, 0});
        const std::vector<vek_complex8> bb = n == 1 ? bn : std::vector<vek_complex8>{{1, 0}, {0, 0}, {0, 1}, {0, 0}};
        call_zero<vek_complex8, std::int64_t>("tr", {op, 0, 1}, N, n, {1, 0}, bb.data(), 2, cn.data(), 2);
        const vek_complex8 c0 = cn[0], c1 = n == 1 ? cn[1] : cn[2];
        // For op 1, (1 + i)*1 + 2*i = 1 + 3i and 4i*i = -4. Transposed, the first is 1 + i and the
        // second 2*1 + 4i*i = -2. Conjugated entries would change the signs of the imaginary
        // parts.
        const std::vector<float> want = op == 1 ? std::vector<float>{1, 3, -4, 0} : std::vector<float>{1, 1, -2, 0};
        EXPECT_EQ((std::vector<float>{c0.re, c0.im, c1.re, c1.im}), want) << op << " " << n;
        // The second column of B is zero, so the second column of C must stay zero; results
        // leaking between columns would show here.
        if (n == 2) EXPECT_TRUE(cn[1].re == 0 && cn[1].im == 0 && cn[3].re == 0 && cn[3].im == 0);
      }
  }
}

// The absorption probes: eight or nine ones onto a large start show the grouping of each member's
// row sums (1e16 in double, 2^24 in single precision).
TEST(BsrMmZeroBased, RowSumGrouping) {
  // tr, T, upper, stored diagonal, n = 1, lb = 9: row 0 has nine terms onto the old C(0).
  const auto probe_tr = [](auto big) {
    using T = decltype(big);
    bsr<T> A = zero_bsr<T>(1, 9, {0}, {1}, {0}, std::vector<T>(81, make<T>(0, 0)));
    // Row 0 of the 9 x 9 block is all ones and the other rows are zero, so C(0) collects nine
    // terms of 1 on top of the large start.
    for (int k = 0; k < 9; ++k) A.values[k] = make<T>(1, 0);
    std::vector<T> b(9, make<T>(1, 0)), c(9, make<T>(0, 0));
    c[0] = big;
    call_zero<T, std::int64_t>("tr", {1, 0, 1}, A, 1, make<T>(1, 0), b.data(), 1, c.data(), 1);
    return vt::re(c[0]);
  };
  // Eight sums (d, s): P0 = big + 1 absorbs its term, the other seven give 6 beside it, and the
  // ninth term rounds big + 7 up to big + 8.
  EXPECT_EQ(probe_tr(1e16), 1e16 + 8);
  EXPECT_EQ(probe_tr(vek_complex16{1e16, 0}), 1e16);  // one running sum: every 1 absorbed
  EXPECT_EQ(probe_tr(16777216.0f), 16777216.0f + 8);
  EXPECT_EQ(probe_tr(vek_complex8{16777216.0f, 0}), 16777216.0f + 4);  // even sum absorbs, odd 4, the ninth lost
  // sym and skew, upper, n = 1, lb = 9: row 0 of the diagonal block has eight strict terms, the
  // first of them large, summed from zero by the member's split and then added to C(0) = 0.
  const auto probe_sym = [](auto zero, double big, const char* kind) {
    using T = decltype(zero);
    bsr<T> A = zero_bsr<T>(1, 9, {0}, {1}, {0}, std::vector<T>(81, zero));
    for (int k = 1; k < 9; ++k) A.values[k] = make<T>(1, 0);
    std::vector<T> b(9, make<T>(1, 0)), c(9, zero);
    // The large value enters through b, so it is the first strict term of row 0 and lands in
    // partial sum 0 together with whatever else the split sends there.
    b[1] = make<T>(big, 0);
    if (std::string(kind) == "sym") call_zero<T, std::int64_t>(kind, {0, 1}, A, 1, make<T>(1, 0), b.data(), 1, c.data(), 1);
    else call_zero<T, std::int64_t>(kind, {0}, A, 1, make<T>(1, 0), b.data(), 1, c.data(), 1);
    return vt::re(c[0]);
  };
  for (const char* kind : {"sym", "skew"}) {
    // Sum 0 holds 1e16 and absorbs a 1; the other three sums hold 2 each, which joins up to 1e16 +
    // 2 and then + 4.
    EXPECT_EQ(probe_sym(0.0, 1e16, kind), 1e16 + 6) << kind;                    // four sums of eight
    EXPECT_EQ(probe_sym(0.0f, 16777216.0, kind), 16777216.0f + 6) << kind;     // eight sums
    EXPECT_EQ(probe_sym(vek_complex8{0, 0}, 16777216.0, kind), 16777216.0f + 4) << kind;  // even and odd of four
    EXPECT_EQ(probe_sym(vek_complex16{0, 0}, 1e16, kind), 1e16) << kind;       // one running sum
  }
}

// m <= 0 and lb <= 0 return before any array is read: null arrays, C unchanged.
TEST(BsrMmZeroBased, EmptySizesReadNothing) {
  for (const char* kind : {"sym", "skew", "tr"})
    for (auto [m, lb] : {std::pair<i64, i64>{0, 2}, {-1, 2}, {2, 0}, {2, -3}}) {
      // The matrix has sizes and no data. The sizes without a valid product come with n = 2, so m
      // or lb alone must cause the return.
      bsr<vek_complex16> A;
      A.mb = m, A.lb = lb, A.form = 0;
      const std::vector<vek_complex16> b(4, vek_complex16{1, 1});
      std::vector<vek_complex16> c(4, vek_complex16{2, 2});
      const std::string k = kind;
      const std::vector<i64> flags = k == "sym" ? std::vector<i64>{1, 1} : k == "skew" ? std::vector<i64>{1} : std::vector<i64>{1, 1, 0};
      call_zero<vek_complex16, std::int64_t>(kind, flags, A, 2, {1, 0}, b.data(), 2, c.data(), 2, true);
      for (const auto& e : c) EXPECT_TRUE(e.re == 2 && e.im == 2) << kind;
    }
}

TEST(BsrMm, ExportListIsTheMemberTable) {
  // Comparing sets ignores order and repeated lines in the list; a name that is on one side alone
  // fails the test.
  std::set<std::string> table, listed;
  for (char t : {'s', 'd', 'c', 'z'})
    for (int form : {1, 0})
      for (int bits : {64, 32})
        for (const char* kind : {"gen", "diag", "sym", "skew", "tr"}) table.insert(mm_name(t, form, bits, kind));
  // A file that cannot be opened yields no lines, so the comparison fails instead of passing
  // silently.
  std::ifstream in(std::string(VEK_BSR_SOURCE_DIR) + "/tests/exports/expected/spblas_bsr_mm.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  EXPECT_EQ(listed, table);
}

}  // namespace
