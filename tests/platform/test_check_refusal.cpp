// Blocks that vek_serv_check_ptr refuses although they are not null. A routine that consults the
// check must take its path without buffers, give the refused block back, and so compute exactly
// what it computes when the allocation itself fails: the two runs are compared bit for bit, with
// nothing left allocated.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

struct Reset {
  Reset() { vek_core_test_reset(); }
  ~Reset() { vek_core_test_reset(); }
};

// Runs call three times on fresh copies of out: normally, with every allocation refused, and with
// the first check refused; the last two must agree bit for bit and leave nothing allocated.
template <class T>
void compare(const std::string& what, const std::vector<T>& start, const std::function<void(T*)>& call) {
  SCOPED_TRACE(what);
  Reset reset;
  vt::NoLeakedBlocks no_leak;
  std::vector<T> normal = start, failed = start, refused = start;
  call(normal.data());
  vek_core_test_fail_allocation(0, 1);
  call(failed.data());
  vek_core_test_fail_allocation(0, 0);
  const int64_t before = vek_core_test_allocations();
  vek_core_test_refuse_checks(1);
  call(refused.data());
  vek_core_test_refuse_checks(0);
  EXPECT_GT(vek_core_test_allocations(), before) << "the routine asked for no block";
  for (size_t i = 0; i < start.size(); ++i) ASSERT_TRUE(vt::same_bits(refused[i], failed[i])) << "element " << i;
}

template <class T>
std::vector<T> values(size_t n, uint64_t seed, double diagonal_boost = 0, i64 ld = 0) {
  std::vector<T> v(n);
  vt::Rng rng(seed);
  rng.fill(v.data(), n);
  if (diagonal_boost != 0)
    for (i64 j = 0; j * ld + j < static_cast<i64>(n); ++j) {
      if constexpr (vt::is_complex<T>)
        v[size_t(j * ld + j)].re += static_cast<vt::real_of<T>>(diagonal_boost);
      else
        v[size_t(j * ld + j)] += static_cast<T>(diagonal_boost);
    }
  return v;
}

TEST(CheckRefusal, RoutinesThatConsultTheCheck) {
  const i64 m = 300, n = 260, ld = 300;
  {  // double TRSM: both work areas pass the check
    const auto a = values<double>(size_t(ld * m), 1, 4.0, ld);
    const double alpha = 0.5;
    for (const char* side : {"L", "R"})
      compare<double>(std::string("xdtrsm ") + side, values<double>(size_t(ld * n), 2), [&](double* b) {
        VEK_FN(vek_blas_qj_xdtrsm)(side, "L", "N", "N", &m, &n, &alpha, a.data(), &ld, b, &ld);
      });
  }
  {  // single TRSM, right side: its work block passes the check
    const auto a = values<float>(size_t(ld * ld), 3, 4.0, ld);
    const float alpha = 0.5f;
    compare<float>("xstrsm R", values<float>(size_t(ld * n), 4), [&](float* b) {
      VEK_FN(vek_blas_qj_xstrsm)("R", "U", "N", "N", &m, &n, &alpha, a.data(), &ld, b, &ld);
    });
  }
  {  // the GEMM engine's work block
    const auto a = values<double>(size_t(ld * ld), 5), b = values<double>(size_t(ld * ld), 6);
    const double alpha = 0.75, beta = 0.5;
    compare<double>("xdgemm", values<double>(size_t(ld * n), 7), [&](double* c) {
      VEK_FN(vek_blas_qj_xdgemm)("N", "T", &m, &n, &m, &alpha, a.data(), &ld, b.data(), &ld, &beta, c, &ld);
    });
  }
  {  // SYMM and HEMM work squares
    const auto a = values<double>(size_t(ld * ld), 8), b = values<double>(size_t(ld * n), 9);
    const double alpha = 0.75, beta = 0.5;
    compare<double>("xdsymm", values<double>(size_t(ld * n), 10), [&](double* c) {
      VEK_FN(vek_blas_qj_xdsymm)("L", "U", &m, &n, &alpha, a.data(), &ld, b.data(), &ld, &beta, c, &ld);
    });
    const auto za = values<vek_complex16>(size_t(ld * ld), 11), zb = values<vek_complex16>(size_t(ld * n), 12);
    const vek_complex16 zalpha{0.75, 0.25}, zbeta{0.5, -0.125};
    compare<vek_complex16>("xzhemm", values<vek_complex16>(size_t(ld * n), 13), [&](vek_complex16* c) {
      VEK_FN(vek_blas_qj_xzhemm)("L", "L", &m, &n, &zalpha, za.data(), &ld, zb.data(), &ld, &zbeta, c, &ld);
    });
  }
}

// The record of what was asked: bytes and alignment of every request, refused ones included.
TEST(CheckRefusal, AllocationRecordKeepsSizeAndAlignment) {
  Reset reset;
  const int64_t first = vek_core_test_allocations() + 1;
  void* p = vek_serv_allocate(1000, 256);
  vek_core_test_fail_allocation(1, 0);
  void* q = vek_serv_allocate(24, 4096);
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(vek_core_test_allocation_bytes(first), 1000);
  EXPECT_EQ(vek_core_test_allocation_alignment(first), 256);
  EXPECT_EQ(vek_core_test_allocation_bytes(first + 1), 24);
  EXPECT_EQ(vek_core_test_allocation_alignment(first + 1), 4096);
  EXPECT_EQ(vek_core_test_allocation_alignment(first + 2), -1);
  vek_core_test_refuse_checks(2);
  EXPECT_NE(vek_serv_check_ptr(p, "test"), 0);
  EXPECT_NE(vek_serv_check_ptr(nullptr, "test"), 0) << "null is refused without using up a refusal";
  EXPECT_NE(vek_serv_check_ptr(p, "test"), 0);
  EXPECT_EQ(vek_serv_check_ptr(p, "test"), 0);
  vek_serv_deallocate(p);
}

}  // namespace
