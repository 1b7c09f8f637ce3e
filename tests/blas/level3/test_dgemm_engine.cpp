// The double-precision GEMM entry and its blocked loop engine.
//
// Every result is checked two ways:
//   - against the reference DGEMM (64-bit integers) within a rounding-error bound;
//   - bit for bit against a scalar model wherever the order of operations is fixed: the packed
//     path applies beta first, then adds to C, once per depth block, a sum that starts at +0.0
//     and takes the products (alpha*A)(i, l)*B(l, j) in increasing l. The register kernels form
//     every row of the whole 4-row panels of a row block that way; the last 1 to 3 rows go to the
//     remainder kernels, whose own orders are only held to the bound (and to equality between the
//     strategies that read B in the same form). Where the engine falls back to the plain GEMM,
//     the result is compared with the plain GEMM called directly on operands at the same places.
// The engine runs on descriptors whose slots are wrapped by a spy that forwards every call and
// checks that nothing reaches a kernel without depth and that every packed block and kernel call
// fits the buffers the engine sized, and counts the calls (no buffer is used after a refusal).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using guarded = vt::Guarded<double>;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr i64 slack = 4096;  // bytes every work buffer carries behind its panels

bool as_stored(char t) { return t == 'N' || t == 'n'; }
i64 round4(i64 x) { return (x + 3) / 4 * 4; }
i64 panels(i64 count) { return (count + 3) / 4; }

// ---- scoped controls of the core ----

// Every allocation of the core fails while it lives (when asked to).
class FailAllocations {
 public:
  explicit FailAllocations(bool on) : on_(on) {
    if (on_) vek_core_test_fail_allocation(0, 1);
  }
  ~FailAllocations() {
    if (on_) vek_core_test_fail_allocation(0, 0);
  }

 private:
  bool on_;
};

// ---- descriptors ----

// A descriptor loaded with kernel set `set` (0 plain, 1 vyr) and the given block presets.
gemm_kernel_desc loaded(int set, i64 mb = 0, i64 nb = 0, i64 kb = 0) {
  gemm_kernel_desc d;
  std::memset(&d, 0, sizeof d);
  VEK_FN(vek_blas_qj_dgemm_zero_desc)(&d);
  EXPECT_EQ(VEK_FN(vek_blas_qj_dgemm_get_kernel)(set, &d), 0);
  VEK_FN(vek_blas_qj_dgemm_set_blks_size)(mb, nb, kb, &d);
  return d;
}

// ---- the spy between the engine and the descriptor's operations ----

struct Spy {
  gemm_kernel_desc real;               // the slots as loaded
  const gemm_kernel_desc* d = nullptr;  // the descriptor being spied on
  bool refuse_taken_block = false;      // get_bufs answers 1 after taking its block
  const double* b_lo = nullptr;         // the caller's B, when a kernel may read it in place
  const double* b_hi = nullptr;
  int kernels = 0, packs = 0, blocks = 0;
  std::vector<std::string> faults;
};
Spy spy;

void fault(const std::string& what) {
  if (spy.faults.size() < 8) spy.faults.push_back(what);
}

// When p lies in the buffer [buf, buf + bytes): count rows or columns in 4-wide panels at
// distance dist, each depth k-steps of 4 values, must end before the buffer's slack.
void fits(const void* p, const void* buf, i64 bytes, i64 count, i64 dist, i64 depth, const char* what) {
  const auto at = reinterpret_cast<std::uintptr_t>(p), lo = reinterpret_cast<std::uintptr_t>(buf);
  if (buf == nullptr || at < lo || at >= lo + static_cast<std::uintptr_t>(bytes)) return;
  const i64 end = static_cast<i64>(at - lo) / 8 + (panels(count) - 1) * dist + 4 * round4(depth);
  if (8 * end > bytes - slack)
    fault(std::string(what) + " runs past its buffer: " + std::to_string(8 * end) + " > " +
          std::to_string(bytes - slack));
}

void spy_kernel(const char* ta, const char* tb, const int64_t* m, const int64_t* n, const int64_t* k,
                const void* alpha, const void* a, const int64_t* lda, const void* b, const int64_t* ldb,
                const void* beta, void* c, const int64_t* ldc, void* work, int32_t layout) {
  ++spy.kernels;
  const gemm_kernel_desc& d = *spy.d;
  if (*k < 1) fault("a kernel call with depth " + std::to_string(*k));
  if (layout == GEMM_B_PACKED && *k % 4 != 0) fault("packed B with an unpadded depth");
  if (work != d.scratch_buf) fault("the kernel did not get the scratch buffer");
  if (8 * round4(*k) * d.nr * d.scratch_mult > d.scratch_bytes - slack)
    fault("scratch of " + std::to_string(d.scratch_bytes) + " bytes for depth " + std::to_string(*k));
  fits(a, d.a_buf, d.a_bytes, *m, *lda, *k, "the kernel's A");
  if (layout == GEMM_B_PACKED) fits(b, d.b_buf, d.b_bytes, *n, *ldb, *k, "the kernel's B");
  if (layout != GEMM_B_PACKED && spy.b_lo != nullptr) {
    // B in place: the kernel reads its true depth, inside the caller's matrix.
    const double* first = static_cast<const double*>(b);
    const double* last = as_stored(*tb) ? first + (*k - 1) + (*n - 1) * *ldb : first + (*n - 1) + (*k - 1) * *ldb;
    if (first < spy.b_lo || last >= spy.b_hi) fault("the kernel reads B in place beyond the caller's matrix");
  }
  spy.real.micro_kernel(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, layout);
}

enum class slot { a_n, a_t, b_n, b_t };

template <slot S>
void spy_copy(const int64_t* c1, const int64_t* c2, const void* src, const int64_t* ld, void* dst,
              const int64_t* len, const void* alpha) {
  ++spy.packs;
  const gemm_kernel_desc& d = *spy.d;
  constexpr bool is_a = S == slot::a_n || S == slot::a_t;
  if (*c1 < 1 || *c2 < 1) fault("an empty block packed");
  if (is_a)
    fits(dst, d.a_buf, d.a_bytes, *c1, *len, *c2, "packed A");
  else
    fits(dst, d.b_buf, d.b_bytes, *c2, *len, *c1, "packed B");
  const gemm_copy_fn real = S == slot::a_n   ? spy.real.copy_a_n
                            : S == slot::a_t ? spy.real.copy_a_t
                            : S == slot::b_n ? spy.real.copy_b_n
                                             : spy.real.copy_b_t;
  real(c1, c2, src, ld, dst, len, alpha);
}

int32_t spy_get_bufs(int32_t set, void** handle, gemm_kernel_desc* d) {
  ++spy.blocks;
  const int32_t r = spy.real.get_bufs(set, handle, d);
  return spy.refuse_taken_block ? 1 : r;
}

// Puts the spy between the engine and d's operations; the counts start at 0.
void spy_on(gemm_kernel_desc* d, bool refuse_taken_block = false) {
  spy = Spy{};
  spy.real = *d;
  spy.d = d;
  spy.refuse_taken_block = refuse_taken_block;
  d->micro_kernel = spy_kernel;
  d->copy_a_n = spy_copy<slot::a_n>;
  d->copy_a_t = spy_copy<slot::a_t>;
  d->copy_b_n = spy_copy<slot::b_n>;
  d->copy_b_t = spy_copy<slot::b_t>;
  d->get_bufs = spy_get_bufs;
}

void expect_no_spy_faults() {
  for (const std::string& f : spy.faults) ADD_FAILURE() << f;
}

// ---- problems ----

// C := alpha*op(A)*op(B) + beta*C with A, B and C in guarded buffers: leading dimensions pad
// elements above the rows, C placed c_offset bytes past a 64-byte boundary, B b_offset bytes.
class Problem {
 public:
  Problem(char ta_, char tb_, i64 m, i64 n, i64 k, double alpha_, double beta_, i64 pad = 0, size_t c_offset = 0,
          size_t b_offset = 0, uint64_t seed = 7)
      : ta(ta_), tb(tb_), M(m), N(n), K(k), alpha(alpha_), beta(beta_), c_off(c_offset) {
    vt::Rng rng(seed + 1000 * static_cast<uint64_t>(m) + 100 * static_cast<uint64_t>(n) + static_cast<uint64_t>(k));
    const i64 a_rows = as_stored(ta) ? M : K, a_cols = as_stored(ta) ? K : M;
    const i64 b_rows = as_stored(tb) ? K : N, b_cols = as_stored(tb) ? N : K;
    lda = std::max<i64>(1, a_rows + pad);
    ldb = std::max<i64>(1, b_rows + pad);
    ldc = std::max<i64>(1, M + pad);
    A = std::make_unique<guarded>(lda * std::max<i64>(a_cols, 0));
    B = std::make_unique<guarded>(ldb * std::max<i64>(b_cols, 0), b_offset);
    C = std::make_unique<guarded>(ldc * std::max<i64>(N, 0), c_offset);
    rng.fill(A->data(), A->size());
    rng.fill(B->data(), B->size());
    rng.fill(C->data(), C->size());
    C0 = C->values();
  }

  double a(i64 i, i64 l) const { return as_stored(ta) ? (*A)[i + l * lda] : (*A)[l + i * lda]; }
  double b(i64 l, i64 j) const { return as_stored(tb) ? (*B)[l + j * ldb] : (*B)[j + l * ldb]; }
  double c(i64 i, i64 j) const { return (*C)[i + j * ldc]; }
  double c0(i64 i, i64 j) const { return C0[i + j * ldc]; }

  // Every element of C (inside the rows and columns of the product) set to v.
  void fill_c(double v) {
    for (i64 j = 0; j < N; ++j)
      for (i64 i = 0; i < M; ++i) (*C)[i + j * ldc] = v;
    C0 = C->values();
  }
  // A fresh C holding the starting values, at the same place modulo 64 bytes.
  std::unique_ptr<guarded> fresh_c() const {
    auto c = std::make_unique<guarded>(C->size(), c_off);
    c->assign(C0);
    return c;
  }

  std::string describe() const {
    char s[160];
    std::snprintf(s, sizeof s, "%c%c m=%lld n=%lld k=%lld alpha=%g beta=%g lda=%lld ldb=%lld ldc=%lld c+%zu", ta, tb,
                  static_cast<long long>(M), static_cast<long long>(N), static_cast<long long>(K), alpha, beta,
                  static_cast<long long>(lda), static_cast<long long>(ldb), static_cast<long long>(ldc), c_off);
    return s;
  }

  char ta, tb;
  i64 M, N, K;
  double alpha, beta;
  i64 lda = 1, ldb = 1, ldc = 1;
  size_t c_off;
  std::unique_ptr<guarded> A, B, C;
  std::vector<double> C0;
};

// ---- expected results ----

// The reference DGEMM on the starting C.
std::vector<double> oracle_c(const Problem& p, double alpha, double beta) {
  static auto* dgemm = oracle::get<decltype(vek_blas_qj_dgemm_pst)>(oracle::lib::ref64, "dgemm_");
  std::vector<double> c = p.C0;
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  dgemm(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, c.data(), &ldc);
  return c;
}

// C within the rounding error of the reference: for each element, a few units of k + 2 roundings
// of the magnitudes that enter it. Elements outside the product must be untouched.
void expect_close(const Problem& p, const std::vector<double>& want, double alpha, double beta) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  int reported = 0;
  for (i64 j = 0; j < p.N; ++j) {
    for (i64 i = 0; i < p.M; ++i) {
      double mag = 0;
      for (i64 l = 0; l < p.K; ++l) mag += std::fabs(p.a(i, l) * p.b(l, j));
      mag = std::fabs(alpha) * mag + (beta == 0 ? 0.0 : std::fabs(beta * p.c0(i, j)));
      const double bound = 4 * static_cast<double>(p.K + 2) * eps * mag + 1e-300;
      const double got = p.c(i, j), ref = want[i + j * p.ldc];
      if (!(std::fabs(got - ref) <= bound) && !(std::isnan(got) && std::isnan(ref)) && reported++ < 5)
        ADD_FAILURE() << "C(" << i << ", " << j << ") = " << vt::hex(got) << ", reference " << vt::hex(ref)
                      << ", bound " << bound;
    }
  }
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = p.M; i < p.ldc; ++i)
      if (!vt::same_bits(p.c(i, j), p.c0(i, j)) && reported++ < 5)
        ADD_FAILURE() << "C(" << i << ", " << j << ") beyond the rows was written";
  EXPECT_TRUE(p.C->canaries_intact());
}

// The packed path's bits for element (i, j): beta applied first (not at all when it is 1, +0.0
// when it is 0), then the sum of each depth block of kb steps, from +0.0 in increasing depth,
// added once. av(i, l) and bv(l, j) are the values the kernels multiply.
template <class AV, class BV>
double model_at(i64 i, i64 j, i64 K, i64 kb, double c0, double beta, bool product, AV av, BV bv) {
  double v = beta == 1.0 ? c0 : beta == 0.0 ? 0.0 : beta * c0;
  if (!product) return v;
  for (i64 l0 = 0; l0 < K; l0 += kb) {
    double s = 0.0;
    for (i64 l = l0; l < std::min(K, l0 + kb); ++l) s = s + av(i, l) * bv(l, j);
    v = v + s;
  }
  return v;
}

// Whether row i lies in a whole 4-row panel of its row block (blocks of mb rows from row 0).
bool register_row(i64 i, i64 M, i64 mb) {
  const i64 i0 = i / mb * mb, mc = std::min(mb, M - i0);
  return i - i0 < mc / 4 * 4;
}

// Compares C bit for bit with the model on the rows for which `rows` answers true.
template <class Rows>
void expect_model(const Problem& p, i64 kb, double beta, bool product, Rows rows) {
  int reported = 0;
  const double alpha = p.alpha;
  auto av = [&](i64 i, i64 l) { return alpha * p.a(i, l); };
  auto bv = [&](i64 l, i64 j) { return p.b(l, j); };
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = 0; i < p.M; ++i)
      if (rows(i)) {
        const double want = model_at(i, j, p.K, kb, p.c0(i, j), beta, product, av, bv);
        if (!vt::same_bits(p.c(i, j), want) && reported++ < 5)
          ADD_FAILURE() << "C(" << i << ", " << j << ") = " << vt::hex(p.c(i, j)) << ", model " << vt::hex(want);
      }
}

// The plain GEMM's bits: C scaled by beta unless beta is 1, then the plain GEMM with beta 1; or,
// when beta_through is set, the plain GEMM with the caller's beta itself (strategy 128 with beta
// 0). Run on a fresh C at the same place, with the same A and B.
std::unique_ptr<guarded> plain_road(const Problem& p, bool beta_through) {
  auto c = p.fresh_c();
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  double alpha = p.alpha, beta = p.beta, one = 1.0;
  if (beta_through) {
    VEK_FN(vek_blas_qj_dgemm_pst)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta,
                                  c->data(), &ldc);
    return c;
  }
  if (!(beta == 1.0)) VEK_FN(vek_blas_qj_dgemm_mscale)(&m, &n, &beta, c->data(), &ldc);
  VEK_FN(vek_blas_qj_dgemm_pst)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &one,
                                c->data(), &ldc);
  return c;
}

void expect_same_c(const Problem& p, const guarded& want) {
  int reported = 0;
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = 0; i < p.M; ++i)
      if (!vt::same_bits(p.c(i, j), want[i + j * p.ldc]) && reported++ < 5)
        ADD_FAILURE() << "C(" << i << ", " << j << ") = " << vt::hex(p.c(i, j)) << ", expected "
                      << vt::hex(want[i + j * p.ldc]);
}

// ---- operands packed by the caller ----

// A packed panel distance: room for the whole depth, rounded to 16 elements, and 16 more, so
// that a kernel that assumed the distance from the depth would be caught.
i64 panel_distance(i64 K) { return (4 * round4(K) + 15) / 16 * 16 + 16; }

struct Packed {
  std::unique_ptr<guarded> buf;
  i64 dist = 0;
};

// op(A) times alpha, packed through d's A slot (by transa).
Packed pack_a(const Problem& p, const gemm_kernel_desc& d) {
  Packed r;
  r.dist = panel_distance(p.K);
  r.buf = std::make_unique<guarded>(std::max<i64>(1, panels(p.M)) * r.dist);
  std::fill(r.buf->data(), r.buf->data() + r.buf->size(), nan_v);  // gaps the kernels must not read
  i64 m = p.M, k = p.K, lda = p.lda;
  double alpha = p.alpha;
  (as_stored(p.ta) ? d.copy_a_n : d.copy_a_t)(&m, &k, p.A->data(), &lda, r.buf->data(), &r.dist, &alpha);
  return r;
}

// op(B), packed through d's B slot (by transb).
Packed pack_b(const Problem& p, const gemm_kernel_desc& d) {
  Packed r;
  r.dist = panel_distance(p.K);
  r.buf = std::make_unique<guarded>(std::max<i64>(1, panels(p.N)) * r.dist);
  std::fill(r.buf->data(), r.buf->data() + r.buf->size(), nan_v);
  i64 k = p.K, n = p.N, ldb = p.ldb;
  (as_stored(p.tb) ? d.copy_b_n : d.copy_b_t)(&k, &n, p.B->data(), &ldb, r.buf->data(), &r.dist, nullptr);
  return r;
}

bool a_by_caller(int s) { return s == 8 || s == 16 || s == 64; }
bool b_by_caller(int s) { return s == 32 || s == 64; }
bool engine_packs_both_or_plain(int s) { return s == 2 || s == 4 || s == 128 || s == 256; }

// Runs the engine with strategy s on p, with the operands the strategy expects packed by the
// caller packed through d's slots (before the spy is put on d).
int32_t run_engine(int s, Problem& p, gemm_kernel_desc& d, const Packed* pa, const Packed* pb) {
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  double alpha = p.alpha, beta = p.beta;
  const double* a = pa ? pa->buf->data() : p.A->data();
  const double* b = pb ? pb->buf->data() : p.B->data();
  if (pa) lda = pa->dist;
  if (pb) ldb = pb->dist;
  return VEK_FN(vek_blas_qj_xdgemm_par)(&ta, &tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, p.C->data(), &ldc, s,
                                        &d);
}

// ---- one strategy on one problem ----

struct Case {
  char ta, tb;
  i64 m, n, k;
  double alpha, beta;
  i64 pad;
  size_t c_off;
  i64 mb, nb, kb;  // block presets, 0: chosen by the engine
};

enum class block { given, allocation_fails, refused_after_taking };

// Runs strategy s on the case with kernel set `set` and checks the answer, the values, the bits
// and the spy's findings; no work block may outlive the call.
void check_strategy(int s, int set, block how, const Case& cs) {
  Problem p(cs.ta, cs.tb, cs.m, cs.n, cs.k, cs.alpha, cs.beta, cs.pad, cs.c_off);
  if (cs.beta == 0) p.fill_c(nan_v);  // a zero beta must keep the old C out of the result
  SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe() +
               (how == block::allocation_fails ? ", allocation fails" :
                how == block::refused_after_taking ? ", block refused" : ""));
  gemm_kernel_desc d = loaded(set, cs.mb, cs.nb, cs.kb);
  Packed pa, pb;
  if (a_by_caller(s)) pa = pack_a(p, d);
  if (b_by_caller(s)) pb = pack_b(p, d);

  vt::NoLeakedBlocks leaks;
  spy_on(&d, how == block::refused_after_taking);
  spy.b_lo = p.B->data();
  spy.b_hi = p.B->data() + p.B->size();
  int32_t r;
  {
    FailAllocations fail(how == block::allocation_fails);
    r = run_engine(s, p, d, a_by_caller(s) ? &pa : nullptr, b_by_caller(s) ? &pb : nullptr);
  }
  EXPECT_EQ(r, 0);
  expect_no_spy_faults();
  EXPECT_GT(d.mb, 0);
  EXPECT_GT(d.nb, 0);
  EXPECT_GT(d.kb, 0);
  if (cs.mb) EXPECT_EQ(d.mb, cs.mb);
  if (cs.kb) EXPECT_EQ(d.kb, cs.kb);

  // Strategy 64 does not scale C: beta only tells storing (zero) from adding.
  const double beta = s == 64 ? (p.beta == 0 ? 0.0 : 1.0) : p.beta;
  expect_close(p, oracle_c(p, p.alpha, beta), p.alpha, beta);

  const bool refused = how != block::given;
  const bool nothing_to_multiply = (p.alpha == 0 && s != 64) || p.K == 0;
  const bool below_min = p.M < d.min_m || p.N < d.min_n || p.K < d.min_k;
  if (refused || nothing_to_multiply) EXPECT_EQ(spy.kernels + spy.packs, 0) << "buffers used";
  if (engine_packs_both_or_plain(s) && !nothing_to_multiply && (refused || below_min)) {
    expect_same_c(p, *plain_road(p, s == 128 && p.beta == 0));
    return;
  }
  if (!refused && !nothing_to_multiply) EXPECT_GT(spy.kernels, 0);
  // 8, 16, 32 and 64 run their whole depth in one step; without buffers every row follows the
  // model's order.
  const i64 kb = engine_packs_both_or_plain(s) ? d.kb : std::max<i64>(p.K, 1);
  const i64 mb = a_by_caller(s) ? std::max<i64>(p.M, 1) : d.mb;
  const bool all_rows = refused || nothing_to_multiply;
  expect_model(p, kb, beta, !(p.alpha == 0 && s != 64), [&](i64 i) { return all_rows || register_row(i, p.M, mb); });
}

const Case strategy_cases[] = {
    // ta   tb   m   n    k   alpha  beta  pad off  mb  nb  kb
    {'N', 'N', 3, 5, 7, 1.5, 0.5, 0, 0, 0, 0, 0},          // below the vyr set's minimum sizes
    {'n', 't', 4, 4, 4, 1.0, 1.0, 0, 0, 0, 0, 0},          // one register block
    {'t', 'n', 5, 9, 13, -1.25, 2.0, 1, 8, 8, 8, 8},       // several blocks, the last ones partial
    {'T', 'c', 37, 23, 29, 0.75, -0.5, 3, 8, 12, 8, 12},   // remainders everywhere, C off by 8 bytes
    {'C', 'N', 40, 17, 19, 2.0, 0.0, 0, 0, 16, 8, 16},     // depth kb + 3, beta 0
    {'N', 'T', 12, 13, 300, 1.0, 0.25, 2, 0, 0, 0, 0},     // depth beyond the chosen block (152)
    {'n', 'n', 8, 6, 1, 0.5, 1.0, 0, 8, 0, 0, 0},          // depth 1, below every minimum depth
    {'N', 'n', 9, 7, 11, 0.0, 3.0, 0, 0, 4, 4, 4},         // alpha 0
    {'t', 'T', 20, 11, 33, -0.5, -0.0, 1, 8, 8, 4, 8},     // beta -0, many depth blocks
    {'N', 'N', 13, 10, 0, 1.0, 2.0, 0, 0, 0, 0, 0},        // no depth at all
};

class DgemmEngineStrategy : public ::testing::TestWithParam<int> {};

TEST_P(DgemmEngineStrategy, EveryCaseBothSetsWithAndWithoutWorkBlock) {
  for (int set : {0, 1})
    for (block how : {block::given, block::allocation_fails})
      for (const Case& cs : strategy_cases) check_strategy(GetParam(), set, how, cs);
}

// get_bufs answers nonzero although it took a block: the engine must not use the block, must
// give it back, and must still complete the product.
TEST_P(DgemmEngineStrategy, BlockRefusedAfterTakingIsReleased) {
  for (int set : {0, 1}) {
    check_strategy(GetParam(), set, block::refused_after_taking, strategy_cases[3]);
    check_strategy(GetParam(), set, block::refused_after_taking, strategy_cases[5]);
  }
}

INSTANTIATE_TEST_SUITE_P(Strategies, DgemmEngineStrategy, ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256),
                         [](const ::testing::TestParamInfo<int>& i) { return "S" + std::to_string(i.param); });

// ---- the engine's common part ----

TEST(DgemmEngineCommon, UnknownStrategyAnswersOneAndLeavesC) {
  for (int s : {1, 3, 5, 6, 512, -2}) {
    for (int set : {0, 1}) {
      Problem p('N', 'N', 9, 8, 7, 1.0, 2.0);
      gemm_kernel_desc d = loaded(set);
      const int64_t allocations = vek_core_test_allocations();
      EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 1) << s;
      EXPECT_EQ(vek_core_test_allocations(), allocations) << "a work block was taken";
      for (size_t e = 0; e < p.C0.size(); ++e) EXPECT_BITEQ((*p.C)[e], p.C0[e]);
      EXPECT_TRUE(p.C->canaries_intact());
      // The block sizes are chosen all the same.
      EXPECT_GT(d.mb, 0);
      EXPECT_GT(d.nb, 0);
      EXPECT_GT(d.kb, 0);
    }
  }
}

TEST(DgemmEngineCommon, EmptyProductTouchesNothing) {
  for (int s : {0, 2, 4, 8, 16, 32, 64, 128, 256, 3}) {
    for (auto [m, n] : {std::pair<i64, i64>{0, 5}, {5, 0}, {-1, 5}, {5, -3}}) {
      Problem p('N', 'N', std::max<i64>(m, 0), std::max<i64>(n, 0), 4, 1.0, 2.0);
      char ta = 'N', tb = 'N';
      i64 k = 4, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
      double alpha = 1.0, beta = 2.0;
      gemm_kernel_desc d = loaded(0);
      EXPECT_EQ(VEK_FN(vek_blas_qj_xdgemm_par)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb,
                                               &beta, p.C->data(), &ldc, s, &d),
                0);
      for (size_t e = 0; e < p.C0.size(); ++e) EXPECT_BITEQ((*p.C)[e], p.C0[e]);
      EXPECT_TRUE(p.C->canaries_intact());
    }
  }
}

// k = 0 never reaches a packer or a kernel; no work block is taken. C is scaled by beta, except
// in strategy 64, which only clears C for a zero beta, and strategy 128, which clears it too.
TEST(DgemmEngineCommon, NoDepthNeverReachesTheKernels) {
  for (int s : {2, 4, 8, 16, 32, 64, 128, 256}) {
    for (double beta : {2.0, 1.0, 0.0, -0.0}) {
      for (i64 k : {i64{0}, i64{-2}}) {
        Problem p('N', 'T', 9, 6, 0, 1.0, beta);
        if (beta == 0) p.fill_c(nan_v);
        gemm_kernel_desc d = loaded(s == 256 ? 0 : 1);
        spy_on(&d);
        const int64_t allocations = vek_core_test_allocations();
        char ta = 'N', tb = 'T';
        i64 m = p.M, n = p.N, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
        double alpha = 1.0;
        EXPECT_EQ(VEK_FN(vek_blas_qj_xdgemm_par)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb,
                                                 &beta, p.C->data(), &ldc, s, &d),
                  0);
        EXPECT_EQ(spy.kernels + spy.packs + spy.blocks, 0) << "strategy " << s;
        EXPECT_EQ(vek_core_test_allocations(), allocations);
        const double eff = s == 64 && beta != 0 ? 1.0 : beta;
        for (i64 j = 0; j < p.N; ++j)
          for (i64 i = 0; i < p.M; ++i)
            EXPECT_BITEQ(p.c(i, j), eff == 1.0 ? p.c0(i, j) : eff == 0.0 ? 0.0 : eff * p.c0(i, j));
        EXPECT_TRUE(p.C->canaries_intact());
      }
    }
  }
}

// Alpha 0: C := beta*C (zero for beta 0, NaN removed) and no work block is taken, in every
// strategy but 64, which runs its kernel on the caller's (zero) packed A.
TEST(DgemmEngineCommon, AlphaZeroOnlyScales) {
  for (int s : {2, 4, 8, 16, 32, 128, 256}) {
    for (double beta : {0.0, 1.0, -3.0}) {
      Problem p('T', 'n', 12, 9, 8, 0.0, beta);
      if (beta == 0) p.fill_c(nan_v);
      gemm_kernel_desc d = loaded(0);
      spy_on(&d);
      const int64_t allocations = vek_core_test_allocations();
      EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
      EXPECT_EQ(spy.kernels + spy.packs + spy.blocks, 0);
      EXPECT_EQ(vek_core_test_allocations(), allocations);
      for (i64 j = 0; j < p.N; ++j)
        for (i64 i = 0; i < p.M; ++i)
          EXPECT_BITEQ(p.c(i, j), beta == 1.0 ? p.c0(i, j) : beta == 0.0 ? 0.0 : beta * p.c0(i, j));
    }
  }
}

// Block sizes the caller preset are kept; those left at 0 are chosen by the set's rule.
TEST(DgemmEngineCommon, PresetBlocksAreKept) {
  for (int set : {0, 1}) {
    Problem p('N', 'N', 20, 14, 300, 1.0, 1.0);
    gemm_kernel_desc d = loaded(set, 12, 0, 0);
    EXPECT_EQ(run_engine(4, p, d, nullptr, nullptr), 0);
    EXPECT_EQ(d.mb, 12);
    EXPECT_EQ(d.kb, 152);  // 300 splits into two halves of 150 raised to 152
    EXPECT_EQ(d.nb, set == 0 ? 14 : 16);
    expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
  }
}

// Strategy 0 lets the descriptor choose: 4 for a B block of at most 4 MiB.
TEST(DgemmEngineCommon, StrategyZeroChooses) {
  for (int set : {0, 1}) {
    Problem p('N', 'T', 16, 12, 20, 1.0, 0.5, 0, 0, 8);
    gemm_kernel_desc d = loaded(set);
    spy_on(&d);
    EXPECT_EQ(run_engine(0, p, d, nullptr, nullptr), 0);
    expect_no_spy_faults();
    EXPECT_EQ(spy.packs, 1) << "strategy 4 packs A only, once";
    expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
    expect_model(p, d.kb, p.beta, true, [&](i64 i) { return register_row(i, p.M, d.mb); });
  }
}

// ---- reuse of the packed block in strategies 128 and 256; agreement of the strategies ----

// Strategies 2, 128 and 256 pack both operands the same way, so they must give the same bits for
// every element (the remainder rows included), however the blocks fall: with the reused block
// over several depth blocks whose last one is shorter (K = kb + 3), more rows than mb (256) and
// more columns than nb (128). With beta 0 and NaN in C, strategy 128 stores C in its first depth
// block: no NaN survives.
TEST(DgemmEngineReuse, StrategiesThatPackBothAgree) {
  struct Shape {
    i64 m, n, k, mb, nb, kb;
  };
  const Shape shapes[] = {
      {37, 21, 19, 16, 8, 16},   // M > mb, N > nb, K = kb + 3
      {23, 30, 35, 8, 12, 8},    // many blocks in every direction
      {45, 7, 131, 0, 0, 128},   // the chosen mb (512 or more) holds every row
      {17, 13, 131, 16, 8, 128}, // K = kb + 3 with the depth block of the drivers
  };
  for (int set : {0, 1}) {
    for (const Shape& sh : shapes) {
      for (double beta : {0.5, 0.0}) {
        for (const char* t : {"NN", "tc"}) {
          std::unique_ptr<guarded> first;
          for (int s : {2, 128, 256}) {
            Problem p(t[0], t[1], sh.m, sh.n, sh.k, -0.75, beta, 2, 8);
            if (beta == 0) p.fill_c(nan_v);
            SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe());
            gemm_kernel_desc d = loaded(set, sh.mb, sh.nb, sh.kb);
            spy_on(&d);
            vt::NoLeakedBlocks leaks;
            EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
            expect_no_spy_faults();
            expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
            expect_model(p, d.kb, p.beta, true, [&](i64 i) { return register_row(i, p.M, d.mb); });
            if (!first) {
              first = p.fresh_c();
              first->assign(p.C->values());
            } else {
              expect_same_c(p, *first);
            }
          }
        }
      }
    }
  }
}

// The chosen row block of 512 rows, exceeded: strategy 256 reuses the packed column block for
// the second row block; the depth has a last block 3 steps long.
TEST(DgemmEngineReuse, Strategy256BeyondTheChosenRowBlock) {
  Problem p('N', 'N', 515, 6, 131, 1.0, 1.0);
  gemm_kernel_desc d = loaded(0, 0, 0, 128);
  spy_on(&d);
  vt::NoLeakedBlocks leaks;
  EXPECT_EQ(run_engine(256, p, d, nullptr, nullptr), 0);
  expect_no_spy_faults();
  EXPECT_EQ(d.mb, 512);
  expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
  expect_model(p, d.kb, p.beta, true, [&](i64 i) { return register_row(i, p.M, d.mb); });
}

// ---- strategy 64 on operands packed by the external packing entries ----

// A real A packed unchanged and a double-complex B packed as the real and imaginary parts of
// alpha*B, as the real-by-complex GEMM does; one engine call per part.
TEST(DgemmEngineExternal, Strategy64OnExternallyPackedOperands) {
  for (int set : {0, 1}) {
    for (const char* t : {"NN", "Tt", "nC"}) {
      const i64 M = 13, N = 7, K = 10;
      for (double beta : {1.0, 0.0}) {
        SCOPED_TRACE(std::string("set ") + std::to_string(set) + ", " + t + ", beta " + std::to_string(beta));
        gemm_kernel_desc d = loaded(set);
        char ta = t[0], tb = t[1];
        vt::Rng rng(99);
        const i64 lda = (as_stored(ta) ? M : K) + 1, ldbz = (as_stored(tb) ? K : N) + 2;
        guarded A(lda * (as_stored(ta) ? K : M)), Bz(2 * ldbz * (as_stored(tb) ? N : K));
        rng.fill(A.data(), A.size());
        rng.fill(Bz.data(), Bz.size());
        auto a_at = [&](i64 i, i64 l) { return as_stored(ta) ? A[i + l * lda] : A[l + i * lda]; };
        auto bz_at = [&](i64 l, i64 j, int part) {
          const i64 e = as_stored(tb) ? l + j * ldbz : j + l * ldbz;
          return Bz[2 * e + part];
        };
        const double alpha_z[2] = {0.5, 2.0};
        const bool conj = !as_stored(tb) && (tb & ~0x20) != 'T';
        const i64 dist = panel_distance(K);
        guarded pa(panels(M) * dist), pre(panels(N) * dist), pim(panels(N) * dist);
        void* adst[1] = {pa.data()};
        void* bdst[2] = {pre.data(), pim.data()};
        i64 m = M, n = N, k = K, ldb2 = 2 * ldbz, lda_ = lda;
        ASSERT_EQ(d.copy_a_ext(EXT_OP_MIXED, &ta, nullptr, nullptr, nullptr, &m, &k, A.data(), &lda_, adst, &dist,
                               nullptr),
                  0);
        ASSERT_EQ(d.copy_b_ext(EXT_OP_MIXED, &tb, nullptr, nullptr, nullptr, &k, &n, Bz.data(), &ldb2, bdst, &dist,
                               alpha_z),
                  0);
        for (int part : {0, 1}) {
          for (bool fail : {false, true}) {
            guarded C(M * N);
            rng.fill(C.data(), C.size());
            if (beta == 0) std::fill(C.data(), C.data() + C.size(), nan_v);
            const std::vector<double> c0 = C.values();
            vt::NoLeakedBlocks leaks;
            gemm_kernel_desc spied = d;
            spy_on(&spied);
            i64 ldc = M;
            double one = 1.0;
            const double* b_part = part == 0 ? pre.data() : pim.data();
            {
              FailAllocations failing(fail);
              EXPECT_EQ(VEK_FN(vek_blas_qj_xdgemm_par)(&ta, &tb, &m, &n, &k, &one, pa.data(), &dist, b_part, &dist,
                                                       &beta, C.data(), &ldc, 64, &spied),
                        0);
            }
            expect_no_spy_faults();
            EXPECT_EQ(spy.kernels, fail ? 0 : 1);
            EXPECT_TRUE(C.canaries_intact());
            // The parts as the packer forms them: two rounded products, one addition. Without
            // a work block every row follows the model; otherwise the rows of whole panels.
            auto b_value = [&](i64 l, i64 j) {
              const double br = bz_at(l, j, 0), bi = bz_at(l, j, 1);
              if (conj) return part == 0 ? br * alpha_z[0] + bi * alpha_z[1] : br * alpha_z[1] - bi * alpha_z[0];
              return part == 0 ? br * alpha_z[0] - bi * alpha_z[1] : br * alpha_z[1] + bi * alpha_z[0];
            };
            for (i64 j = 0; j < N; ++j) {
              for (i64 i = 0; i < M; ++i) {
                if (fail || i < M / 4 * 4)
                  EXPECT_BITEQ(C[i + j * M], model_at(i, j, K, K, c0[i + j * M], beta, true, a_at, b_value));
                else
                  EXPECT_FALSE(std::isnan(C[i + j * M]));
              }
            }
          }
        }
      }
    }
  }
}

// ---- the entry ----

void call_entry(Problem& p) {
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  double alpha = p.alpha, beta = p.beta;
  VEK_FN(vek_blas_qj_xdgemm)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, p.C->data(),
                             &ldc);
}

TEST(DgemmEngineEntry, EmptyProductTouchesNothing) {
  for (auto [m, n] : {std::pair<i64, i64>{0, 5}, {5, 0}, {-2, 5}, {5, -1}, {0, 0}}) {
    Problem p('N', 'N', 6, 6, 6, 1.0, 2.0);
    char ta = 'N', tb = 'N';
    i64 k = 6, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
    double alpha = 1.0, beta = 2.0;
    VEK_FN(vek_blas_qj_xdgemm)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta,
                               p.C->data(), &ldc);
    for (size_t e = 0; e < p.C0.size(); ++e) EXPECT_BITEQ((*p.C)[e], p.C0[e]);
    EXPECT_TRUE(p.C->canaries_intact());
  }
}

// The entry's road by size and beta, in both kernel sets: the small kernels (bits of the
// dispatcher called directly), the plain GEMM below one register block (bits of beta scaling
// followed by the plain GEMM) and the descriptor road (the model on the rows of whole panels),
// every result within the bound of the reference.
TEST(DgemmEngineEntry, RoadsBySizeAndBeta) {
  struct Shape {
    char ta, tb;
    i64 m, n, k;
    double alpha, beta;
    i64 pad;
    size_t c_off;
  };
  const Shape shapes[] = {
      {'N', 'N', 10, 10, 10, 1.5, 1.0, 0, 0},     // small road
      {'t', 'c', 10, 10, 1, -1.0, 1.0, 2, 8},     // small road, depth 1
      {'N', 'N', 10, 10, 10, 1.5, 0.9999, 0, 0},  // beta not 1: descriptor road
      {'N', 't', 11, 10, 10, 1.5, 1.0, 0, 8},     // m = 11: descriptor road
      {'n', 'N', 10, 11, 10, 0.5, 1.0, 1, 0},     // n = 11
      {'T', 'N', 10, 10, 11, 0.5, 1.0, 0, 0},     // k = 11
      {'N', 'N', 3, 40, 50, 2.0, 0.5, 0, 8},      // m below mr: plain GEMM
      {'C', 't', 30, 3, 25, 2.0, -1.0, 3, 0},     // n below nr
      {'N', 'T', 30, 25, 3, 2.0, 0.0, 0, 8},      // k below kr
      {'N', 'N', 4, 4, 4, 1.0, 0.0, 0, 0},        // exactly one register block
      {'t', 'T', 5, 5, 5, -2.0, 3.0, 1, 8},
      {'N', 'N', 64, 48, 40, 1.0, 1.0, 5, 8},     // leading dimensions above the rows, C off 8
      {'c', 'n', 61, 37, 300, 0.25, -0.5, 0, 0},  // two depth blocks
  };
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (const Shape& sh : shapes) {
      Problem p(sh.ta, sh.tb, sh.m, sh.n, sh.k, sh.alpha, sh.beta, sh.pad, sh.c_off);
      SCOPED_TRACE("haskql " + std::to_string(haskql) + ", " + p.describe());
      vt::NoLeakedBlocks leaks;
      call_entry(p);
      expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
      const bool small = p.M <= 10 && p.N <= 10 && p.K >= 1 && p.K <= 10 && p.beta == 1.0;
      if (small) {
        auto c = p.fresh_c();
        char ta = p.ta, tb = p.tb;
        i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
        double alpha = p.alpha, beta = p.beta;
        VEK_FN(vek_blas_qj_dgemm_sm_01_10)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta,
                                           c->data(), &ldc);
        expect_same_c(p, *c);
      } else if (p.M < 4 || p.N < 4 || p.K < 4) {
        expect_same_c(p, *plain_road(p, false));
      } else {
        gemm_kernel_desc d = loaded(haskql);
        i64 m = p.M, n = p.N, k = p.K;
        d.get_blks_size(&m, &n, &k, &d);
        expect_model(p, d.kb, p.beta, true, [&](i64 i) { return register_row(i, p.M, d.mb); });
      }
    }
  }
}

// Depth 0: C is scaled by beta and nothing is added, on every road.
TEST(DgemmEngineEntry, NoDepthScalesByBeta) {
  for (auto [m, n] : {std::pair<i64, i64>{3, 3}, {12, 9}, {10, 10}}) {
    for (double beta : {2.0, 1.0, 0.0}) {
      Problem p('N', 'N', m, n, 0, 1.0, beta);
      if (beta == 0) p.fill_c(nan_v);
      vt::NoLeakedBlocks leaks;
      call_entry(p);
      for (i64 j = 0; j < p.N; ++j)
        for (i64 i = 0; i < p.M; ++i)
          EXPECT_BITEQ(p.c(i, j), beta == 1.0 ? p.c0(i, j) : beta == 0.0 ? 0.0 : beta * p.c0(i, j));
      EXPECT_TRUE(p.C->canaries_intact());
    }
  }
}

// Alpha 0: C := beta*C without the product (zero for beta 0 or -0, NaN removed); with beta 1 C
// keeps its bits.
TEST(DgemmEngineEntry, AlphaZero) {
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{12, 9, 7}, {3, 20, 20}, {8, 8, 8}}) {
    for (double beta : {0.0, -0.0, 1.0, 0.5}) {
      Problem p('T', 'T', m, n, k, 0.0, beta);
      if (beta == 0) p.fill_c(nan_v);
      const int64_t allocations = vek_core_test_allocations();
      call_entry(p);
      EXPECT_EQ(vek_core_test_allocations(), allocations);
      for (i64 j = 0; j < p.N; ++j)
        for (i64 i = 0; i < p.M; ++i)
          EXPECT_BITEQ(p.c(i, j), beta == 1.0 ? p.c0(i, j) : beta == 0.0 ? 0.0 : beta * p.c0(i, j));
    }
  }
}

// Beta +0 or -0 with NaN (and infinities) in C: the old C never reaches the result.
TEST(DgemmEngineEntry, ZeroBetaDropsNaNInC) {
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (double beta : {0.0, -0.0}) {
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{13, 11, 9}, {3, 7, 5}, {6, 6, 6}}) {
        Problem p('N', 'c', m, n, k, 1.25, beta, 1, 8);
        p.fill_c(nan_v);
        (*p.C)[0] = std::numeric_limits<double>::infinity();
        p.C0 = p.C->values();
        call_entry(p);
        for (i64 j = 0; j < p.N; ++j)
          for (i64 i = 0; i < p.M; ++i) EXPECT_FALSE(std::isnan(p.c(i, j))) << i << ", " << j;
        expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
      }
    }
  }
}

// Allocation failure on the descriptor road: the plain GEMM completes the product.
TEST(DgemmEngineEntry, AllocationFailureFallsBackToThePlainGemm) {
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    Problem p('t', 'n', 21, 18, 30, -1.5, 0.75, 1, 8);
    vt::NoLeakedBlocks leaks;
    {
      FailAllocations fail(true);
      call_entry(p);
    }
    expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
    expect_same_c(p, *plain_road(p, false));
  }
}

// The B block decides the strategy: n = 2049 columns of depth 256 exceed 4 MiB and B is packed
// (strategy 2); n = 2048 fit and B is read in place (strategy 4). B lies 8 bytes off a 16-byte
// boundary, so that the last row, formed by the remainder kernel, rounds differently when B is
// read in place.
TEST(DgemmEngineEntry, BPackedBeyondFourMiB) {
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (i64 n : {i64{2049}, i64{2048}}) {
      Problem p('N', 'N', 5, n, 256, 1.0, 1.0, 0, 0, 8);
      SCOPED_TRACE("haskql " + std::to_string(haskql) + ", " + p.describe());
      call_entry(p);
      if (n == 2049) expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);

      gemm_kernel_desc d = loaded(haskql);
      char ta = 'N', tb = 'N';
      i64 m = p.M, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
      double one = 1.0;
      d.get_blks_size(&m, &n, &k, &d);
      const int32_t chosen = VEK_FN(vek_blas_qj_dgemm_get_kernel_version)(
          &ta, &tb, &m, &n, &k, &one, p.A->data(), &lda, p.B->data(), &ldb, &one, p.C->data(), &ldc, &d);
      EXPECT_EQ(chosen, n == 2049 ? 2 : 4);
      for (int s : {2, 4}) {
        auto c = p.fresh_c();
        EXPECT_EQ(VEK_FN(vek_blas_qj_xdgemm_par)(&ta, &tb, &m, &n, &k, &one, p.A->data(), &lda, p.B->data(), &ldb,
                                                 &one, c->data(), &ldc, s, &d),
                  0);
        if (s == chosen) expect_same_c(p, *c);
      }
    }
  }
}

}  // namespace
