// General CSR matrix-vector kinds ng, sg, tg, cg: the reference gemv on the densified matrix,
// the fixed summation orders bit for bit, the identities between shares, builds and index bases,
// the threaded runs of the stand-in threading layer and the edge cases of beta, alpha and ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"

namespace {

using namespace csr_testing;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

// ---- scalar model of the row sums ----
enum class loop { q, o, e };

template <class T> T product(const csr<T>& A, i64 p, const T* x, bool conj) {
  const T v = conj ? conj_v(A.values[p]) : A.values[p];
  return mul_v(v, x[A.cols[p] - 1]);
}

template <class T> T model_sum(const csr<T>& A, i64 r, const T* x, bool conj, loop lp) {
  const i64 p0 = A.first(r), k = A.count(r);
  const int lanes = lp == loop::q ? 4 : lp == loop::o ? 8 : 2;
  const int block = lp == loop::q ? 4 : 8;
  T s{};
  i64 done = 0;
  if (k >= block) {
    std::vector<T> part(static_cast<size_t>(lanes), T{});
    done = k / block * block;
    for (i64 j = 0; j < done; ++j) part[static_cast<size_t>(j % lanes)] = add_v(part[static_cast<size_t>(j % lanes)], product(A, p0 + j, x, conj));
    if (lp == loop::q) s = add_v(add_v(add_v(part[0], part[1]), part[2]), part[3]);
    else if (lp == loop::e) s = add_v(part[0], part[1]);
    else s = add_v(add_v(add_v(part[0], part[2]), add_v(part[4], part[6])), add_v(add_v(part[1], part[3]), add_v(part[5], part[7])));
  }
  for (i64 j = done; j < k; ++j) s = add_v(s, product(A, p0 + j, x, conj));
  return s;
}

template <class T> loop loop_of(bool long_rows) {
  if constexpr (std::is_same_v<T, double>) return long_rows ? loop::o : loop::q;
  if constexpr (std::is_same_v<T, vek_complex8>) return loop::e;
  return loop::q;
}

// y after ng/sg over first..last, as the orders prescribe.
template <class T, class I>
std::vector<T> model_rows(const csr<T>& A, i64 first, i64 last, const T* x, std::vector<T> y, T alpha, T beta, bool conj) {
  if (last < first) return y;
  const I avg = static_cast<I>(static_cast<I>(A.row_end[last - 1] - A.row_begin[first - 1]) / static_cast<I>(last - first + 1));
  const loop lp = loop_of<T>(avg > 8);
  const bool bz = re_of(beta) == 0 && im_of(beta) == 0;
  for (i64 r = first; r <= last; ++r) {
    const T s = model_sum(A, r, x, conj, lp);
    y[r - 1] = bz ? mul_v(alpha, s) : add_v(mul_v(beta, y[r - 1]), mul_v(alpha, s));
  }
  return y;
}

// y after tg/cg over first..last.
template <class T>
std::vector<T> model_scatter(const csr<T>& A, i64 first, i64 last, const T* x, std::vector<T> y, T alpha, T beta, bool conj, i64 n) {
  const bool bz = re_of(beta) == 0 && im_of(beta) == 0;
  for (i64 k = 0; k < n; ++k) y[k] = bz ? T{} : mul_v(y[k], beta);
  for (i64 r = first; r <= last; ++r) {
    if (A.count(r) <= 0) continue;
    const T w = mul_v(x[r - 1], alpha);
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
      const T v = conj ? conj_v(A.values[p]) : A.values[p];
      y[A.cols[p] - 1] = add_v(y[A.cols[p] - 1], mul_v(v, w));
    }
  }
  return y;
}

struct kind {
  const char* code;
  char trans;  // op(A) for the reference gemv: 'N', 'T', 'C', or 'S' (conj(A), not transposed)
  bool scatter;
  bool conj;
};
const kind kinds_real[] = {{"ng__f", 'N', false, false}, {"tg__f", 'T', true, false}};
const kind kinds_cplx[] = {{"ng__f", 'N', false, false}, {"tg__f", 'T', true, false},
                           {"sg__f", 'S', false, true},  {"cg__f", 'C', true, true}};

template <class T> std::vector<kind> kinds_of() {
  if constexpr (vt::is_complex<T>) return {std::begin(kinds_cplx), std::end(kinds_cplx)};
  else return {std::begin(kinds_real), std::end(kinds_real)};
}

// Everything each kind is checked on, for one value type and build.
template <class T, class B>
void check_against_oracle_and_model() {
  vt::Rng rng(7 + vt::value<T>::letter + B::bits);
  struct shape {
    i64 m, n;
    int lo, hi;
    bool dup, sorted;
    i64 base;
    int gap;
    double empty;
  };
  const shape shapes[] = {
      {37, 23, 0, 12, true, false, 1, 0, 0.2},  // duplicates, unsorted, empty rows
      {40, 40, 3, 5, false, true, 0, 2, 0.0},   // around the group of four, base 0, gaps
      {25, 60, 7, 9, false, false, 1, 0, 0.1},  // around the block of eight
      {12, 50, 16, 30, true, true, 5, 1, 0.0},  // long rows, base 5
  };
  for (const shape& s : shapes) {
    gen_options o;
    o.m = s.m, o.n = s.n, o.min_len = s.lo, o.max_len = s.hi, o.duplicates = s.dup, o.sorted = s.sorted;
    o.base = s.base, o.gap = s.gap, o.empty_rows = s.empty;
    const csr<T> A = random_csr<T>(o, rng);
    for (const kind& k : kinds_of<T>()) {
      SCOPED_TRACE(std::string(B::prefix) + vt::value<T>::letter + k.code + " m=" + std::to_string(s.m));
      const i64 xlen = k.scatter ? A.m : A.n, ylen = k.scatter ? A.n : A.m;
      const auto x = random_vector<T>(rng, xlen);
      const auto y0 = random_vector<T>(rng, ylen);
      const T alpha = make<T>(0.75, -0.5), beta = make<T>(-1.25, 0.25);
      vt::Guarded<T> y(static_cast<size_t>(ylen));
      y.assign(y0);
      call_par<T, B>(k.code, A, 1, A.m, alpha, x.data(), y.data(), beta);
      ASSERT_TRUE(y.canaries_intact());
      // reference gemv on the densified op(A)
      const auto D = dense(A, {}, k.conj);
      std::vector<T> want = y0;
      ref_gemv<T>(k.trans == 'S' ? 'N' : k.trans == 'C' ? 'T' : k.trans, A.m, A.n, alpha, D, x.data(), beta, want.data());
      const auto Dop = k.scatter ? transposed(D, A.m, A.n) : D;
      EXPECT_TRUE(within(y.data(), want.data(), bounds(Dop, ylen, xlen, x.data(), alpha, beta, y0.data()), ylen));
      // the prescribed order, bit for bit
      const auto model = k.scatter ? model_scatter(A, 1, A.m, x.data(), y0, alpha, beta, k.conj, A.n)
                                   : model_rows<T, typename B::I>(A, 1, A.m, x.data(), y0, alpha, beta, k.conj);
      EXPECT_TRUE(same_bits_all(y.data(), model.data(), ylen));
    }
  }
}

TEST(CsrMvGeneral, OracleAndOrderSingle) {
  check_against_oracle_and_model<float, b64>();
  check_against_oracle_and_model<float, b32>();
}
TEST(CsrMvGeneral, OracleAndOrderDouble) {
  check_against_oracle_and_model<double, b64>();
  check_against_oracle_and_model<double, b32>();
}
TEST(CsrMvGeneral, OracleAndOrderSingleComplex) {
  check_against_oracle_and_model<vek_complex8, b64>();
  check_against_oracle_and_model<vek_complex8, b32>();
}
TEST(CsrMvGeneral, OracleAndOrderDoubleComplex) {
  check_against_oracle_and_model<vek_complex16, b64>();
  check_against_oracle_and_model<vek_complex16, b32>();
}

// The double ng chooses its loop from the share's average row length: 8 takes loop Q, 9 loop O.
template <class B> void check_threshold() {
  // One row of 16 entries with values that make the two orders round differently.
  std::vector<std::pair<i64, double>> row;
  for (int j = 0; j < 16; ++j) row.push_back({j + 1, j % 2 ? 1e-16 * (j + 1) : 1.0 + j});
  const auto x = std::vector<double>(16, 1.0);
  // Share of two rows: 16 + 0 entries (average 8) and 16 + 2 entries (average 9).
  for (int extra : {0, 2}) {
    std::vector<std::pair<i64, double>> second;
    for (int j = 0; j < extra; ++j) second.push_back({j + 1, 0.5});
    const auto A = from_rows<double>(16, {row, second});
    std::vector<double> y(2, 0.0);
    call_par<double, B>("ng__f", A, 1, 2, 1.0, x.data(), y.data(), 0.0);
    const auto q = model_sum(A, 1, x.data(), false, loop::q), o = model_sum(A, 1, x.data(), false, loop::o);
    ASSERT_FALSE(vt::same_bits(q, o)) << "fixture does not separate the two orders";
    EXPECT_BITEQ(y[0], extra == 0 ? q : o) << "average " << (16 + extra) / 2;
  }
  // One row alone: 8 entries take loop Q, 9 loop O (each row of 8 or 9 differs only when long).
  for (int len : {8, 9}) {
    std::vector<std::pair<i64, double>> r;
    for (int j = 0; j < len; ++j) r.push_back({j + 1, j % 8 == 0 ? 1.0 : j % 8 == 4 ? -1.0 : 1e-17 * (j + 1 + len)});
    const auto A = from_rows<double>(16, {r});
    double y = 0;
    call_par<double, B>("ng__f", A, 1, 1, 1.0, x.data(), &y, 0.0);
    EXPECT_BITEQ(y, model_sum(A, 1, x.data(), false, len == 8 ? loop::q : loop::o));
  }
}
TEST(CsrMvGeneral, DoubleLoopFollowsAverageRowLength) {
  check_threshold<b64>();
  check_threshold<b32>();
}

// The double ng has a body of its own for every row length up to 8 (loop Q) and up to 16 (loop
// O), and the loops for longer rows: every length from 0 to 18 in both loops, bit for bit against
// the model, both builds, beta zero and not. Entries +1 and -1 at offsets 0 and 4 (mod 8) and tiny
// ones between: loop Q cancels the ones within a partial sum and keeps the tiny entries, loop O
// adds the tiny entries to the ones and loses them, so another order gives other bits (checked for
// lengths where the two loops differ).
template <class B> void check_every_row_length() {
  vt::Rng rng(31);
  std::vector<std::vector<std::pair<i64, double>>> rows;
  const i64 n = 40;
  for (int len = 0; len <= 18; ++len) {
    std::vector<std::pair<i64, double>> r;
    for (int j = 0; j < len; ++j) r.push_back({1 + (7 * j + len) % n, j % 8 == 0 ? 1.0 : j % 8 == 4 ? -1.0 : 1e-17 * (j + 1 + len)});
    rows.push_back(r);
  }
  const auto x = std::vector<double>(static_cast<size_t>(n), 1.0);
  // Loop Q: three empty rows bring the average to 171 / 22 = 7; loop O: a row of 60 entries to
  // 231 / 20 = 11.
  for (bool long_rows : {false, true}) {
    auto share = rows;
    if (long_rows) {
      std::vector<std::pair<i64, double>> r;
      for (int j = 0; j < 60; ++j) r.push_back({1 + j % n, rng.uniform()});
      share.push_back(r);
    } else {
      share.insert(share.end(), 3, {});
    }
    const auto A = from_rows<double>(n, share);
    for (int len : {8, 16})
      ASSERT_FALSE(vt::same_bits(model_sum(A, len + 1, x.data(), false, loop::q), model_sum(A, len + 1, x.data(), false, loop::o)))
          << "fixture does not separate the two orders at length " << len;
    for (double beta : {0.0, -0.75}) {
      SCOPED_TRACE(std::string(B::prefix) + (long_rows ? " loop O" : " loop Q") + " beta " + std::to_string(beta));
      const auto y0 = random_vector<double>(rng, A.m);
      vt::Guarded<double> y(static_cast<size_t>(A.m));
      y.assign(y0);
      call_par<double, B>("ng__f", A, 1, A.m, 1.25, x.data(), y.data(), beta);
      ASSERT_TRUE(y.canaries_intact());
      const auto model = model_rows<double, typename B::I>(A, 1, A.m, x.data(), y0, 1.25, beta, false);
      EXPECT_TRUE(same_bits_all(y.data(), model.data(), A.m));
    }
  }
}
TEST(CsrMvGeneral, DoubleEveryRowLengthBothLoops) {
  check_every_row_length<b64>();
  check_every_row_length<b32>();
}

// Disjoint shares of a row kind together give one whole call's bits; shares of a scatter kind,
// each with its own y (beta for the first, zero for the others) and added in order, give the
// same as that sum of the kernel's own calls, and the whole call to rounding.
template <class T> void check_identities() {
  vt::Rng rng(99);
  gen_options o;
  o.m = 48, o.n = 31, o.empty_rows = 0.1, o.duplicates = true;
  // Rows of 9..14 entries: every share of them averages 9 or more, so the double ng takes loop O
  // in each and the shares must agree with the whole call. Empty rows (other types only) would
  // pull a share's average down.
  o.min_len = 9, o.max_len = 14;
  if (std::is_same_v<T, double>) o.empty_rows = 0.0;
  const csr<T> A = random_csr<T>(o, rng);
  const csr<T> A0 = rebased(A, -1);  // base 0
  const T alpha = make<T>(1.5, 0.5), beta = make<T>(0.5, -2.0);
  for (const kind& k : kinds_of<T>()) {
    SCOPED_TRACE(std::string(1, vt::value<T>::letter) + k.code);
    const i64 xlen = k.scatter ? A.m : A.n, ylen = k.scatter ? A.n : A.m;
    const auto x = random_vector<T>(rng, xlen);
    const auto y0 = random_vector<T>(rng, ylen);
    std::vector<T> whole = y0, whole32 = y0, based0 = y0;
    call_par<T, b64>(k.code, A, 1, A.m, alpha, x.data(), whole.data(), beta);
    call_par<T, b32>(k.code, A, 1, A.m, alpha, x.data(), whole32.data(), beta);
    call_par<T, b64>(k.code, A0, 1, A.m, alpha, x.data(), based0.data(), beta);
    EXPECT_TRUE(same_bits_all(whole.data(), whole32.data(), ylen)) << "64-bit vs 32-bit build";
    EXPECT_TRUE(same_bits_all(whole.data(), based0.data(), ylen)) << "row_begin base 1 vs 0";
    const i64 cuts[] = {0, 7, 8, 30, 48};
    if (!k.scatter) {
      std::vector<T> pieces = y0;
      for (int c = 0; c + 1 < 5; ++c) call_par<T, b64>(k.code, A, cuts[c] + 1, cuts[c + 1], alpha, x.data(), pieces.data(), beta);
      EXPECT_TRUE(same_bits_all(whole.data(), pieces.data(), ylen)) << "disjoint shares";
      for (int threads : {1, 3, 8}) {
        std::vector<T> thr = y0;
        ASSERT_EQ(0, (run_threads<T, b32>(k.code, VEK_SPBLAS_MV_GATHER, threads, A, alpha, x.data(), thr.data(), beta)));
        EXPECT_TRUE(same_bits_all(whole.data(), thr.data(), ylen)) << threads << " threads";
      }
    } else {
      std::vector<T> sum = y0;
      call_par<T, b64>(k.code, A, 1, 12, alpha, x.data(), sum.data(), beta);
      std::vector<T> other(static_cast<size_t>(ylen), make<T>(nan_v, nan_v));
      call_par<T, b64>(k.code, A, 13, A.m, alpha, x.data(), other.data(), T{});
      for (i64 i = 0; i < ylen; ++i) sum[i] = add_v(sum[i], other[i]);
      std::vector<T> thr = y0;
      ASSERT_EQ(0, (run_threads<T, b64>(k.code, VEK_SPBLAS_MV_SCATTER, 4, A, alpha, x.data(), thr.data(), beta)));
      const auto D = dense(A, {}, k.conj);
      EXPECT_TRUE(within(thr.data(), whole.data(), bounds(transposed(D, A.m, A.n), ylen, xlen, x.data(), alpha, beta, y0.data()), ylen));
      EXPECT_TRUE(within(sum.data(), whole.data(), bounds(transposed(D, A.m, A.n), ylen, xlen, x.data(), alpha, beta, y0.data()), ylen));
      // two threads split exactly at row 24
      std::vector<T> two = y0, model = y0;
      ASSERT_EQ(0, (run_threads<T, b64>(k.code, VEK_SPBLAS_MV_SCATTER, 2, A, alpha, x.data(), two.data(), beta)));
      call_par<T, b64>(k.code, A, 1, 24, alpha, x.data(), model.data(), beta);
      std::fill(other.begin(), other.end(), T{});
      call_par<T, b64>(k.code, A, 25, 48, alpha, x.data(), other.data(), T{});
      for (i64 i = 0; i < ylen; ++i) model[i] = add_v(model[i], other[i]);
      EXPECT_TRUE(same_bits_all(two.data(), model.data(), ylen)) << "private outputs summed";
    }
  }
}
TEST(CsrMvGeneral, IdentitiesSingle) { check_identities<float>(); }
TEST(CsrMvGeneral, IdentitiesDouble) { check_identities<double>(); }
TEST(CsrMvGeneral, IdentitiesSingleComplex) { check_identities<vek_complex8>(); }
TEST(CsrMvGeneral, IdentitiesDoubleComplex) { check_identities<vek_complex16>(); }

// The edge cases of ranges, beta and alpha.
template <class T, class B> void check_edges() {
  SCOPED_TRACE(std::string(B::prefix) + vt::value<T>::letter);
  vt::Rng rng(5);
  gen_options o;
  o.m = 6, o.n = 6, o.min_len = 1, o.max_len = 5, o.diagonal = true;
  csr<T> A = random_csr<T>(o, rng);
  A.row_end[2] = A.row_begin[2];  // row 3 empty
  auto x = random_vector<T>(rng, 6);
  const T one = make<T>(1.0), nanv = make<T>(nan_v, 0.0);
  for (const kind& k : kinds_of<T>()) {
    SCOPED_TRACE(k.code);
    // empty range: row kinds write nothing, scatter kinds still run the beta pass
    vt::Guarded<T> y(6);
    y.assign(std::vector<T>(6, make<T>(2.0, 1.0)));
    call_par<T, B>(k.code, A, 4, 3, one, x.data(), y.data(), make<T>(3.0));
    ASSERT_TRUE(y.canaries_intact());
    for (int i = 0; i < 6; ++i) EXPECT_BITEQ(y[i], k.scatter ? make<T>(6.0, 3.0) : make<T>(2.0, 1.0));
    // beta -0 and (0, -0): the zero path, NaN in y does not survive
    for (T bz : {make<T>(-0.0, 0.0), make<T>(0.0, -0.0)}) {
      y.assign(std::vector<T>(6, nanv));
      call_par<T, B>(k.code, A, 1, 6, one, x.data(), y.data(), bz);
      for (int i = 0; i < 6; ++i) EXPECT_FALSE(is_nan_v(y[i])) << "element " << i;
      if (!k.scatter) EXPECT_BITEQ(y[2], T{});  // empty row: alpha*0
    }
    // beta NaN (or one NaN part): every element the call touches becomes NaN
    for (T bn : {make<T>(nan_v, 0.0), make<T>(0.0, nan_v)}) {
      if (!is_nan_v(bn)) continue;  // the real types have no second part
      y.assign(std::vector<T>(6, one));
      call_par<T, B>(k.code, A, 1, 6, one, x.data(), y.data(), bn);
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(is_nan_v(y[i])) << "element " << i;
    }
    // alpha 0 with an infinity in x: 0*inf reaches the rows that use it
    auto xi = x;
    xi[0] = make<T>(inf_v);  // column 1 (row kinds) or row 1 (scatter kinds)
    y.assign(std::vector<T>(6, one));
    call_par<T, B>(k.code, A, 1, 6, T{}, xi.data(), y.data(), one);
    if (k.scatter) {
      for (i64 p = A.first(1); p < A.first(1) + A.count(1); ++p) EXPECT_TRUE(is_nan_v(y[A.cols[p] - 1]));
    } else {
      EXPECT_TRUE(is_nan_v(y[0]));  // row 1 holds its diagonal, column 1
    }
    // scatter kinds with n <= 0: no beta pass, the rows still add into the old y
    if (k.scatter) {
      y.assign(std::vector<T>(6, nanv));
      std::vector<T> y1(6, one);
      call_par<T, B>(k.code, A, 1, 6, one, x.data(), y1.data(), T{}, 0);
      auto want = model_scatter(A, 1, 6, x.data(), std::vector<T>(6, one), one, one, k.conj, 0);
      EXPECT_TRUE(same_bits_all(y1.data(), want.data(), 6));
    }
  }
}
TEST(CsrMvGeneral, Edges) {
  check_edges<float, b64>();
  check_edges<float, b32>();
  check_edges<double, b64>();
  check_edges<double, b32>();
  check_edges<vek_complex8, b64>();
  check_edges<vek_complex8, b32>();
  check_edges<vek_complex16, b64>();
  check_edges<vek_complex16, b32>();
}

// A column repeated within a row counts once per occurrence in the transposed kinds too.
template <class T, class B> void check_repeated_columns() {
  const T a = make<T>(1.0, 0.5), b = make<T>(2.0, -1.0), c = make<T>(0.25, 0.0);
  const auto A = from_rows<T>(3, {{{2, a}, {2, b}}, {{1, c}, {3, a}, {1, b}}});
  const std::vector<T> x = {make<T>(1.0, 1.0), make<T>(-2.0, 0.5)};
  for (const kind& k : kinds_of<T>()) {
    if (!k.scatter) continue;
    std::vector<T> y(3, T{});
    call_par<T, B>(k.code, A, 1, 2, make<T>(1.0), x.data(), y.data(), T{});
    const auto want = model_scatter(A, 1, 2, x.data(), std::vector<T>(3, T{}), make<T>(1.0), T{}, k.conj, 3);
    EXPECT_TRUE(same_bits_all(y.data(), want.data(), 3)) << k.code;
    // and against the densified sum
    const auto D = dense(A, {}, k.conj);
    std::vector<T> ref(3, T{});
    ref_gemv<T>('T', 2, 3, make<T>(1.0), D, x.data(), T{}, ref.data());
    EXPECT_TRUE(within(y.data(), ref.data(), std::vector<double>(3, 1e-5), 3)) << k.code;
  }
}
TEST(CsrMvGeneral, RepeatedColumnsInScatter) {
  check_repeated_columns<float, b64>();
  check_repeated_columns<double, b32>();
  check_repeated_columns<vek_complex8, b32>();
  check_repeated_columns<vek_complex16, b64>();
}

// sg is conj(A)*x, cg A^H*x and tg A^T*x, on a fixture small enough to state by hand.
TEST(CsrMvGeneral, ConjugationLettersByHand) {
  using T = vek_complex16;
  const auto A = from_rows<T>(2, {{{1, T{1, 2}}, {2, T{0, 1}}}, {{2, T{3, -1}}}});
  const std::vector<T> x = {T{1, 0}, T{0, 1}};
  std::vector<T> y(2);
  call_par<T, b64>("sg__f", A, 1, 2, T{1, 0}, x.data(), y.data(), T{});
  // row 1: (1-2i)*1 + (-i)*(i) = 1-2i + 1 = 2-2i; row 2: (3+i)*i = -1+3i
  EXPECT_BITEQ(y[0], (T{2, -2}));
  EXPECT_BITEQ(y[1], (T{-1, 3}));
  call_par<T, b32>("cg__f", A, 1, 2, T{1, 0}, x.data(), y.data(), T{});
  // A^H x: col 1: (1-2i)*1 = 1-2i; col 2: (-i)*1 + (3+i)*i = -i - 1 + 3i = -1+2i
  EXPECT_BITEQ(y[0], (T{1, -2}));
  EXPECT_BITEQ(y[1], (T{-1, 2}));
  call_par<T, b64>("tg__f", A, 1, 2, T{1, 0}, x.data(), y.data(), T{});
  // A^T x: col 1: 1+2i; col 2: i + (3-i)*i = i + 3i + 1 = 1+4i
  EXPECT_BITEQ(y[0], (T{1, 2}));
  EXPECT_BITEQ(y[1], (T{1, 4}));
}

}  // namespace
