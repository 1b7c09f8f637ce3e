// Double-complex structured CSR matrix-matrix kernels: anti-symmetric (na, ca), diagonal (nd_n,
// cd_n, nd_u), symmetric (ns, cs), Hermitian (nh, th) and triangular (nt, st gathering; tt, ct
// scattering), every triangle and diagonal letter, both integer builds.
//
// - Oracle: op(A) densified per kind and multiplied by the reference zgemm_ (ref64), within a few
//   eps times the sum of the magnitudes of the terms.
// - Bit for bit against a scalar model that follows the stated order of operations literally (for
//   the triangular and anti-symmetric kinds: add every entry, then take the excluded ones out
//   again), on matrices that hold only the entries each kind uses; both builds against the model,
//   so they are bit-equal as well.
// - Entries outside the used part (other triangle, stored diagonal of unit and anti-symmetric
//   kinds) are skipped: with NaN and Inf there the result has the bits of the matrix without them.
// - Column j of the product against the matrix-vector kernel of the same kind on column j: bit for
//   bit where both use the same order (stored-diagonal symmetric and Hermitian, tt/ct, diagonal),
//   else to tolerance.
// - Disjoint column ranges = one whole call; the stand-in threading runner on one shared C.
// - Edge cases: empty range, m = 0, n = 0, beta zero with -0 and NaN in C, beta with a NaN part,
//   alpha = 0 with Inf in B, unsorted rows, repeated columns, row_begin(1) != 1, gaps between rows,
//   the single-entry examples.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "csr_mm_testing.hpp"
#include "vek/blas.h"

namespace {

using namespace csr_mm_testing;
using z = vek_complex16;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- kinds ----

enum class fam { anti, diag, diag_unit, mirrored, gather, scatter };

struct zkind {
  std::string code;
  fam f;
  bool conj = false;        // op conjugates stored values (row form for mirrored kinds)
  bool mirror_conj = false;  // mirrored kinds: the mirror term uses conj(a)
  bool lower = true, unit = false;
  bool seq() const { return f == fam::diag || f == fam::diag_unit; }
  // The entry in column c of row i takes part in the product.
  bool used(i64 c, i64 i) const {
    const bool strict = lower ? c < i : c > i;
    switch (f) {
      case fam::anti: return strict;
      case fam::diag: return c == i;
      case fam::diag_unit: return false;
      case fam::mirrored: return strict || (!unit && c == i);
      case fam::gather:
      case fam::scatter: return strict || (!unit && c == i);
    }
    return false;
  }
  // Column j of the mm product equals the mv kernel on column j bit for bit.
  bool mv_bit_equal() const {
    return f == fam::diag || f == fam::diag_unit || f == fam::scatter || (f == fam::mirrored && !unit);
  }
  std::string mv_code() const { return code; }
};

std::vector<zkind> all_kinds() {
  std::vector<zkind> ks;
  for (auto [op, cj] : {std::pair{'n', false}, std::pair{'c', true}})
    for (bool lower : {true, false})
      ks.push_back({std::string{op, 'a', lower ? 'l' : 'u', '_', 'f'}, fam::anti, cj, false, lower, false});
  ks.push_back({"nd_nf", fam::diag, false});
  ks.push_back({"cd_nf", fam::diag, true});
  ks.push_back({"nd_uf", fam::diag_unit, false});
  struct m4 { char op, kind; bool rc, mc; };
  for (m4 m : {m4{'n', 's', false, false}, m4{'c', 's', true, true}, m4{'n', 'h', false, true}, m4{'t', 'h', true, false}})
    for (bool lower : {true, false})
      for (bool unit : {false, true})
        ks.push_back({std::string{m.op, m.kind, lower ? 'l' : 'u', unit ? 'u' : 'n', 'f'}, fam::mirrored, m.rc, m.mc,
                      lower, unit});
  for (auto [op, form, cj] : {std::tuple{'n', fam::gather, false}, std::tuple{'s', fam::gather, true},
                              std::tuple{'t', fam::scatter, false}, std::tuple{'c', fam::scatter, true}})
    for (bool lower : {true, false})
      for (bool unit : {false, true})
        ks.push_back({std::string{op, 't', lower ? 'l' : 'u', unit ? 'u' : 'n', 'f'}, form, cj, false, lower, unit});
  return ks;
}

z cz(double re, double im = 0) { return z{re, im}; }
z cj(z a) { return conj_v(a); }
z opv(bool c, z a) { return c ? cj(a) : a; }

// ---- the dense matrix M with C = beta*C + alpha*M*B ----
std::vector<z> dense_op(const zkind& k, const csr<z>& A) {
  const i64 m = A.m;
  std::vector<z> M(static_cast<size_t>(m * m), z{});
  auto el = [&](i64 i, i64 c) -> z& { return M[static_cast<size_t>((i - 1) + (c - 1) * m)]; };
  for (i64 i = 1; i <= m; ++i)
    for (i64 p = A.first(i); p < A.first(i) + A.count(i); ++p) {
      const i64 c = A.cols[p];
      const z a = A.values[p];
      if (!k.used(c, i)) continue;
      switch (k.f) {
        case fam::anti:
          el(i, c) = add_v(el(i, c), opv(k.conj, a));
          el(c, i) = sub_v(el(c, i), opv(k.conj, a));
          break;
        case fam::diag: el(i, i) = add_v(el(i, i), opv(k.conj, a)); break;
        case fam::diag_unit: break;
        case fam::mirrored:
          el(i, c) = add_v(el(i, c), opv(k.conj, a));
          if (c != i) el(c, i) = add_v(el(c, i), opv(k.mirror_conj, a));
          break;
        case fam::gather: el(i, c) = add_v(el(i, c), opv(k.conj, a)); break;
        case fam::scatter: el(c, i) = add_v(el(c, i), opv(k.conj, a)); break;
      }
    }
  if (k.f == fam::diag_unit || ((k.f == fam::mirrored || k.f == fam::gather || k.f == fam::scatter) && k.unit))
    for (i64 i = 1; i <= m; ++i) el(i, i) = add_v(el(i, i), cz(1));
  return M;
}

// ---- the scalar model: the stated order of operations, literally ----
// Columns f..l (1..n for the sequential kinds). For the triangular and anti-symmetric kinds every
// entry is added first and the excluded ones are subtracted again (64-bit association).
void model(const zkind& k, const csr<z>& A, i64 f, i64 l, z alpha, const dense_mat<z>& Bm, dense_mat<z>& Cm, z beta) {
  if (l < f) return;
  const i64 m = A.m;
  const i64 rows = m;
  const bool bz = beta.re == 0.0 && beta.im == 0.0;
  for (i64 j = f; j <= l; ++j)
    for (i64 r = 1; r <= rows; ++r) Cm.at(r, j) = bz ? z{} : mul_v(Cm.at(r, j), beta);
  auto B = [&](i64 i, i64 j) { return Bm.at(i, j); };
  auto C = [&](i64 i, i64 j) -> z& { return Cm.at(i, j); };
  auto entries = [&](i64 i, auto&& fn) {
    for (i64 p = A.first(i); p < A.first(i) + A.count(i); ++p) fn(A.cols[p], A.values[p]);
  };
  const bool strict_lower = k.lower;
  auto strict = [&](i64 c, i64 i) { return strict_lower ? c < i : c > i; };
  switch (k.f) {
    case fam::anti: {
      auto t = [&](z a) { return mul_v(alpha, opv(k.conj, a)); };
      for (i64 i = 1; i <= m; ++i)
        for (i64 j = f; j <= l; ++j) {
          if (A.count(i) <= 0) continue;
          z s = C(i, j);
          entries(i, [&](i64 c, z a) { s = add_v(s, mul_v(t(a), B(c, j))); });
          C(i, j) = s;
        }
      for (i64 j = f; j <= l; ++j)
        for (i64 i = 1; i <= m; ++i) {
          z d{};
          entries(i, [&](i64 c, z a) {
            if (strict(c, i)) C(c, j) = sub_v(C(c, j), mul_v(t(a), B(i, j)));
            else d = add_v(d, mul_v(t(a), B(c, j)));
          });
          C(i, j) = sub_v(C(i, j), d);
        }
      break;
    }
    case fam::diag:
      for (i64 j = f; j <= l; ++j)
        for (i64 i = 1; i <= m; ++i)
          entries(i, [&](i64 c, z a) {
            if (c == i) C(i, j) = add_v(C(i, j), mul_v(mul_v(alpha, opv(k.conj, a)), B(i, j)));
          });
      break;
    case fam::diag_unit: {
      // One call of the core's axpy per column (its order of operations is the core's own).
      const i64 one = 1;
      for (i64 j = f; j <= l; ++j) vek_blas_zaxpy(&m, &alpha, Bm.col(j), &one, Cm.col(j), &one);
      break;
    }
    case fam::mirrored:
      for (i64 j = f; j <= l; ++j)
        for (i64 i = 1; i <= m; ++i) {
          z s{};
          entries(i, [&](i64 c, z a) {
            if (strict(c, i)) {
              const z t = mul_v(alpha, B(i, j));
              C(c, j) = add_v(C(c, j), mul_v(opv(k.mirror_conj, a), t));
              s = add_v(s, mul_v(opv(k.conj, a), B(c, j)));
            } else if (c == i && !k.unit) {
              s = add_v(s, mul_v(opv(k.conj, a), B(i, j)));
            }
          });
          C(i, j) = add_v(C(i, j), mul_v(alpha, k.unit ? add_v(B(i, j), s) : s));
        }
      break;
    case fam::gather:
      for (i64 i = 1; i <= m; ++i) {
        for (i64 j = f; j <= l; ++j) {
          if (A.count(i) <= 0) continue;
          z s = C(i, j);
          entries(i, [&](i64 c, z a) { s = add_v(s, mul_v(mul_v(opv(k.conj, a), alpha), B(c, j))); });
          C(i, j) = s;
        }
        for (i64 j = f; j <= l; ++j) {
          z F{};
          entries(i, [&](i64 c, z a) {
            if (!k.used(c, i)) F = add_v(F, mul_v(mul_v(opv(k.conj, a), alpha), B(c, j)));
          });
          C(i, j) = k.unit ? sub_v(add_v(C(i, j), mul_v(alpha, B(i, j))), F) : sub_v(C(i, j), F);
        }
      }
      break;
    case fam::scatter:
      for (i64 j = f; j <= l; ++j)
        for (i64 i = 1; i <= m; ++i) {
          if (A.count(i) > 0) {
            const z t = mul_v(alpha, B(i, j));
            entries(i, [&](i64 c, z a) { C(c, j) = add_v(C(c, j), mul_v(opv(k.conj, a), t)); });
          }
          entries(i, [&](i64 c, z a) {
            if (!k.used(c, i)) C(c, j) = sub_v(C(c, j), mul_v(opv(k.conj, a), mul_v(alpha, B(i, j))));
          });
          if (k.unit) C(i, j) = add_v(C(i, j), mul_v(alpha, B(i, j)));
        }
      break;
  }
}

// ---- matrices ----

// The entries of A that pred keeps, rows otherwise as they are (base and gaps dropped).
csr<z> filtered(const csr<z>& A, const std::function<bool(i64, i64)>& keep) {
  std::vector<std::vector<std::pair<i64, z>>> rows(static_cast<size_t>(A.m));
  for (i64 i = 1; i <= A.m; ++i)
    for (i64 p = A.first(i); p < A.first(i) + A.count(i); ++p)
      if (keep(A.cols[p], i)) rows[static_cast<size_t>(i - 1)].push_back({A.cols[p], A.values[p]});
  return from_rows<z>(A.n, rows);
}

// A with every entry that pred rejects given the value v.
csr<z> poisoned(csr<z> A, const std::function<bool(i64, i64)>& keep, z v) {
  for (i64 i = 1; i <= A.m; ++i)
    for (i64 p = A.first(i); p < A.first(i) + A.count(i); ++p)
      if (!keep(A.cols[p], i)) A.values[p] = v;
  return A;
}

csr<z> full_matrix(vt::Rng& rng, i64 m, bool duplicates, bool sorted, i64 base = 1, int gap = 0) {
  gen_options o;
  o.m = m;
  o.n = m;
  o.min_len = 0;
  o.max_len = 9;
  o.empty_rows = 0.1;
  o.duplicates = duplicates;
  o.sorted = sorted;
  o.diagonal = true;
  o.base = base;
  o.gap = gap;
  return random_csr<z>(o, rng);
}

template <class Bld>
void call(const zkind& k, const csr<z>& A, i64 f, i64 l, i64 n, z alpha, const dense_mat<z>& Bm, dense_mat<z>& Cm,
          z beta, i64 m_arg = -1) {
  if (k.seq()) call_mm_seq<z, Bld>(k.code, A, n, A.m, alpha, Bm, Cm, beta, m_arg);
  else call_mm_par<z, Bld>(k.code, A, f, l, n, A.m, alpha, Bm, Cm, beta, m_arg);
}

// ---- tests ----

class ZKinds : public ::testing::TestWithParam<zkind> {};

// The reference zgemm on the densified op(A), rows sorted and unsorted, repeated columns, a base
// other than 1 and gaps between rows; every column through one whole call.
TEST_P(ZKinds, MatchesReferenceGemm) {
  const zkind k = GetParam();
  vt::Rng rng(101);
  for (int round = 0; round < 3; ++round) {
    const i64 m = round == 0 ? 1 : 23 + round, n = 5;
    const csr<z> A = full_matrix(rng, m, round == 2, round != 1, round == 1 ? 7 : 1, round == 2 ? 2 : 0);
    const dense_mat<z> Bm = random_mat<z>(rng, m, n, m + 3);
    const dense_mat<z> C0 = random_mat<z>(rng, m, n, m + 1);
    const z alpha = cz(0.75, -1.25), beta = round == 1 ? cz(0, 0) : cz(-0.5, 0.25);
    dense_mat<z> want = C0;
    ref_gemm<z>('N', m, m, alpha, dense_op(k, A), Bm, beta, want);
    const auto bnd = mm_bounds(dense_op(k, A), m, m, Bm, alpha, beta, &C0);
    for (int b = 0; b < 2; ++b) {
      dense_mat<z> got = C0;
      if (b == 0) call<b64>(k, A, 1, n, n, alpha, Bm, got, beta);
      else call<b32>(k, A, 1, n, n, alpha, Bm, got, beta);
      EXPECT_TRUE(within_mm(got, want, bnd, 1, n)) << k.code << " round " << round << " build " << (b ? 32 : 64);
    }
  }
}

// Bit for bit against the model on matrices of used entries only (mirrored and diagonal kinds:
// also on the full matrix, since they ignore the rest by definition); a share of the columns, the
// others untouched; both builds.
TEST_P(ZKinds, MatchesOrderModelBitForBit) {
  const zkind k = GetParam();
  vt::Rng rng(202);
  const i64 m = 19, n = 6;
  for (int round = 0; round < 4; ++round) {
    const csr<z> full = full_matrix(rng, m, round >= 2, round % 2 == 0, round == 3 ? 5 : 1, round == 3 ? 1 : 0);
    const csr<z> A = (k.f == fam::mirrored || k.seq()) && round % 2 ? full
                                                                    : filtered(full, [&](i64 c, i64 i) { return k.used(c, i); });
    const dense_mat<z> Bm = random_mat<z>(rng, m, n, m + 2);
    dense_mat<z> C0 = random_mat<z>(rng, m, n, m + 2);
    const z alpha = cz(-1.5, 0.5);
    z beta = round == 2 ? cz(-0.0, 0.0) : cz(0.25, -2.0);
    if (round == 2) C0.at(3, 3) = cz(kNaN, kInf);
    const i64 f = k.seq() ? 1 : 2, l = k.seq() ? n : 5;
    dense_mat<z> want = C0;
    model(k, A, f, l, alpha, Bm, want, beta);
    dense_mat<z> g64 = C0, g32 = C0;
    call<b64>(k, A, f, l, n, alpha, Bm, g64, beta);
    call<b32>(k, A, f, l, n, alpha, Bm, g32, beta);
    EXPECT_TRUE(same_columns(g64, want, 1, n)) << k.code << " round " << round << " (64-bit build)";
    EXPECT_TRUE(same_columns(g32, want, 1, n)) << k.code << " round " << round << " (32-bit build)";
  }
}

// Entries outside the used part skipped: NaN or Inf there changes no bit of the result.
TEST_P(ZKinds, ExcludedEntriesHaveNoEffect) {
  const zkind k = GetParam();
  if (k.f == fam::diag_unit) GTEST_SKIP() << "reads no entry";
  vt::Rng rng(303);
  const i64 m = 17, n = 4;
  auto keep = [&](i64 c, i64 i) { return k.used(c, i); };
  const csr<z> full = full_matrix(rng, m, true, false);
  const csr<z> clean = filtered(full, keep);
  const dense_mat<z> Bm = random_mat<z>(rng, m, n);
  const dense_mat<z> C0 = random_mat<z>(rng, m, n);
  const z alpha = cz(0.5, 1.5), beta = cz(1.0, 0.0);
  for (z poison : {cz(kNaN, 0), cz(kInf, -kInf), cz(1e300, 1e300)}) {
    const csr<z> bad = poisoned(full, keep, poison);
    dense_mat<z> want = C0, got = C0, got32 = C0;
    call<b64>(k, clean, 1, n, n, alpha, Bm, want, beta);
    call<b64>(k, bad, 1, n, n, alpha, Bm, got, beta);
    call<b32>(k, bad, 1, n, n, alpha, Bm, got32, beta);
    EXPECT_TRUE(same_columns(got, want, 1, n)) << k.code << " poison " << vt::hex(poison);
    EXPECT_TRUE(same_columns(got32, want, 1, n)) << k.code << " poison " << vt::hex(poison) << " (32-bit build)";
  }
}

// Column j of the product against the matrix-vector kernel of the same kind on column j.
TEST_P(ZKinds, ColumnsMatchMatrixVectorKernel) {
  const zkind k = GetParam();
  vt::Rng rng(404);
  const i64 m = 21, n = 3;
  csr<z> A = full_matrix(rng, m, true, false);
  const dense_mat<z> Bm = random_mat<z>(rng, m, n);
  const dense_mat<z> C0 = random_mat<z>(rng, m, n);
  const z alpha = cz(1.25, -0.75), beta = cz(-0.5, 0.5);
  dense_mat<z> got = C0;
  call<b32>(k, A, 1, n, n, alpha, Bm, got, beta);
  const auto bnd = mm_bounds(dense_op(k, A), m, m, Bm, alpha, beta, &C0);
  const bool mv_seq = k.seq() || k.f == fam::scatter;
  for (i64 j = 1; j <= n; ++j) {
    std::vector<z> y(C0.col(j), C0.col(j) + m);
    if (mv_seq) call_seq<z, b32>(k.code, A, alpha, Bm.col(j), y.data(), beta);
    else call_par<z, b32>(k.code, A, 1, m, alpha, Bm.col(j), y.data(), beta);
    if (k.mv_bit_equal()) EXPECT_TRUE(same_bits_all(got.col(j), y.data(), m)) << k.code << " column " << j;
    else EXPECT_TRUE(within(got.col(j), y.data(), bnd[static_cast<size_t>(j - 1)], m)) << k.code << " column " << j;
  }
}

// Disjoint column ranges give the bits of one whole call, by hand and through the threading runner.
TEST_P(ZKinds, DisjointRangesEqualOneCall) {
  const zkind k = GetParam();
  if (k.seq()) GTEST_SKIP() << "sequential kernel";
  vt::Rng rng(505);
  const i64 m = 15, n = 7;
  const csr<z> A = full_matrix(rng, m, true, false);
  const dense_mat<z> Bm = random_mat<z>(rng, m, n, m + 1);
  const dense_mat<z> C0 = random_mat<z>(rng, m, n, m + 4);
  const z alpha = cz(0.3, 0.9), beta = cz(2.0, -1.0);
  dense_mat<z> whole = C0, parts = C0, threaded = C0;
  call<b64>(k, A, 1, n, n, alpha, Bm, whole, beta);
  for (auto [f, l] : {std::pair<i64, i64>{1, 2}, {3, 3}, {4, 7}}) call<b64>(k, A, f, l, n, alpha, Bm, parts, beta);
  EXPECT_TRUE(same_columns(parts, whole, 1, n)) << k.code;
  ASSERT_EQ(0, (run_mm_threads<z, b64>)(k.code, 3, A, n, m, alpha, Bm, threaded, beta));
  EXPECT_TRUE(same_columns(threaded, whole, 1, n)) << k.code;
  dense_mat<z> threaded32 = C0;
  ASSERT_EQ(0, (run_mm_threads<z, b32>)(k.code, 4, A, n, m, alpha, Bm, threaded32, beta));
  EXPECT_TRUE(same_columns(threaded32, whole, 1, n)) << k.code << " (32-bit build)";
}

// Empty range (per-thread) or n = 0 (sequential): nothing of C changes; m = 0: C unchanged too.
TEST_P(ZKinds, QuickOutsLeaveCUntouched) {
  const zkind k = GetParam();
  vt::Rng rng(606);
  const i64 m = 9, n = 4;
  const csr<z> A = full_matrix(rng, m, false, true);
  const dense_mat<z> Bm = random_mat<z>(rng, m, n);
  dense_mat<z> C0 = random_mat<z>(rng, m, n, m + 1);
  C0.at(2, 2) = cz(kNaN, 1);
  const z alpha = cz(1, 1);
  for (z beta : {cz(0, 0), cz(3, 0)}) {
    dense_mat<z> c1 = C0, c2 = C0;
    if (k.seq()) {
      call_mm_seq<z, b64>(k.code, A, 0, m, alpha, Bm, c1, beta);
      call_mm_seq<z, b32>(k.code, A, -1, m, alpha, Bm, c2, beta);
    } else {
      call<b64>(k, A, 3, 2, n, alpha, Bm, c1, beta);
      call<b32>(k, A, 1, 0, n, alpha, Bm, c2, beta);
    }
    EXPECT_TRUE(same_columns(c1, C0, 1, n)) << k.code;
    EXPECT_TRUE(same_columns(c2, C0, 1, n)) << k.code;
    if (k.f == fam::diag_unit || k.f == fam::scatter) continue;  // m = 0 is not a quick out there
    dense_mat<z> c3 = C0;
    call<b64>(k, A, 1, n, n, alpha, Bm, c3, beta, 0);
    EXPECT_TRUE(same_columns(c3, C0, 1, n)) << k.code << " m = 0";
  }
}

// The beta test: (-0, 0) zeroes C without reading it; (0, NaN) scales, so C turns NaN; alpha = 0
// runs the products, so an Inf in B still reaches C.
TEST_P(ZKinds, BetaAndAlphaEdgeCases) {
  const zkind k = GetParam();
  vt::Rng rng(707);
  const i64 m = 8, n = 2;
  const csr<z> A = filtered(full_matrix(rng, m, false, true), [&](i64 c, i64 i) { return k.used(c, i); });
  const dense_mat<z> Bm = random_mat<z>(rng, m, n);
  dense_mat<z> C0(m, n);
  C0.fill(cz(kNaN, kInf));
  dense_mat<z> zeroed = C0;
  call<b64>(k, A, 1, n, n, cz(0, 0), Bm, zeroed, cz(-0.0, 0.0));
  for (i64 j = 1; j <= n; ++j)
    for (i64 i = 1; i <= m; ++i) EXPECT_FALSE(is_nan_v(zeroed.at(i, j))) << k.code << " (" << i << ", " << j << ")";
  dense_mat<z> scaled = random_mat<z>(rng, m, n);
  call<b32>(k, A, 1, n, n, cz(1, 0), Bm, scaled, cz(0.0, kNaN));
  for (i64 i = 1; i <= m; ++i) EXPECT_TRUE(is_nan_v(scaled.at(i, 1))) << k.code << " row " << i;
  // beta = (1, 0) is not special: (Inf, 0)*(1, 0) has a NaN imaginary part.
  dense_mat<z> one = random_mat<z>(rng, m, n);
  one.at(2, 2) = cz(kInf, 0);
  call<b64>(k, A, 1, n, n, cz(0.5, 0), Bm, one, cz(1, 0));
  EXPECT_TRUE(std::isnan(one.at(2, 2).im)) << k.code;
  // alpha = 0, Inf in B at a row that a used entry reads: some element becomes NaN.
  bool any_used = k.f == fam::diag_unit;
  i64 hit = 1;
  for (i64 i = 1; i <= m && !any_used; ++i)
    if (A.count(i) > 0) any_used = true, hit = k.f == fam::scatter ? i : A.cols[A.first(i)];
  if (k.f == fam::diag_unit || !any_used) return;  // the core's axpy may skip alpha = 0
  dense_mat<z> Binf = Bm;
  Binf.at(hit, 1) = cz(kInf, 0);
  dense_mat<z> c = random_mat<z>(rng, m, n);
  call<b64>(k, A, 1, n, n, cz(0, 0), Binf, c, cz(1, 0));
  bool nan_seen = false;
  for (i64 i = 1; i <= m; ++i) nan_seen = nan_seen || is_nan_v(c.at(i, 1));
  EXPECT_TRUE(nan_seen) << k.code;
}

std::string kind_name(const ::testing::TestParamInfo<zkind>& p) {
  std::string s = p.param.code;
  for (char& ch : s)
    if (ch == '_') ch = 'x';
  return s;
}

INSTANTIATE_TEST_SUITE_P(All, ZKinds, ::testing::ValuesIn(all_kinds()), kind_name);

zkind kind_of(const std::string& code) {
  for (const zkind& k : all_kinds())
    if (k.code == code) return k;
  ADD_FAILURE() << "no kind " << code;
  return {};
}

// The worked single-entry examples.
TEST(ZKindsExamples, SingleEntries) {
  vt::Rng rng(808);
  const i64 m = 3, n = 2;
  const dense_mat<z> Bm = random_mat<z>(rng, m, n);
  const z a = cz(0.5, -2.0), alpha = cz(1.5, 0.5);
  const csr<z> A21 = from_rows<z>(m, {{}, {{1, a}}, {}});
  const csr<z> A12 = from_rows<z>(m, {{{2, a}}, {}, {}});
  auto run = [&](const char* code, const csr<z>& A) {
    dense_mat<z> c(m, n);
    call<b64>(kind_of(code), A, 1, n, n, alpha, Bm, c, cz(0, 0));
    return c;
  };
  for (i64 j = 1; j <= n; ++j) {
    // nal: C(2, j) gains alpha*a*B(1, j), C(1, j) loses alpha*a*B(2, j); cal with conj(a).
    dense_mat<z> c = run("nal_f", A21);
    EXPECT_BITEQ(c.at(2, j), mul_v(mul_v(alpha, a), Bm.at(1, j)));
    EXPECT_BITEQ(c.at(1, j), sub_v(z{}, mul_v(mul_v(alpha, a), Bm.at(2, j))));
    EXPECT_BITEQ(c.at(3, j), z{});
    c = run("cal_f", A21);
    EXPECT_BITEQ(c.at(2, j), mul_v(mul_v(alpha, cj(a)), Bm.at(1, j)));
    // nau with a strictly lower entry only: C stays beta*C (zeros here).
    c = run("nau_f", A21);
    for (i64 i = 1; i <= m; ++i) EXPECT_BITEQ(c.at(i, j), z{});
    // ttln: an entry at (2, 1) sends a*(alpha*B(2, j)) to C(1, j); at (1, 2) it is excluded.
    c = run("ttlnf", A21);
    EXPECT_BITEQ(c.at(1, j), mul_v(a, mul_v(alpha, Bm.at(2, j))));
    EXPECT_BITEQ(c.at(2, j), z{});
    c = run("ttlnf", A12);
    for (i64 i = 1; i <= m; ++i) EXPECT_BITEQ(c.at(i, j), z{});
  }
  // cd_n with a diagonal entry (0, 1): C(i, j) gains alpha*(0, -1)*B(i, j).
  const csr<z> D = from_rows<z>(m, {{{1, cz(0, 1)}}, {{1, cz(5, 5)}}, {{3, cz(0, 1)}, {3, cz(2, 0)}}});
  dense_mat<z> c(m, n);
  call<b64>(kind_of("cd_nf"), D, 1, n, n, alpha, Bm, c, cz(0, 0));
  for (i64 j = 1; j <= n; ++j) {
    EXPECT_BITEQ(c.at(1, j), mul_v(mul_v(alpha, cz(0, -1)), Bm.at(1, j)));
    EXPECT_BITEQ(c.at(2, j), z{});  // off-diagonal only
    // two stored entries at (3, 3): both added, in stored order
    EXPECT_BITEQ(c.at(3, j), add_v(mul_v(mul_v(alpha, cz(0, -1)), Bm.at(3, j)), mul_v(mul_v(alpha, cz(2, 0)), Bm.at(3, j))));
  }
}

// Unit kinds: an empty row still adds alpha*B(i, j); a stored diagonal entry has no effect.
TEST(ZKindsExamples, UnitDiagonalOfEmptyRows) {
  vt::Rng rng(909);
  const i64 m = 4, n = 2;
  const dense_mat<z> Bm = random_mat<z>(rng, m, n);
  const csr<z> A = from_rows<z>(m, {{{1, cz(kNaN, kNaN)}}, {}, {{3, cz(7, 7)}}, {}});
  const z alpha = cz(0.25, 2.0);
  for (const char* code : {"nsluf", "nsuuf", "csluf", "nhluf", "thuuf", "ntluf", "stuuf", "ttluf", "ctuuf"}) {
    dense_mat<z> c(m, n);
    call<b64>(kind_of(code), A, 1, n, n, alpha, Bm, c, cz(0, 0));
    for (i64 j = 1; j <= n; ++j)
      for (i64 i = 1; i <= m; ++i) EXPECT_BITEQ(c.at(i, j), add_v(z{}, mul_v(alpha, Bm.at(i, j)))) << code;
  }
}

}  // namespace
