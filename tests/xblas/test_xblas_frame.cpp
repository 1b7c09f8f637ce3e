// The frame of the extended-precision routines: the machine-parameter table and its twin, the
// work buffers on the core's allocator, the seam through which the tests see the silent hook,
// and the export list against the member tables.
#include <fstream>
#include <set>
#include <string>

#include "hook_recorder.hpp"
#include "vek_test.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

namespace {

TEST(XblasFrame, FpinfoTable) {
  auto fpinfo = VEK_FN(vek_xblas_qj_BLAS_fpinfo_x);
  struct row {
    int query, prec;
    vek::i64 value;
  };
  const row rows[] = {{152, 214, 105}, {152, 211, 24}, {152, 213, 53}, {153, 214, 0}, {154, 212, 1},
                      {155, 211, -126}, {156, 214, 1023}, {151, 210, 0}, {157, 212, 0}, {150, 212, 0},
                      {151, 211, 2}, {151, 212, 2}, {151, 214, 2}, {153, 211, 1}, {153, 212, 1},
                      {154, 214, 0}, {154, 211, 1}, {155, 212, -1022}, {155, 214, -1022}, {156, 211, 127},
                      {156, 213, 1023}, {152, 215, 0}, {-151, 212, 0}, {152, 212, 53}};
  for (const row& r : rows) EXPECT_EQ(fpinfo(r.query, r.prec), r.value) << r.query << ", " << r.prec;
  int q = 155, p = 212;
  EXPECT_EQ(VEK_FN(vek_xblas_qj_blas_fpinfo_x)(&q, &p), -1022);
}

TEST(XblasFrame, WorkBuffersAreAlignedAndFailSilently) {
  vt::NoLeakedBlocks none_left;
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  auto alloc = VEK_FN(vek_xblas_qj_blas_malloc);
  auto release = VEK_FN(vek_xblas_qj_blas_free);
  for (std::uint64_t bytes : {1u, 8u, 100u, 4096u, 100000u}) {
    void* p = alloc(bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    std::memset(p, 1, bytes);
    release(p);
  }
  vek_core_test_fail_allocation(1, 0);
  EXPECT_EQ(alloc(64), nullptr);
  vek_core_test_fail_allocation(0, 1);
  EXPECT_EQ(alloc(64), nullptr);
  vek_core_test_fail_allocation(0, 0);
  EXPECT_EQ(hook.count(), 0);  // the allocation adds no report of its own
}

// Positive control of the seam: with the recorder bound a bad increment is seen, with its name,
// position, value and null format; once it is gone, the library's own hook is silent again.
TEST(XblasFrame, HookRecorderSeesReports) {
  auto dot = VEK_FN(vek_xblas_qj_BLAS_ddot_x);
  double x[2] = {1, 2}, r = 5;
  {
    xt::hook_recorder hook;
    ASSERT_TRUE(hook.bound()) << "the routines do not call the hook through its dynamic symbol";
    dot(192, 2, 1.0, x, 0, 0.0, x, 1, &r, 212);
    ASSERT_EQ(hook.count(), 1);
    EXPECT_EQ(hook.last().name, "BLAS_ddot_x");
    EXPECT_EQ(hook.last().code, -5);
    EXPECT_EQ(hook.last().value, 0);
    EXPECT_EQ(hook.last().format, nullptr);
    // a twin reports through its C form
    vek::i64 n = -3, inc = 1;
    int conj = 192, prec = 212;
    double a = 1, b = 0;
    VEK_FN(vek_xblas_qj_blas_ddot_d_s_x)(&conj, &n, &a, x, &inc, &b, nullptr, &inc, &r, &prec);
    ASSERT_EQ(hook.count(), 2);
    EXPECT_EQ(hook.last().name, "BLAS_ddot_d_s_x");
    EXPECT_EQ(hook.last().code, -2);
    EXPECT_EQ(hook.last().value, -3);
  }
  dot(192, 2, 1.0, x, 0, 0.0, x, 1, &r, 212);  // the library's hook: nothing happens
  EXPECT_EQ(r, 5.0);
}

// The export list is the member tables' names, nothing more and nothing less.
std::set<std::string> names_from_tables() {
  std::set<std::string> s{"vek_xblas_qj_BLAS_error", "vek_xblas_qj_BLAS_fpinfo_x", "vek_xblas_qj_blas_fpinfo_x",
                          "vek_xblas_qj_blas_malloc", "vek_xblas_qj_blas_free"};
  auto both = [&](std::string name, bool plain) {
    for (std::string p : {"vek_xblas_qj_BLAS_", "vek_xblas_qj_blas_"}) {
      s.insert(p + name + "_x");
      if (plain) s.insert(p + name);
    }
  };
  constexpr bool plain_and_x = true, x_only = false;
#define NAME2(name, T, X, forms) both(#name, forms);
#define NAME1(name, T) both(#name, false);
#define NAME3(name, T, X, Y, forms) both(#name, forms);
  VEK_XBLAS_AXPBY_MEMBERS(NAME2)
  VEK_XBLAS_SUM_MEMBERS(NAME1)
  VEK_XBLAS_DOT_MEMBERS(NAME3)
  VEK_XBLAS_WAXPBY_MEMBERS(NAME3)
  (void)plain_and_x;
  (void)x_only;
  return s;
}

TEST(XblasFrame, ExportListIsTheMemberTables) {
  std::set<std::string> listed;
  std::ifstream in(VT_EXPECTED_EXPORTS_DIR + "xblas_level1.txt");
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  std::set<std::string> tables = names_from_tables();
  EXPECT_EQ(tables.size(), 149u);
  EXPECT_EQ(listed, tables);
  for (const std::string& n : tables) EXPECT_NE(vt::kernel_or_die(n.c_str()), nullptr);
}

}  // namespace
