// The packed-storage TRMM drivers vek_blas_qj_xdptrmm and vek_blas_qj_xsptrmm: every (side, uplo,
// transa, diag), lower-case letters and C, against the reference dtrmm_ / strmm_ on the unpacked
// triangle within the product bound, over the shapes where the blocks, pieces, chunks and the
// switch to the loop engine change (m or n = 3, 4, 128, 129; left m = 1024/1025 in double and
// 2048/2049 in single; n = 1000/1001; right n = 200); alpha 0 and -0 clear B without reading the
// triangle, NaN is multiplied in; one work area of the stated size per call; forced failure of
// the work area, of the full-storage TRMM's block and of each engine block: B still correct,
// nothing left live.
#include <cmath>

#include "blas/kernel/qj/level3/r9d/ptrmm.h"
#include "test_dtrmm_support.hpp"

namespace {

using vt::i64;
namespace dt = dtrmm_testing;
using dt::Case;

template <class T>
using driver_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*, const T*,
                       T*, const i64*);

template <class T>
driver_fn<T>* driver() {
  return vt::fn<driver_fn<T>>(std::is_same_v<T, double> ? "vek_blas_qj_xdptrmm" : "vek_blas_qj_xsptrmm");
}

template <class T>
void run(const Case& p, vt::Rng& rng) {
  SCOPED_TRACE(std::string(std::is_same_v<T, double> ? "double " : "single ") + p.text());
  const i64 k = p.order(), lda = std::max<i64>(k, 1);
  const std::vector<T> a = dt::triangle<T>(rng, k, lda, p.upper(), p.unit());
  const std::vector<T> ap = dt::packed(a, k, lda, p.upper());
  const i64 ldb = std::max<i64>(p.m, 1) + 1;
  std::vector<T> b0(static_cast<size_t>(ldb * std::max<i64>(p.n, 1)));
  dt::fill_nonzero(rng, b0.data(), b0.size());
  std::vector<T> b = b0;
  const T alpha = static_cast<T>(p.alpha);
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  {
    vt::NoLeakedBlocks no_leak;
    driver<T>()(s, u, t, d, &p.m, &p.n, &alpha, ap.data(), b.data(), &ldb);
  }
  for (i64 j = 0; j < p.n; ++j) ASSERT_BITEQ(b[p.m + j * ldb], b0[p.m + j * ldb]);  // the row below m
  Case q = p;
  q.alpha = alpha;
  EXPECT_EQ(dt::product_breaks(b.data(), b0.data(), q, ldb, a.data(), lda, 8.0), 0);
}

template <class T>
void all_cases(vt::Rng& rng, i64 engine_m) {
  struct Shape { i64 m, n; };
  // Small and block-edge shapes under every letter (under emulation the block edges with one
  // diagonal letter).
  for (char side : {'L', 'r'})
    for (char uplo : {'U', 'l'})
      for (char trans : {'N', 'T', 'c'})
        for (char diag : {'N', 'u'})
          for (Shape sh : {Shape{3, 5}, Shape{5, 3}, Shape{4, 4}, Shape{128, 6}, Shape{6, 128}, Shape{129, 7},
                           Shape{7, 129}, Shape{129, 130}}) {
            if (dt::emulated() && sh.m * sh.n > 20 && (diag == 'u' || trans == 'T' || sh.m * sh.n > 1000)) continue;
            run<T>({side, uplo, trans, diag, sh.m, sh.n, 0.75}, rng);
          }
  // The pieces and chunks of the larger shapes, once per (side, uplo, trans).
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'}) {
        const char diag = (uplo == 'U') == (trans == 'N') ? 'N' : 'U';
        std::vector<Shape> shapes;
        if (side == 'L') {
          shapes = {{600, 5}};
          if (!dt::emulated())
            shapes.insert(shapes.end(), {{130, 1000}, {130, 1001}, {engine_m, 5}, {engine_m + 1, 5}});
        } else {
          shapes = {{5, 200}};
          if (!dt::emulated()) shapes.insert(shapes.end(), {{9, 1001}, {engine_m / 2 + 3, 130}});
        }
        for (Shape sh : shapes) run<T>({side, uplo, trans, diag, sh.m, sh.n, -1.5}, rng);
      }
}

TEST(Xdptrmm, AgainstReference) {
  vt::Rng rng(1);
  all_cases<double>(rng, 1024);
}

TEST(Xsptrmm, AgainstReference) {
  vt::Rng rng(2);
  all_cases<float>(rng, 2048);
}

template <class T>
void alpha_and_empty() {
  vt::Rng rng(3);
  // 0 and -0: +0 over m x n, NaN and Inf cleared, the triangle not read.
  for (T zero : {T(0), -T(0)})
    for (const char* side : {"L", "R"}) {
      const i64 m = 6, n = 7, ldb = 7;
      std::vector<T> b(static_cast<size_t>(ldb * n), dt::nan_v<T>);
      for (i64 j = 0; j < n; ++j) b[6 + j * ldb] = T(9);
      driver<T>()(side, "U", "N", "N", &m, &n, &zero, nullptr, b.data(), &ldb);
      for (i64 j = 0; j < n; ++j) {
        for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(b[i + j * ldb], T(0));
        EXPECT_EQ(b[6 + j * ldb], T(9));
      }
    }
  // n <= 0 and m <= 0: nothing written.
  for (auto [m, n] : {std::pair<i64, i64>{5, 0}, {5, -1}, {0, 5}, {-1, 5}}) {
    std::vector<T> b(30, T(7));
    const T alpha = T(2);
    const i64 ldb = 5;
    const std::vector<T> ap(15, T(1));
    driver<T>()("L", "U", "N", "N", &m, &n, &alpha, ap.data(), b.data(), &ldb);
    EXPECT_EQ(b, std::vector<T>(30, T(7)));
  }
  // NaN: multiplied in on both sides and both paths.
  for (const char* side : {"L", "R"})
    for (i64 n : {3, 9}) {
      const i64 m = 9, ldb = 9, k = side[0] == 'L' ? m : n;
      const std::vector<T> a = dt::triangle<T>(rng, k, k, false, false);
      const std::vector<T> ap = dt::packed(a, k, k, false);
      std::vector<T> b(static_cast<size_t>(ldb * n));
      dt::fill_nonzero(rng, b.data(), b.size());
      const T alpha = dt::nan_v<T>;
      driver<T>()(side, "L", "N", "N", &m, &n, &alpha, ap.data(), b.data(), &ldb);
      for (const T v : b) EXPECT_TRUE(std::isnan(v));
    }
}

TEST(Xdptrmm, AlphaAndEmptySizes) { alpha_and_empty<double>(); }
TEST(Xsptrmm, AlphaAndEmptySizes) { alpha_and_empty<float>(); }

// The work area is the call's first block, of the stated size; below 4 rows or columns none.
template <class T>
void work_area(int64_t bytes) {
  vt::Rng rng(4);
  for (auto [m, n, want] : {std::tuple<i64, i64, bool>{20, 20, true}, {3, 20, false}, {20, 3, false}}) {
    const i64 ldb = m;
    const std::vector<T> a = dt::triangle<T>(rng, m, m, true, false);
    const std::vector<T> ap = dt::packed(a, m, m, true);
    std::vector<T> b(static_cast<size_t>(m * n));
    dt::fill_nonzero(rng, b.data(), b.size());
    const T alpha = T(1);
    const int64_t before = vek_core_test_allocations();
    driver<T>()("L", "U", "N", "N", &m, &n, &alpha, ap.data(), b.data(), &ldb);
    if (want) {
      ASSERT_GT(vek_core_test_allocations(), before);
      EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), bytes);
    } else {
      EXPECT_EQ(vek_core_test_allocations(), before);
    }
  }
}

TEST(Xdptrmm, OneWorkAreaOfTheStatedSize) { work_area<double>(1024000); }
TEST(Xsptrmm, OneWorkAreaOfTheStatedSize) { work_area<float>(524288); }

// The work area refused (1), the full-storage TRMM's block or an engine block refused (2, 3, 4),
// every allocation refused, and a block refused by the check: B still correct, nothing live.
template <class T>
void forced_failures() {
  vt::Rng rng(5);
  for (int nth : {1, 2, 3, 4, -1, 0})
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char trans : {'N', 'T'}) {
          SCOPED_TRACE("allocation " + std::to_string(nth));
          if (nth == 0)
            vek_core_test_refuse_checks(1);
          else
            vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
          // Under emulation one side of 140 (strips and two diagonal blocks), the other short.
          const bool left = side == 'L', small = dt::emulated();
          run<T>({side, uplo, trans, 'N', small && !left ? 20 : 140, small && left ? 20 : 133, 1.25}, rng);
          vek_core_test_fail_allocation(0, 0);
          vek_core_test_refuse_checks(0);
        }
}

TEST(Xdptrmm, ForcedAllocationFailureStillMultiplies) { forced_failures<double>(); }
TEST(Xsptrmm, ForcedAllocationFailureStillMultiplies) { forced_failures<float>(); }

}  // namespace
