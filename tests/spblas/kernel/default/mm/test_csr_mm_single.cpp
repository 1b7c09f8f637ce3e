// The single and single-complex one-based CSR matrix-matrix kernels, every kind (s: 18, c: 43),
// both integer builds.
//
// - Bit for bit against a literal scalar model of the fixed orders: the cost model in its own
//   weights and the general row sums (the eight-way sum with its tail backwards, the two-lane
//   sum, the stored-order sum of the real beta-zero row sweep), the grouped sums of the
//   triangular and anti-symmetric kinds (real ((P0+P4)+(P2+P6))+((P1+P5)+(P3+P7)), complex
//   R0 + R1), the one-pass mirrors, the scatters and the diagonal; entries outside a kind's
//   triangle leave holes and are never added or taken back.
// - Oracle: the reference sgemm_ / cgemm_ (libblas64) on the densified operator of each kind's
//   table, within a few eps per term.
// - Identities: both builds bit-equal; disjoint column ranges through the stand-in runner's real
//   threads equal one call; row_begin(1) = 0, 1, 1000 equal; conjugated kinds equal their partner
//   on conj(A); column j equals the matrix-vector kernel by value.
// - Cost model: each path forced by shape at S = 1.7e7 and R = 0.5, v = 0 with a wide n, m = 0,
//   the three-entry fixture in both orders, eleven entries.
// - Edge cases: the triangular fixtures that need the skipped entries, the +-i fixtures, NaN, Inf
//   and 1e20 stored outside the triangle, beta +-0, (0, -0), NaN, (0, NaN), alpha = 0 with Inf in
//   B, the empty range, duplicate columns at pair boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "csr_mm_kind_table.hpp"
#include "csr_mm_testing.hpp"
#include "csr_testing.hpp"
#include "vek_test.hpp"

namespace {

using namespace csr_mm_testing;
using c8 = vek_complex8;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

template <class T> bool zero_beta(T b) { return re_of(b) == 0.0 && im_of(b) == 0.0; }
template <class T> T cj(bool c, T v) { return c ? conj_v(v) : v; }

// ---------------------------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------------------------

using csr_mm_kinds::fam;
using csr_mm_kinds::Kind;
// The entries that take part: the mirrored strict triangle for the symmetric and Hermitian kinds
// (their diagonal is handled apart), each kind's own terms otherwise.
bool used(const Kind& K, i64 r, i64 c) { return K.f == fam::sym ? K.mirrored(r, c) : K.own_term(r, c); }
std::vector<Kind> kinds_of(char t) { return csr_mm_kinds::kinds_of(t == 'c', 'f'); }

// ---------------------------------------------------------------------------------------------
// The literal scalar model
// ---------------------------------------------------------------------------------------------

// The cost model in its own weights (wa, wb): true when the row order is taken.
struct Weights {
  i64 wa, wb;
};
template <class T> Weights weights(const Kind& K) {
  if constexpr (!vt::is_complex<T>) return {8, 12};
  else return K.own ? Weights{36, 20} : Weights{20, 12};
}
bool row_order(Weights w, i64 m, i64 n, i64 last_end, i64 first, i64 last) {
  const float avgf = static_cast<float>(last_end - 1) / static_cast<float>(m);
  const double avg = avgf;
  const i64 T = static_cast<i64>(static_cast<double>(w.wb * m) * avg);
  const float R = static_cast<float>(w.wa * m * (last - first + 1)) / static_cast<float>(T);
  const double S = static_cast<double>(m) * (static_cast<double>(w.wa) * avg + static_cast<double>(w.wb * n));
  return !(S < 1.7e7) && R < 0.5f;
}

// The dot product of a general row: real eight-way with the tail from the last entry backwards
// (or stored order in the real beta-zero row order), complex two-lane.
template <class T> T dot(const std::vector<T>& p, bool stored_order) {
  const i64 e = static_cast<i64>(p.size());
  T d{};
  if constexpr (!vt::is_complex<T>) {
    if (stored_order) {
      for (const T& x : p) d = d + x;
      return d;
    }
    const i64 G = e / 8;
    if (G > 0) {
      T L[8] = {};
      for (i64 g = 0; g < G; ++g)
        for (int r = 0; r < 8; ++r) L[r] = L[r] + p[8 * g + r];
      d = L[0];
      for (int r = 1; r < 8; ++r) d = d + L[r];
    }
    for (i64 t = e - 1; t >= 8 * G; --t) d = d + p[t];
  } else {
    T E{}, O{};
    for (i64 t = 0; t + 1 < e; t += 2) E = add_v(E, p[t]), O = add_v(O, p[t + 1]);
    d = add_v(E, O);
    if (e % 2) d = add_v(d, p[e - 1]);
  }
  return d;
}

// The grouped sum from s0 of the used products of a row (nt and the first pass of na).
template <class T> T grouped(const std::vector<T>& p, const std::vector<bool>& use, T s0) {
  const i64 e = static_cast<i64>(p.size());
  T s = s0;
  i64 t = 0;
  if (e >= 8) {
    if constexpr (!vt::is_complex<T>) {
      T P[8] = {s0};
      for (; t + 8 <= e; t += 8)
        for (int r = 0; r < 8; ++r)
          if (use[t + r]) P[r] = P[r] + p[t + r];
      s = ((P[0] + P[4]) + (P[2] + P[6])) + ((P[1] + P[5]) + (P[3] + P[7]));
    } else {
      T R0 = s0, R1{};
      for (; t + 8 <= e; t += 8)
        for (int r = 0; r < 8; ++r)
          if (use[t + r]) (r % 2 ? R1 : R0) = add_v(r % 2 ? R1 : R0, p[t + r]);
      s = add_v(R0, R1);
    }
  }
  for (; t < e; ++t)
    if (use[t]) s = add_v(s, p[t]);
  return s;
}

template <class T>
void model(const Kind& K, const csr<T>& A, i64 first, i64 last, i64 n, T alpha, const dense_mat<T>& B, dense_mat<T>& C,
           T beta) {
  const i64 m = A.m;
  if (K.seq()) first = 1, last = n;
  if (last < first) return;
  const bool bz = zero_beta(beta);
  const i64 rows = K.transposed() ? C.rows : m;
  auto beta_step = [&] {
    for (i64 j = first; j <= last; ++j)
      for (i64 r = 1; r <= rows; ++r) C.at(r, j) = bz ? T{} : mul_v(beta, C.at(r, j));
  };
  auto each = [&](i64 r, auto&& f) {
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) f(A.cols[p], A.values[p]);
  };
  switch (K.f) {
    case fam::ng: {
      if (m < 1) return;
      const bool by_rows = row_order(weights<T>(K), m, n, A.row_end[m - 1], first, last);
      const bool stored_order = by_rows && bz && !vt::is_complex<T>;
      for (i64 j = first; j <= last; ++j)
        for (i64 i = 1; i <= m; ++i) {
          std::vector<T> p;
          each(i, [&](i64 c, T a) { p.push_back(mul_v(cj(K.own, a), B.at(c, j))); });
          const T d = dot(p, stored_order);
          C.at(i, j) = bz ? mul_v(alpha, d) : add_v(mul_v(beta, C.at(i, j)), mul_v(alpha, d));
        }
      return;
    }
    case fam::tg:
    case fam::tt:
      beta_step();
      for (i64 j = first; j <= last; ++j)
        for (i64 i = 1; i <= m; ++i) {
          const T t = mul_v(alpha, B.at(i, j));
          each(i, [&](i64 c, T a) {
            if (used(K, i, c)) C.at(c, j) = add_v(C.at(c, j), mul_v(cj(K.own, a), t));
          });
          if (K.unit) C.at(i, j) = add_v(C.at(i, j), mul_v(alpha, B.at(i, j)));
        }
      return;
    case fam::sym:
      beta_step();
      for (i64 j = first; j <= last; ++j)
        for (i64 i = 1; i <= m; ++i) {
          T s{};
          const T t = mul_v(alpha, B.at(i, j));
          each(i, [&](i64 c, T a) {
            if (used(K, i, c)) {
              C.at(c, j) = add_v(C.at(c, j), mul_v(cj(K.mirror, a), t));
              s = add_v(s, mul_v(cj(K.own, a), B.at(c, j)));
            } else if (c == i && !K.unit) {
              s = add_v(s, mul_v(cj(K.own, a), B.at(i, j)));
            }
          });
          C.at(i, j) = add_v(C.at(i, j), mul_v(alpha, K.unit ? add_v(B.at(i, j), s) : s));
        }
      return;
    case fam::na:
    case fam::nt: {
      beta_step();
      if (m < 1) return;
      for (i64 i = 1; i <= m; ++i)
        for (i64 j = first; j <= last; ++j) {
          std::vector<T> p;
          std::vector<bool> use;
          each(i, [&](i64 c, T a) {
            use.push_back(used(K, i, c));
            p.push_back(use.back() ? mul_v(mul_v(alpha, cj(K.own, a)), B.at(c, j)) : T{});
          });
          if (!p.empty()) C.at(i, j) = grouped(p, use, C.at(i, j));
          if (K.unit) C.at(i, j) = add_v(C.at(i, j), mul_v(alpha, B.at(i, j)));
        }
      if (K.f == fam::na)
        for (i64 j = first; j <= last; ++j)
          for (i64 i = 1; i <= m; ++i)
            each(i, [&](i64 c, T a) {
              if (used(K, i, c)) C.at(c, j) = sub_v(C.at(c, j), mul_v(mul_v(alpha, cj(K.own, a)), B.at(i, j)));
            });
      return;
    }
    case fam::ndn:
      beta_step();
      for (i64 j = first; j <= last; ++j)
        for (i64 i = 1; i <= m; ++i)
          each(i, [&](i64 c, T a) {
            if (c == i) C.at(i, j) = add_v(C.at(i, j), mul_v(mul_v(alpha, cj(K.own, a)), B.at(i, j)));
          });
      return;
    case fam::ndu:
      beta_step();
      for (i64 j = first; j <= last; ++j)
        for (i64 i = 1; i <= m; ++i) C.at(i, j) = add_v(mul_v(alpha, B.at(i, j)), C.at(i, j));
      return;
  }
}

// The operator each kind's table applies, densified (rows x inner, column-major).
template <class T> std::vector<T> op_dense(const Kind& K, const csr<T>& A, i64 k, i64& rows, i64& inner) {
  const i64 m = A.m;
  rows = K.transposed() ? k : m;
  inner = K.transposed() ? m : k;
  std::vector<T> D(static_cast<size_t>(rows * inner), T{});
  auto at = [&](i64 r, i64 c) -> T& { return D[static_cast<size_t>((r - 1) + (c - 1) * rows)]; };
  for (i64 r = 1; r <= m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
      const i64 c = A.cols[p];
      const T a = cj(K.own, A.values[p]);
      switch (K.f) {
        case fam::ng: at(r, c) = add_v(at(r, c), a); break;
        case fam::tg: at(c, r) = add_v(at(c, r), a); break;
        case fam::tt: if (used(K, r, c)) at(c, r) = add_v(at(c, r), a); break;
        case fam::nt: if (used(K, r, c)) at(r, c) = add_v(at(r, c), a); break;
        case fam::ndn: if (c == r) at(r, r) = add_v(at(r, r), a); break;
        case fam::ndu: break;
        case fam::sym:
          if (used(K, r, c)) {
            at(r, c) = add_v(at(r, c), a);
            at(c, r) = add_v(at(c, r), cj(K.mirror, A.values[p]));
          } else if (c == r && !K.unit) {
            at(r, r) = add_v(at(r, r), a);
          }
          break;
        case fam::na:
          if (used(K, r, c)) at(r, c) = add_v(at(r, c), a), at(c, r) = sub_v(at(c, r), a);
          break;
      }
    }
  if (K.unit)
    for (i64 r = 1; r <= std::min(rows, inner); ++r) at(r, r) = add_v(at(r, r), make<T>(1.0, 0.0));
  return D;
}

template <class T, class B>
void run(const Kind& K, const csr<T>& A, i64 first, i64 last, i64 n, i64 k, T alpha, const dense_mat<T>& Bm,
         dense_mat<T>& Cm, T beta, i64 m_arg = -1) {
  if (K.seq()) call_mm_seq<T, B>(K.code, A, n, k, alpha, Bm, Cm, beta, m_arg);
  else call_mm_par<T, B>(K.code, A, first, last, n, k, alpha, Bm, Cm, beta, m_arg);
}

// ---------------------------------------------------------------------------------------------
// Random cases
// ---------------------------------------------------------------------------------------------

struct Case {
  i64 m, k, n, first, last;
  int min_len, max_len;
  bool duplicates;
  i64 base;
  double beta_re, beta_im;
};

const Case cases[] = {
    // m, k, n, first, last, lens, dup, base, beta
    {17, 17, 5, 1, 5, 0, 12, false, 1, 0.5, -0.25},
    {23, 23, 6, 2, 5, 0, 20, true, 1, 0.0, 0.0},
    {30, 30, 4, 3, 4, 6, 19, false, 1000, -1.5, 0.0},
    {9, 9, 3, 1, 3, 0, 9, true, 0, 0.0, -0.0},
    {1, 1, 1, 1, 1, 1, 1, false, 1, 1.0, 0.0},
};

template <class T> struct Operands {
  csr<T> A;
  dense_mat<T> Bm, C0;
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
  op.A = random_csr<T>(o, rng);
  const i64 brow = K.transposed() ? c.m : c.k, crow = K.transposed() ? c.k : c.m;
  op.Bm = random_mat<T>(rng, brow, c.n, brow + 3);
  op.C0 = random_mat<T>(rng, crow, c.n, crow + 2);
  if (zero_beta(make<T>(c.beta_re, c.beta_im))) op.C0.fill(make<T>(nan_v, nan_v));  // never read
  return op;
}

template <class T> void for_kinds(char t, const std::function<void(const Kind&)>& f) {
  for (const Kind& K : kinds_of(t)) {
    SCOPED_TRACE(std::string(1, t) + K.code);
    f(K);
  }
}

template <class T> void model_and_builds(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    std::uint64_t seed = 5;
    for (const Case& c : cases) {
      vt::Rng rng(seed++);
      auto op = make_operands<T>(K, c, rng);
      const T alpha = make<T>(-0.625, 0.375), beta = make<T>(c.beta_re, c.beta_im);
      dense_mat<T> want = op.C0, g64 = op.C0, g32 = op.C0;
      model(K, op.A, c.first, c.last, c.n, alpha, op.Bm, want, beta);
      run<T, b64>(K, op.A, c.first, c.last, c.n, c.k, alpha, op.Bm, g64, beta);
      run<T, b32>(K, op.A, c.first, c.last, c.n, c.k, alpha, op.Bm, g32, beta);
      if (K.f == fam::ndu) {  // the core's axpy rounds as it likes: value against the model
        for (i64 j = 1; j <= c.n; ++j)
          for (i64 i = 1; i <= c.m; ++i) {
            const double e = mag(sub_v(g64.at(i, j), want.at(i, j)));
            EXPECT_LE(e, 8 * std::numeric_limits<vt::real_of<T>>::epsilon() * (mag(want.at(i, j)) + 1));
          }
      } else {
        EXPECT_TRUE(same_columns(g64, want, 1, c.n)) << "m=" << c.m;
      }
      EXPECT_TRUE(same_columns(g64, g32, 1, c.n)) << "the two builds, m=" << c.m;
    }
  });
}

TEST(CsrMmSingle, ModelBitForBitBothBuildsReal) { model_and_builds<float>('s'); }
TEST(CsrMmSingle, ModelBitForBitBothBuildsComplex) { model_and_builds<c8>('c'); }

template <class T> void oracle_check(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    vt::Rng rng(21);
    for (const Case& c0 : cases) {
      Case c = c0;
      if (K.f == fam::ng || K.f == fam::tg) c.k = c.m + 4;  // rectangular general kinds
      auto op = make_operands<T>(K, c, rng);
      const T alpha = make<T>(0.75, -1.25), beta = make<T>(c.beta_re, c.beta_im);
      if (zero_beta(beta)) op.C0.fill(T{});  // the reference multiplies the markers by zero
      i64 rows = 0, inner = 0;
      const std::vector<T> D = op_dense(K, op.A, c.k, rows, inner);
      // The range only (all columns for the sequential kinds).
      const i64 f = K.seq() ? 1 : c.first, l = K.seq() ? c.n : c.last;
      dense_mat<T> Bs(op.Bm.rows, l - f + 1, op.Bm.ld), Cs(rows, l - f + 1, op.C0.ld);
      for (i64 j = f; j <= l; ++j) {
        for (i64 i = 1; i <= op.Bm.rows; ++i) Bs.at(i, j - f + 1) = op.Bm.at(i, j);
        for (i64 i = 1; i <= rows; ++i) Cs.at(i, j - f + 1) = op.C0.at(i, j);
      }
      const dense_mat<T> C0s = Cs;
      ref_gemm<T>('N', rows, inner, alpha, D, Bs, beta, Cs);
      dense_mat<T> got = op.C0;
      run<T, b64>(K, op.A, c.first, c.last, c.n, c.k, alpha, op.Bm, got, beta);
      const auto bnd = mm_bounds(D, rows, inner, Bs, alpha, beta, &C0s);
      for (i64 j = f; j <= l; ++j) {
        auto r = within(got.col(j), Cs.col(j - f + 1), bnd[static_cast<size_t>(j - f)], rows);
        EXPECT_TRUE(r) << "column " << j << " m=" << c.m;
      }
      for (i64 j = 1; j <= c.n; ++j) {
        if (j < f || j > l) EXPECT_TRUE(same_columns(got, op.C0, j, j));
        for (i64 i = rows + 1; i <= got.ld; ++i) EXPECT_TRUE(std::isnan(re_of(got.at(i, j))));
      }
    }
  });
}

TEST(CsrMmSingle, ReferenceGemmReal) { oracle_check<float>('s'); }
TEST(CsrMmSingle, ReferenceGemmComplex) { oracle_check<c8>('c'); }

// Disjoint ranges on the stand-in runner's threads equal one call; row_begin(1) = 0 and 1000 equal 1.
template <class T> void identities(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    vt::Rng rng(33);
    const Case c{29, 29, 7, 1, 7, 0, 14, true, 1, 0.5, 0.25};
    auto op = make_operands<T>(K, c, rng);
    const T alpha = make<T>(1.25, 0.5), beta = make<T>(c.beta_re, c.beta_im);
    dense_mat<T> one = op.C0;
    run<T, b64>(K, op.A, 1, c.n, c.n, c.k, alpha, op.Bm, one, beta);
    for (i64 base : {0, 1000}) {
      dense_mat<T> r = op.C0;
      run<T, b32>(K, rebased(op.A, base - 1), 1, c.n, c.n, c.k, alpha, op.Bm, r, beta);
      EXPECT_TRUE(same_columns(r, one, 1, c.n)) << "base " << base;
    }
    if (K.seq()) return;
    for (int threads : {2, 3}) {
      dense_mat<T> par = op.C0;
      EXPECT_EQ((run_mm_threads<T, b64>(K.code, threads, op.A, c.n, c.k, alpha, op.Bm, par, beta)), 0);
      EXPECT_TRUE(same_columns(par, one, 1, c.n)) << threads << " threads";
      dense_mat<T> split = op.C0;
      run<T, b32>(K, op.A, 1, 3, c.n, c.k, alpha, op.Bm, split, beta);
      run<T, b32>(K, op.A, 4, c.n, c.n, c.k, alpha, op.Bm, split, beta);
      EXPECT_TRUE(same_columns(split, one, 1, c.n));
    }
  });
}

TEST(CsrMmSingle, RangesBasesThreadsReal) { identities<float>('s'); }
TEST(CsrMmSingle, RangesBasesThreadsComplex) { identities<c8>('c'); }

// A conjugated kind equals its partner on conj(A) (finite data, so bit for bit).
TEST(CsrMmSingle, ConjugatedKindsEqualPartnersOnConjugatedValues) {
  const std::vector<std::pair<const char*, const char*>> pairs = {
      {"sg__f", "ng__f"}, {"cg__f", "tg__f"}, {"cslnf", "nslnf"}, {"csuuf", "nsuuf"},
      {"cal_f", "nal_f"}, {"cau_f", "nau_f"}, {"stlnf", "ntlnf"}, {"stuuf", "ntuuf"}, {"ctlnf", "ttlnf"},
      {"ctuuf", "ttuuf"}, {"cd_nf", "nd_nf"}, {"thlnf", "nhlnf"}, {"thuuf", "nhuuf"}};
  auto all = kinds_of('c');
  auto find = [&](const std::string& code) -> const Kind* {
    for (const Kind& K : all)
      if (K.code == code) return &K;
    return nullptr;
  };
  vt::Rng rng(44);
  const Case c{19, 19, 4, 1, 4, 0, 12, false, 1, -0.5, 0.75};
  for (auto [cc, nc] : pairs) {
    const Kind* a = find(cc);
    const Kind* b = find(nc);
    if (!a || !b) continue;
    SCOPED_TRACE(cc);
    auto op = make_operands<c8>(*a, c, rng);
    csr<c8> Ac = op.A;
    for (auto& v : Ac.values) v = conj_v(v);
    const c8 alpha = make<c8>(0.5, -1.0), beta = make<c8>(c.beta_re, c.beta_im);
    dense_mat<c8> x = op.C0, y = op.C0;
    run<c8, b64>(*a, op.A, 1, c.n, c.n, c.k, alpha, op.Bm, x, beta);
    run<c8, b64>(*b, Ac, 1, c.n, c.n, c.k, alpha, op.Bm, y, beta);
    EXPECT_TRUE(same_columns(x, y, 1, c.n));
  }
}

// Column j of ng, a symmetric and a triangular kind against the matrix-vector kernel on column j.
TEST(CsrMmSingle, ColumnsEqualMatrixVectorKernelByValue) {
  vt::Rng rng(55);
  for (const char* code : {"ng__f", "nslnf", "ntunf", "nal_f"}) {
    SCOPED_TRACE(code);
    Kind K = kinds_of('s')[0];
    for (const Kind& k : kinds_of('s'))
      if (k.code == code) K = k;
    const Case c{21, 21, 3, 1, 3, 0, 10, false, 1, 0.5, 0.0};
    auto op = make_operands<float>(K, c, rng);
    dense_mat<float> got = op.C0;
    run<float, b64>(K, op.A, 1, c.n, c.n, c.k, 0.75f, op.Bm, got, 0.5f);
    for (i64 j = 1; j <= c.n; ++j) {
      std::vector<float> y(op.C0.col(j), op.C0.col(j) + c.m);
      call_par<float, b64>(code, op.A, 1, c.m, 0.75f, op.Bm.col(j), y.data(), 0.5f);
      i64 rows, inner;
      const auto D = op_dense(K, op.A, c.k, rows, inner);
      EXPECT_TRUE(within(got.col(j), y.data(), bounds(D, rows, inner, op.Bm.col(j), 0.75f, 0.5f, op.C0.col(j)), c.m));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Cost model
// ---------------------------------------------------------------------------------------------

// m rows of three entries (columns 1, 2, 3); the base makes the model's entry count e*m.
csr<float> three_entry_rows(i64 m, i64 avg) {
  std::vector<std::vector<std::pair<i64, float>>> rows(static_cast<size_t>(m));
  for (auto& r : rows) r = {{1, 1.0f}, {2, 1e8f}, {3, -1e8f}};
  return from_rows<float>(3, rows, avg * m + 1 - 3 * m);
}

TEST(CsrMmSingle, CostModelPathsForcedByShape) {
  const Kind ng = kinds_of('s')[0];
  // ((0 + p2) + p1) + p0 = 1 in every path but the beta-zero row order, ((0 + p0) + p1) + p2 = 0.
  struct Shape {
    i64 m, avg, n, first, last;
    bool rows;
  };
  const Shape shapes[] = {
      {1000, 625, 1000, 1, 3, true},      // S = 1.7e7 exactly: not the column order; R small: rows
      {1000, 625, 999, 1, 3, false},      // S just below: column order
      {100, 4, 100000, 1, 3, false},      // R = 0.5 exactly: block order
      {100, 4, 100000, 1, 2, true},       // R = 1/3: row order
      {100, 4, 10000000, 1, 3, false},    // v = 0 (a wide n): one block of all rows
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE("m=" + std::to_string(s.m) + " n=" + std::to_string(s.n) + " range " + std::to_string(s.last));
    const csr<float> A = three_entry_rows(s.m, s.avg);
    dense_mat<float> Bm(3, s.last), C(s.m, s.last);
    Bm.fill(1.0f);
    C.fill(std::numeric_limits<float>::quiet_NaN());
    dense_mat<float> want = C, g32 = C;
    const bool expect_rows = s.rows;
    EXPECT_EQ(row_order({8, 12}, s.m, s.n, A.row_end[s.m - 1], s.first, s.last), expect_rows);
    call_mm_par<float, b64>("ng__f", A, s.first, s.last, s.n, 3, 1.0f, Bm, C, 0.0f);
    call_mm_par<float, b32>("ng__f", A, s.first, s.last, s.n, 3, 1.0f, Bm, g32, 0.0f);
    model(ng, A, s.first, s.last, s.n, 1.0f, Bm, want, 0.0f);
    EXPECT_TRUE(same_columns(C, want, 1, s.last));
    EXPECT_TRUE(same_columns(g32, want, 1, s.last));
    EXPECT_EQ(C.at(1, 1), expect_rows ? 0.0f : 1.0f);
    EXPECT_EQ(C.at(s.m, s.last), expect_rows ? 0.0f : 1.0f);
    // With beta non-zero every path sums the same way.
    dense_mat<float> nz(s.m, s.last);
    call_mm_par<float, b64>("ng__f", A, s.first, s.last, s.n, 3, 1.0f, Bm, nz, 1.0f);
    EXPECT_EQ(nz.at(1, 1), 1.0f);
  }
  // m = 0: nothing at all is written.
  const csr<float> E = from_rows<float>(1, {});
  dense_mat<float> Bm(1, 1), C(1, 1);
  C.fill(7.0f);
  call_mm_par<float, b64>("ng__f", E, 1, 1, 1, 1, 1.0f, Bm, C, 0.0f);
  EXPECT_EQ(C.at(1, 1), 7.0f);
}

// The general kinds on shapes that take the row order (pairs of columns, an odd last column,
// beta zero and not) and the block order with a remainder block, against the model.
template <class T> void general_sweeps(char t) {
  const Case sweeps[] = {
      {30, 40, 300000, 5, 7, 24, 36, false, 1, 2.0, 0.5},   // row order, odd range
      {30, 40, 300000, 5, 8, 24, 36, true, 1, 0.0, -0.0},   // row order, beta zero
      {30, 40, 300000, 5, 5, 24, 36, false, 1, 0.0, 0.0},   // row order, one column, beta zero
      {50, 19, 30356, 1, 3, 0, 2, true, 1, 1.0, 0.0},       // block order with a remainder
  };
  for_kinds<T>(t, [&](const Kind& K) {
    if (K.f != fam::ng) return;
    std::uint64_t seed = 3;
    for (const Case& c : sweeps) {
      vt::Rng rng(seed++);
      gen_options o;
      o.m = c.m, o.n = c.k, o.min_len = c.min_len, o.max_len = c.max_len, o.duplicates = c.duplicates;
      o.sorted = false;
      const csr<T> A = random_csr<T>(o, rng);
      const i64 cols = c.last + 2;  // n only feeds the cost model
      const auto Bm = random_mat<T>(rng, c.k, cols, c.k + 1);
      auto C0 = random_mat<T>(rng, c.m, cols, c.m + 2);
      const T alpha = make<T>(0.875, -0.25), beta = make<T>(c.beta_re, c.beta_im);
      if (zero_beta(beta)) C0.fill(make<T>(nan_v, nan_v));
      dense_mat<T> want = C0, g64 = C0, g32 = C0;
      model(K, A, c.first, c.last, c.n, alpha, Bm, want, beta);
      call_mm_par<T, b64>(K.code, A, c.first, c.last, c.n, c.k, alpha, Bm, g64, beta);
      call_mm_par<T, b32>(K.code, A, c.first, c.last, c.n, c.k, alpha, Bm, g32, beta);
      EXPECT_TRUE(same_columns(g64, want, 1, cols)) << "n=" << c.n << " range " << c.first << ".." << c.last;
      EXPECT_TRUE(same_columns(g32, want, 1, cols));
    }
  });
}

TEST(CsrMmSingle, GeneralSweepsReal) { general_sweeps<float>('s'); }
TEST(CsrMmSingle, GeneralSweepsComplex) { general_sweeps<c8>('c'); }

TEST(CsrMmSingle, ElevenEntriesEightWayThenBackwards) {
  vt::Rng rng(66);
  std::vector<std::pair<i64, float>> row;
  for (i64 c = 1; c <= 11; ++c) row.push_back({c, static_cast<float>(rng.uniform(-1, 1) * std::pow(10.0, c % 5))});
  const csr<float> A = from_rows<float>(11, {row});
  dense_mat<float> Bm = random_mat<float>(rng, 11, 1), C(1, 1);
  call_mm_par<float, b64>("ng__f", A, 1, 1, 1, 11, 1.0f, Bm, C, 0.0f);
  float L[8];
  for (int r = 0; r < 8; ++r) L[r] = 0.0f + row[r].second * Bm.at(r + 1, 1);
  float d = L[0];
  for (int r = 1; r < 8; ++r) d = d + L[r];
  for (int t = 10; t >= 8; --t) d = d + row[t].second * Bm.at(t + 1, 1);
  EXPECT_TRUE(vt::same_bits(C.at(1, 1), 1.0f * d));
}

// ---------------------------------------------------------------------------------------------
// Edge cases
// ---------------------------------------------------------------------------------------------

const Kind& kind(char t, const std::string& code) {
  static const std::vector<Kind> s = kinds_of('s'), c = kinds_of('c');
  for (const Kind& K : t == 's' ? s : c)
    if (K.code == code) return K;
  ADD_FAILURE() << "no kind " << code;
  return s[0];
}

// The fixtures that the add-and-take-back form rounded away now give the sound 1.
TEST(CsrMmSingle, TriangularFixturesKeepTheSmallTerm) {
  // Lower non-unit: row 1 = (1,1) 1, (1,2) 1; B = (1, 1e8): C(1,1) = 1, C(2,1) = 0.
  const csr<float> A = from_rows<float>(2, {{{1, 1.0f}, {2, 1.0f}}, {}});
  dense_mat<float> Bm(2, 1), C(2, 1);
  Bm.at(1, 1) = 1.0f, Bm.at(2, 1) = 1e8f;
  for (int build32 : {0, 1}) {
    dense_mat<float> c = C;
    if (build32) call_mm_par<float, b32>("ntlnf", A, 1, 1, 1, 2, 1.0f, Bm, c, 0.0f);
    else call_mm_par<float, b64>("ntlnf", A, 1, 1, 1, 2, 1.0f, Bm, c, 0.0f);
    EXPECT_EQ(c.at(1, 1), 1.0f);
    EXPECT_EQ(c.at(2, 1), 0.0f);
  }
  // Transposed lower non-unit: row 1's only entry (1,2) = 1e8 lies above; C(2,1) = 1 stays 1.
  const csr<float> T = from_rows<float>(2, {{{2, 1e8f}}, {}});
  dense_mat<float> Bt(2, 1), Ct(2, 1);
  Bt.fill(1.0f), Ct.fill(1.0f);
  call_mm_par<float, b64>("ttlnf", T, 1, 1, 1, 2, 1.0f, Bt, Ct, 1.0f);
  EXPECT_EQ(Ct.at(2, 1), 1.0f);
  EXPECT_EQ(Ct.at(1, 1), 1.0f);
}

TEST(CsrMmSingle, ImaginaryUnitFixtures) {
  const csr<c8> A = from_rows<c8>(1, {{{1, c8{0.0f, 1.0f}}}});
  dense_mat<c8> Bm(1, 1);
  Bm.at(1, 1) = c8{1.0f, 0.0f};
  const std::vector<std::pair<const char*, float>> want = {
      {"ntlnf", 1.0f}, {"stlnf", -1.0f}, {"ttlnf", 1.0f}, {"ctlnf", -1.0f}, {"nd_nf", 1.0f}, {"cd_nf", -1.0f},
      {"ng__f", 1.0f}, {"sg__f", -1.0f}, {"tg__f", 1.0f}, {"cg__f", -1.0f}, {"nhlnf", 1.0f}, {"thlnf", -1.0f}};
  for (auto [code, im] : want) {
    dense_mat<c8> C(1, 1);
    C.fill(c8{nan_v, nan_v});
    run<c8, b64>(kind('c', code), A, 1, 1, 1, 1, c8{1.0f, 0.0f}, Bm, C, c8{0.0f, 0.0f});
    EXPECT_EQ(C.at(1, 1).re, 0.0f) << code;
    EXPECT_EQ(C.at(1, 1).im, im) << code;
  }
}

// Full storage with NaN, Inf and 1e20 in the part a kind excludes: the same bits as with 1 there.
template <class T> void excluded_values(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    if (K.f == fam::ng || K.f == fam::tg || K.f == fam::ndu) return;
    vt::Rng rng(77);
    gen_options o;
    o.m = o.n = 14;
    o.min_len = 4, o.max_len = 14;
    o.sorted = false;
    o.diagonal = true;
    const csr<T> A = random_csr<T>(o, rng);
    const auto Bm = random_mat<T>(rng, 14, 3), C0 = random_mat<T>(rng, 14, 3);
    dense_mat<T> ref = C0;
    csr<T> one = A;
    for (i64 r = 1; r <= A.m; ++r)
      for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
        if (K.excluded(r, A.cols[p])) one.values[p] = make<T>(1.0, 0.0);
    run<T, b64>(K, one, 1, 3, 3, 14, make<T>(0.5, 0.25), Bm, ref, make<T>(2.0, 0.0));
    for (double bad : {nan_v, inf_v, 1e20}) {
      csr<T> X = A;
      for (i64 r = 1; r <= A.m; ++r)
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
          if (K.excluded(r, A.cols[p])) X.values[p] = make<T>(bad, -bad);
      dense_mat<T> got = C0;
      run<T, b32>(K, X, 1, 3, 3, 14, make<T>(0.5, 0.25), Bm, got, make<T>(2.0, 0.0));
      EXPECT_TRUE(same_columns(got, ref, 1, 3)) << bad;
    }
  });
}

TEST(CsrMmSingle, ExcludedEntriesNeverReachCReal) { excluded_values<float>('s'); }
TEST(CsrMmSingle, ExcludedEntriesNeverReachCComplex) { excluded_values<c8>('c'); }

// Beta +-0, (0, -0) over NaN in C: zeros; NaN or (0, NaN): NaN; alpha = 0 with Inf in B: NaN
// where an entry reaches it, beta*C elsewhere; an empty range writes nothing.
template <class T> void scalars(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    vt::Rng rng(88);
    const Case c{12, 12, 3, 1, 3, 1, 6, false, 1, 1.0, 0.0};
    auto op = make_operands<T>(K, c, rng);
    const i64 rows = op.C0.rows;
    std::vector<T> betas = {make<T>(0.0, 0.0), make<T>(-0.0, 0.0), make<T>(0.0, -0.0)};
    for (const T& beta : betas) {
      dense_mat<T> C = op.C0;
      C.fill(make<T>(nan_v, nan_v));
      run<T, b64>(K, op.A, 1, 3, 3, 12, T{}, op.Bm, C, beta);
      for (i64 j = 1; j <= 3; ++j)
        for (i64 i = 1; i <= rows; ++i) EXPECT_FALSE(is_nan_v(C.at(i, j))) << i << "," << j;
    }
    std::vector<T> nans = {make<T>(nan_v, 0.0)};
    if constexpr (vt::is_complex<T>) nans.push_back(make<T>(0.0, nan_v));
    for (const T& beta : nans) {
      dense_mat<T> C = op.C0;
      run<T, b64>(K, op.A, 1, 3, 3, 12, make<T>(1.0, 0.0), op.Bm, C, beta);
      for (i64 j = 1; j <= 3; ++j)
        for (i64 i = 1; i <= rows; ++i) EXPECT_TRUE(is_nan_v(C.at(i, j))) << i << "," << j;
    }
    // alpha = 0, B(1, j) infinite: NaN exactly where the model says (the model forms 0*Inf too).
    // nd_u is left out: whether the core's axpy forms 0*Inf is the core's business.
    if (K.f == fam::ndu) return;
    dense_mat<T> Bi = op.Bm;
    for (i64 j = 1; j <= 3; ++j) Bi.at(1, j) = make<T>(inf_v, 0.0);
    dense_mat<T> got = op.C0, want = op.C0;
    run<T, b64>(K, op.A, 1, 3, 3, 12, T{}, Bi, got, make<T>(0.5, 0.0));
    model(K, op.A, 1, 3, 3, T{}, Bi, want, make<T>(0.5, 0.0));
    for (i64 j = 1; j <= 3; ++j)
      for (i64 i = 1; i <= rows; ++i) EXPECT_EQ(is_nan_v(got.at(i, j)), is_nan_v(want.at(i, j))) << i << "," << j;
    if (!K.seq()) {
      dense_mat<T> C = op.C0;
      run<T, b64>(K, op.A, 3, 2, 3, 12, make<T>(1.0, 0.0), op.Bm, C, T{});
      EXPECT_TRUE(same_columns(C, op.C0, 1, 3));
    }
  });
}

TEST(CsrMmSingle, BetaAlphaAndEmptyRangeReal) { scalars<float>('s'); }
TEST(CsrMmSingle, BetaAlphaAndEmptyRangeComplex) { scalars<c8>('c'); }

// Repeated columns next to each other and across pair and group boundaries count every time.
template <class T> void duplicates(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    std::vector<std::pair<i64, T>> row;
    for (i64 c : {1, 1, 2, 2, 2, 3, 1, 3, 3, 2, 1, 1}) row.push_back({c, make<T>(0.25 * static_cast<double>(c), 0.5)});
    std::vector<std::vector<std::pair<i64, T>>> rows = {{}, {}, {}, row};
    const csr<T> A = from_rows<T>(4, rows);
    vt::Rng rng(99);
    const auto Bm = random_mat<T>(rng, 4, 2), C0 = random_mat<T>(rng, 4, 2);
    dense_mat<T> got = C0, want = C0;
    run<T, b64>(K, A, 1, 2, 2, 4, make<T>(1.5, -0.5), Bm, got, make<T>(0.5, 0.0));
    model(K, A, 1, 2, 2, make<T>(1.5, -0.5), Bm, want, make<T>(0.5, 0.0));
    if (K.f == fam::ndu) return;
    EXPECT_TRUE(same_columns(got, want, 1, 2));
  });
}

TEST(CsrMmSingle, DuplicateColumnsReal) { duplicates<float>('s'); }
TEST(CsrMmSingle, DuplicateColumnsComplex) { duplicates<c8>('c'); }

// m = 0: the per-thread kinds but tg/tt write nothing beyond the beta pass over no rows; tg and
// tt still run the beta pass over k rows; the diagonal kinds leave C as it was.
template <class T> void no_rows(char t) {
  for_kinds<T>(t, [&](const Kind& K) {
    const csr<T> A = from_rows<T>(3, {});
    dense_mat<T> Bm(1, 2), C(3, 2);
    C.fill(make<T>(2.0, 0.0));
    run<T, b64>(K, A, 1, 2, 2, 3, make<T>(1.0, 0.0), Bm, C, make<T>(0.5, 0.0), 0);
    EXPECT_EQ(re_of(C.at(3, 2)), K.transposed() ? 1.0 : 2.0);
    EXPECT_EQ(re_of(C.at(1, 1)), K.transposed() ? 1.0 : 2.0);
  });
}
TEST(CsrMmSingle, NoRowsReal) { no_rows<float>('s'); }
TEST(CsrMmSingle, NoRowsComplex) { no_rows<c8>('c'); }

}  // namespace
