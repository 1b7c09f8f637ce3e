// The convolution task record, its life cycle and execution: the record's raw byte offsets, the
// sticky status, edits, copies and their hooks, deletion, defaults, and the dispatch table (each
// rank-1 direct slot reached bit for bit against a direct call, the empty slots answering -2000).
#include <cstring>
#include <string>
#include <vector>

#include "conv/kernels/internal/service/conv_task.hpp"
#include "conv/kernels/internal/service/dispatch.hpp"
#include "support/vek_test.hpp"

namespace {

using task = vek_conv_task;

// Pastes the suffix into the entry's name at compile time, so it takes only literal suffixes.
// Names put together at run time, such as those of the direct entries below, go through vt::fn
// with a string instead.
#define TASK_FN(name) VEK_FN(vek_conv_qj_##name)

// Reads by byte offset with memcpy rather than through a member, so the tests pin the record's
// binary layout itself: a reordered or resized field fails here even if the code using it still
// compiles.
int32_t at32(const task* t, size_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(t) + offset, 4);
  return v;
}
// Copies 8 bytes, so it relies on 64-bit pointers.
const void* at_ptr(const task* t, size_t offset) {
  const void* v;
  std::memcpy(&v, reinterpret_cast<const char*>(t) + offset, 8);
  return v;
}
// Writes straight into the record, past edittask: neither the status nor the committed flag
// changes. The tests use it for the user data pointer at 376, the free hook at 384 and the copy
// hook at 392.
void set_ptr(task* t, size_t offset, const void* v) { std::memcpy(reinterpret_cast<char*>(t) + offset, &v, 8); }

// Deletes the task when the scope ends, also when an ASSERT leaves the test early. Declare it
// after NoLeakedBlocks: destructors run in reverse order, so the task is gone before the block
// check ends. A task already deleted through its pointer is skipped, because deletetask nulls it.
struct task_guard {
  task* t = nullptr;
  ~task_guard() {
    if (t) TASK_FN(deletetask)(&t);
  }
};

TEST(ConvTask, CreationLaysOutTheRecordAtItsOffsets) {
  vt::NoLeakedBlocks blocks;
  // The nine shape values all differ, so two swapped arrays or entries cannot pass the offset
  // checks below.
  const int xs[3] = {4, 5, 6}, ys[3] = {7, 8, 9}, zs[3] = {10, 11, 12}, st[3] = {2, 3, 4};
  const double data = 1.0;
  task_guard g;
  ASSERT_EQ(TASK_FN(newtaskx)(&g.t, 2, 77, 1, 2, 1, 3, xs, ys, zs, &data, st), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g.t) % 4096, 0u);
  // Both queries describe the latest allocation, so they must come before anything else allocates.
  // 400 bytes is the end of the last field: offset 392 plus an 8-byte pointer.
  EXPECT_EQ(vek_core_test_malloc_last_bytes(), 400);
  EXPECT_EQ(vek_core_test_malloc_last_alignment(), 4096);
  EXPECT_EQ(at32(g.t, 8), 0);    // status
  EXPECT_EQ(at32(g.t, 24), 2);   // kind
  EXPECT_EQ(at32(g.t, 28), 77);  // stored value
  EXPECT_EQ(at32(g.t, 32), 1);   // mode
  EXPECT_EQ(at32(g.t, 36), 0);   // code 4 value
  EXPECT_EQ(at_ptr(g.t, 40), nullptr);
  EXPECT_EQ(at_ptr(g.t, 48), nullptr);
  EXPECT_EQ(at32(g.t, 56), 2);
  EXPECT_EQ(at32(g.t, 60), 1);
  // The internal precision starts equal to the data precision passed at creation; edit code 9
  // changes it later.
  EXPECT_EQ(at32(g.t, 64), 1);
  EXPECT_EQ(at32(g.t, 68), 3);
  const char* base = reinterpret_cast<const char*>(g.t);
  // The four pointers lead into the record itself, at arrays of seven 4-byte ints: 200 + 28 = 228,
  // then 256 and 284. Seven entries are what limits the rank.
  EXPECT_EQ(at_ptr(g.t, 72), base + 200);
  EXPECT_EQ(at_ptr(g.t, 80), base + 228);
  EXPECT_EQ(at_ptr(g.t, 88), base + 256);
  EXPECT_EQ(at_ptr(g.t, 96), base + 284);
  // The x data are held by address, not copied, so the caller's array must outlive the task's
  // executions.
  EXPECT_EQ(at_ptr(g.t, 120), &data);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(at32(g.t, 200 + 4 * k), xs[k]);
    EXPECT_EQ(at32(g.t, 228 + 4 * k), ys[k]);
    EXPECT_EQ(at32(g.t, 256 + 4 * k), zs[k]);
    EXPECT_EQ(at32(g.t, 284 + 4 * k), st[k]);
  }
  EXPECT_EQ(at32(g.t, 368), 0);
  EXPECT_EQ(at_ptr(g.t, 376), nullptr);
  EXPECT_EQ(at_ptr(g.t, 384), nullptr);
  EXPECT_EQ(at_ptr(g.t, 392), nullptr);

  // Null arrays leave their fields null; rank 0 copies nothing but points at the arrays.
  task_guard h;
  ASSERT_EQ(TASK_FN(newtask)(&h.t, 1, 0, 1, 0, 2, 0, xs, nullptr, zs), 0);
  EXPECT_EQ(at_ptr(h.t, 72), reinterpret_cast<const char*>(h.t) + 200);
  EXPECT_EQ(at_ptr(h.t, 80), nullptr);
  // newtask takes neither x strides nor x data, so both fields stay null and x has to be given at
  // execution.
  EXPECT_EQ(at_ptr(h.t, 96), nullptr);
  EXPECT_EQ(at_ptr(h.t, 120), nullptr);
}

TEST(ConvTask, CreationRefusals) {
  vt::NoLeakedBlocks blocks;
  const int n[8] = {3, 3, 3, 3, 3, 3, 3, 3};
  const int64_t calls = vek_core_test_malloc_calls();
  EXPECT_EQ(TASK_FN(newtaskx)(nullptr, 1, 0, 1, 0, 2, 1, n, n, n, nullptr, nullptr), -5);
  // A recognisable non-null value: a refused creation must not write to the caller's pointer at
  // all, not even a null.
  task* t = reinterpret_cast<task*>(0x1234);
  // Rank 8 would write an eighth entry into seven-entry arrays: refused, nothing allocated.
  EXPECT_EQ(TASK_FN(newtaskx)(&t, 1, 0, 1, 0, 2, 8, n, n, n, nullptr, n), -2301);
  EXPECT_EQ(t, reinterpret_cast<task*>(0x1234));
  // An unchanged call count shows that the rank is refused before any allocation, not allocated
  // and then released.
  EXPECT_EQ(vek_core_test_malloc_calls(), calls);
  vek_core_test_fail_malloc(1, 0);
  EXPECT_EQ(TASK_FN(newtask)(&t, 1, 0, 1, 0, 2, 1, n, n, n), -4);
  // Ends the forced failure, so that later allocations succeed again.
  vek_core_test_fail_malloc(0, 0);
  EXPECT_EQ(t, reinterpret_cast<task*>(0x1234));
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

TEST(ConvTask, EditsStatusAndCommit) {
  vt::NoLeakedBlocks blocks;
  const int n[2] = {3, 4};
  task_guard g;
  ASSERT_EQ(TASK_FN(newtask)(&g.t, 1, 0, 1, 0, 2, 2, n, n, n), 0);
  const int v5a[2] = {1, 2}, v5b[2] = {3, 4}, one = 1;
  struct edit {
    int code;
    const int* value;
    int result;
  };
  // Codes 0 and 20 answer -2211, codes 1 and 7 answer -2212, and an accepted code with a null
  // value answers -5. The last three rows are taken.
  const edit edits[] = {{0, &one, -2211}, {20, &one, -2211}, {7, &one, -2212}, {1, &one, -2212},
                        {3, nullptr, -5},  {3, &one, 0},      {4, &one, 0},     {9, &one, 0}};
  for (const edit& e : edits) {
    // Commits before each edit; otherwise the flag would already be 0 and the check below would
    // prove nothing. Refused edits clear it as well.
    ASSERT_EQ(TASK_FN(committask)(g.t), 0);
    EXPECT_EQ(TASK_FN(edittask)(g.t, e.code, e.value), e.result) << e.code;
    EXPECT_EQ(at32(g.t, 368), 0) << "every edit clears committed, code " << e.code;
  }
  // Code 4 wrote offset 36. Code 9 wrote offset 64, which held 2 from creation.
  EXPECT_EQ(at32(g.t, 36), 1);
  EXPECT_EQ(at32(g.t, 64), 1);
  // Code 5 copies the start positions into the record at 144 and points offset 40 there. The
  // second edit overwrites the same array, so 3 and 4 remain.
  EXPECT_EQ(TASK_FN(edittask)(g.t, 5, v5a), 0);
  EXPECT_EQ(TASK_FN(edittask)(g.t, 5, v5b), 0);
  EXPECT_EQ(at_ptr(g.t, 40), reinterpret_cast<const char*>(g.t) + 144);
  EXPECT_EQ(at32(g.t, 144), 3);
  EXPECT_EQ(at32(g.t, 148), 4);
  // A sticky status blocks edit, copy, commit and execution, and keeps committed.
  ASSERT_EQ(TASK_FN(committask)(g.t), 0);
  // ccsetstatus returns the status it replaces: 0 here, and -2303 in the later call that sets it
  // back to 0.
  EXPECT_EQ(TASK_FN(ccsetstatus)(g.t, -2303), 0);
  EXPECT_EQ(TASK_FN(edittask)(g.t, 3, &one), -2303);
  // The status is tested before the flag is cleared, so this edit leaves committed at 1, unlike
  // the refused edits in the loop above.
  EXPECT_EQ(at32(g.t, 368), 1);
  EXPECT_EQ(TASK_FN(committask)(g.t), -2303);
  task* c = nullptr;
  EXPECT_EQ(TASK_FN(copytask)(&c, g.t), -2303);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(TASK_FN(ccgetstatus)(g.t), -2303);
  EXPECT_EQ(TASK_FN(ccsetstatus)(g.t, 0), -2303);
  EXPECT_EQ(TASK_FN(edittask)(nullptr, 3, &one), -5);
}

// User data and its hooks.
int copy_ok(task*, void** field) {
  // On entry the field still holds the original's pointer; the hook must replace it with a block
  // of the copy's own. That block comes from vek_serv_malloc because deletetask releases it.
  void* fresh = vek_serv_malloc(16, 64);
  std::memcpy(fresh, *field, 16);
  *field = fresh;
  return 0;
}
int copy_fails(task*, void**) { return 1; }
// Releases nothing itself: deletetask frees the user block after the hook, and freeing it here too
// would release it twice.
int free_ok(task*, void*) { return 0; }
int free_fails(task*, void*) { return 3; }

TEST(ConvTask, CopiesAndDeletionWithUserData) {
  vt::NoLeakedBlocks blocks;
  const int n[1] = {5};
  task* t = nullptr;
  ASSERT_EQ(TASK_FN(newtask)(&t, 2, 0, 1, 0, 2, 1, n, n, n), 0);
  const int s1[1] = {-2}, s2[1] = {-4};
  ASSERT_EQ(TASK_FN(edittask)(t, 5, s1), 0);
  void* ud = vek_serv_malloc(16, 64);
  std::memset(ud, 0x5a, 16);
  set_ptr(t, 376, ud);
  // No copy hook: a copy would share the block that both deletions release; refused.
  task* c = reinterpret_cast<task*>(0x99);
  // Counted with the task and its user block alive. Equality after a refused copy shows that
  // anything taken for the copy was given back.
  const int64_t live = vek_core_test_malloc_live_blocks();
  EXPECT_EQ(TASK_FN(copytask)(&c, t), -2230);
  EXPECT_EQ(c, reinterpret_cast<task*>(0x99));
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
  set_ptr(t, 392, reinterpret_cast<const void*>(&copy_fails));
  EXPECT_EQ(TASK_FN(copytask)(&c, t), -2230);
  EXPECT_EQ(c, reinterpret_cast<task*>(0x99));
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
  set_ptr(t, 392, reinterpret_cast<const void*>(&copy_ok));
  // The free hook is needed too: deleting a task that has user data but no free hook answers
  // -2240.
  set_ptr(t, 384, reinterpret_cast<const void*>(&free_ok));
  ASSERT_EQ(TASK_FN(copytask)(&c, t), 0);
  EXPECT_NE(at_ptr(c, 376), ud);
  // The copy's arrays are its own.
  ASSERT_EQ(TASK_FN(edittask)(t, 5, s2), 0);
  // The original now starts at -4 while the copy keeps -2. Its pointer at 40 must also be moved to
  // its own array; a plain byte copy would leave it pointing into the original, dangling once that
  // is deleted.
  EXPECT_EQ(at32(c, 144), -2);
  EXPECT_EQ(at_ptr(c, 40), reinterpret_cast<const char*>(c) + 144);
  EXPECT_EQ(TASK_FN(deletetask)(&c), 0);
  EXPECT_EQ(c, nullptr);
  // A failing free hook, and a missing one: both blocks released, -2240.
  set_ptr(t, 384, reinterpret_cast<const void*>(&free_fails));
  EXPECT_EQ(TASK_FN(deletetask)(&t), -2240);
  EXPECT_EQ(t, nullptr);
  ASSERT_EQ(TASK_FN(newtask)(&t, 2, 0, 1, 0, 2, 1, n, n, n), 0);
  set_ptr(t, 376, vek_serv_malloc(8, 64));
  EXPECT_EQ(TASK_FN(deletetask)(&t), -2240);
  EXPECT_EQ(t, nullptr);
  // A null task is nothing to delete and answers 0, so a repeated deletion is harmless; a null
  // address of the pointer is an error, -5.
  EXPECT_EQ(TASK_FN(deletetask)(&t), 0);
  EXPECT_EQ(TASK_FN(deletetask)(nullptr), -5);
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

// ---- execution ----

using route = vek::conv::route;
using vek::conv::choose_route;
using vek::conv::type_pair;

TEST(ConvExec, DispatchTable) {
  struct row {
    // The six numbers and decimation are the arguments of choose_route; the rest is the expected
    // route. A false direct, one_d or conv expects another method, rank class or operation. Where
    // runs is false, the fields after it are not compared.
    int rank, mode, domain, dprec, iprec, kind;
    bool decimation;
    bool runs;
    type_pair pair;
    bool direct, one_d, conv, nd;
  };
  // Compare {1, 1, 2, 2, 1, 1} with {2, 1, 2, 2, 1, 1}: double complex data with single arithmetic
  // has no kernel at rank 1, but at rank 2 it runs as zz. The nd form is expected in one row only:
  // rank 1, direct, real single precision, convolution, no decimation.
  const row rows[] = {
      {1, 1, 2, 1, 1, 1, false, true, type_pair::cc, true, true, true, false},
      {1, 1, 2, 1, 2, 2, false, true, type_pair::cz, true, true, false, false},
      {1, 1, 2, 2, 1, 1, false, false, type_pair::zz, true, true, true, false},
      {1, 0, 2, 2, 2, 1, false, true, type_pair::zz, false, true, true, false},
      {1, 1, 0, 1, 1, 1, false, true, type_pair::ss, true, true, true, true},
      {1, 1, 0, 1, 1, 5, true, true, type_pair::ss, true, true, false, false},
      {1, 2, 0, 1, 1, 1, false, true, type_pair::ss, false, true, true, false},
      {1, 1, 1, 1, 2, 1, false, true, type_pair::sd, true, true, true, false},
      {1, 1, 0, 2, 1, 1, false, false, type_pair::dd, true, true, true, false},
      {1, 1, 0, 3, 3, 2, false, true, type_pair::dd, true, true, false, false},
      {2, 1, 2, 2, 1, 1, false, true, type_pair::zz, true, false, true, false},
      {3, 0, 0, 2, 1, 2, false, true, type_pair::dd, false, false, false, false},
      {0, 1, 0, 1, 1, 1, false, true, type_pair::ss, true, false, true, false},
      {7, 1, 2, 1, 2, 1, false, true, type_pair::cz, true, false, true, false},
  };
  for (const row& r : rows) {
    const route got = choose_route(r.rank, r.mode, r.domain, r.dprec, r.iprec, r.kind, r.decimation);
    EXPECT_EQ(got.runs, r.runs) << r.rank << r.mode << r.domain << r.dprec << r.iprec;
    if (!r.runs) continue;
    EXPECT_EQ(got.pair, r.pair);
    EXPECT_EQ(got.how == vek::conv::method::direct, r.direct);
    EXPECT_EQ(got.rank_class == vek::conv::dims::one, r.one_d);
    EXPECT_EQ(got.op == vek::conv::operation::conv, r.conv);
    EXPECT_EQ(got.with == vek::conv::form::nd, r.nd);
  }
}

// A rank-1 direct task reaches the entry of its pair and kind: bit for bit its direct call.
template <class E>
void check_reaches(int domain, int dprec, int iprec, const char* pair, int kind, bool decimate) {
  vt::Rng rng(7);
  const int xn[1] = {9}, yn[1] = {40}, zn[1] = {20};
  std::vector<E> x(9), y(40), z(20), w(20);
  rng.fill(x.data(), x.size());
  rng.fill(y.data(), y.size());
  task_guard g;
  ASSERT_EQ(TASK_FN(newtaskx)(&g.t, kind, 0, 1, domain, dprec, 1, xn, yn, zn, x.data(), nullptr), 0);
  if (iprec != dprec) ASSERT_EQ(TASK_FN(edittask)(g.t, 9, &iprec), 0);
  // Both starts differ from the defaults, 0 for convolution and 1 - 9 = -8 for correlation, so an
  // edit that never reached the kernel would change the result.
  const int start = kind == 1 ? 3 : -2, dec = decimate ? 2 : 1;
  if (decimate) ASSERT_EQ(TASK_FN(edittask)(g.t, 6, &dec), 0);
  const int sv[1] = {start};
  ASSERT_EQ(TASK_FN(edittask)(g.t, 5, sv), 0);
  const int ystride[1] = {2};
  const int zshape = 20;
  const int yshape = 40;
  // y read with stride 2 over 40 elements needs 79 places.
  std::vector<E> y2(79);
  rng.fill(y2.data(), y2.size());
  const int result = TASK_FN(execx)(g.t, y2.data(), ystride, z.data(), nullptr);
  const std::string name = std::string("vek_conv_qj_") + pair + "direct_1d_" + (kind == 1 ? "conv" : "corr") + "_de";
  auto* f = vt::fn<int(const E*, int, const E*, int, E*, int, int, int, int, int, int)>(name.c_str());
  // Index of the last output of the full result: 9 + 40 - 2 = 47 for convolution, 39 for
  // correlation. With decimation 2 the furthest outputs asked for are 3 + 19 * 2 = 41 and -2 + 19
  // * 2 = 36.
  const int last = kind == 1 ? 9 + yshape - 2 : yshape - 1;
  if (start + (zshape - 1) * dec > last) {
    EXPECT_EQ(result, -2303);
    EXPECT_EQ(TASK_FN(ccgetstatus)(g.t), -2303);
    return;
  }
  ASSERT_EQ(result, 0) << name;
  // Spells out what the task left null: stride 1 for x and z.
  ASSERT_EQ(f(x.data(), 1, y2.data(), 2, w.data(), 1, 9, yshape, start, zshape, dec), 0);
  for (int i = 0; i < zshape; ++i) EXPECT_BITEQ(z[i], w[i]) << name << " " << i;
  // The edits cleared the flag and nobody called committask, so execution commits the task itself.
  EXPECT_EQ(at32(g.t, 368), 1);
}

TEST(ConvExec, RankOneDirectTasksReachTheirEntries) {
  vt::NoLeakedBlocks blocks;
  for (int kind : {1, 2})
    for (bool dec : {false, true}) {
      check_reaches<vek_complex8>(2, 1, 1, "cc", kind, dec);
      check_reaches<vek_complex8>(2, 1, 2, "cz", kind, dec);
      check_reaches<vek_complex16>(2, 2, 2, "zz", kind, dec);
      check_reaches<float>(0, 1, 1, "ss", kind, dec);
      check_reaches<float>(1, 1, 2, "sd", kind, dec);
      check_reaches<double>(0, 2, 2, "dd", kind, dec);
    }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

// Tasks of rank 2 and 3 reach the multi-dimensional entries of their method, bit for bit a
// direct call with the defaults execution forms (dense strides, full start, decimation 1).
TEST(ConvExec, MultiDimensionalTasksReachTheirEntries) {
  vt::NoLeakedBlocks blocks;
  using all_t = int(int, const vek_complex16*, const int*, const int*, const vek_complex16*, const int*, const int*,
                    vek_complex16*, const int*, const int*, const int*, const int*);
  vt::Rng rng(12);
  for (int mode : {1, 0})
    for (int kind : {1, 2}) {
      // zn is the full size, xn + yn - 1 in each dimension: 2 + 4 - 1 = 5, 3 + 3 - 1 = 5, 2 + 3 -
      // 1 = 4.
      const int xn[3] = {2, 3, 2}, yn[3] = {4, 3, 3}, zn[3] = {5, 5, 4};
      // Dense strides with dimension 0 fastest, each the product of the lengths before it: for z
      // 1, 5 and 5 * 5 = 25.
      const int xs[3] = {1, 2, 6}, ys[3] = {1, 4, 12}, zs[3] = {1, 5, 25}, one[3] = {1, 1, 1};
      const int start[3] = {kind == 1 ? 0 : -1, kind == 1 ? 0 : -2, kind == 1 ? 0 : -1};
      std::vector<vek_complex16> x(12), y(36), z(100), w(100);
      rng.fill(x.data(), x.size());
      rng.fill(y.data(), y.size());
      task_guard g;
      ASSERT_EQ(TASK_FN(newtask)(&g.t, kind, 0, mode, 2, 2, 3, xn, yn, zn), 0);
      ASSERT_EQ(TASK_FN(exec)(g.t, x.data(), nullptr, y.data(), nullptr, z.data(), nullptr), 0);
      const std::string name = std::string("vek_conv_qj_zz") + (mode == 1 ? "direct_all" : "fft_all") +
                               (kind == 1 ? "_conv_de" : "_corr_de");
      ASSERT_EQ(vt::fn<all_t>(name.c_str())(3, x.data(), xn, xs, y.data(), yn, ys, w.data(), zn, zs, start, one), 0);
      for (size_t i = 0; i < z.size(); ++i) EXPECT_BITEQ(z[i], w[i]) << name << " " << i;
    }
}

TEST(ConvExec, DefaultsStatusAndEmptySlots) {
  vt::NoLeakedBlocks blocks;
  // A correlation task without start positions passes 1 - xshape: the full correlation.
  {
    const int xn[1] = {2}, yn[1] = {3}, zn[1] = {4};
    const float x[2] = {1, 2}, y[3] = {1, 2, 3};
    float z[4] = {};
    task_guard g;
    ASSERT_EQ(TASK_FN(newtask)(&g.t, 2, 0, 1, 0, 1, 1, xn, yn, zn), 0);
    ASSERT_EQ(TASK_FN(exec)(g.t, x, nullptr, y, nullptr, z, nullptr), 0);
    // Outputs are the sums of x[n] * y[n + k] for k = -1 to 2: 2 * 1 = 2, 1 + 4 = 5, 2 + 6 = 8, 1
    // * 3 = 3. Small integers are exact in float, so plain equality is enough.
    EXPECT_EQ(std::vector<float>(z, z + 4), (std::vector<float>{2, 5, 8, 3}));
    // A convolution task starts at 0; kind 5 runs the correlation from start 0.
    task_guard h;
    ASSERT_EQ(TASK_FN(newtask)(&h.t, 1, 0, 1, 0, 2, 1, xn, yn, zn), 0);
    const double xd[2] = {1, 2}, yd[3] = {1, 2, 3};
    double zd[4] = {};
    ASSERT_EQ(TASK_FN(exec)(h.t, xd, nullptr, yd, nullptr, zd, nullptr), 0);
    EXPECT_EQ(std::vector<double>(zd, zd + 4), (std::vector<double>{1, 4, 7, 6}));
    task_guard k;
    const int zn3[1] = {3};
    ASSERT_EQ(TASK_FN(newtask)(&k.t, 5, 0, 1, 0, 2, 1, xn, yn, zn3), 0);
    ASSERT_EQ(TASK_FN(exec)(k.t, xd, nullptr, yd, nullptr, zd, nullptr), 0);
    // The same sums from k = 0 on. The fourth element still holds the previous run's value and is
    // left out.
    EXPECT_EQ(std::vector<double>(zd, zd + 3), (std::vector<double>{5, 8, 3}));
  }
  // Sticky status: a failed execution blocks the task until its status is 0 again.
  {
    const int n[1] = {3};
    const double x[3] = {1, 1, 1};
    double z[3];
    task_guard g;
    ASSERT_EQ(TASK_FN(newtask)(&g.t, 1, 0, 1, 0, 2, 1, n, n, n), 0);
    // Full outputs of two length-3 inputs are 0 to 4, so a start of 9 lies outside.
    const int bad_start[1] = {9};
    ASSERT_EQ(TASK_FN(edittask)(g.t, 5, bad_start), 0);
    EXPECT_EQ(TASK_FN(exec)(g.t, x, nullptr, x, nullptr, z, nullptr), -2302);
    // The flag is set although the run failed: committing comes before the entry refuses the
    // start.
    EXPECT_EQ(at32(g.t, 368), 1);
    EXPECT_EQ(TASK_FN(exec)(g.t, x, nullptr, x, nullptr, z, nullptr), -2302);
    // Must come before the edit, which would otherwise return the stored status and leave the bad
    // start in place.
    TASK_FN(ccsetstatus)(g.t, 0);
    const int good_start[1] = {0};
    ASSERT_EQ(TASK_FN(edittask)(g.t, 5, good_start), 0);
    EXPECT_EQ(TASK_FN(exec)(g.t, x, nullptr, x, nullptr, z, nullptr), 0);
    // newtask, then execx: a null x, refused by the entry and stored.
    task_guard h;
    ASSERT_EQ(TASK_FN(newtask)(&h.t, 1, 0, 1, 0, 2, 1, n, n, n), 0);
    EXPECT_EQ(TASK_FN(execx)(h.t, x, nullptr, z, nullptr), -2331);
    EXPECT_EQ(TASK_FN(ccgetstatus)(h.t), -2331);
    EXPECT_EQ(TASK_FN(execx)(nullptr, x, nullptr, z, nullptr), -5);
    EXPECT_EQ(TASK_FN(exec)(nullptr, x, nullptr, x, nullptr, z, nullptr), -5);
    // A task without its y shape cannot run: -5, stored.
    task_guard k;
    ASSERT_EQ(TASK_FN(newtask)(&k.t, 1, 0, 1, 0, 2, 1, n, nullptr, n), 0);
    EXPECT_EQ(TASK_FN(exec)(k.t, x, nullptr, x, nullptr, z, nullptr), -5);
    // Unlike the null task above, there is a record here to keep the error.
    EXPECT_EQ(TASK_FN(ccgetstatus)(k.t), -5);
  }
  // Slots without a kernel: double data with single arithmetic at rank 1, either method.
  {
    const int n[3] = {4, 5, 6};
    std::vector<vek_complex16> x(120), z(120);
    struct slot {
      int rank, mode, domain, precision, internal;
    };
    for (const slot& s : {slot{1, 1, 2, 2, 1}, slot{1, 1, 0, 2, 1}, slot{1, 0, 2, 2, 1}, slot{1, 2, 0, 2, 1}})
      for (int kind : {1, 2}) {
        task_guard g;
        ASSERT_EQ(TASK_FN(newtask)(&g.t, kind, 0, s.mode, s.domain, s.precision, s.rank, n, n, n), 0);
        // newtask has no argument for the internal precision, so the mismatched pair can only be
        // formed by this edit.
        if (s.internal != s.precision) ASSERT_EQ(TASK_FN(edittask)(g.t, 9, &s.internal), 0);
        EXPECT_EQ(TASK_FN(exec)(g.t, x.data(), nullptr, x.data(), nullptr, z.data(), nullptr), -2000);
        // The missing kernel is stored like other failures, so the task stays blocked until its
        // status is reset.
        EXPECT_EQ(TASK_FN(ccgetstatus)(g.t), -2000);
      }
  }
}

}  // namespace
