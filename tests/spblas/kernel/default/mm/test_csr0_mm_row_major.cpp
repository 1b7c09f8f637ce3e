// The zero-based CSR matrix-matrix kernels with row-major dense operands: every kind of the four
// value types (s, d: 18 each; c, z: 43 each), both integer builds.
//
// - Bit for bit against a literal scalar model written in the column-outer loop nest (band column
//   outermost, then rows, then stored entries, every term added into C at once): the kernels run
//   rows outermost and must give the same bits. Entries outside a kind's part are never used.
// - Oracle: the reference ?gemm_ (libblas64) on the densified operator of each kind, the row-major
//   product computed as its transposed column-major problem, within a few eps per term.
// - Identities: both builds bit-equal; row_begin[0] = 0, 1, 1000 equal; disjoint ranges equal one
//   call; conjugated kinds equal their partners on conj(A); c, z on real data equal s, d.
// - Edge cases: n next to 8, 16, 24 and 32; empty ranges; m = 0 with no row arrays at all; beta
//   +-0, (0, -0), NaN, (0, NaN); alpha = 0 with Inf in B; NaN, Inf and 1e20 stored outside the
//   kind's part; a column index of 2^31 - 1 off the diagonal in the 32-bit build; padding and the
//   columns outside a band stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "csr_mm_kind_table.hpp"
#include "csr_testing.hpp"
#include "oracles.hpp"
#include "vek_test.hpp"

namespace {

using namespace csr_testing;
using c8 = vek_complex8;
using z16 = vek_complex16;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

template <class T> bool zero_beta(T b) { return re_of(b) == 0.0 && im_of(b) == 0.0; }
template <class T> T cj(bool c, T v) { return c ? conj_v(v) : v; }

// A row-major rows x cols matrix with row step ld >= cols; the padding holds NaN markers.
template <class T>
struct rm_mat {
  i64 rows = 0, cols = 0, ld = 1;
  std::vector<T> a;
  rm_mat(i64 r, i64 c, i64 ld_ = -1) : rows(r), cols(c), ld(ld_ < 0 ? std::max<i64>(c, 1) : ld_) {
    a.assign(static_cast<size_t>(std::max<i64>(r, 1) * ld), make<T>(nan_v, nan_v));
    for (i64 i = 0; i < r; ++i)
      for (i64 j = 0; j < c; ++j) at(i, j) = T{};
  }
  T& at(i64 i, i64 j) { return a[static_cast<size_t>(i * ld + j)]; }
  const T& at(i64 i, i64 j) const { return a[static_cast<size_t>(i * ld + j)]; }
  void randomize(vt::Rng& rng) {
    for (i64 i = 0; i < rows; ++i) rng.fill(&at(i, 0), static_cast<size_t>(cols), -1.0, 1.0);
  }
  void fill(T v) {
    for (i64 i = 0; i < rows; ++i)
      for (i64 j = 0; j < cols; ++j) at(i, j) = v;
  }
};

template <class T>
::testing::AssertionResult same(const rm_mat<T>& x, const rm_mat<T>& y) {
  auto r = same_bits_all(x.a.data(), y.a.data(), static_cast<i64>(x.a.size()));
  if (!r) return r << " (row-major element index, row step " << x.ld << ")";
  return r;
}

// ---------------------------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------------------------

using csr_mm_kinds::fam;
using csr_mm_kinds::Kind;
bool rows_range(const Kind& K) { return K.f == fam::ng; }
std::vector<Kind> kinds_of(bool cx) { return csr_mm_kinds::kinds_of(cx, 'c'); }

// A zero-based matrix: the one-based generator's matrix with its columns shifted down by one.
template <class T> csr<T> zero_based(csr<T> A) {
  for (auto& c : A.cols) c -= 1;
  return A;
}

// ---------------------------------------------------------------------------------------------
// The literal model, column-outer
// ---------------------------------------------------------------------------------------------

template <class T>
void model(const Kind& K, const csr<T>& A, i64 first, i64 last, i64 n, T alpha, const rm_mat<T>& B, rm_mat<T>& C,
           T beta) {
  const i64 m = A.m;
  const bool bz = zero_beta(beta);
  auto pre = [&](i64 r0, i64 r1, i64 c0, i64 c1) {
    for (i64 r = r0; r < r1; ++r)
      for (i64 c = c0; c < c1; ++c) C.at(r, c) = bz ? T{} : mul_v(C.at(r, c), beta);
  };
  auto each = [&](i64 i, auto&& f) {
    for (i64 p = A.first(i + 1); p < A.first(i + 1) + A.count(i + 1); ++p) f(A.cols[p], A.values[p]);
  };
  auto own = [&](T v) { return mul_v(cj(K.own, v), alpha); };
  if (K.seq()) {
    if (m < 1) return;
    if (n >= 1) pre(0, m, 0, n);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        if (K.f == fam::ndu) C.at(i, j) = add_v(C.at(i, j), mul_v(alpha, B.at(i, j)));
        else each(i, [&](i64 q, T v) {
          if (q == i) C.at(i, j) = add_v(C.at(i, j), mul_v(B.at(i, j), own(v)));
        });
      }
    return;
  }
  if (last < first) return;
  if (rows_range(K)) {
    pre(first - 1, last, 0, n);
    for (i64 i = first - 1; i < last; ++i)
      each(i, [&](i64 q, T v) {
        const T t = own(v);
        for (i64 j = 0; j < n; ++j) C.at(i, j) = add_v(C.at(i, j), mul_v(B.at(q, j), t));
      });
    return;
  }
  pre(0, K.transposed() ? C.rows : m, first - 1, last);
  for (i64 c = first - 1; c < last; ++c) {
    switch (K.f) {
      case fam::tg:
      case fam::tt:
        for (i64 j = 0; j < m; ++j) {
          const T x = mul_v(alpha, B.at(j, c));
          each(j, [&](i64 q, T v) {
            if (K.own_term(j, q)) C.at(q, c) = add_v(C.at(q, c), mul_v(x, cj(K.own, v)));
          });
          if (K.unit) C.at(j, c) = add_v(C.at(j, c), x);
        }
        break;
      case fam::nt:
        for (i64 i = 0; i < m; ++i) {
          each(i, [&](i64 q, T v) {
            if (K.own_term(i, q)) C.at(i, c) = add_v(C.at(i, c), mul_v(B.at(q, c), own(v)));
          });
          if (K.unit) C.at(i, c) = add_v(C.at(i, c), mul_v(alpha, B.at(i, c)));
        }
        break;
      case fam::sym:
      case fam::na:
        for (i64 i = 0; i < m; ++i)
          each(i, [&](i64 q, T v) {
            if (K.own_term(i, q)) C.at(i, c) = add_v(C.at(i, c), mul_v(B.at(q, c), own(v)));
          });
        for (i64 j = 0; j < m; ++j) {
          each(j, [&](i64 q, T v) {
            if (!K.mirrored(j, q)) return;
            if (K.f == fam::sym) C.at(q, c) = add_v(C.at(q, c), mul_v(cj(K.mirror, v), mul_v(alpha, B.at(j, c))));
            else C.at(q, c) = sub_v(C.at(q, c), mul_v(B.at(j, c), own(v)));
          });
          if (K.unit && K.f == fam::sym) C.at(j, c) = add_v(C.at(j, c), mul_v(alpha, B.at(j, c)));
        }
        break;
      default: break;
    }
  }
}

// op(A) densified (rows x inner, column-major): C(rows x n) = alpha op(A) B + beta C.
template <class T> std::vector<T> op_dense(const Kind& K, const csr<T>& A, i64 k, i64& rows, i64& inner) {
  const i64 m = A.m;
  rows = K.transposed() ? k : m;
  inner = K.transposed() ? m : (K.f == fam::ng ? k : m);
  std::vector<T> D(static_cast<size_t>(rows * inner), T{});
  auto at = [&](i64 r, i64 c) -> T& { return D[static_cast<size_t>(r + c * rows)]; };
  for (i64 i = 0; i < m; ++i)
    for (i64 p = A.first(i + 1); p < A.first(i + 1) + A.count(i + 1); ++p) {
      const i64 q = A.cols[p];
      const T a = cj(K.own, A.values[p]);
      if (K.transposed()) {
        if (K.own_term(i, q)) at(q, i) = add_v(at(q, i), a);
        continue;
      }
      if (K.f != fam::ndu && K.own_term(i, q)) at(i, q) = add_v(at(i, q), a);
      if (K.mirrored(i, q))
        at(q, i) = K.f == fam::na ? sub_v(at(q, i), a) : add_v(at(q, i), cj(K.mirror, A.values[p]));
    }
  if (K.unit)
    for (i64 r = 0; r < std::min(rows, inner); ++r) at(r, r) = add_v(at(r, r), make<T>(1.0, 0.0));
  return D;
}

// ---------------------------------------------------------------------------------------------
// Calling the kernels
// ---------------------------------------------------------------------------------------------

template <class T, class I>
using par_mm = void(const I*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*,
                    const I*, const T*, const I*, T*, const I*, const T*);
template <class T, class I>
using seq_mm = void(const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                    const I*, T*, const I*, const T*);

template <class T, class B> std::string name_of(const Kind& K) {
  return std::string(B::prefix) + vt::value<T>::letter + "csr0" + K.code + (K.seq() ? "__mmout_seq" : "__mmout_par");
}

// One call; with no_arrays the row arrays, values and column indices are null (m = 0).
template <class T, class B>
void run(const Kind& K, const csr<T>& A, i64 first, i64 last, i64 n, i64 k, T alpha, const rm_mat<T>& Bm,
         rm_mat<T>& Cm, T beta, bool no_arrays = false) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), m = static_cast<I>(A.m), nn = static_cast<I>(n),
          kk = static_cast<I>(k), ldb = static_cast<I>(Bm.ld), ldc = static_cast<I>(Cm.ld);
  const T* vals = no_arrays ? nullptr : (A.values.empty() ? &alpha : A.values.data());
  const I* cols = no_arrays ? nullptr : ix.cols.data();
  const I* rb = no_arrays ? nullptr : ix.rb.data();
  const I* re = no_arrays ? nullptr : ix.re.data();
  if (K.seq())
    vt::fn<seq_mm<T, I>>(name_of<T, B>(K).c_str())(&m, &nn, &kk, &alpha, vals, cols, rb, re, Bm.a.data(), &ldb,
                                                   Cm.a.data(), &ldc, &beta);
  else
    vt::fn<par_mm<T, I>>(name_of<T, B>(K).c_str())(&f, &l, &m, &nn, &kk, &alpha, vals, cols, rb, re, Bm.a.data(),
                                                   &ldb, Cm.a.data(), &ldc, &beta);
}

struct Case {
  i64 m, k, n, first, last;
  int min_len, max_len;
  bool duplicates;
  i64 base;
  double beta_re, beta_im;
};

const Case cases[] = {
    // m, k, n, first, last (rows for ng, a band otherwise), lens, dup, base, beta
    {17, 17, 7, 2, 6, 0, 9, false, 0, 0.5, -0.25},
    {13, 13, 8, 1, 8, 0, 12, true, 1, 0.0, 0.0},
    {11, 11, 9, 3, 9, 0, 7, false, 1000, -1.5, 0.0},
    {9, 9, 16, 1, 9, 1, 9, true, 0, 1.0, 0.0},
    {10, 10, 24, 5, 20, 0, 10, false, 0, 0.0, -0.0},
    {8, 8, 31, 1, 8, 0, 8, false, 1, 2.0, 1.0},
    {12, 12, 32, 1, 32, 0, 12, true, 0, 0.25, 0.0},
    {7, 7, 33, 7, 33, 0, 7, false, 0, 0.5, 0.0},
    {1, 1, 1, 1, 1, 1, 1, false, 0, 1.0, 0.0},
};

template <class T> struct Operands {
  csr<T> A;
  rm_mat<T> Bm, C0;
  Operands() : Bm(0, 0), C0(0, 0) {}
};

template <class T> Operands<T> make_operands(const Kind& K, const Case& c, vt::Rng& rng) {
  gen_options o;
  o.m = c.m;
  o.n = c.k;
  o.min_len = c.min_len;
  o.max_len = c.max_len;
  o.duplicates = c.duplicates;
  o.sorted = false;
  o.base = c.base;
  o.empty_rows = 0.1;
  Operands<T> op;
  op.A = zero_based(random_csr<T>(o, rng));
  const i64 brow = K.transposed() ? c.m : c.k, crow = K.transposed() ? c.k : c.m;
  op.Bm = rm_mat<T>(brow, c.n, c.n + 3);
  op.Bm.randomize(rng);
  op.C0 = rm_mat<T>(crow, c.n, c.n + 2);
  op.C0.randomize(rng);
  if (zero_beta(make<T>(c.beta_re, c.beta_im))) op.C0.fill(make<T>(nan_v, nan_v));
  return op;
}

template <class T> void for_kinds(const std::function<void(const Kind&)>& f) {
  for (const Kind& K : kinds_of(vt::is_complex<T>)) {
    SCOPED_TRACE(std::string(1, vt::value<T>::letter) + K.code);
    f(K);
  }
}

// The range of a case for a kind: rows for ng and sg (cut to m), the band otherwise.
void range_for(const Kind& K, const Case& c, i64& f, i64& l) {
  f = c.first, l = c.last;
  if (rows_range(K)) f = std::min(f, c.m), l = std::min(l, c.m);
  else l = std::min(l, c.n), f = std::min(f, l);
}

template <class T> void model_and_builds() {
  for_kinds<T>([&](const Kind& K) {
    std::uint64_t seed = 7;
    for (const Case& c : cases) {
      vt::Rng rng(seed++);
      auto op = make_operands<T>(K, c, rng);
      i64 f, l;
      range_for(K, c, f, l);
      const T alpha = make<T>(-0.625, 0.375), beta = make<T>(c.beta_re, c.beta_im);
      rm_mat<T> want = op.C0, g64 = op.C0, g32 = op.C0;
      model(K, op.A, f, l, c.n, alpha, op.Bm, want, beta);
      run<T, b64>(K, op.A, f, l, c.n, c.k, alpha, op.Bm, g64, beta);
      run<T, b32>(K, op.A, f, l, c.n, c.k, alpha, op.Bm, g32, beta);
      if (K.f == fam::ndu) {  // the core's axpy rounds as it likes
        for (i64 i = 0; i < c.m; ++i)
          for (i64 j = 0; j < c.n; ++j)
            EXPECT_LE(mag(sub_v(g64.at(i, j), want.at(i, j))),
                      8 * std::numeric_limits<vt::real_of<T>>::epsilon() * (mag(want.at(i, j)) + 1));
      } else {
        EXPECT_TRUE(same(g64, want)) << "m=" << c.m << " n=" << c.n;
      }
      EXPECT_TRUE(same(g64, g32)) << "the two builds, n=" << c.n;
      // Another base of the row arrays changes nothing.
      rm_mat<T> rb = op.C0;
      run<T, b32>(K, rebased(op.A, 1000), f, l, c.n, c.k, alpha, op.Bm, rb, beta);
      EXPECT_TRUE(same(rb, g64)) << "base + 1000";
    }
  });
}

TEST(Csr0MmRowMajor, ModelBuildsAndBasesFloat) { model_and_builds<float>(); }
TEST(Csr0MmRowMajor, ModelBuildsAndBasesDouble) { model_and_builds<double>(); }
TEST(Csr0MmRowMajor, ModelBuildsAndBasesComplex8) { model_and_builds<c8>(); }
TEST(Csr0MmRowMajor, ModelBuildsAndBasesComplex16) { model_and_builds<z16>(); }

// The reference gemm on C^T = alpha B^T op(A)^T + beta C^T (the row-major arrays read column-major).
template <class T>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                     const T*, const i64*, const T*, T*, const i64*, size_t, size_t);

template <class T> void oracle_check() {
  for_kinds<T>([&](const Kind& K) {
    vt::Rng rng(23);
    static const std::string name = std::string(1, vt::value<T>::letter) + "gemm_";
    auto* gemm = oracle::get<gemm_fn<T>>(oracle::lib::ref64, name.c_str());
    for (const Case& c0 : cases) {
      Case c = c0;
      if (K.f == fam::ng || K.f == fam::tg) c.k = c.m + 3;
      auto op = make_operands<T>(K, c, rng);
      const T alpha = make<T>(0.75, -1.25), beta = make<T>(c.beta_re, c.beta_im);
      if (zero_beta(beta)) op.C0.fill(T{});
      i64 f, l;
      range_for(K, c, f, l);
      i64 rows, inner;
      const std::vector<T> D = op_dense(K, op.A, c.k, rows, inner);
      rm_mat<T> want = op.C0, got = op.C0;
      run<T, b64>(K, op.A, f, l, c.n, c.k, alpha, op.Bm, got, beta);
      // The whole product by the reference, then compare the kernel's area only.
      const char nt = 'N', tt = 'T';
      const i64 nn = c.n, ldb = op.Bm.ld, ldc = want.ld, lda = std::max<i64>(rows, 1);
      std::vector<T> Dz = D;
      if (Dz.empty()) Dz.push_back(T{});
      if (rows > 0 && inner > 0 && nn > 0)
        gemm(&nt, &tt, &nn, &rows, &inner, &alpha, op.Bm.a.data(), &ldb, Dz.data(), &lda, &beta, want.a.data(), &ldc, 1, 1);
      const double eps = std::numeric_limits<vt::real_of<T>>::epsilon();
      const bool seq = K.seq();
      for (i64 i = 0; i < rows; ++i)
        for (i64 j = 0; j < c.n; ++j) {
          const bool mine = seq || (rows_range(K) ? (i >= f - 1 && i < l) : (j >= f - 1 && j < l));
          if (!mine) {
            EXPECT_TRUE(vt::same_bits(got.at(i, j), op.C0.at(i, j))) << i << "," << j;
            continue;
          }
          double s = mag(beta) * mag(op.C0.at(i, j));
          int len = 4;
          for (i64 t = 0; t < inner; ++t) {
            const T& d = D[static_cast<size_t>(i + t * rows)];
            if (mag(d) != 0) ++len, s += mag(alpha) * mag(d) * mag(op.Bm.at(t, j));
          }
          EXPECT_LE(mag(sub_v(got.at(i, j), want.at(i, j))), 4 * eps * len * s + 1e-300) << i << "," << j;
        }
      for (size_t e = 0; e < got.a.size(); ++e)
        if (static_cast<i64>(e) % got.ld >= c.n) EXPECT_TRUE(is_nan_v(got.a[e])) << "padding " << e;
    }
  });
}

TEST(Csr0MmRowMajor, ReferenceGemmFloat) { oracle_check<float>(); }
TEST(Csr0MmRowMajor, ReferenceGemmDouble) { oracle_check<double>(); }
TEST(Csr0MmRowMajor, ReferenceGemmComplex8) { oracle_check<c8>(); }
TEST(Csr0MmRowMajor, ReferenceGemmComplex16) { oracle_check<z16>(); }

}  // namespace

// The stand-in runner's entries (platform/threading/spblas_mm_par.cpp): ranges of columns, or of
// rows for the zero-based general kinds.
extern "C" int vek_core_spblas_mm_run(void*, char, int, int, const void*, const void*, const void*, const void*,
                                      const void*, const void*, const void*, const void*, const void*, const void*,
                                      void*, const void*, const void*);
extern "C" int vek_core_spblas_mm_run_rows(void*, char, int, int, const void*, const void*, const void*, const void*,
                                           const void*, const void*, const void*, const void*, const void*,
                                           const void*, void*, const void*, const void*);

namespace {

// The whole product on `threads` real threads of the stand-in runner, each call on its own range.
template <class T, class B>
int run_threads(const Kind& K, int threads, const csr<T>& A, i64 n, i64 k, T alpha, const rm_mat<T>& Bm,
                rm_mat<T>& Cm, T beta) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I m = static_cast<I>(A.m), nn = static_cast<I>(n), kk = static_cast<I>(k), ldb = static_cast<I>(Bm.ld),
          ldc = static_cast<I>(Cm.ld);
  void* kern = reinterpret_cast<void*>(vt::fn<par_mm<T, I>>(name_of<T, B>(K).c_str()));
  auto* run = rows_range(K) ? vek_core_spblas_mm_run_rows : vek_core_spblas_mm_run;
  return run(kern, vt::value<T>::letter, B::bits, threads, &m, &nn, &kk, &alpha, A.values.data(), ix.cols.data(),
             ix.rb.data(), ix.re.data(), Bm.a.data(), &ldb, Cm.a.data(), &ldc, &beta);
}

// Disjoint ranges equal one call, direct and on the runner's threads.
template <class T> void ranges() {
  for_kinds<T>([&](const Kind& K) {
    if (K.seq()) return;
    vt::Rng rng(31);
    const Case c{19, 19, 11, 1, 11, 0, 12, true, 0, 0.5, 0.25};
    auto op = make_operands<T>(K, c, rng);
    const i64 total = rows_range(K) ? c.m : c.n;
    const T alpha = make<T>(1.25, 0.5), beta = make<T>(c.beta_re, c.beta_im);
    rm_mat<T> one = op.C0, split = op.C0;
    run<T, b64>(K, op.A, 1, total, c.n, c.k, alpha, op.Bm, one, beta);
    for (auto [f, l] : {std::pair<i64, i64>{1, 3}, {4, 4}, {5, total}})
      run<T, b32>(K, op.A, f, l, c.n, c.k, alpha, op.Bm, split, beta);
    EXPECT_TRUE(same(split, one));
    for (int threads : {2, 3}) {
      rm_mat<T> par = op.C0;
      EXPECT_EQ((run_threads<T, b64>(K, threads, op.A, c.n, c.k, alpha, op.Bm, par, beta)), 0);
      EXPECT_TRUE(same(par, one)) << threads << " threads";
    }
  });
}
TEST(Csr0MmRowMajor, DisjointRangesFloat) { ranges<float>(); }
TEST(Csr0MmRowMajor, DisjointRangesComplex16) { ranges<z16>(); }
TEST(Csr0MmRowMajor, DisjointRangesDouble) { ranges<double>(); }
TEST(Csr0MmRowMajor, DisjointRangesComplex8) { ranges<c8>(); }

// Conjugated kinds equal their partners on conj(A); complex kinds on real data equal the real ones.
TEST(Csr0MmRowMajor, ConjugatedPartnersAndRealData) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"sg__c", "ng__c"}, {"cg__c", "tg__c"}, {"cslnc", "nslnc"}, {"csuuc", "nsuuc"}, {"cal_c", "nal_c"},
      {"cau_c", "nau_c"}, {"stlnc", "ntlnc"}, {"stuuc", "ntuuc"}, {"ctlnc", "ttlnc"}, {"ctuuc", "ttuuc"},
      {"cd_nc", "nd_nc"}, {"thlnc", "nhlnc"}, {"thuuc", "nhuuc"}};
  const auto all = kinds_of(true);
  auto find = [&](const std::string& code) {
    for (const Kind& K : all)
      if (K.code == code) return K;
    ADD_FAILURE() << code;
    return all[0];
  };
  const Case c{15, 15, 5, 1, 5, 0, 10, false, 0, -0.5, 0.75};
  for (auto [a, b] : pairs) {
    SCOPED_TRACE(a);
    vt::Rng rng(41);
    const Kind Ka = find(a), Kb = find(b);
    auto op = make_operands<c8>(Ka, c, rng);
    csr<c8> Ac = op.A;
    for (auto& v : Ac.values) v = conj_v(v);
    const c8 alpha = make<c8>(0.5, -1.0), beta = make<c8>(c.beta_re, c.beta_im);
    i64 f, l;
    range_for(Ka, c, f, l);
    rm_mat<c8> x = op.C0, y = op.C0;
    run<c8, b64>(Ka, op.A, f, l, c.n, c.k, alpha, op.Bm, x, beta);
    run<c8, b64>(Kb, Ac, f, l, c.n, c.k, alpha, op.Bm, y, beta);
    EXPECT_TRUE(same(x, y));
  }
  // z on real data equals d (real parts, imaginary parts zero) for the kinds both have.
  for (const Kind& K : kinds_of(false)) {
    if (K.f == fam::ndu) continue;
    SCOPED_TRACE(K.code);
    vt::Rng rng(43);
    auto op = make_operands<double>(K, c, rng);
    csr<z16> Az;
    Az.m = op.A.m, Az.n = op.A.n, Az.cols = op.A.cols, Az.row_begin = op.A.row_begin, Az.row_end = op.A.row_end;
    for (double v : op.A.values) Az.values.push_back({v, 0.0});
    rm_mat<z16> Bz(op.Bm.rows, op.Bm.cols, op.Bm.ld), Cz(op.C0.rows, op.C0.cols, op.C0.ld);
    for (i64 i = 0; i < op.Bm.rows; ++i)
      for (i64 j = 0; j < c.n; ++j) Bz.at(i, j) = {op.Bm.at(i, j), 0.0};
    for (i64 i = 0; i < op.C0.rows; ++i)
      for (i64 j = 0; j < c.n; ++j) Cz.at(i, j) = {op.C0.at(i, j), 0.0};
    i64 f, l;
    range_for(K, c, f, l);
    rm_mat<double> Cd = op.C0;
    run<double, b64>(K, op.A, f, l, c.n, c.k, 0.5, op.Bm, Cd, -0.5);
    run<z16, b64>(K, Az, f, l, c.n, c.k, z16{0.5, 0.0}, Bz, Cz, z16{-0.5, 0.0});
    for (i64 i = 0; i < op.C0.rows; ++i)
      for (i64 j = 0; j < c.n; ++j) EXPECT_EQ(Cz.at(i, j).re, Cd.at(i, j)) << i << "," << j;
  }
}

// m = 0 with no row arrays at all: the band kinds run the beta pass over their rows (k rows for
// tg, tt) and read nothing of A; ng, sg read nothing of A for an empty range.
template <class T> void no_rows() {
  for_kinds<T>([&](const Kind& K) {
    const csr<T> A = from_rows<T>(1, {}, 0);
    rm_mat<T> Bm(3, 2), C(3, 2);
    C.fill(make<T>(2.0, 0.0));
    if (rows_range(K)) {
      run<T, b64>(K, A, 1, 0, 2, 3, make<T>(1.0, 0.0), Bm, C, make<T>(0.5, 0.0), true);
      EXPECT_EQ(re_of(C.at(0, 0)), 2.0);
      return;
    }
    run<T, b32>(K, A, 1, 2, 2, 3, make<T>(1.0, 0.0), Bm, C, make<T>(0.5, 0.0), true);
    EXPECT_EQ(re_of(C.at(2, 1)), K.transposed() ? 1.0 : 2.0);
  });
}
TEST(Csr0MmRowMajor, NoRowsNoArraysFloat) { no_rows<float>(); }
TEST(Csr0MmRowMajor, NoRowsNoArraysComplex16) { no_rows<z16>(); }

// Beta and alpha specials, empty ranges, and NaN, Inf, 1e20 stored where a kind does not look.
template <class T> void specials() {
  for_kinds<T>([&](const Kind& K) {
    vt::Rng rng(51);
    const Case c{10, 10, 9, 2, 7, 1, 10, false, 0, 1.0, 0.0};
    auto op = make_operands<T>(K, c, rng);
    i64 f, l;
    range_for(K, c, f, l);
    for (const T& beta : {make<T>(0.0, 0.0), make<T>(-0.0, 0.0), make<T>(0.0, -0.0)}) {
      rm_mat<T> C = op.C0;
      C.fill(make<T>(nan_v, nan_v));
      rm_mat<T> want = C;
      model(K, op.A, f, l, c.n, make<T>(0.5, 0.0), op.Bm, want, beta);
      run<T, b64>(K, op.A, f, l, c.n, c.k, make<T>(0.5, 0.0), op.Bm, C, beta);
      if (K.f != fam::ndu) EXPECT_TRUE(same(C, want));
    }
    std::vector<T> nans = {make<T>(nan_v, 0.0)};
    if constexpr (vt::is_complex<T>) nans.push_back(make<T>(0.0, nan_v));
    for (const T& beta : nans) {
      rm_mat<T> C = op.C0, want = op.C0;
      run<T, b64>(K, op.A, f, l, c.n, c.k, make<T>(1.0, 0.0), op.Bm, C, beta);
      model(K, op.A, f, l, c.n, make<T>(1.0, 0.0), op.Bm, want, beta);
      for (size_t e = 0; e < C.a.size(); ++e) EXPECT_EQ(is_nan_v(C.a[e]), is_nan_v(want.a[e])) << e;
    }
    if (K.f != fam::ndu) {  // alpha = 0 with Inf in B: NaN where a term meets it
      rm_mat<T> Bi = op.Bm;
      for (i64 j = 0; j < c.n; ++j) Bi.at(0, j) = make<T>(inf_v, 0.0);
      rm_mat<T> C = op.C0, want = op.C0;
      run<T, b64>(K, op.A, f, l, c.n, c.k, T{}, Bi, C, make<T>(0.5, 0.0));
      model(K, op.A, f, l, c.n, T{}, Bi, want, make<T>(0.5, 0.0));
      for (size_t e = 0; e < C.a.size(); ++e) EXPECT_EQ(is_nan_v(C.a[e]), is_nan_v(want.a[e])) << e;
    }
    if (!K.seq()) {
      rm_mat<T> C = op.C0;
      run<T, b64>(K, op.A, 3, 2, c.n, c.k, make<T>(1.0, 0.0), op.Bm, C, T{});
      EXPECT_TRUE(same(C, op.C0));
    }
    if (K.f == fam::ng || K.f == fam::tg || K.f == fam::ndu) return;
    // Full storage, every row with its diagonal; the excluded entries NaN, Inf or 1e20 against 1.
    gen_options o;
    o.m = o.n = 12;
    o.min_len = 4, o.max_len = 12;
    o.sorted = false;
    o.diagonal = true;
    const csr<T> A = zero_based(random_csr<T>(o, rng));
    rm_mat<T> Bm(12, 5), C0(12, 5);
    Bm.randomize(rng), C0.randomize(rng);
    auto with = [&](double bad) {
      csr<T> X = A;
      for (i64 i = 0; i < A.m; ++i)
        for (i64 p = A.first(i + 1); p < A.first(i + 1) + A.count(i + 1); ++p)
          if (K.excluded(i, A.cols[p]) && !K.mirrored(i, A.cols[p])) X.values[p] = make<T>(bad, -bad);
      return X;
    };
    rm_mat<T> ref = C0;
    run<T, b64>(K, with(1.0), 1, 5, 5, 12, make<T>(0.5, 0.25), Bm, ref, make<T>(2.0, 0.0));
    for (double bad : {nan_v, inf_v, 1e20}) {
      rm_mat<T> got = C0;
      run<T, b32>(K, with(bad), 1, 5, 5, 12, make<T>(0.5, 0.25), Bm, got, make<T>(2.0, 0.0));
      EXPECT_TRUE(same(got, ref)) << bad;
    }
  });
}
TEST(Csr0MmRowMajor, SpecialsFloat) { specials<float>(); }
TEST(Csr0MmRowMajor, SpecialsDouble) { specials<double>(); }
TEST(Csr0MmRowMajor, SpecialsComplex8) { specials<c8>(); }
TEST(Csr0MmRowMajor, SpecialsComplex16) { specials<z16>(); }

// The diagonal test compares the column with the row: a column of 2^31 - 1 off the diagonal is
// passed over in the 32-bit build (comparing column + 1 with row + 1 would overflow).
TEST(Csr0MmRowMajor, DiagonalTestWithTheLargestColumn) {
  const csr<double> A = from_rows<double>(1, {{{2147483647, 5.0}, {0, 2.0}}}, 0);
  rm_mat<double> Bm(1, 2), C(1, 2);
  Bm.fill(1.0);
  run<double, b32>(kinds_of(false)[kinds_of(false).size() - 2], A, 1, 1, 2, 1, 1.0, Bm, C, 0.0);
  EXPECT_EQ(C.at(0, 0), 2.0);
  EXPECT_EQ(C.at(0, 1), 2.0);
}

}  // namespace
