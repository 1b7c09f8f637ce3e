// The mirrored CSR per-thread products: symmetric (ns, cs), Hermitian (nh, th) and anti-symmetric
// (na, ca), every value type, both triangles, both diagonals, both integer builds.
//
// - against the reference gemv on the densified op(A), to a rounding bound;
// - bit for bit against a scalar model of the row passes as they are defined (one sweep with one
//   partial sum for a stored diagonal; the unrolled full sum, the mirrored updates, the total of
//   the other entries and each build's finishing order for the unit and anti-symmetric kinds),
//   fed with the matrix whose excluded entries (other triangle; the diagonal where it is unit or
//   zero) hold 0: the kernels skip those entries, so their values must not matter at all and the
//   rows keep the positional summation of their value type;
// - identities: shares summed over private outputs equal one whole call (exact integer data), the
//   nsun windows, both builds, row_begin base 0 / 1 and gaps between rows;
// - the edge cases of beta, alpha, empty ranges and empty rows.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "vek_test.hpp"

namespace {

using namespace csr_testing;
using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- the variants ----
enum class Kind { symmetric, hermitian, antisymmetric };
enum class Diag { stored, unit, zero };

struct Variant {
  Kind kind;
  char op;  // n, or c (symmetric, anti-symmetric) / t (Hermitian): every value conjugated
  bool lower;
  bool unit;  // symmetric and Hermitian only
  std::string code() const {
    const char k = kind == Kind::symmetric ? 's' : kind == Kind::hermitian ? 'h' : 'a';
    const char d = kind == Kind::antisymmetric ? '_' : unit ? 'u' : 'n';
    return std::string{op, k, lower ? 'l' : 'u', d, 'f'};
  }
  Diag diag() const { return kind == Kind::antisymmetric ? Diag::zero : unit ? Diag::unit : Diag::stored; }
  bool conj_all() const { return op != 'n'; }
  // The nsun members take x and y as windows starting at element range_first.
  bool windowed() const { return kind == Kind::symmetric && op == 'n' && !lower && !unit; }
  bool strict(i64 r, i64 c) const { return lower ? c < r : c > r; }
  // The entry (r, c) is part of A.
  bool used(i64 r, i64 c) const { return strict(r, c) || (c == r && diag() == Diag::stored); }
};

template <class T>
std::vector<Variant> variants() {
  std::vector<Variant> v;
  const bool cplx = vt::is_complex<T>;
  for (char op : cplx ? std::string("nc") : std::string("n"))
    for (bool lower : {true, false}) {
      for (bool unit : {false, true}) v.push_back({Kind::symmetric, op, lower, unit});
      v.push_back({Kind::antisymmetric, op, lower, false});
    }
  if (cplx)
    for (char op : {'n', 't'})
      for (bool lower : {true, false})
        for (bool unit : {false, true}) v.push_back({Kind::hermitian, op, lower, unit});
  return v;
}

std::string label(const Variant& v, int bits) { return v.code() + (bits == 64 ? " (64-bit)" : " (32-bit)"); }

// ---- the scalar model ----
// The forms of a stored value v: in row r's own sum (also on the diagonal), and mirrored into y_c.
template <class T> T gather_form(const Variant& v, T a) { return v.conj_all() ? conj_v(a) : a; }
template <class T> T scatter_form(const Variant& v, T a) {
  const bool conj = v.kind == Kind::hermitian ? !v.conj_all() : v.conj_all();
  return conj ? conj_v(a) : a;
}

// Unrolled full row sum of the unit and anti-symmetric kinds over offsets p0..p0+k-1.
template <class T>
T unrolled_sum(const std::vector<T>& terms) {
  const int k = static_cast<int>(terms.size());
  int group = 4, lanes = 4;
  if constexpr (std::is_same_v<T, double>) group = 8, lanes = 8;
  if constexpr (std::is_same_v<T, c8>) group = 8, lanes = 2;
  T s = T{};
  int p = 0;
  if (k >= group) {
    std::vector<T> l(static_cast<size_t>(lanes), T{});
    for (; p + group <= k; p += group)
      for (int j = 0; j < group; ++j) l[j % lanes] = add_v(l[j % lanes], terms[p + j]);
    if (lanes == 2) s = add_v(l[0], l[1]);
    else if (lanes == 4) s = add_v(add_v(add_v(l[0], l[1]), l[2]), l[3]);
    else s = add_v(add_v(add_v(l[0], l[2]), add_v(l[4], l[6])), add_v(add_v(l[1], l[3]), add_v(l[5], l[7])));
  }
  for (; p < k; ++p) s = add_v(s, terms[p]);
  return s;
}

// The rows first..last over whole vectors (x and y indexed by row and column, one-based), the
// beta pass over y_1..y_n_arg. bits: the build (finishing order of the unit kinds).
template <class T>
void model(const Variant& v, int bits, const csr<T>& A, i64 first, i64 last, T alpha, const std::vector<T>& x,
           std::vector<T>& y, T beta, i64 n_arg) {
  const bool bz = vt::is_complex<T> ? (re_of(beta) == 0 && im_of(beta) == 0) : re_of(beta) == 0;
  for (i64 k = 0; k < n_arg; ++k) y[k] = bz ? T{} : mul_v(y[k], beta);
  for (i64 r = first; r <= last; ++r) {
    const i64 p0 = A.first(r), k = std::max<i64>(A.count(r), 0);
    const T xr = x[r - 1], w = mul_v(alpha, xr);
    auto val = [&](i64 p) { return A.values[p]; };
    if (v.diag() == Diag::stored) {
      T s{};
      for (i64 p = p0; p < p0 + k; ++p) {
        const i64 c = A.cols[p];
        if (v.strict(r, c)) {
          s = add_v(s, mul_v(gather_form(v, val(p)), x[c - 1]));
          y[c - 1] = add_v(y[c - 1], mul_v(w, scatter_form(v, val(p))));
        } else if (c == r) {
          s = add_v(s, mul_v(gather_form(v, val(p)), xr));
        }
      }
      y[r - 1] = add_v(y[r - 1], mul_v(alpha, s));
      continue;
    }
    std::vector<T> terms;
    for (i64 p = p0; p < p0 + k; ++p) terms.push_back(mul_v(gather_form(v, val(p)), x[A.cols[p] - 1]));
    y[r - 1] = add_v(y[r - 1], mul_v(alpha, unrolled_sum(terms)));
    T total{};
    for (i64 p = p0; p < p0 + k; ++p) {
      const i64 c = A.cols[p];
      if (v.strict(r, c)) {
        const T t = mul_v(scatter_form(v, val(p)), w);
        y[c - 1] = v.kind == Kind::antisymmetric ? sub_v(y[c - 1], t) : add_v(y[c - 1], t);
      } else {
        total = add_v(total, mul_v(mul_v(alpha, gather_form(v, val(p))), x[c - 1]));
      }
    }
    if (v.diag() == Diag::zero) y[r - 1] = sub_v(y[r - 1], total);
    else if (bits == 64) y[r - 1] = add_v(sub_v(y[r - 1], total), w);
    else y[r - 1] = sub_v(add_v(y[r - 1], w), total);
  }
}

// A with the values of its excluded entries set to 0 (positions kept).
template <class T> csr<T> excluded_zeroed(const Variant& v, csr<T> A) {
  for (i64 r = 1; r <= A.m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + std::max<i64>(A.count(r), 0); ++p)
      if (!v.used(r, A.cols[p])) A.values[p] = T{};
  return A;
}
// A with the values of its excluded entries set to e.
template <class T> csr<T> excluded_set(const Variant& v, csr<T> A, T e) {
  for (i64 r = 1; r <= A.m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + std::max<i64>(A.count(r), 0); ++p)
      if (!v.used(r, A.cols[p])) A.values[p] = e;
  return A;
}

// ---- calls ----
// Rows first..last of the product on whole vectors: nsun gets the windows it takes (x and y from
// element first, n - first + 1 as its n).
template <class T, class B>
void call(const Variant& v, const csr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y, T beta) {
  if (v.windowed() && first > 1 && last >= first) {
    call_par<T, B>(v.code(), A, first, last, alpha, x + (first - 1), y + (first - 1), beta, A.n - first + 1);
  } else {
    call_par<T, B>(v.code(), A, first, last, alpha, x, y, beta);
  }
}
// One call with every argument as given (n_arg may be zero or negative).
template <class T, class B>
void direct(const std::string& code, const csr<T>& A, i64 first, i64 last, i64 n_arg, T alpha, const T* x, T* y,
            T beta) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), m = static_cast<I>(A.m), n = static_cast<I>(n_arg);
  par_kernel<T, B>(code)(&f, &l, &m, &n, &alpha, A.values.data(), ix.cols.data(), ix.rb.data(), ix.re.data(), x, y,
                         &beta);
}
template <class T>
void call_build(int bits, const Variant& v, const csr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y, T beta) {
  if (bits == 64) call<T, b64>(v, A, first, last, alpha, x, y, beta);
  else call<T, b32>(v, A, first, last, alpha, x, y, beta);
}

// Square matrices with rows of the lengths around the unroll boundaries, every triangle, stored
// diagonals, repeated columns, empty rows and unsorted columns.
template <class T> csr<T> mixed_matrix(vt::Rng& rng, i64 n, bool duplicates = true, double lo = -1, double hi = 1) {
  gen_options o;
  o.m = o.n = n;
  o.lengths = {0, 1, 3, 4, 5, 7, 8, 9, 12, 16, 17, 2, 6, 11};
  o.duplicates = duplicates;
  o.sorted = false;
  o.lo = lo, o.hi = hi;
  return random_csr<T>(o, rng);
}
// The same, holding only entries that the variant uses (one triangle, the diagonal if stored).
template <class T> csr<T> clean_matrix(const Variant& v, vt::Rng& rng, i64 n, double lo = -1, double hi = 1) {
  gen_options o;
  o.m = o.n = n;
  o.lengths = {0, 1, 3, 4, 5, 7, 8, 9, 12, 16, 17, 2};
  o.duplicates = true;
  o.sorted = false;
  o.lo = lo, o.hi = hi;
  o.allow = [v](i64 r, i64 c) { return v.used(r, c); };
  return random_csr<T>(o, rng);
}

template <class T> std::vector<T> integers(vt::Rng& rng, i64 count) {
  std::vector<T> out(static_cast<size_t>(count));
  for (auto& e : out) e = make<T>(std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4)));
  return out;
}

// ---- tests, instantiated for every value type ----
template <class T> class CsrMirrored : public ::testing::Test {};
using ValueTypes = ::testing::Types<float, double, c8, c16>;
TYPED_TEST_SUITE(CsrMirrored, ValueTypes);

// The whole product (range 1..n) against the reference gemv on the densified op(A): entries of
// the other triangle and, for unit and anti-symmetric kinds, stored diagonals are present and
// must be left out; a unit diagonal adds x.
TYPED_TEST(CsrMirrored, WholeProductMatchesReferenceGemv) {
  using T = TypeParam;
  vt::Rng rng(101);
  const i64 n = 37;
  for (const Variant& v : variants<T>()) {
    for (int rep = 0; rep < 2; ++rep) {
      const csr<T> A = mixed_matrix<T>(rng, n, rep == 1);
      const auto x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
      const T alpha = make<T>(0.75, -0.5), beta = rep ? make<T>(-1.25, 0.5) : T{};
      // op(A), densified from the kind's definition: A(r,c) = v and its mirror A(c,r) = v, conj(v)
      // or -v; the stored diagonal, 1, or 0; then everything conjugated for the c and t letters.
      // Dabs holds the sums of the terms' magnitudes, for the error bound.
      std::vector<T> D(static_cast<size_t>(n * n), T{}), Dabs = D;
      auto at = [&](i64 r, i64 c) -> T& { return D[static_cast<size_t>((r - 1) + (c - 1) * n)]; };
      auto abs_at = [&](i64 r, i64 c) -> T& { return Dabs[static_cast<size_t>((r - 1) + (c - 1) * n)]; };
      for (i64 r = 1; r <= n; ++r) {
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
          const i64 c = A.cols[p];
          const T a = A.values[p];
          if (!v.used(r, c)) continue;
          at(r, c) = add_v(at(r, c), a);
          abs_at(r, c) = add_v(abs_at(r, c), make<T>(mag(a)));
          if (c == r) continue;
          abs_at(c, r) = add_v(abs_at(c, r), make<T>(mag(a)));
          const T mirror = v.kind == Kind::symmetric ? a : v.kind == Kind::hermitian ? conj_v(a) : sub_v(T{}, a);
          at(c, r) = add_v(at(c, r), mirror);
        }
        if (v.diag() == Diag::unit) at(r, r) = add_v(at(r, r), make<T>(1.0)), abs_at(r, r) = add_v(abs_at(r, r), make<T>(1.0));
      }
      if (v.conj_all())
        for (auto& e : D) e = conj_v(e);
      std::vector<T> want = y0;
      ref_gemv<T>('N', n, n, alpha, D, x.data(), beta, want.data());
      const auto bound = bounds<T>(Dabs, n, n, x.data(), alpha, beta, y0.data());
      for (int bits : {64, 32}) {
        vt::Guarded<T> y(static_cast<size_t>(n));
        y.assign(y0);
        call_build<T>(bits, v, A, 1, n, alpha, x.data(), y.data(), beta);
        EXPECT_TRUE(within<T>(y.data(), want.data(), bound, n)) << label(v, bits) << " rep " << rep;
        EXPECT_TRUE(y.canaries_intact()) << label(v, bits);
      }
    }
  }
}

// Bit for bit against the model, whole and partial ranges, both builds. The model sums every
// stored entry and takes the excluded ones out again; fed the matrix whose excluded entries hold
// 0 it must agree exactly with kernels that skip those entries, whatever they hold (here NaN).
TYPED_TEST(CsrMirrored, MatchesModelBitForBitAndIgnoresExcludedEntries) {
  using T = TypeParam;
  vt::Rng rng(202);
  const i64 n = 29;
  for (const Variant& v : variants<T>()) {
    const csr<T> A = mixed_matrix<T>(rng, n);
    const csr<T> A0 = excluded_zeroed(v, A);
    const auto x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
    const T alpha = make<T>(-1.5, 0.25), beta = make<T>(0.5, 2.0);
    for (auto [first, last] : {std::pair<i64, i64>{1, n}, {1, 9}, {7, 20}, {n, n}, {12, n}}) {
      for (int bits : {64, 32}) {
        std::vector<T> want = y0;
        model<T>(v, bits, A0, first, last, alpha, x, want, beta, n);
        const i64 lo = v.windowed() ? first : 1;  // a window starts at first
        for (T excluded : {make<T>(kNaN, kNaN), make<T>(kInf, -kInf), make<T>(3.0, -7.0)}) {
          const csr<T> Ae = excluded_set(v, A, excluded);
          vt::Guarded<T> y(static_cast<size_t>(n));
          y.assign(y0);
          call_build<T>(bits, v, Ae, first, last, alpha, x.data(), y.data(), beta);
          EXPECT_TRUE(same_bits_all<T>(y.data() + (lo - 1), want.data() + (lo - 1), n - lo + 1))
              << label(v, bits) << " rows " << first << ".." << last << " excluded " << vt::hex(excluded);
          EXPECT_TRUE(y.canaries_intact()) << label(v, bits);
          if (v.windowed() && first > 1)  // elements before the window are not touched
            EXPECT_TRUE(same_bits_all<T>(y.data(), y0.data(), first - 1)) << label(v, bits);
        }
      }
    }
  }
}

// Disjoint shares summed over private outputs (beta 0, filled with NaN) into the first share's y
// equal one whole call; nsun shares get windows of n - first + 1 elements. Exact integer data, so
// every order of additions gives the same bits; empty shares only scale.
TYPED_TEST(CsrMirrored, SharesSummedOverPrivateOutputsEqualWholeCall) {
  using T = TypeParam;
  vt::Rng rng(303);
  const i64 n = 41;
  for (const Variant& v : variants<T>()) {
    csr<T> A = mixed_matrix<T>(rng, n);
    for (auto& e : A.values) e = integers<T>(rng, 1)[0];
    const auto x = integers<T>(rng, n), y0 = integers<T>(rng, n);
    const T alpha = make<T>(2.0, -1.0), beta = make<T>(-3.0, 1.0);
    for (int bits : {64, 32}) {
      std::vector<T> whole = y0;
      call_build<T>(bits, v, A, 1, n, alpha, x.data(), whole.data(), beta);
      const std::vector<i64> cuts = {1, 5, 5, 17, 18, 33, n + 1};  // shares [cuts[i], cuts[i+1]-1]
      std::vector<T> y = y0;
      for (size_t s = 0; s + 1 < cuts.size(); ++s) {
        const i64 f = cuts[s], l = cuts[s + 1] - 1;
        if (s == 0) {
          call_build<T>(bits, v, A, f, l, alpha, x.data(), y.data(), beta);
          continue;
        }
        const i64 off = v.windowed() ? f - 1 : 0, len = n - off;
        vt::Guarded<T> priv(static_cast<size_t>(len));
        priv.assign(std::vector<T>(static_cast<size_t>(len), make<T>(kNaN, kNaN)));
        if (bits == 64) call_par<T, b64>(v.code(), A, f, l, alpha, x.data() + off, priv.data(), T{}, len);
        else call_par<T, b32>(v.code(), A, f, l, alpha, x.data() + off, priv.data(), T{}, len);
        ASSERT_TRUE(priv.canaries_intact()) << label(v, bits) << " share " << f << ".." << l;
        for (i64 k = 0; k < len; ++k) y[off + k] = add_v(y[off + k], priv[k]);
      }
      EXPECT_TRUE(same_bits_all<T>(y.data(), whole.data(), n)) << label(v, bits);
    }
  }
}

// Both builds give the same bits (the unit kinds' finishing orders differ only by a total that is
// always +0, since excluded entries are skipped), and the positions may count from 0 or 1 and
// leave gaps between rows.
TYPED_TEST(CsrMirrored, BuildsBasesAndGapsGiveTheSameBits) {
  using T = TypeParam;
  vt::Rng rng(404);
  const i64 n = 33;
  for (const Variant& v : variants<T>()) {
    gen_options o;
    o.m = o.n = n;
    o.lengths = {3, 0, 8, 9, 4, 17, 5, 7};
    o.duplicates = true;
    o.sorted = false;
    o.gap = 2;  // filler entries (column 1, NaN) between rows
    const csr<T> gapped = random_csr<T>(o, rng);
    const auto x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
    const T alpha = make<T>(1.25, 0.5), beta = make<T>(-0.75, 0.0);
    std::vector<T> ref = y0;
    call_build<T>(64, v, gapped, 1, n, alpha, x.data(), ref.data(), beta);
    for (const csr<T>& B : {gapped, rebased(gapped, -1), rebased(gapped, 1000)}) {
      for (int bits : {64, 32}) {
        std::vector<T> y = y0;
        call_build<T>(bits, v, B, 1, n, alpha, x.data(), y.data(), beta);
        EXPECT_TRUE(same_bits_all<T>(y.data(), ref.data(), n)) << label(v, bits) << " base " << B.base();
      }
    }
  }
}

// An empty range runs the beta pass over all n elements (zeros without reading for beta = 0 or
// -0, NaN for a NaN beta) and nothing else; n <= 0 leaves y alone.
TYPED_TEST(CsrMirrored, EmptyRangeOnlyRunsTheBetaPass) {
  using T = TypeParam;
  vt::Rng rng(505);
  const i64 n = 11;
  const csr<T> A = mixed_matrix<T>(rng, n);
  const auto x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
  const T alpha = make<T>(1.0, 1.0);
  for (const Variant& v : variants<T>())
    for (int bits : {64, 32}) {
      for (T beta : {make<T>(2.0, -1.0), make<T>(0.0, 0.0), make<T>(-0.0, -0.0), make<T>(kNaN, 0.0), make<T>(0.0, kNaN)}) {
        vt::Guarded<T> y(static_cast<size_t>(n));
        const bool zero_beta = re_of(beta) == 0 && im_of(beta) == 0;
        y.assign(zero_beta ? std::vector<T>(static_cast<size_t>(n), make<T>(kNaN, kNaN)) : y0);
        call_build<T>(bits, v, A, 6, 5, alpha, x.data(), y.data(), beta);
        for (i64 k = 0; k < n; ++k) {
          const T want = zero_beta ? T{} : mul_v(y0[k], beta);
          if (is_nan_v(want)) EXPECT_TRUE(is_nan_v(y[k])) << label(v, bits) << " element " << k + 1;
          else EXPECT_BITEQ(y[k], want) << label(v, bits) << " element " << k + 1;
        }
        EXPECT_TRUE(y.canaries_intact());
      }
      for (i64 n_arg : {0, -3}) {
        vt::Guarded<T> y(static_cast<size_t>(n));
        y.assign(y0);
        const T zero{};
        if (bits == 64) direct<T, b64>(v.code(), A, 6, 5, n_arg, alpha, x.data(), y.data(), zero);
        else direct<T, b32>(v.code(), A, 6, 5, n_arg, alpha, x.data(), y.data(), zero);
        EXPECT_TRUE(same_bits_all<T>(y.data(), y0.data(), n)) << label(v, bits);
        EXPECT_TRUE(y.canaries_intact());
      }
    }
}

// Every element of y_1..y_n gets its beta operation before any row touches it, wherever the rows
// of the call lie and whatever n is (shorter or longer than the matrix): a call with beta equals,
// bit for bit, the same call with beta one on y already scaled (+0 where beta is zero, nothing
// past n). Mixed matrices: excluded entries of every kind, repeated columns, empty rows.
TYPED_TEST(CsrMirrored, BetaPassEqualsScalingFirstForEveryRangeAndLength) {
  using T = TypeParam;
  vt::Rng rng(4242);
  const i64 n = 29, extra = 6;
  const T alpha = make<T>(-1.5, 0.25), one = make<T>(1.0, 0.0);
  for (const Variant& v : variants<T>()) {
    if (v.windowed()) continue;  // the nsun windows: the share tests above
    const csr<T> A = mixed_matrix<T>(rng, n);
    const auto x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n + extra);
    for (T beta : {make<T>(0.5, 2.0), make<T>(0.0, 0.0), make<T>(-3.0, 0.0)}) {
      const bool beta_zero = vt::re(beta) == 0 && vt::im(beta) == 0;
      for (auto [first, last] : {std::pair<i64, i64>{1, n}, {7, 20}, {12, n}, {1, 1}, {n, n}}) {
        for (i64 n_arg : {i64(5), i64(14), n, n + extra}) {
          std::vector<T> scaled = y0;
          for (i64 k = 0; k < n_arg; ++k) scaled[k] = beta_zero ? T{} : mul_v(y0[k], beta);
          for (int bits : {64, 32}) {
            vt::Guarded<T> y(static_cast<size_t>(n + extra)), z(static_cast<size_t>(n + extra));
            y.assign(y0);
            z.assign(scaled);
            if (bits == 64) {
              direct<T, b64>(v.code(), A, first, last, n_arg, alpha, x.data(), y.data(), beta);
              direct<T, b64>(v.code(), A, first, last, n_arg, alpha, x.data(), z.data(), one);
            } else {
              direct<T, b32>(v.code(), A, first, last, n_arg, alpha, x.data(), y.data(), beta);
              direct<T, b32>(v.code(), A, first, last, n_arg, alpha, x.data(), z.data(), one);
            }
            EXPECT_TRUE(same_bits_all<T>(y.data(), z.data(), n + extra))
                << label(v, bits) << " rows " << first << ".." << last << " n = " << n_arg;
            EXPECT_TRUE(y.canaries_intact() && z.canaries_intact()) << label(v, bits);
          }
        }
      }
    }
  }
}

// A fourth argument n <= 0 skips the beta pass even for beta = 0: the rows add their
// contributions to the old values.
TYPED_TEST(CsrMirrored, NoBetaPassWhenNIsNotPositive) {
  using T = TypeParam;
  vt::Rng rng(909);
  const i64 n = 23;
  for (const Variant& v : variants<T>()) {
    const csr<T> A = mixed_matrix<T>(rng, n);
    const auto x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
    const T alpha = make<T>(0.5, -1.0);
    for (i64 n_arg : {0, -1})
      for (int bits : {64, 32}) {
        std::vector<T> want = y0;
        model<T>(v, bits, excluded_zeroed(v, A), 1, n, alpha, x, want, T{}, 0);
        std::vector<T> y = y0;
        if (bits == 64) direct<T, b64>(v.code(), A, 1, n, n_arg, alpha, x.data(), y.data(), T{});
        else direct<T, b32>(v.code(), A, 1, n, n_arg, alpha, x.data(), y.data(), T{});
        EXPECT_TRUE(same_bits_all<T>(y.data(), want.data(), n)) << label(v, bits) << " n = " << n_arg;
      }
  }
}

// beta = 0 or -0 never reads y (NaN there does not reach the result); a NaN in beta spreads to
// every element; alpha = 0 is not tested, so an infinity in x at a used column gives NaN; an empty
// row adds alpha*0 (and alpha*x_r for a unit diagonal). All checked bit for bit against the model.
TYPED_TEST(CsrMirrored, BetaAlphaAndEmptyRowEdgeCases) {
  using T = TypeParam;
  vt::Rng rng(606);
  const i64 n = 19;
  for (const Variant& v : variants<T>()) {
    const csr<T> A = clean_matrix<T>(v, rng, n);  // nothing excluded: infinities meet only used entries
    auto x = random_vector<T>(rng, n);
    const auto y0 = random_vector<T>(rng, n);
    struct Case { T alpha, beta; bool nan_y; i64 inf_at; };
    const std::vector<Case> cases = {
        {make<T>(1.5, 0.5), make<T>(0.0, 0.0), true, 0},
        {make<T>(1.5, 0.5), make<T>(-0.0, -0.0), true, 0},
        {make<T>(1.5, 0.5), make<T>(kNaN, 0.0), false, 0},
        {make<T>(0.0, 0.0), make<T>(1.0, 0.0), false, 9},
        {make<T>(0.0, 0.0), make<T>(0.0, 0.0), true, 14},
    };
    for (const Case& c : cases)
      for (int bits : {64, 32}) {
        std::vector<T> xi = x;
        if (c.inf_at) xi[c.inf_at - 1] = make<T>(kInf, 0.0);
        const std::vector<T> yin = c.nan_y ? std::vector<T>(static_cast<size_t>(n), make<T>(kNaN, kNaN)) : y0;
        std::vector<T> want = yin;
        model<T>(v, bits, A, 1, n, c.alpha, xi, want, c.beta, n);
        vt::Guarded<T> y(static_cast<size_t>(n));
        y.assign(yin);
        call_build<T>(bits, v, A, 1, n, c.alpha, xi.data(), y.data(), c.beta);
        for (i64 k = 0; k < n; ++k) {
          if (is_nan_v(want[k])) EXPECT_TRUE(is_nan_v(y[k])) << label(v, bits) << " element " << k + 1;
          else EXPECT_BITEQ(y[k], want[k]) << label(v, bits) << " element " << k + 1;
          if (c.nan_y && !c.inf_at) EXPECT_FALSE(is_nan_v(y[k])) << label(v, bits) << " NaN from y";
          if (re_of(c.beta) != re_of(c.beta)) EXPECT_TRUE(is_nan_v(y[k])) << label(v, bits) << " NaN beta";
        }
        if (c.inf_at) {  // a used column's infinity times alpha = 0 is NaN somewhere
          bool any = false;
          for (i64 k = 0; k < n; ++k) any = any || is_nan_v(y[k]);
          EXPECT_TRUE(any) << label(v, bits);
        }
      }
  }
}

// ---- fixtures with known results ----

// A 3 x 3 symmetric matrix stored with both triangles and a NaN where the kind must not look:
// every member gives the product of its own triangle, exactly (small integers).
TEST(CsrMirroredFixture, FullMatrixWithBothTrianglesDouble) {
  // A = [[2, 1, 4], [1, 3, 5], [4, 5, 6]], stored in full; row 2 repeats column 1 as 0.5 + 0.5.
  const csr<double> A = from_rows<double>(3, {{{1, 2.0}, {2, 1.0}, {3, 4.0}},
                                              {{2, 3.0}, {1, 0.5}, {3, 5.0}, {1, 0.5}},
                                              {{3, 6.0}, {2, 5.0}, {1, 4.0}}});
  const std::vector<double> x = {1.0, 10.0, 100.0};
  const double sym[3] = {2 + 10 + 400, 1 + 30 + 500, 4 + 50 + 600};
  const double unit[3] = {1 + 10 + 400, 1 + 10 + 500, 4 + 50 + 100};
  const double anti_l[3] = {-(10 + 400), 1 - 500, 4 + 50};  // A = L - L^T from the lower triangle
  struct Case { std::string code; const double* want; };
  const double anti_u[3] = {10 + 400, -1 + 500, -4 - 50};
  for (const Case& c : {Case{"nslnf", sym}, Case{"nsunf", sym}, Case{"nsluf", unit}, Case{"nsuuf", unit},
                        Case{"nal_f", anti_l}, Case{"nau_f", anti_u}})
    for (int bits : {64, 32}) {
      std::vector<double> y = {kNaN, kNaN, kNaN};
      if (bits == 64) call_par<double, b64>(c.code, A, 1, 3, 1.0, x.data(), y.data(), 0.0);
      else call_par<double, b32>(c.code, A, 1, 3, 1.0, x.data(), y.data(), 0.0);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(y[k], c.want[k]) << c.code << " " << bits << " element " << k + 1;
    }
}

// Hermitian diagonal with an imaginary part: nh uses it as stored, th conjugated, the unit kinds
// ignore it; cs conjugates a stored diagonal too.
TEST(CsrMirroredFixture, ComplexDiagonalForms) {
  using T = c16;
  const csr<T> A = from_rows<T>(2, {{{1, T{2.0, 3.0}}}, {{1, T{1.0, 1.0}}, {2, T{0.0, -1.0}}}});
  const std::vector<T> x = {T{1.0, 0.0}, T{0.0, 1.0}};
  struct Case { const char* code; T y1, y2; };
  // nh: A = [[2+3i, 1-i], [1+i, -i]];  x = (1, i)
  //   y1 = 2+3i + (1-i)i = 3+4i;  y2 = 1+i + (-i)(i) = 2+i
  // th: conj(A) = [[2-3i, 1+i], [1-i, i]]:  y1 = 2-3i + (1+i)i = 1-2i;  y2 = 1-i + i*i = -i
  // nhlu: [[1, 1-i], [1+i, 1]]: y1 = 1 + 1+i = 2+i;  y2 = 1+i + i = 1+2i
  // cs: conj of [[2+3i, 1+i], [1+i, -i]] = [[2-3i, 1-i], [1-i, i]]: y1 = 2-3i + 1+i = 3-2i; y2 = 1-i - 1 = -i
  for (const Case& c : {Case{"nhlnf", T{3, 4}, T{2, 1}}, Case{"thlnf", T{1, -2}, T{0, -1}},
                        Case{"nhluf", T{2, 1}, T{1, 2}}, Case{"cslnf", T{3, -2}, T{0, -1}}})
    for (int bits : {64, 32}) {
      std::vector<T> y(2, T{kNaN, kNaN});
      if (bits == 64) call_par<T, b64>(c.code, A, 1, 2, T{1, 0}, x.data(), y.data(), T{0, 0});
      else call_par<T, b32>(c.code, A, 1, 2, T{1, 0}, x.data(), y.data(), T{0, 0});
      EXPECT_EQ(y[0].re, c.y1.re) << c.code;
      EXPECT_EQ(y[0].im, c.y1.im) << c.code;
      EXPECT_EQ(y[1].re, c.y2.re) << c.code;
      EXPECT_EQ(y[1].im, c.y2.im) << c.code;
    }
}

// nsun with range_first = 3: x and y advanced by two elements and n - 2 as the fourth argument;
// the window receives beta*y plus the rows 3..5 of the product, nothing outside it is touched.
TEST(CsrMirroredFixture, NsunWindow) {
  vt::Rng rng(707);
  const i64 n = 8;
  const Variant v{Kind::symmetric, 'n', false, false};
  const csr<double> A = clean_matrix<double>(v, rng, n);
  const auto x = random_vector<double>(rng, n), y0 = random_vector<double>(rng, n);
  std::vector<double> want = y0;
  model<double>(v, 64, A, 3, 5, 1.5, x, want, -2.0, n);
  for (int bits : {64, 32}) {
    vt::Guarded<double> win(static_cast<size_t>(n - 2));
    win.assign(std::vector<double>(y0.begin() + 2, y0.end()));
    if (bits == 64) call_par<double, b64>("nsunf", A, 3, 5, 1.5, x.data() + 2, win.data(), -2.0, n - 2);
    else call_par<double, b32>("nsunf", A, 3, 5, 1.5, x.data() + 2, win.data(), -2.0, n - 2);
    EXPECT_TRUE(same_bits_all<double>(win.data(), want.data() + 2, n - 2)) << bits;
    EXPECT_TRUE(win.canaries_intact()) << bits;
  }
}

// The stand-in threading layer runs the kinds as scatter kinds (nsun with windows) and gets the
// whole product: exact data, several thread counts.
TYPED_TEST(CsrMirrored, ThreadingLayerRunsTheKinds) {
  using T = TypeParam;
  vt::Rng rng(808);
  const i64 n = 45;
  for (const Variant& v : variants<T>()) {
    csr<T> A = mixed_matrix<T>(rng, n);
    for (auto& e : A.values) e = integers<T>(rng, 1)[0];
    const auto x = integers<T>(rng, n), y0 = integers<T>(rng, n);
    const T alpha = make<T>(-1.0, 2.0), beta = make<T>(2.0, 0.0);
    std::vector<T> whole = y0;
    call_build<T>(64, v, A, 1, n, alpha, x.data(), whole.data(), beta);
    const int cls = v.windowed() ? VEK_SPBLAS_MV_SCATTER_WINDOW : VEK_SPBLAS_MV_SCATTER;
    for (int threads : {1, 3, 4}) {
      vt::NoLeakedBlocks no_leaks;
      std::vector<T> y64 = y0, y32 = y0;
      ASSERT_EQ(0, (run_threads<T, b64>(v.code(), cls, threads, A, alpha, x.data(), y64.data(), beta)));
      ASSERT_EQ(0, (run_threads<T, b32>(v.code(), cls, threads, A, alpha, x.data(), y32.data(), beta)));
      EXPECT_TRUE(same_bits_all<T>(y64.data(), whole.data(), n)) << label(v, 64) << " threads " << threads;
      EXPECT_TRUE(same_bits_all<T>(y32.data(), whole.data(), n)) << label(v, 32) << " threads " << threads;
    }
  }
}

}  // namespace
