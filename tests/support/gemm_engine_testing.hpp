// Tests of the GEMM loop engine and its entry, shared by both precisions.
//
// Every result is checked two ways:
//   - against the reference GEMM (64-bit integers) within a rounding-error bound;
//   - bit for bit against a scalar model wherever the order of operations is fixed: beta is
//     applied first (not at all when it is 1, +0.0 when it is 0; strategy 64 only stores or
//     adds), then, once per depth block, a sum that starts at +0.0 and takes the products
//     (alpha*A)(i, l)*B(l, j) in increasing l is added to C. Strategies 2, 4, 128 and 256 cut the
//     depth into blocks of kb; 8, 16, 32 and 64 run their whole depth in one step.
//
// The engine runs on descriptors whose slots are wrapped by a spy. The spy forwards every packing
// call to the loaded packer and every micro-kernel call either to the loaded micro-kernel or,
// where the precision describes its packed layout (lane order of A, tail width of B), to a model
// micro-kernel written from the kernel contract (a sum from +0.0 in increasing depth, stored for a
// zero beta and added otherwise). With the model every row of C follows the scalar model, so the
// engine's blocking and arguments are checked bit for bit on their own; with the loaded kernels
// the rows of whole register panels follow the model and the last rows of a block (remainder
// kernels, whose association is their own) are held to the bound. The spy also checks that no
// kernel call comes without depth, that every packed block and kernel call fits the buffers the
// engine sized, what the kernels get as alpha, and counts the calls (no buffer is used after a
// refusal). Where the engine falls back to the plain GEMM, C is compared with the plain GEMM
// called directly on operands at the same places.
//
// The tests are type-parameterised over a traits struct that a precision's test program defines
// and instantiates them with (GEMM_ENGINE_TESTS(Prefix, Traits)). The traits hold:
//   value, precision           the element type (its export letter from vt::value), "single" or "double"
//   par_fn, gemm_fn, entry_fn, small_fn, mscale_fn, version_fn   the types of the exports
//   mr                         rows of a register panel (and width of a packed A panel)
//   dist_granule               the rounding of the panel distances of operands packed here
//   tiny                       the absolute floor of the rounding bound
//   model_kernel               whether a_lane(set, r) and b_tail_width(set, rc) describe the
//                              packed layout, so that the model micro-kernel can stand in
//   strategy_cases[]           the problems every strategy runs
//   refused_cases[]            indices of those run with a block refused after it was taken
//   unknown_strategies[]       numbers that name no strategy
//   preset_mb, preset_kb_rows  the preset row block of the preset test
//   reuse_shapes[]             shapes of the reuse test
//   row_block                  the chosen row block of the plain set
//   c_offsets[]                byte offsets of C within a 16-byte line
//   entry_shapes[]             problems of the entry's roads
//   b_limit_columns            columns of depth 256 whose B block is exactly 4 MiB
#ifndef VEK_TEST_GEMM_ENGINE_TESTING_HPP
#define VEK_TEST_GEMM_ENGINE_TESTING_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace gemm_engine_testing {

using vt::i64;

constexpr i64 slack = 4096;  // bytes every work buffer carries behind its panels

inline i64 round4(i64 x) { return (x + 3) / 4 * 4; }
inline i64 panels_of(i64 count, i64 width) { return (count + width - 1) / width; }

template <class P>
using value_t = typename P::value;
template <class P>
using guarded = vt::Guarded<typename P::value>;
template <class P>
constexpr value_t<P> nan_v = std::numeric_limits<value_t<P>>::quiet_NaN();

// ---- the exports, by precision letter ----

// "vek_blas_qj_<letter>gemm_<suffix>" and the entries "vek_blas_qj_x<letter>gemm<suffix>".
template <class P, class F>
F* op(const char* suffix) {
  return vt::fn<F>((std::string("vek_blas_qj_") + vt::value<typename P::value>::letter + "gemm_" + suffix).c_str());
}
template <class P, class F>
F* xop(const char* suffix) {
  return vt::fn<F>((std::string("vek_blas_qj_x") + vt::value<typename P::value>::letter + "gemm" + suffix).c_str());
}
template <class P>
typename P::par_fn* engine() {
  return xop<P, typename P::par_fn>("_par");
}
template <class P>
typename P::entry_fn* entry() {
  return xop<P, typename P::entry_fn>("");
}
template <class P>
typename P::gemm_fn* plain_gemm() {
  return op<P, typename P::gemm_fn>("pst");
}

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
  FailAllocations(const FailAllocations&) = delete;
  FailAllocations& operator=(const FailAllocations&) = delete;

 private:
  bool on_;
};

// ---- descriptors ----

// A descriptor loaded with kernel set `set` (0 plain, 1 vyr) and the given block presets; it
// starts filled with a byte pattern, so that a field left unset shows.
template <class P>
gemm_kernel_desc loaded(int set, i64 mb = 0, i64 nb = 0, i64 kb = 0) {
  gemm_kernel_desc d;
  std::memset(&d, 0xCD, sizeof d);
  op<P, decltype(vek_blas_qj_dgemm_zero_desc)>("zero_desc")(&d);
  EXPECT_EQ((op<P, decltype(vek_blas_qj_dgemm_get_kernel)>("get_kernel"))(set, &d), 0);
  op<P, decltype(vek_blas_qj_dgemm_set_blks_size)>("set_blks_size")(mb, nb, kb, &d);
  return d;
}

// ---- the spy between the engine and the descriptor's operations ----

enum class kernels { model, loaded };

// What a strategy hands the micro-kernel as its alpha address (never read by the kernels).
enum class alpha_arg { unit, null, callers };

template <class P>
struct Spy {
  using T = value_t<P>;
  gemm_kernel_desc real;               // the slots as loaded
  const gemm_kernel_desc* d = nullptr;  // the descriptor being spied on
  kernels use = kernels::loaded;
  bool refuse_taken_block = false;  // get_bufs answers 1 after taking its block
  alpha_arg alpha = alpha_arg::unit;
  const T* callers_alpha = nullptr;
  const T* b_lo = nullptr;  // the caller's B, when a kernel may read it in place
  const T* b_hi = nullptr;
  int kernel_calls = 0, packs = 0, blocks = 0;
  std::vector<std::string> faults;
};
template <class P>
inline Spy<P> spy;

// The kernels the precision's tests run on by default: the model where it can stand in.
template <class P>
constexpr kernels default_kernels = P::model_kernel ? kernels::model : kernels::loaded;

template <class P>
void fault(const std::string& what) {
  if (spy<P>.faults.size() < 8) spy<P>.faults.push_back(what);
}

// When p lies in the buffer [buf, buf + bytes): count rows (A, width mr) or columns (B, width 4)
// in panels at distance dist, each of depth k-steps of at most `width` values, must end before
// the buffer's slack.
template <class P>
void fits(const void* p, const void* buf, i64 bytes, i64 count, i64 width, i64 dist, i64 depth, const char* what) {
  constexpr i64 size = sizeof(value_t<P>);
  const auto at = reinterpret_cast<std::uintptr_t>(p), lo = reinterpret_cast<std::uintptr_t>(buf);
  if (buf == nullptr || at < lo || at >= lo + static_cast<std::uintptr_t>(bytes)) return;
  const i64 end = static_cast<i64>(at - lo) / size + (panels_of(count, width) - 1) * dist + width * round4(depth);
  if (size * end > bytes - slack)
    fault<P>(std::string(what) + " runs past its buffer: " + std::to_string(size * end) + " > " +
             std::to_string(bytes - slack));
}

// The micro-kernel contract, written plainly: rows of packed A (panels of mr at distance lda, the
// set's lane order), B packed (panels of 4 at distance ldb, the set's tail width) or in the
// caller's layout, every element a sum from +0.0 in increasing depth, then stored (zero beta,
// C not read) or added to C once.
template <class P>
void model_kernel(const char* tb, i64 m, i64 n, i64 k, const value_t<P>* a, i64 lda, const value_t<P>* b, i64 ldb,
                  value_t<P> beta, value_t<P>* c, i64 ldc, int32_t layout) {
  using T = value_t<P>;
  if constexpr (P::model_kernel) {
    const int set = spy<P>.d->kernel_index;
    const i64 full = n / 4 * 4, tail = P::b_tail_width(set, n - full);
    auto av = [&](i64 i, i64 l) { return a[i / P::mr * lda + P::mr * l + P::a_lane(set, i % P::mr)]; };
    auto bv = [&](i64 l, i64 j) {
      if (layout == GEMM_B_PACKED)
        return j < full ? b[j / 4 * ldb + 4 * l + j % 4] : b[full / 4 * ldb + tail * l + (j - full)];
      return !vt::transposed(*tb) ? b[l + j * ldb] : b[j + l * ldb];
    };
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        T s = T(0);
        for (i64 l = 0; l < k; ++l) s = s + av(i, l) * bv(l, j);
        T& cij = c[i + j * ldc];
        cij = beta == T(0) ? s : s + cij;
      }
  } else {
    fault<P>("no model kernel for this precision");
  }
}

template <class P>
void spy_kernel(const char* ta, const char* tb, const int64_t* m, const int64_t* n, const int64_t* k,
                const void* alpha, const void* a, const int64_t* lda, const void* b, const int64_t* ldb,
                const void* beta, void* c, const int64_t* ldc, void* work, int32_t layout) {
  using T = value_t<P>;
  Spy<P>& sp = spy<P>;
  ++sp.kernel_calls;
  const gemm_kernel_desc& d = *sp.d;
  if (*m < 1 || *n < 1 || *k < 1) fault<P>("a kernel call on an empty block, depth " + std::to_string(*k));
  if (layout != GEMM_B_PACKED && layout != GEMM_B_IN_PLACE) fault<P>("B mode " + std::to_string(layout));
  if (layout == GEMM_B_PACKED && *k % 4 != 0) fault<P>("packed B with an unpadded depth");
  if (work != d.scratch_buf) fault<P>("the kernel did not get the scratch buffer");
  if (i64{sizeof(T)} * round4(*k) * d.nr * d.scratch_mult > d.scratch_bytes - slack)
    fault<P>("scratch of " + std::to_string(d.scratch_bytes) + " bytes for depth " + std::to_string(*k));
  switch (sp.alpha) {
    case alpha_arg::unit:
      if (alpha == nullptr || *static_cast<const T*>(alpha) != T(1)) fault<P>("alpha argument not 1.0");
      break;
    case alpha_arg::null:
      if (alpha != nullptr) fault<P>("alpha argument not null");
      break;
    case alpha_arg::callers:
      if (alpha != sp.callers_alpha) fault<P>("alpha argument not the caller's");
      break;
  }
  fits<P>(a, d.a_buf, d.a_bytes, *m, P::mr, *lda, *k, "the kernel's A");
  if (layout == GEMM_B_PACKED) fits<P>(b, d.b_buf, d.b_bytes, *n, 4, *ldb, *k, "the kernel's B");
  if (layout != GEMM_B_PACKED && sp.b_lo != nullptr) {
    // B in place: the kernel reads its true depth, inside the caller's matrix.
    const T* first = static_cast<const T*>(b);
    const T* last = !vt::transposed(*tb) ? first + (*k - 1) + (*n - 1) * *ldb : first + (*n - 1) + (*k - 1) * *ldb;
    if (first < sp.b_lo || last >= sp.b_hi) fault<P>("the kernel reads B in place beyond the caller's matrix");
  }
  if (sp.use == kernels::model)
    model_kernel<P>(tb, *m, *n, *k, static_cast<const T*>(a), *lda, static_cast<const T*>(b), *ldb,
                    *static_cast<const T*>(beta), static_cast<T*>(c), *ldc, layout);
  else
    sp.real.micro_kernel(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, layout);
}

enum class slot { a_n, a_t, b_n, b_t };

template <class P, slot S>
void spy_copy(const int64_t* c1, const int64_t* c2, const void* src, const int64_t* ld, void* dst,
              const int64_t* len, const void* alpha) {
  Spy<P>& sp = spy<P>;
  ++sp.packs;
  const gemm_kernel_desc& d = *sp.d;
  constexpr bool is_a = S == slot::a_n || S == slot::a_t;
  if (*c1 < 1 || *c2 < 1) fault<P>("an empty block packed");
  if (is_a) {
    fits<P>(dst, d.a_buf, d.a_bytes, *c1, P::mr, *len, *c2, "packed A");
    if (len != &d.a_panel_len) fault<P>("A packed without the descriptor's panel length");
  } else {
    fits<P>(dst, d.b_buf, d.b_bytes, *c2, 4, *len, *c1, "packed B");
    if (len != &d.b_panel_len) fault<P>("B packed without the descriptor's panel length");
    if (alpha != nullptr) fault<P>("B packed with an alpha");
  }
  const gemm_copy_fn real = S == slot::a_n   ? sp.real.copy_a_n
                            : S == slot::a_t ? sp.real.copy_a_t
                            : S == slot::b_n ? sp.real.copy_b_n
                                             : sp.real.copy_b_t;
  real(c1, c2, src, ld, dst, len, alpha);
}

template <class P>
int32_t spy_get_bufs(int32_t set, void** handle, gemm_kernel_desc* d) {
  ++spy<P>.blocks;
  const int32_t r = spy<P>.real.get_bufs(set, handle, d);
  return spy<P>.refuse_taken_block ? 1 : r;
}

// Puts the spy between the engine and d's operations; the counts start at 0.
template <class P>
void spy_on(gemm_kernel_desc* d, kernels use, bool refuse_taken_block = false) {
  Spy<P>& sp = spy<P>;
  sp = Spy<P>{};
  sp.real = *d;
  sp.d = d;
  sp.use = use;
  sp.refuse_taken_block = refuse_taken_block;
  d->micro_kernel = spy_kernel<P>;
  d->copy_a_n = spy_copy<P, slot::a_n>;
  d->copy_a_t = spy_copy<P, slot::a_t>;
  d->copy_b_n = spy_copy<P, slot::b_n>;
  d->copy_b_t = spy_copy<P, slot::b_t>;
  d->get_bufs = spy_get_bufs<P>;
}

template <class P>
void expect_no_spy_faults() {
  for (const std::string& f : spy<P>.faults) ADD_FAILURE() << f;
}

// ---- problems ----

// C := alpha*op(A)*op(B) + beta*C with A, B and C in guarded buffers: leading dimensions pad
// elements above the rows, C placed c_offset bytes past a 64-byte boundary, B b_offset bytes.
template <class P>
class Problem {
 public:
  using T = value_t<P>;
  Problem(char ta_, char tb_, i64 m, i64 n, i64 k, T alpha_, T beta_, i64 pad = 0, size_t c_offset = 0,
          size_t b_offset = 0, uint64_t seed = 7)
      : ta(ta_), tb(tb_), M(m), N(n), K(k), alpha(alpha_), beta(beta_), c_off(c_offset) {
    vt::Rng rng(seed + 1000 * static_cast<uint64_t>(m) + 100 * static_cast<uint64_t>(n) + static_cast<uint64_t>(k));
    const i64 a_rows = !vt::transposed(ta) ? M : K, a_cols = !vt::transposed(ta) ? K : M;
    const i64 b_rows = !vt::transposed(tb) ? K : N, b_cols = !vt::transposed(tb) ? N : K;
    lda = std::max<i64>(1, a_rows + pad);
    ldb = std::max<i64>(1, b_rows + pad);
    ldc = std::max<i64>(1, M + pad);
    A = std::make_unique<guarded<P>>(lda * std::max<i64>(a_cols, 0));
    B = std::make_unique<guarded<P>>(ldb * std::max<i64>(b_cols, 0), b_offset);
    C = std::make_unique<guarded<P>>(ldc * std::max<i64>(N, 0), c_offset);
    rng.fill(A->data(), A->size());
    rng.fill(B->data(), B->size());
    rng.fill(C->data(), C->size());
    C0 = C->values();
  }

  T a(i64 i, i64 l) const { return !vt::transposed(ta) ? (*A)[i + l * lda] : (*A)[l + i * lda]; }
  T b(i64 l, i64 j) const { return !vt::transposed(tb) ? (*B)[l + j * ldb] : (*B)[j + l * ldb]; }
  T c(i64 i, i64 j) const { return (*C)[i + j * ldc]; }
  T c0(i64 i, i64 j) const { return C0[i + j * ldc]; }

  // Every element of C (inside the rows and columns of the product) set to v.
  void fill_c(T v) {
    for (i64 j = 0; j < N; ++j)
      for (i64 i = 0; i < M; ++i) (*C)[i + j * ldc] = v;
    C0 = C->values();
  }
  // A fresh C holding the starting values, at the same place modulo 64 bytes.
  std::unique_ptr<guarded<P>> fresh_c() const {
    auto c = std::make_unique<guarded<P>>(C->size(), c_off);
    c->assign(C0);
    return c;
  }

  std::string describe() const {
    char s[160];
    std::snprintf(s, sizeof s, "%c%c m=%lld n=%lld k=%lld alpha=%g beta=%g lda=%lld ldb=%lld ldc=%lld c+%zu", ta, tb,
                  static_cast<long long>(M), static_cast<long long>(N), static_cast<long long>(K),
                  static_cast<double>(alpha), static_cast<double>(beta), static_cast<long long>(lda),
                  static_cast<long long>(ldb), static_cast<long long>(ldc), c_off);
    return s;
  }

  char ta, tb;
  i64 M, N, K;
  T alpha, beta;
  i64 lda = 1, ldb = 1, ldc = 1;
  size_t c_off;
  std::unique_ptr<guarded<P>> A, B, C;
  std::vector<T> C0;
};

// ---- expected results ----

// The reference GEMM on the starting C. It checks its option letters, so every letter but N and
// n goes to it as T (the same operation on real matrices).
template <class P>
std::vector<value_t<P>> oracle_c(const Problem<P>& p, value_t<P> alpha, value_t<P> beta) {
  static auto* gemm = oracle::get<typename P::gemm_fn>(oracle::lib::ref64, vt::value<typename P::value>::letter == 'd' ? "dgemm_" : "sgemm_");
  std::vector<value_t<P>> c = p.C0;
  char ta = !vt::transposed(p.ta) ? p.ta : 'T', tb = !vt::transposed(p.tb) ? p.tb : 'T';
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  gemm(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, c.data(), &ldc);
  return c;
}

// C within the rounding error of the reference: for each element, a few units of k + 2 roundings
// of the magnitudes that enter it. Elements outside the product must be untouched.
template <class P>
void expect_close(const Problem<P>& p, const std::vector<value_t<P>>& want, value_t<P> alpha, value_t<P> beta) {
  using T = value_t<P>;
  const double eps = std::numeric_limits<T>::epsilon();
  int reported = 0;
  for (i64 j = 0; j < p.N; ++j) {
    for (i64 i = 0; i < p.M; ++i) {
      double mag = 0;
      for (i64 l = 0; l < p.K; ++l) mag += std::fabs(double(p.a(i, l)) * p.b(l, j));
      mag = std::fabs(double(alpha)) * mag + (beta == 0 ? 0.0 : std::fabs(double(beta) * p.c0(i, j)));
      const double bound = 4 * static_cast<double>(p.K + 2) * eps * mag + P::tiny;
      const T got = p.c(i, j), ref = want[i + j * p.ldc];
      if (!(std::fabs(double(got) - ref) <= bound) && !(std::isnan(got) && std::isnan(ref)) && reported++ < 5)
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

template <class P>
void expect_close(const Problem<P>& p) {
  expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
}

// The packed path's bits for element (i, j): beta applied first (not at all when it is 1, +0.0
// when it is 0), then the sum of each depth block of kb steps, from +0.0 in increasing depth,
// added once. av(i, l) and bv(l, j) are the values the kernels multiply.
template <class T, class AV, class BV>
T model_at(i64 i, i64 j, i64 K, i64 kb, T c0, T beta, bool product, AV av, BV bv) {
  T v = beta == T(1) ? c0 : beta == T(0) ? T(0) : beta * c0;
  if (!product) return v;
  for (i64 l0 = 0; l0 < K; l0 += kb) {
    T s = T(0);
    for (i64 l = l0; l < std::min(K, l0 + kb); ++l) s = s + av(i, l) * bv(l, j);
    v = v + s;
  }
  return v;
}

// Whether row i lies in a whole register panel of its row block (blocks of mb rows from row 0).
template <class P>
bool register_row(i64 i, i64 M, i64 mb) {
  const i64 i0 = i / mb * mb, mc = std::min(mb, M - i0);
  return i - i0 < mc / P::mr * P::mr;
}

// Compares C bit for bit with the model on the rows for which `rows` answers true.
template <class P, class Rows>
void expect_model(const Problem<P>& p, i64 kb, value_t<P> beta, bool product, Rows rows) {
  int reported = 0;
  const value_t<P> alpha = p.alpha;
  auto av = [&](i64 i, i64 l) { return alpha * p.a(i, l); };
  auto bv = [&](i64 l, i64 j) { return p.b(l, j); };
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = 0; i < p.M; ++i)
      if (rows(i)) {
        const value_t<P> want = model_at(i, j, p.K, kb, p.c0(i, j), beta, product, av, bv);
        if (!vt::same_bits(p.c(i, j), want) && reported++ < 5)
          ADD_FAILURE() << "C(" << i << ", " << j << ") = " << vt::hex(p.c(i, j)) << ", model " << vt::hex(want);
      }
}

// The rows the model holds for: all of them on the model kernel, else those of whole panels.
template <class P>
auto model_rows(kernels use, i64 M, i64 mb) {
  return [=](i64 i) { return use == kernels::model || register_row<P>(i, M, mb); };
}

// The plain GEMM's bits: C scaled by beta unless beta is 1, then the plain GEMM with beta 1; or,
// when beta_through is set, the plain GEMM with the caller's beta itself (strategy 128 with beta
// 0). Run on a fresh C at the same place, with the same A and B.
template <class P>
std::unique_ptr<guarded<P>> plain_road(const Problem<P>& p, bool beta_through) {
  using T = value_t<P>;
  auto c = p.fresh_c();
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  T alpha = p.alpha, beta = p.beta, one = T(1);
  if (beta_through) {
    plain_gemm<P>()(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, c->data(), &ldc);
    return c;
  }
  if (!(beta == T(1))) op<P, typename P::mscale_fn>("mscale")(&m, &n, &beta, c->data(), &ldc);
  plain_gemm<P>()(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &one, c->data(), &ldc);
  return c;
}

template <class P>
void expect_same_c(const Problem<P>& p, const guarded<P>& want) {
  int reported = 0;
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = 0; i < p.M; ++i)
      if (!vt::same_bits(p.c(i, j), want[i + j * p.ldc]) && reported++ < 5)
        ADD_FAILURE() << "C(" << i << ", " << j << ") = " << vt::hex(p.c(i, j)) << ", expected "
                      << vt::hex(want[i + j * p.ldc]);
}

// C bit for bit as beta alone leaves it: unchanged for 1, +0.0 for 0 (NaN dropped), else scaled.
template <class P>
void expect_scaled_only(const Problem<P>& p, value_t<P> beta) {
  using T = value_t<P>;
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = 0; i < p.M; ++i) {
      if (std::isnan(beta))
        EXPECT_TRUE(std::isnan(p.c(i, j)));
      else
        EXPECT_BITEQ(p.c(i, j), beta == T(1) ? p.c0(i, j) : beta == T(0) ? T(0) : beta * p.c0(i, j));
    }
}

// ---- operands packed by the caller ----

// A packed panel distance for `width`-wide panels: room for the whole depth, rounded to the
// precision's granule, and one granule more, so that anything that assumed the distance from the
// depth is caught.
template <class P>
i64 panel_distance(i64 K, i64 width) {
  constexpr i64 g = P::dist_granule;
  return (width * round4(K) + g - 1) / g * g + g;
}

template <class P>
struct Packed {
  std::unique_ptr<guarded<P>> buf;
  i64 dist = 0;
};

// op(A) times alpha, packed through d's A slot (by transa); the gaps between panels hold NaN.
template <class P>
Packed<P> pack_a(const Problem<P>& p, const gemm_kernel_desc& d) {
  Packed<P> r;
  r.dist = panel_distance<P>(p.K, P::mr);
  r.buf = std::make_unique<guarded<P>>(std::max<i64>(1, panels_of(p.M, P::mr)) * r.dist);
  std::fill(r.buf->data(), r.buf->data() + r.buf->size(), nan_v<P>);
  i64 m = p.M, k = p.K, lda = p.lda;
  value_t<P> alpha = p.alpha;
  (!vt::transposed(p.ta) ? d.copy_a_n : d.copy_a_t)(&m, &k, p.A->data(), &lda, r.buf->data(), &r.dist, &alpha);
  return r;
}

// op(B), packed through d's B slot (by transb).
template <class P>
Packed<P> pack_b(const Problem<P>& p, const gemm_kernel_desc& d) {
  Packed<P> r;
  r.dist = panel_distance<P>(p.K, 4);
  r.buf = std::make_unique<guarded<P>>(std::max<i64>(1, panels_of(p.N, 4)) * r.dist);
  std::fill(r.buf->data(), r.buf->data() + r.buf->size(), nan_v<P>);
  i64 k = p.K, n = p.N, ldb = p.ldb;
  (!vt::transposed(p.tb) ? d.copy_b_n : d.copy_b_t)(&k, &n, p.B->data(), &ldb, r.buf->data(), &r.dist, nullptr);
  return r;
}

inline bool a_by_caller(int s) { return s == 8 || s == 16 || s == 64; }
inline bool b_by_caller(int s) { return s == 32 || s == 64; }
inline bool packs_both_or_plain(int s) { return s == 2 || s == 4 || s == 128 || s == 256; }
inline alpha_arg alpha_of(int s) {
  return s == 64 ? alpha_arg::callers : (s == 8 || s == 16 || s == 32) ? alpha_arg::null : alpha_arg::unit;
}

// Runs the engine with strategy s on p, with the operands the strategy expects packed by the
// caller packed through d's slots (before the spy is put on d).
template <class P>
int32_t run_engine(int s, Problem<P>& p, gemm_kernel_desc& d, const Packed<P>* pa, const Packed<P>* pb) {
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  const value_t<P> alpha = p.alpha, beta = p.beta;
  const value_t<P>* a = pa ? pa->buf->data() : p.A->data();
  const value_t<P>* b = pb ? pb->buf->data() : p.B->data();
  if (pa) lda = pa->dist;
  if (pb) ldb = pb->dist;
  spy<P>.callers_alpha = &alpha;
  return engine<P>()(&ta, &tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, p.C->data(), &ldc, s, &d);
}

// ---- one strategy on one problem ----

struct Case {
  char ta, tb;
  i64 m, n, k;
  double alpha, beta;  // exact in both precisions
  i64 pad;
  size_t c_off;
  i64 mb, nb, kb;  // block presets, 0: chosen by the engine
};

struct ReuseShape {
  i64 m, n, k, mb, nb, kb;
};

struct EntryShape {
  char ta, tb;
  i64 m, n, k;
  double alpha, beta;
  i64 pad;
  size_t c_off;
};

enum class block { given, allocation_fails, refused_after_taking };

inline const int all_strategies[] = {2, 4, 8, 16, 32, 64, 128, 256};

// Runs strategy s on the case with kernel set `set` and the model or the loaded kernels, and
// checks the answer, the values, the bits and the spy's findings; no work block may outlive the
// call.
template <class P>
void check_strategy(int s, int set, kernels use, block how, const Case& cs) {
  using T = value_t<P>;
  Problem<P> p(cs.ta, cs.tb, cs.m, cs.n, cs.k, T(cs.alpha), T(cs.beta), cs.pad, cs.c_off);
  if (cs.beta == 0) p.fill_c(nan_v<P>);  // a zero beta must keep the old C out of the result
  SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) +
               (use == kernels::model ? ", model kernel, " : ", loaded kernels, ") + p.describe() +
               (how == block::allocation_fails      ? ", allocation fails"
                : how == block::refused_after_taking ? ", block refused"
                                                     : ""));
  gemm_kernel_desc d = loaded<P>(set, cs.mb, cs.nb, cs.kb);
  Packed<P> pa, pb;
  if (a_by_caller(s)) pa = pack_a(p, d);
  if (b_by_caller(s)) pb = pack_b(p, d);

  vt::NoLeakedBlocks leaks;
  spy_on<P>(&d, use, how == block::refused_after_taking);
  Spy<P>& sp = spy<P>;
  sp.alpha = alpha_of(s);
  sp.b_lo = p.B->data();
  sp.b_hi = p.B->data() + p.B->size();
  int32_t r;
  {
    FailAllocations fail(how == block::allocation_fails);
    r = run_engine(s, p, d, a_by_caller(s) ? &pa : nullptr, b_by_caller(s) ? &pb : nullptr);
  }
  EXPECT_EQ(r, 0);
  expect_no_spy_faults<P>();
  EXPECT_GT(d.mb, 0);
  EXPECT_GT(d.nb, 0);
  EXPECT_GT(d.kb, 0);
  if (cs.mb) EXPECT_EQ(d.mb, cs.mb);
  if (cs.nb) EXPECT_EQ(d.nb, cs.nb);
  if (cs.kb) EXPECT_EQ(d.kb, cs.kb);

  // Strategy 64 does not scale C: beta only tells storing (zero) from adding.
  const T beta = s == 64 ? (p.beta == 0 ? T(0) : T(1)) : p.beta;
  expect_close(p, oracle_c(p, p.alpha, beta), p.alpha, beta);

  const bool refused = how != block::given;
  const bool nothing_to_multiply = (p.alpha == 0 && s != 64) || p.K <= 0;
  const bool below_min = p.M < d.min_m || p.N < d.min_n || p.K < d.min_k;
  if (refused || nothing_to_multiply) EXPECT_EQ(sp.kernel_calls + sp.packs, 0) << "buffers used";
  if (packs_both_or_plain(s) && !nothing_to_multiply && (refused || below_min)) {
    EXPECT_EQ(sp.kernel_calls + sp.packs, 0);
    expect_same_c(p, *plain_road(p, s == 128 && p.beta == 0));
    return;
  }
  if (!refused && !nothing_to_multiply) EXPECT_GT(sp.kernel_calls, 0);
  // 8, 16, 32 and 64 run their whole depth in one step; without buffers, with the model kernel or
  // with nothing to multiply every row follows the model's order.
  const i64 kb = packs_both_or_plain(s) ? d.kb : std::max<i64>(p.K, 1);
  const i64 mb = a_by_caller(s) ? std::max<i64>(p.M, 1) : d.mb;
  const bool all_rows = refused || nothing_to_multiply || use == kernels::model;
  expect_model(p, kb, beta, !(p.alpha == 0 && s != 64),
               [&](i64 i) { return all_rows || register_row<P>(i, p.M, mb); });
}

// Names the instantiations after the precision: Prefix/Suite/double.Test.
struct traits_name {
  template <class P>
  static std::string GetName(int) {
    return P::precision;
  }
};

// ---- the strategies, one problem table each ----

template <class P>
class Strategy : public ::testing::Test {};
TYPED_TEST_SUITE_P(Strategy);

// The engine's loops with and without a work block, on the model kernel where the precision has
// one (every row bit for bit), else on the loaded kernels.
TYPED_TEST_P(Strategy, EveryCaseBothSetsWithAndWithoutWorkBlock) {
  using P = TypeParam;
  for (int s : all_strategies)
    for (int set : {0, 1})
      for (block how : {block::given, block::allocation_fails})
        for (const Case& cs : P::strategy_cases) check_strategy<P>(s, set, default_kernels<P>, how, cs);
}

// The same cases on the loaded micro-kernels of both sets (already run above when the precision
// has no model kernel).
TYPED_TEST_P(Strategy, EveryCaseBothSetsOnTheLoadedKernels) {
  using P = TypeParam;
  if (!P::model_kernel) GTEST_SKIP() << "the loaded kernels are the default";
  for (int s : all_strategies)
    for (int set : {0, 1})
      for (const Case& cs : P::strategy_cases) check_strategy<P>(s, set, kernels::loaded, block::given, cs);
}

// get_bufs answers nonzero although it took a block: the engine must not use the block, must
// give it back, and must still complete the product.
TYPED_TEST_P(Strategy, BlockRefusedAfterTakingIsReleased) {
  using P = TypeParam;
  for (int s : all_strategies)
    for (int set : {0, 1})
      for (int c : P::refused_cases)
        check_strategy<P>(s, set, default_kernels<P>, block::refused_after_taking, P::strategy_cases[c]);
}

REGISTER_TYPED_TEST_SUITE_P(Strategy, EveryCaseBothSetsWithAndWithoutWorkBlock, EveryCaseBothSetsOnTheLoadedKernels,
                            BlockRefusedAfterTakingIsReleased);

// ---- the engine's common part ----

template <class P>
class Common : public ::testing::Test {};
TYPED_TEST_SUITE_P(Common);

TYPED_TEST_P(Common, UnknownStrategyAnswersOneAndLeavesC) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int s : {1, 3, 5, 6, 7, 12, 512, -2}) {
    for (int set : {0, 1}) {
      for (T beta : {T(2), T(0)}) {
        Problem<P> p('N', 'N', 9, 8, 7, T(1), beta);
        gemm_kernel_desc d = loaded<P>(set);
        const int64_t allocations = vek_core_test_allocations();
        EXPECT_EQ(run_engine<P>(s, p, d, nullptr, nullptr), 1) << s;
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
}

// m or n not positive: 0, nothing touched, not even the block sizes.
TYPED_TEST_P(Common, EmptyProductTouchesNothing) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int s : {0, 2, 4, 8, 16, 32, 64, 128, 256, 3}) {
    for (auto [m, n] : {std::pair<i64, i64>{0, 5}, {5, 0}, {-1, 5}, {5, -3}}) {
      for (T beta : {T(2), T(0)}) {
        Problem<P> p('N', 'N', std::max<i64>(m, 0), std::max<i64>(n, 0), 4, T(1), beta);
        char ta = 'N', tb = 'N';
        i64 k = 4, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
        T alpha = T(1);
        gemm_kernel_desc d = loaded<P>(0);
        EXPECT_EQ(engine<P>()(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, p.C->data(),
                              &ldc, s, &d),
                  0);
        EXPECT_EQ(d.mb + d.nb + d.kb, 0) << "the block sizes were chosen";
        for (size_t e = 0; e < p.C0.size(); ++e) EXPECT_BITEQ((*p.C)[e], p.C0[e]);
        EXPECT_TRUE(p.C->canaries_intact());
      }
    }
  }
}

// k <= 0 never reaches a packer or a kernel, and no work block is taken. C is scaled by beta,
// except in strategy 64, which only clears C for a zero beta (what its kernel would store), and
// strategy 128, which clears it too.
TYPED_TEST_P(Common, NoDepthNeverReachesTheKernels) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int s : all_strategies) {
    for (T beta : {T(2), T(1), T(0), -T(0)}) {
      for (i64 k : {i64{0}, i64{-2}}) {
        for (int set : {0, 1}) {
          Problem<P> p('N', 'T', 9, 6, 0, T(1), beta);
          if (beta == 0) p.fill_c(nan_v<P>);
          gemm_kernel_desc d = loaded<P>(set);
          spy_on<P>(&d, default_kernels<P>);
          const int64_t allocations = vek_core_test_allocations();
          char ta = 'N', tb = 'T';
          i64 m = p.M, n = p.N, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
          T alpha = T(1);
          EXPECT_EQ(engine<P>()(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta,
                                p.C->data(), &ldc, s, &d),
                    0);
          EXPECT_EQ(spy<P>.kernel_calls + spy<P>.packs + spy<P>.blocks, 0) << "strategy " << s;
          EXPECT_EQ(vek_core_test_allocations(), allocations);
          expect_scaled_only(p, s == 64 && beta != 0 ? T(1) : beta);
          EXPECT_TRUE(p.C->canaries_intact());
        }
      }
    }
  }
}

// Alpha 0 (or -0): C := beta*C (zero for beta 0, NaN removed; a NaN beta makes C NaN) and no
// work block is taken, in every strategy but 64, which runs its kernel on the caller's packed A.
TYPED_TEST_P(Common, AlphaZeroOnlyScales) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int s : {2, 4, 8, 16, 32, 128, 256}) {
    for (T alpha : {T(0), -T(0)}) {
      for (T beta : {T(0), -T(0), T(1), T(-3), nan_v<P>}) {
        Problem<P> p('T', 'n', 12, 9, 8, alpha, beta);
        if (beta == 0) p.fill_c(nan_v<P>);
        gemm_kernel_desc d = loaded<P>(0);
        spy_on<P>(&d, default_kernels<P>);
        const int64_t allocations = vek_core_test_allocations();
        EXPECT_EQ(run_engine<P>(s, p, d, nullptr, nullptr), 0);
        EXPECT_EQ(spy<P>.kernel_calls + spy<P>.packs + spy<P>.blocks, 0);
        EXPECT_EQ(vek_core_test_allocations(), allocations);
        expect_scaled_only(p, beta);
      }
    }
  }
}

// A NaN beta is not 1 and not 0: C is scaled by it (every element NaN) and the product added.
TYPED_TEST_P(Common, NaNBetaScales) {
  using P = TypeParam;
  for (int s : {2, 4, 128, 256}) {
    Problem<P> p('N', 'N', 16, 8, 8, value_t<P>(1), nan_v<P>);
    gemm_kernel_desc d = loaded<P>(0);
    spy_on<P>(&d, default_kernels<P>);
    EXPECT_EQ(run_engine<P>(s, p, d, nullptr, nullptr), 0);
    EXPECT_GT(spy<P>.kernel_calls, 0);
    for (i64 j = 0; j < p.N; ++j)
      for (i64 i = 0; i < p.M; ++i) EXPECT_TRUE(std::isnan(p.c(i, j))) << s;
  }
}

// Block sizes the caller preset are kept; those left at 0 are chosen by the set's rule and stay
// in the descriptor.
TYPED_TEST_P(Common, PresetBlocksAreKept) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int set : {0, 1}) {
    Problem<P> p('N', 'N', 20, 14, 300, T(1), T(1));
    gemm_kernel_desc d = loaded<P>(set, P::preset_mb, 0, 0);
    spy_on<P>(&d, default_kernels<P>);
    EXPECT_EQ(run_engine<P>(4, p, d, nullptr, nullptr), 0);
    expect_no_spy_faults<P>();
    EXPECT_EQ(d.mb, P::preset_mb);
    EXPECT_EQ(d.kb, 152);  // 300 splits into two halves of 150 raised to 152
    EXPECT_EQ(d.nb, set == 0 ? 14 : 16);
    expect_close(p);
    expect_model(p, d.kb, p.beta, true, model_rows<P>(default_kernels<P>, p.M, d.mb));
  }
}

// Strategy 0 lets the descriptor choose: 4 for a B block of at most 4 MiB, so only A is packed.
TYPED_TEST_P(Common, StrategyZeroChooses) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int set : {0, 1}) {
    Problem<P> p('N', 'T', 16, 12, 20, T(1), T(0.5), 0, 0, 8);
    gemm_kernel_desc d = loaded<P>(set);
    spy_on<P>(&d, default_kernels<P>);
    spy<P>.alpha = alpha_arg::unit;
    EXPECT_EQ(run_engine<P>(0, p, d, nullptr, nullptr), 0);
    expect_no_spy_faults<P>();
    EXPECT_EQ(spy<P>.packs, 1) << "strategy 4 packs A only, once";
    expect_close(p);
    expect_model(p, d.kb, p.beta, true, model_rows<P>(default_kernels<P>, p.M, d.mb));
  }
}

// The minimum sizes of each set send strategies 2, 4, 128 and 256 to the plain GEMM just below
// them and to the kernels at them. The other strategies test no minimum.
TYPED_TEST_P(Common, MinimumSizesOfEachSet) {
  using P = TypeParam;
  using T = value_t<P>;
  struct Shape {
    i64 m, n, k;
  };
  for (int set : {0, 1}) {
    const i64 mm = P::min_m[set], mn = P::min_n[set], mk = P::min_k[set];
    const Shape shapes[] = {{mm - 1, 9, 9}, {mm, 9, 9}, {9, mn - 1, 9}, {9, mn, 9}, {9, 9, mk - 1}, {9, 9, mk}};
    for (const Shape& sh : shapes) {
      if (sh.m < 1 || sh.n < 1 || sh.k < 1) continue;
      for (int s : {2, 4, 128, 256}) {
        Problem<P> p('N', 't', sh.m, sh.n, sh.k, T(1.5), T(0.5), 1, sizeof(T));
        SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe());
        gemm_kernel_desc d = loaded<P>(set);
        EXPECT_EQ(d.min_m, mm);
        EXPECT_EQ(d.min_n, mn);
        EXPECT_EQ(d.min_k, mk);
        spy_on<P>(&d, default_kernels<P>);
        EXPECT_EQ(run_engine<P>(s, p, d, nullptr, nullptr), 0);
        expect_no_spy_faults<P>();
        const bool below = sh.m < mm || sh.n < mn || sh.k < mk;
        EXPECT_EQ(spy<P>.kernel_calls > 0, !below);
        if (below)
          expect_same_c(p, *plain_road(p, false));
        else
          expect_model(p, d.kb, p.beta, true, model_rows<P>(default_kernels<P>, p.M, d.mb));
      }
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(Common, UnknownStrategyAnswersOneAndLeavesC, EmptyProductTouchesNothing,
                            NoDepthNeverReachesTheKernels, AlphaZeroOnlyScales, NaNBetaScales, PresetBlocksAreKept,
                            StrategyZeroChooses, MinimumSizesOfEachSet);

// ---- reuse of the packed block in strategies 128 and 256; agreement of the strategies ----

template <class P>
class Reuse : public ::testing::Test {};
TYPED_TEST_SUITE_P(Reuse);

// Strategies 2, 128 and 256 pack both operands the same way, so they give the same bits for every
// element (the remainder rows included) and the model's bits on the model kernel (everywhere) and
// on the loaded kernels (whole panels), however the blocks fall: the reused block over several
// depth blocks whose last one is shorter (K = kb + 3), more rows than mb (256 reuses packed B) and
// more columns than nb (128 reuses packed A). With beta 0 and NaN in C, strategy 128 stores C in
// its first depth block: no NaN survives.
TYPED_TEST_P(Reuse, StrategiesThatPackBothAgree) {
  using P = TypeParam;
  using T = value_t<P>;
  for (kernels use : {kernels::model, kernels::loaded}) {
    if (use == kernels::model && !P::model_kernel) continue;
    for (int set : {0, 1}) {
      for (const ReuseShape& sh : P::reuse_shapes) {
        for (T beta : {T(0.5), T(0)}) {
          for (const char* t : {"NN", "tc"}) {
            std::unique_ptr<guarded<P>> first;
            for (int s : {2, 128, 256}) {
              Problem<P> p(t[0], t[1], sh.m, sh.n, sh.k, T(-0.75), beta, 2, 8);
              if (beta == 0) p.fill_c(nan_v<P>);
              SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) +
                           (use == kernels::model ? ", model, " : ", loaded, ") + p.describe());
              gemm_kernel_desc d = loaded<P>(set, sh.mb, sh.nb, sh.kb);
              spy_on<P>(&d, use);
              vt::NoLeakedBlocks leaks;
              EXPECT_EQ(run_engine<P>(s, p, d, nullptr, nullptr), 0);
              expect_no_spy_faults<P>();
              expect_close(p);
              expect_model(p, d.kb, p.beta, true, model_rows<P>(use, p.M, d.mb));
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
}

// The chosen row block, exceeded: strategy 256 reuses the packed column block for the second row
// block; the depth has a last block 3 steps long.
TYPED_TEST_P(Reuse, Strategy256BeyondTheChosenRowBlock) {
  using P = TypeParam;
  using T = value_t<P>;
  Problem<P> p('N', 'N', P::row_block + 3, 6, 131, T(1), T(1));
  gemm_kernel_desc d = loaded<P>(0, 0, 0, 128);
  spy_on<P>(&d, default_kernels<P>);
  vt::NoLeakedBlocks leaks;
  EXPECT_EQ(run_engine<P>(256, p, d, nullptr, nullptr), 0);
  expect_no_spy_faults<P>();
  EXPECT_EQ(d.mb, P::row_block);
  expect_close(p);
  expect_model(p, d.kb, p.beta, true, model_rows<P>(default_kernels<P>, p.M, d.mb));
}

// Strategy 128 with beta 0, more rows than mb and a depth beyond kb: every row block is stored by
// its first depth block (the kernel gets beta 0 there and 1 afterwards), so NaN and infinities in
// C never reach the result.
TYPED_TEST_P(Reuse, Strategy128ZeroBetaStoresEveryRowBlockOnce) {
  using P = TypeParam;
  using T = value_t<P>;
  for (kernels use : {kernels::model, kernels::loaded}) {
    if (use == kernels::model && !P::model_kernel) continue;
    for (int set : {0, 1}) {
      for (T beta : {T(0), -T(0)}) {
        Problem<P> p('T', 'N', 29, 11, 21, T(1.25), beta, 1, sizeof(T));
        p.fill_c(nan_v<P>);
        (*p.C)[3] = std::numeric_limits<T>::infinity();
        p.C0 = p.C->values();
        gemm_kernel_desc d = loaded<P>(set, 16, 8, 8);
        spy_on<P>(&d, use);
        EXPECT_EQ(run_engine<P>(128, p, d, nullptr, nullptr), 0);
        expect_no_spy_faults<P>();
        for (i64 j = 0; j < p.N; ++j)
          for (i64 i = 0; i < p.M; ++i) EXPECT_TRUE(std::isfinite(p.c(i, j))) << i << ", " << j;
        expect_close(p);
        expect_model(p, d.kb, p.beta, true, model_rows<P>(use, p.M, d.mb));
      }
    }
  }
}

// With every row in whole register panels, the register kernels of both sets, with C at each
// offset of a 16-byte line and ldc a multiple of 4 or not, reading B packed (strategy 2) or where
// it lies (strategy 4, both transb), give the model's bits, hence the same bits everywhere.
TYPED_TEST_P(Reuse, BuildsAlignmentsAndBFormsGiveTheModelBits) {
  using P = TypeParam;
  using T = value_t<P>;
  for (const char* t : {"NN", "Nt"}) {
    for (size_t c_off : P::c_offsets) {
      for (i64 pad : {0, 1}) {
        std::unique_ptr<guarded<P>> first;
        for (int set : {0, 1}) {
          for (int s : {2, 4}) {
            Problem<P> p(t[0], t[1], 32, 13, 37, T(1.25), T(0.5), pad, c_off);
            SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe());
            gemm_kernel_desc d = loaded<P>(set, 0, 0, 16);
            spy_on<P>(&d, kernels::loaded);
            EXPECT_EQ(run_engine<P>(s, p, d, nullptr, nullptr), 0);
            expect_no_spy_faults<P>();
            expect_model(p, d.kb, p.beta, true, [](i64) { return true; });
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

// Strategy 64 with beta 0 overwrites C with the product of the pre-packed operands (stale NaN
// included); with beta 1 it adds; any other nonzero beta also adds, unscaled. With a depth beyond
// kb the scratch is sized for the whole depth.
TYPED_TEST_P(Reuse, Strategy64StoresOrAdds) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int set : {0, 1}) {
    for (T beta : {T(0), T(1), T(2.5)}) {
      for (i64 k : {i64{10}, i64{300}}) {
        Problem<P> p('n', 'T', 21, 7, k, T(0.5), beta, 1, 8);
        if (beta == 0) p.fill_c(nan_v<P>);
        SCOPED_TRACE("set " + std::to_string(set) + ", " + p.describe());
        gemm_kernel_desc d = loaded<P>(set, 0, 0, 128);
        Packed<P> pa = pack_a(p, d), pb = pack_b(p, d);
        spy_on<P>(&d, default_kernels<P>);
        spy<P>.alpha = alpha_arg::callers;
        vt::NoLeakedBlocks leaks;
        EXPECT_EQ(run_engine<P>(64, p, d, &pa, &pb), 0);
        expect_no_spy_faults<P>();
        EXPECT_EQ(spy<P>.kernel_calls, 1);
        EXPECT_EQ(spy<P>.packs, 0);
        expect_model(p, p.K, beta == 0 ? T(0) : T(1), true, model_rows<P>(default_kernels<P>, p.M, p.M));
      }
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(Reuse, StrategiesThatPackBothAgree, Strategy256BeyondTheChosenRowBlock,
                            Strategy128ZeroBetaStoresEveryRowBlockOnce, BuildsAlignmentsAndBFormsGiveTheModelBits,
                            Strategy64StoresOrAdds);

// ---- the entry ----

template <class P>
void call_entry(Problem<P>& p) {
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  value_t<P> alpha = p.alpha, beta = p.beta;
  entry<P>()(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, p.C->data(), &ldc);
}

template <class P>
class Entry : public ::testing::Test {};
TYPED_TEST_SUITE_P(Entry);

TYPED_TEST_P(Entry, EmptyProductTouchesNothing) {
  using P = TypeParam;
  using T = value_t<P>;
  for (auto [m, n] : {std::pair<i64, i64>{0, 5}, {5, 0}, {-2, 5}, {5, -1}, {0, 0}}) {
    Problem<P> p('N', 'N', 6, 6, 6, T(1), T(2));
    char ta = 'N', tb = 'N';
    i64 k = 6, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
    T alpha = T(1), beta = T(2);
    entry<P>()(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, p.C->data(), &ldc);
    for (size_t e = 0; e < p.C0.size(); ++e) EXPECT_BITEQ((*p.C)[e], p.C0[e]);
    EXPECT_TRUE(p.C->canaries_intact());
  }
}

// The entry's road by size and beta, in both kernel sets: the small kernels at the limits of the
// small-matrix road (m, n <= 10, 1 <= k <= 10, beta exactly 1; bits of the small dispatcher called
// directly), the plain GEMM below one register block (bits of beta scaling followed by the plain
// GEMM) and the descriptor road one step beyond any limit (the model on the rows of whole panels),
// every result within the bound of the reference.
TYPED_TEST_P(Entry, RoadsBySizeAndBeta) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (const EntryShape& sh : P::entry_shapes) {
      Problem<P> p(sh.ta, sh.tb, sh.m, sh.n, sh.k, T(sh.alpha), T(sh.beta), sh.pad, sh.c_off);
      SCOPED_TRACE("haskql " + std::to_string(haskql) + ", " + p.describe());
      vt::NoLeakedBlocks leaks;
      call_entry(p);
      expect_close(p);
      if (p.M <= 10 && p.N <= 10 && p.K >= 1 && p.K <= 10 && p.beta == T(1)) {
        auto c = p.fresh_c();
        char ta = p.ta, tb = p.tb;
        i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
        T alpha = p.alpha, beta = p.beta;
        op<P, typename P::small_fn>("sm_01_10")(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb,
                                                &beta, c->data(), &ldc);
        expect_same_c(p, *c);
      } else if (p.M < P::mr || p.N < 4 || p.K < 4) {
        expect_same_c(p, *plain_road(p, false));
      } else {
        gemm_kernel_desc d = loaded<P>(haskql);
        i64 m = p.M, n = p.N, k = p.K;
        d.get_blks_size(&m, &n, &k, &d);
        expect_model(p, d.kb, p.beta, true, [&](i64 i) { return register_row<P>(i, p.M, d.mb); });
      }
    }
  }
}

// Depth 0: C is scaled by beta and nothing is added, on every road.
TYPED_TEST_P(Entry, NoDepthScalesByBeta) {
  using P = TypeParam;
  using T = value_t<P>;
  for (auto [m, n] : {std::pair<i64, i64>{3, 3}, {12, 9}, {10, 10}}) {
    for (T beta : {T(2), T(1), T(0)}) {
      Problem<P> p('N', 'N', m, n, 0, T(1), beta);
      if (beta == 0) p.fill_c(nan_v<P>);
      vt::NoLeakedBlocks leaks;
      call_entry(p);
      expect_scaled_only(p, beta);
      EXPECT_TRUE(p.C->canaries_intact());
    }
  }
}

// Alpha 0: C := beta*C without the product (zero for beta 0 or -0, NaN removed) and without a
// work block; with beta 1 C keeps its bits.
TYPED_TEST_P(Entry, AlphaZero) {
  using P = TypeParam;
  using T = value_t<P>;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{12, 9, 7}, {3, 20, 20}, {8, 8, 8}}) {
    for (T beta : {T(0), -T(0), T(1), T(0.5)}) {
      Problem<P> p('T', 'T', m, n, k, T(0), beta);
      if (beta == 0) p.fill_c(nan_v<P>);
      const int64_t allocations = vek_core_test_allocations();
      call_entry(p);
      EXPECT_EQ(vek_core_test_allocations(), allocations);
      expect_scaled_only(p, beta);
    }
  }
}

// Beta +0 or -0 with NaN (and infinities) in C: the old C never reaches the result.
TYPED_TEST_P(Entry, ZeroBetaDropsNaNInC) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (T beta : {T(0), -T(0)}) {
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{13, 11, 9}, {3, 7, 5}, {6, 6, 6}, {17, 9, 9}}) {
        Problem<P> p('N', 'c', m, n, k, T(1.25), beta, 1, 8);
        p.fill_c(nan_v<P>);
        (*p.C)[0] = std::numeric_limits<T>::infinity();
        p.C0 = p.C->values();
        call_entry(p);
        for (i64 j = 0; j < p.N; ++j)
          for (i64 i = 0; i < p.M; ++i) EXPECT_FALSE(std::isnan(p.c(i, j))) << i << ", " << j;
        expect_close(p);
      }
    }
  }
}

// Allocation failure on the descriptor road: the plain GEMM completes the product.
TYPED_TEST_P(Entry, AllocationFailureFallsBackToThePlainGemm) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    Problem<P> p('t', 'n', 21, 18, 30, T(-1.5), T(0.75), 1, 8);
    vt::NoLeakedBlocks leaks;
    {
      FailAllocations fail(true);
      call_entry(p);
    }
    expect_close(p);
    expect_same_c(p, *plain_road(p, false));
  }
}

// The B block decides the strategy: one column more than a 4 MiB block of depth 256 and B is
// packed (strategy 2); exactly 4 MiB fit and B is read in place (strategy 4). B lies 8 bytes off
// a 16-byte boundary, so that the last rows, formed by the remainder kernels, may round
// differently when B is read in place: the entry must give the bits of the strategy it chose.
TYPED_TEST_P(Entry, BPackedBeyondFourMiB) {
  using P = TypeParam;
  using T = value_t<P>;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (i64 n : {P::b_limit_columns + 1, P::b_limit_columns}) {
      Problem<P> p('N', 'N', P::mr + 1, n, 256, T(1), T(1), 0, 0, 8);
      SCOPED_TRACE("haskql " + std::to_string(haskql) + ", " + p.describe());
      call_entry(p);
      if (n > P::b_limit_columns) expect_close(p);

      gemm_kernel_desc d = loaded<P>(haskql);
      char ta = 'N', tb = 'N';
      i64 m = p.M, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
      T one = T(1);
      d.get_blks_size(&m, &n, &k, &d);
      const int32_t chosen = op<P, typename P::version_fn>("get_kernel_version")(
          &ta, &tb, &m, &n, &k, &one, p.A->data(), &lda, p.B->data(), &ldb, &one, p.C->data(), &ldc, &d);
      EXPECT_EQ(chosen, n > P::b_limit_columns ? 2 : 4);
      for (int s : {2, 4}) {
        auto c = p.fresh_c();
        EXPECT_EQ(engine<P>()(&ta, &tb, &m, &n, &k, &one, p.A->data(), &lda, p.B->data(), &ldb, &one, c->data(), &ldc,
                              s, &d),
                  0);
        if (s == chosen) expect_same_c(p, *c);
      }
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(Entry, EmptyProductTouchesNothing, RoadsBySizeAndBeta, NoDepthScalesByBeta, AlphaZero,
                            ZeroBetaDropsNaNInC, AllocationFailureFallsBackToThePlainGemm, BPackedBeyondFourMiB);

}  // namespace gemm_engine_testing

// Runs every engine test above for one precision: names Prefix/Suite/<precision>.Test.
#define GEMM_ENGINE_TESTS(Prefix, Traits)                                        \
  namespace gemm_engine_testing {                                                \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Strategy, Traits, traits_name);         \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Common, Traits, traits_name);           \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Reuse, Traits, traits_name);            \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Entry, Traits, traits_name);            \
  }

#endif  // VEK_TEST_GEMM_ENGINE_TESTING_HPP
