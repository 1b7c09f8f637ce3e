// The call order of the SYRK/HERK recursions, checked once against the two worked calls that
// define it: xdsyrk lower with n = 100 and xzherk lower 'N' with n = 1000 (and the upper mirror
// of its first strips). The recursion sources are built a second time into this program with
// their routines weak (syrk_recorded_names.h), so the definitions below sit between the routines
// and in front of the GEMM entries: each records its call (routine, order, corner of C, and for
// GEMM the option bytes, the shape and whether k, alpha, beta and the trans letter are the
// caller's own addresses), then runs the built routine, or the library's GEMM entry. The plain
// kernels' own GEMM calls (HERK's strips beside its panels) are not part of the recursion's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;

struct call {
  std::string name;  // routine, or "gemm"
  i64 m, n;          // the order for a routine; the GEMM shape
  i64 row, col;      // corner in the caller's C
  char ta = 0, tb = 0;
  bool operator==(const call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const call& c) {
  os << c.name << "(m " << c.m << ", n " << c.n << " at " << c.row << "," << c.col;
  if (c.name == "gemm") os << ", " << c.ta << c.tb;
  return os << ")";
}

// What every GEMM call must hand on of the top-level call.
struct top_call {
  const void* c = nullptr;
  i64 ldc = 0, elem = 0;
  const char* trans = nullptr;
  const i64* k = nullptr;
  const void *alpha = nullptr, *beta = nullptr;
  bool hermitian = false;
};

std::vector<call> calls;
top_call top;
int foreign = 0;  // GEMM calls whose k is not the caller's, or whose transa is not its letter
// Inside a plain kernel: its own GEMM calls for the strips beside its panels are its business,
// not the recursion's, and stay unrecorded.
bool in_kernel = false;

void corner(const void* p, i64& row, i64& col) {
  const i64 off = (static_cast<const char*>(p) - static_cast<const char*>(top.c)) / top.elem;
  row = off % top.ldc, col = off / top.ldc;
}

void record(const char* name, i64 n, const void* c) {
  call r{name, n, n, 0, 0};
  corner(c, r.row, r.col);
  calls.push_back(r);
}

template <class T>
void record_gemm(const char* ta, const char* tb, const i64* m, const i64* n, const i64* k, const void* alpha,
                 const void* beta, const T* c) {
  if (in_kernel) return;
  call r{"gemm", *m, *n, 0, 0, *ta, *tb};
  corner(c, r.row, r.col);
  calls.push_back(r);
  // SYRK passes alpha and beta on by address; HERK widens them into complex values of its own.
  if (k != top.k || ta != top.trans || (!top.hermitian && (alpha != top.alpha || beta != top.beta))) ++foreign;
}

}  // namespace

#define VEK_RECORDER(name, S, T)                                                            \
  extern "C" void lib_##name(VEK_SYRK_ARGS(S, T));                                          \
  extern "C" void name(VEK_SYRK_ARGS(S, T)) {                                               \
    record(#name, *n, c);                                                                   \
    const bool kernel = std::string_view(#name).ends_with("_pst") || std::string_view(#name).ends_with("_4k"); \
    in_kernel = in_kernel || kernel;                                                        \
    lib_##name(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                             \
    if (kernel) in_kernel = false;                                                          \
  }
VEK_RECORDER(vek_blas_qj_dsyrk_l_1, double, double)
VEK_RECORDER(vek_blas_qj_dsyrk_l_2, double, double)
VEK_RECORDER(vek_blas_qj_dsyrk_u_1, double, double)
VEK_RECORDER(vek_blas_qj_dsyrk_u_2, double, double)
VEK_RECORDER(vek_blas_qj_dsyrk_pst, double, double)
VEK_RECORDER(vek_blas_qj_dsyrk_4k, double, double)
VEK_RECORDER(vek_blas_qj_zherk_l_1, double, vek_complex16)
VEK_RECORDER(vek_blas_qj_zherk_l_2, double, vek_complex16)
VEK_RECORDER(vek_blas_qj_zherk_u_1, double, vek_complex16)
VEK_RECORDER(vek_blas_qj_zherk_u_2, double, vek_complex16)
VEK_RECORDER(vek_blas_qj_zherk_pst, double, vek_complex16)

// The GEMM entries the rebuilt sources reach: the two recorded ones and the rest passed on.
extern "C" void vek_blas_qj_xdgemm(VEK_REAL_GEMM13(double)) {
  record_gemm(transa, transb, m, n, k, alpha, beta, c);
  VEK_FN(vek_blas_qj_xdgemm)(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
extern "C" void vek_blas_qj_xzgemm(VEK_CGEMM_ARGS(vek_complex16)) {
  record_gemm(transa, transb, m, n, k, alpha, beta, c);
  VEK_FN(vek_blas_qj_xzgemm)(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
extern "C" void vek_blas_qj_xsgemm(VEK_REAL_GEMM13(float)) {
  VEK_FN(vek_blas_qj_xsgemm)(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
extern "C" void vek_blas_qj_xcgemm(VEK_CGEMM_ARGS(vek_complex8)) {
  VEK_FN(vek_blas_qj_xcgemm)(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
extern "C" void vek_blas_qj_cgemm_mscale(const int64_t* m, const int64_t* n, const vek_complex8* beta, vek_complex8* c,
                                         const int64_t* ldc) {
  VEK_FN(vek_blas_qj_cgemm_mscale)(m, n, beta, c, ldc);
}
extern "C" void vek_blas_qj_zgemm_mscale(const int64_t* m, const int64_t* n, const vek_complex16* beta,
                                         vek_complex16* c, const int64_t* ldc) {
  VEK_FN(vek_blas_qj_zgemm_mscale)(m, n, beta, c, ldc);
}

namespace {

const std::string d = "vek_blas_qj_dsyrk_", z = "vek_blas_qj_zherk_";

call routine(const std::string& name, i64 n, i64 row, i64 col) { return {name, n, n, row, col}; }
call gemm(char ta, char tb, i64 m, i64 n, i64 row, i64 col) { return {"gemm", m, n, row, col, ta, tb}; }

template <class T, class S>
void run(const std::string& entry, const char* uplo, const char* trans, i64 n, i64 k, S alpha, S beta,
         void (*fn)(VEK_SYRK_ARGS(S, T)), bool hermitian) {
  const i64 lda = n, ldc = n;
  std::vector<T> a(static_cast<size_t>(n * k)), c(static_cast<size_t>(n * n));
  vt::Rng rng(7);
  rng.fill(a.data(), a.size());
  calls.clear();
  foreign = 0;
  top = {c.data(), ldc, static_cast<i64>(sizeof(T)), trans, &k, &alpha, &beta, hermitian};
  fn(uplo, trans, &n, &k, &alpha, a.data(), &lda, &beta, c.data(), &ldc);
  EXPECT_EQ(foreign, 0) << entry << ": a GEMM call did not pass the caller's k, alpha, beta or trans letter";
}

// xdsyrk, uplo 'L', n = 100: l_1 with parts of 20, each l_2 with parts 4, 4, 12.
TEST(SyrkCallOrder, DoubleLowerHundred) {
  run<double, double>("xdsyrk", "L", "N", 100, 9, 1.5, 0.5, vek_blas_qj_xdsyrk, false);
  std::vector<call> want{routine(d + "l_1", 100, 0, 0)};
  for (i64 p = 0; p < 5; ++p) {
    const i64 o = 20 * p;
    want.push_back(routine(d + "l_2", 20, o, o));
    want.push_back(routine(d + "pst", 4, o, o));
    want.push_back(gemm('N', 'C', 16, 4, o + 4, o));
    want.push_back(routine(d + "pst", 4, o + 4, o + 4));
    want.push_back(gemm('N', 'C', 12, 4, o + 8, o + 4));
    want.push_back(routine(d + "pst", 12, o + 8, o + 8));
    if (p < 4) want.push_back(gemm('N', 'C', 80 - o, 20, o + 20, o));
  }
  EXPECT_EQ(calls, want);
}

// xzherk, uplo 'L', trans 'N', n = 1000: l_1 with parts of 200 and strips of growing width, each
// l_2 with parts 96, 96, 8.
TEST(SyrkCallOrder, HermitianLowerThousand) {
  run<vek_complex16, double>("xzherk", "L", "N", 1000, 3, 1.25, 0.75, vek_blas_qj_xzherk, true);
  std::vector<call> want{routine(z + "l_1", 1000, 0, 0)};
  for (i64 p = 0; p < 5; ++p) {
    const i64 o = 200 * p;
    want.push_back(routine(z + "l_2", 200, o, o));
    want.push_back(routine(z + "pst", 96, o, o));
    want.push_back(gemm('N', 'C', 96, 96, o + 96, o));
    want.push_back(routine(z + "pst", 96, o + 96, o + 96));
    want.push_back(gemm('N', 'C', 8, 192, o + 192, o));
    want.push_back(routine(z + "pst", 8, o + 192, o + 192));
    if (p < 4) want.push_back(gemm('N', 'C', 200, o + 200, o + 200, 0));
  }
  EXPECT_EQ(calls, want);
}

// With uplo 'U' the same blocks, the strips mirrored: the first top-level GEMM has m = 200,
// n = 200 on C(0, 200), the second m = 400, n = 200 on C(0, 400).
TEST(SyrkCallOrder, HermitianUpperMirrors) {
  run<vek_complex16, double>("xzherk", "U", "N", 1000, 3, 1.25, 0.75, vek_blas_qj_xzherk, true);
  std::vector<call> top_level;
  for (const call& c : calls)
    if (c.name == z + "u_1" || c.name == z + "u_2" || (c.name == "gemm" && c.m + c.n >= 400)) top_level.push_back(c);
  ASSERT_GE(top_level.size(), 5u);
  EXPECT_EQ(top_level[0], routine(z + "u_1", 1000, 0, 0));
  EXPECT_EQ(top_level[1], routine(z + "u_2", 200, 0, 0));
  EXPECT_EQ(top_level[2], gemm('N', 'C', 200, 200, 0, 200));
  EXPECT_EQ(top_level[3], routine(z + "u_2", 200, 200, 200));
  EXPECT_EQ(top_level[4], gemm('N', 'C', 400, 200, 0, 400));
}

}  // namespace
