// The single-precision GEMM loop engine, vek_blas_qj_xsgemm_par, in its eight loop strategies.
//
// Every result is checked two ways:
//   - against the reference SGEMM (64-bit integers) within a rounding-error bound;
//   - bit for bit against a scalar model wherever the order of operations is fixed: beta is
//     applied first (not at all when it is 1, +0.0 when it is 0; strategy 64 only stores or
//     adds), then, once per depth block, a sum that starts at +0.0 and takes the products
//     (alpha*A)(i, l)*B(l, j) in increasing l is added to C. Strategies 2, 4, 128 and 256 cut the
//     depth into blocks of kb; 8, 16, 32 and 64 run their whole depth in one step.
//
// The engine runs on descriptors whose slots are wrapped by a spy. The spy forwards every
// packing call to the loaded packer and every micro-kernel call either to the loaded micro-kernel
// or to a model micro-kernel written here from the kernel contract (packed A in the set's lane
// order, packed B with the set's tail width or the caller's B, a sum from +0.0 in increasing
// depth, stored for a zero beta and added otherwise). With the model every row of C follows the
// scalar model, so the engine's blocking, its placing of packed panels and its arguments are
// checked bit for bit on their own; with the loaded kernels the rows of whole 8-row panels follow
// the model (register kernels) and the last 1 to 7 rows of a block (remainder kernels, whose
// association is their own) are held to the bound. The spy also checks that no kernel call comes
// without depth, that every packed block and kernel call fits the buffers the engine sized, and
// counts the calls (no buffer is used after a refusal). Where the engine falls back to the plain
// GEMM, C is compared with the plain GEMM called directly on operands at the same places.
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

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using guarded = vt::Guarded<float>;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr i64 slack = 4096;  // bytes every work buffer carries behind its panels

bool as_stored(char t) { return t == 'N' || t == 'n'; }
i64 round4(i64 x) { return (x + 3) / 4 * 4; }
i64 panels_of(i64 count, i64 width) { return (count + width - 1) / width; }

// The lane of row r (0 .. 7) inside an 8-row A panel of kernel set `set`: the vyr set exchanges
// rows 1 and 2 and rows 5 and 6.
i64 a_lane(int set, i64 r) {
  if (set == 1 && r % 4 == 1) return r + 1;
  if (set == 1 && r % 4 == 2) return r - 1;
  return r;
}
// Width of the packed B panel that holds the last rc < 4 columns.
i64 b_tail_width(int set, i64 rc) { return set == 1 ? (rc == 3 ? 4 : 2) : rc; }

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
  std::memset(&d, 0xCD, sizeof d);
  VEK_FN(vek_blas_qj_sgemm_zero_desc)(&d);
  EXPECT_EQ(VEK_FN(vek_blas_qj_sgemm_get_kernel)(set, &d), 0);
  VEK_FN(vek_blas_qj_sgemm_set_blks_size)(mb, nb, kb, &d);
  return d;
}

// ---- the spy between the engine and the descriptor's operations ----

enum class kernels { model, loaded };

// What a strategy hands the micro-kernel as its alpha address (never read by the kernels).
enum class alpha_arg { unit, null, callers };

struct Spy {
  gemm_kernel_desc real;               // the slots as loaded
  const gemm_kernel_desc* d = nullptr;  // the descriptor being spied on
  kernels use = kernels::model;
  bool refuse_taken_block = false;  // get_bufs answers 1 after taking its block
  alpha_arg alpha = alpha_arg::unit;
  const float* callers_alpha = nullptr;
  const float* b_lo = nullptr;  // the caller's B, when a kernel may read it in place
  const float* b_hi = nullptr;
  int kernel_calls = 0, packs = 0, blocks = 0;
  std::vector<std::string> faults;
};
Spy spy;

void fault(const std::string& what) {
  if (spy.faults.size() < 8) spy.faults.push_back(what);
}

// When p lies in the buffer [buf, buf + bytes): count rows (A, 8 per panel) or columns (B, 4 per
// panel) at panel distance dist, each of depth k-steps of at most `width` values, must end
// before the buffer's slack.
void fits(const void* p, const void* buf, i64 bytes, i64 count, i64 width, i64 dist, i64 depth, const char* what) {
  const auto at = reinterpret_cast<std::uintptr_t>(p), lo = reinterpret_cast<std::uintptr_t>(buf);
  if (buf == nullptr || at < lo || at >= lo + static_cast<std::uintptr_t>(bytes)) return;
  const i64 end = static_cast<i64>(at - lo) / 4 + (panels_of(count, width) - 1) * dist + width * round4(depth);
  if (4 * end > bytes - slack)
    fault(std::string(what) + " runs past its buffer: " + std::to_string(4 * end) + " > " +
          std::to_string(bytes - slack));
}

// The micro-kernel contract, written plainly: rows of packed A (panels of 8 at distance lda, the
// set's lane order), B packed (panels of 4 at distance ldb, the set's tail width) or in the
// caller's layout, every element a sum from +0.0 in increasing depth, then stored (zero beta,
// C not read) or added to C once.
void model_kernel(const char* tb, i64 m, i64 n, i64 k, const float* a, i64 lda, const float* b, i64 ldb, float beta,
                  float* c, i64 ldc, int32_t layout) {
  const int set = spy.d->kernel_index;
  const i64 full = n / 4 * 4, tail = b_tail_width(set, n - full);
  auto av = [&](i64 i, i64 l) { return a[i / 8 * lda + 8 * l + a_lane(set, i % 8)]; };
  auto bv = [&](i64 l, i64 j) {
    if (layout == GEMM_B_PACKED) return j < full ? b[j / 4 * ldb + 4 * l + j % 4] : b[full / 4 * ldb + tail * l + (j - full)];
    return as_stored(*tb) ? b[l + j * ldb] : b[j + l * ldb];
  };
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      float s = 0.0f;
      for (i64 l = 0; l < k; ++l) s = s + av(i, l) * bv(l, j);
      float& cij = c[i + j * ldc];
      cij = beta == 0.0f ? s : s + cij;
    }
}

void spy_kernel(const char* ta, const char* tb, const int64_t* m, const int64_t* n, const int64_t* k,
                const void* alpha, const void* a, const int64_t* lda, const void* b, const int64_t* ldb,
                const void* beta, void* c, const int64_t* ldc, void* work, int32_t layout) {
  ++spy.kernel_calls;
  const gemm_kernel_desc& d = *spy.d;
  if (*m < 1 || *n < 1 || *k < 1) fault("a kernel call on an empty block, depth " + std::to_string(*k));
  if (layout != GEMM_B_PACKED && layout != GEMM_B_IN_PLACE) fault("B mode " + std::to_string(layout));
  if (layout == GEMM_B_PACKED && *k % 4 != 0) fault("packed B with an unpadded depth");
  if (work != d.scratch_buf) fault("the kernel did not get the scratch buffer");
  if (4 * round4(*k) * d.nr * d.scratch_mult > d.scratch_bytes - slack)
    fault("scratch of " + std::to_string(d.scratch_bytes) + " bytes for depth " + std::to_string(*k));
  switch (spy.alpha) {
    case alpha_arg::unit:
      if (alpha == nullptr || *static_cast<const float*>(alpha) != 1.0f) fault("alpha argument not 1.0");
      break;
    case alpha_arg::null:
      if (alpha != nullptr) fault("alpha argument not null");
      break;
    case alpha_arg::callers:
      if (alpha != spy.callers_alpha) fault("alpha argument not the caller's");
      break;
  }
  fits(a, d.a_buf, d.a_bytes, *m, 8, *lda, *k, "the kernel's A");
  if (layout == GEMM_B_PACKED) fits(b, d.b_buf, d.b_bytes, *n, 4, *ldb, *k, "the kernel's B");
  if (layout != GEMM_B_PACKED && spy.b_lo != nullptr) {
    // B in place: the kernel reads its true depth, inside the caller's matrix.
    const float* first = static_cast<const float*>(b);
    const float* last = as_stored(*tb) ? first + (*k - 1) + (*n - 1) * *ldb : first + (*n - 1) + (*k - 1) * *ldb;
    if (first < spy.b_lo || last >= spy.b_hi) fault("the kernel reads B in place beyond the caller's matrix");
  }
  if (spy.use == kernels::model)
    model_kernel(tb, *m, *n, *k, static_cast<const float*>(a), *lda, static_cast<const float*>(b), *ldb,
                 *static_cast<const float*>(beta), static_cast<float*>(c), *ldc, layout);
  else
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
  if (is_a) {
    fits(dst, d.a_buf, d.a_bytes, *c1, 8, *len, *c2, "packed A");
    if (len != &d.a_panel_len) fault("A packed without the descriptor's panel length");
  } else {
    fits(dst, d.b_buf, d.b_bytes, *c2, 4, *len, *c1, "packed B");
    if (len != &d.b_panel_len) fault("B packed without the descriptor's panel length");
    if (alpha != nullptr) fault("B packed with an alpha");
  }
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
void spy_on(gemm_kernel_desc* d, kernels use, bool refuse_taken_block = false) {
  spy = Spy{};
  spy.real = *d;
  spy.d = d;
  spy.use = use;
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
  Problem(char ta_, char tb_, i64 m, i64 n, i64 k, float alpha_, float beta_, i64 pad = 0, size_t c_offset = 0,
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

  float a(i64 i, i64 l) const { return as_stored(ta) ? (*A)[i + l * lda] : (*A)[l + i * lda]; }
  float b(i64 l, i64 j) const { return as_stored(tb) ? (*B)[l + j * ldb] : (*B)[j + l * ldb]; }
  float c(i64 i, i64 j) const { return (*C)[i + j * ldc]; }
  float c0(i64 i, i64 j) const { return C0[i + j * ldc]; }

  // Every element of C (inside the rows and columns of the product) set to v.
  void fill_c(float v) {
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
  float alpha, beta;
  i64 lda = 1, ldb = 1, ldc = 1;
  size_t c_off;
  std::unique_ptr<guarded> A, B, C;
  std::vector<float> C0;
};

// ---- expected results ----

// The reference SGEMM on the starting C. It checks its option letters, so every letter but N and
// n goes to it as T.
std::vector<float> oracle_c(const Problem& p, float alpha, float beta) {
  static auto* sgemm = oracle::get<decltype(vek_blas_qj_sgemm_pst)>(oracle::lib::ref64, "sgemm_");
  std::vector<float> c = p.C0;
  char ta = as_stored(p.ta) ? p.ta : 'T', tb = as_stored(p.tb) ? p.tb : 'T';
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  sgemm(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, c.data(), &ldc);
  return c;
}

// C within the rounding error of the reference: for each element, a few units of k + 2 roundings
// of the magnitudes that enter it. Elements outside the product must be untouched.
void expect_close(const Problem& p, const std::vector<float>& want, float alpha, float beta) {
  const double eps = std::ldexp(1.0, -23);
  int reported = 0;
  for (i64 j = 0; j < p.N; ++j) {
    for (i64 i = 0; i < p.M; ++i) {
      double mag = 0;
      for (i64 l = 0; l < p.K; ++l) mag += std::fabs(double(p.a(i, l)) * p.b(l, j));
      mag = std::fabs(double(alpha)) * mag + (beta == 0 ? 0.0 : std::fabs(double(beta) * p.c0(i, j)));
      const double bound = 4 * static_cast<double>(p.K + 2) * eps * mag + 1e-37;
      const float got = p.c(i, j), ref = want[i + j * p.ldc];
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

// The packed path's bits for element (i, j): beta applied first (not at all when it is 1, +0.0
// when it is 0), then the sum of each depth block of kb steps, from +0.0 in increasing depth,
// added once.
float model_at(const Problem& p, i64 i, i64 j, i64 kb, float beta, bool product) {
  const float c0 = p.c0(i, j);
  float v = beta == 1.0f ? c0 : beta == 0.0f ? 0.0f : beta * c0;
  if (!product) return v;
  for (i64 l0 = 0; l0 < p.K; l0 += kb) {
    float s = 0.0f;
    for (i64 l = l0; l < std::min(p.K, l0 + kb); ++l) s = s + (p.alpha * p.a(i, l)) * p.b(l, j);
    v = v + s;
  }
  return v;
}

// Whether row i lies in a whole 8-row panel of its row block (blocks of mb rows from row 0).
bool register_row(i64 i, i64 M, i64 mb) {
  const i64 i0 = i / mb * mb, mc = std::min(mb, M - i0);
  return i - i0 < mc / 8 * 8;
}

// Compares C bit for bit with the model on the rows for which `rows` answers true.
template <class Rows>
void expect_model(const Problem& p, i64 kb, float beta, bool product, Rows rows) {
  int reported = 0;
  for (i64 j = 0; j < p.N; ++j)
    for (i64 i = 0; i < p.M; ++i)
      if (rows(i)) {
        const float want = model_at(p, i, j, kb, beta, product);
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
  float alpha = p.alpha, beta = p.beta, one = 1.0f;
  if (beta_through) {
    VEK_FN(vek_blas_qj_sgemm_pst)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta,
                                  c->data(), &ldc);
    return c;
  }
  if (!(beta == 1.0f)) VEK_FN(vek_blas_qj_sgemm_mscale)(&m, &n, &beta, c->data(), &ldc);
  VEK_FN(vek_blas_qj_sgemm_pst)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &one,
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

// A packed panel distance for `width`-wide panels: room for the whole depth, rounded to 32
// elements, and 32 more, so that anything that assumed the distance from the depth is caught.
i64 panel_distance(i64 K, i64 width) { return (width * round4(K) + 31) / 32 * 32 + 32; }

struct Packed {
  std::unique_ptr<guarded> buf;
  i64 dist = 0;
};

// op(A) times alpha, packed through d's A slot (by transa); the gaps between panels hold NaN.
Packed pack_a(const Problem& p, const gemm_kernel_desc& d) {
  Packed r;
  r.dist = panel_distance(p.K, 8);
  r.buf = std::make_unique<guarded>(std::max<i64>(1, panels_of(p.M, 8)) * r.dist);
  std::fill(r.buf->data(), r.buf->data() + r.buf->size(), nan_f);
  i64 m = p.M, k = p.K, lda = p.lda;
  float alpha = p.alpha;
  (as_stored(p.ta) ? d.copy_a_n : d.copy_a_t)(&m, &k, p.A->data(), &lda, r.buf->data(), &r.dist, &alpha);
  return r;
}

// op(B), packed through d's B slot (by transb).
Packed pack_b(const Problem& p, const gemm_kernel_desc& d) {
  Packed r;
  r.dist = panel_distance(p.K, 4);
  r.buf = std::make_unique<guarded>(std::max<i64>(1, panels_of(p.N, 4)) * r.dist);
  std::fill(r.buf->data(), r.buf->data() + r.buf->size(), nan_f);
  i64 k = p.K, n = p.N, ldb = p.ldb;
  (as_stored(p.tb) ? d.copy_b_n : d.copy_b_t)(&k, &n, p.B->data(), &ldb, r.buf->data(), &r.dist, nullptr);
  return r;
}

bool a_by_caller(int s) { return s == 8 || s == 16 || s == 64; }
bool b_by_caller(int s) { return s == 32 || s == 64; }
bool packs_both_or_plain(int s) { return s == 2 || s == 4 || s == 128 || s == 256; }
alpha_arg alpha_of(int s) { return s == 64 ? alpha_arg::callers : (s == 8 || s == 16 || s == 32) ? alpha_arg::null : alpha_arg::unit; }

// Runs the engine with strategy s on p, with the operands the strategy expects packed by the
// caller packed through d's slots (before the spy is put on d).
int32_t run_engine(int s, Problem& p, gemm_kernel_desc& d, const Packed* pa, const Packed* pb) {
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  const float alpha = p.alpha, beta = p.beta;
  const float* a = pa ? pa->buf->data() : p.A->data();
  const float* b = pb ? pb->buf->data() : p.B->data();
  if (pa) lda = pa->dist;
  if (pb) ldb = pb->dist;
  spy.callers_alpha = &alpha;
  return VEK_FN(vek_blas_qj_xsgemm_par)(&ta, &tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, p.C->data(), &ldc, s,
                                        &d);
}

// ---- one strategy on one problem ----

struct Case {
  char ta, tb;
  i64 m, n, k;
  float alpha, beta;
  i64 pad;
  size_t c_off;
  i64 mb, nb, kb;  // block presets, 0: chosen by the engine
};

enum class block { given, allocation_fails, refused_after_taking };

// Runs strategy s on the case with kernel set `set` and the model or the loaded kernels, and
// checks the answer, the values, the bits and the spy's findings; no work block may outlive the
// call.
void check_strategy(int s, int set, kernels use, block how, const Case& cs) {
  Problem p(cs.ta, cs.tb, cs.m, cs.n, cs.k, cs.alpha, cs.beta, cs.pad, cs.c_off);
  if (cs.beta == 0) p.fill_c(nan_f);  // a zero beta must keep the old C out of the result
  SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) +
               (use == kernels::model ? ", model kernel, " : ", loaded kernels, ") + p.describe() +
               (how == block::allocation_fails      ? ", allocation fails"
                : how == block::refused_after_taking ? ", block refused"
                                                     : ""));
  gemm_kernel_desc d = loaded(set, cs.mb, cs.nb, cs.kb);
  Packed pa, pb;
  if (a_by_caller(s)) pa = pack_a(p, d);
  if (b_by_caller(s)) pb = pack_b(p, d);

  vt::NoLeakedBlocks leaks;
  spy_on(&d, use, how == block::refused_after_taking);
  spy.alpha = alpha_of(s);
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
  if (cs.nb) EXPECT_EQ(d.nb, cs.nb);
  if (cs.kb) EXPECT_EQ(d.kb, cs.kb);

  // Strategy 64 does not scale C: beta only tells storing (zero) from adding.
  const float beta = s == 64 ? (p.beta == 0 ? 0.0f : 1.0f) : p.beta;
  expect_close(p, oracle_c(p, p.alpha, beta), p.alpha, beta);

  const bool refused = how != block::given;
  const bool nothing_to_multiply = (p.alpha == 0 && s != 64) || p.K <= 0;
  const bool below_min = p.M < d.min_m || p.N < d.min_n || p.K < d.min_k;
  if (refused || nothing_to_multiply) EXPECT_EQ(spy.kernel_calls + spy.packs, 0) << "buffers used";
  if (packs_both_or_plain(s) && !nothing_to_multiply && (refused || below_min)) {
    EXPECT_EQ(spy.kernel_calls + spy.packs, 0);
    expect_same_c(p, *plain_road(p, s == 128 && p.beta == 0));
    return;
  }
  if (!refused && !nothing_to_multiply) EXPECT_GT(spy.kernel_calls, 0);
  // 8, 16, 32 and 64 run their whole depth in one step; without buffers, with the model kernel or
  // with nothing to multiply every row follows the model's order.
  const i64 kb = packs_both_or_plain(s) ? d.kb : std::max<i64>(p.K, 1);
  const i64 mb = a_by_caller(s) ? std::max<i64>(p.M, 1) : d.mb;
  const bool all_rows = refused || nothing_to_multiply || use == kernels::model;
  expect_model(p, kb, beta, !(p.alpha == 0 && s != 64), [&](i64 i) { return all_rows || register_row(i, p.M, mb); });
}

const Case strategy_cases[] = {
    // ta   tb   m   n    k   alpha  beta  pad off  mb  nb  kb
    {'N', 'N', 5, 3, 7, 1.5f, 0.5f, 0, 0, 0, 0, 0},          // below the minimum rows (8)
    {'n', 't', 8, 4, 4, 1.0f, 1.0f, 0, 0, 0, 0, 0},          // one register block
    {'t', 'n', 9, 9, 13, -1.25f, 2.0f, 1, 4, 8, 8, 8},       // several blocks, the last ones partial
    {'T', 'c', 45, 23, 29, 0.75f, -0.5f, 3, 12, 24, 8, 12},  // remainders everywhere, C off by 12 bytes
    {'C', 'N', 40, 17, 19, 2.0f, 0.0f, 0, 8, 16, 8, 16},     // depth kb + 3, beta 0 and NaN in C
    {'N', 'T', 20, 13, 300, 1.0f, 0.25f, 2, 0, 0, 0, 0},     // depth beyond the chosen block (152)
    {'N', 't', 17, 6, 140, 0.5f, 1.0f, 1, 4, 0, 0, 128},     // depth kb + 12 with the drivers' block
    {'n', 'n', 16, 6, 1, 0.5f, 1.0f, 0, 8, 0, 0, 0},         // depth 1, below every minimum depth
    {'N', 'n', 9, 7, 11, 0.0f, 3.0f, 0, 0, 8, 4, 4},         // alpha 0
    {'t', 'T', 24, 11, 33, -0.5f, -0.0f, 1, 4, 8, 4, 8},     // beta -0, many depth blocks
    {'N', 'N', 13, 10, 0, 1.0f, 2.0f, 0, 0, 0, 0, 0},        // no depth at all
};

class SgemmEngineStrategy : public ::testing::TestWithParam<int> {};

// The engine's loops on the model kernel: every row bit for bit, with and without a work block.
TEST_P(SgemmEngineStrategy, EveryCaseBothSetsOnTheModelKernel) {
  for (int set : {0, 1})
    for (block how : {block::given, block::allocation_fails})
      for (const Case& cs : strategy_cases) check_strategy(GetParam(), set, kernels::model, how, cs);
}

// The same cases on the loaded micro-kernels of both sets.
TEST_P(SgemmEngineStrategy, EveryCaseBothSetsOnTheLoadedKernels) {
  for (int set : {0, 1})
    for (const Case& cs : strategy_cases) check_strategy(GetParam(), set, kernels::loaded, block::given, cs);
}

// get_bufs answers nonzero although it took a block: the engine must not use the block, must
// give it back, and must still complete the product.
TEST_P(SgemmEngineStrategy, BlockRefusedAfterTakingIsReleased) {
  for (int set : {0, 1}) {
    check_strategy(GetParam(), set, kernels::model, block::refused_after_taking, strategy_cases[3]);
    check_strategy(GetParam(), set, kernels::model, block::refused_after_taking, strategy_cases[5]);
  }
}

INSTANTIATE_TEST_SUITE_P(Strategies, SgemmEngineStrategy, ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256),
                         [](const ::testing::TestParamInfo<int>& i) { return "S" + std::to_string(i.param); });

// ---- the engine's common part ----

TEST(SgemmEngineCommon, UnknownStrategyAnswersOneAndLeavesC) {
  for (int s : {1, 3, 7, 12, 512, -2}) {
    for (int set : {0, 1}) {
      Problem p('N', 'N', 9, 8, 7, 1.0f, 0.0f);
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

// m or n not positive: 0, nothing touched, not even the block sizes.
TEST(SgemmEngineCommon, EmptyProductTouchesNothing) {
  for (int s : {0, 2, 4, 8, 16, 32, 64, 128, 256, 3}) {
    for (auto [m, n] : {std::pair<i64, i64>{0, 5}, {5, 0}, {-1, 5}, {5, -3}}) {
      Problem p('N', 'N', std::max<i64>(m, 0), std::max<i64>(n, 0), 4, 1.0f, 0.0f);
      char ta = 'N', tb = 'N';
      i64 k = 4, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
      float alpha = 1.0f, beta = 0.0f;
      gemm_kernel_desc d = loaded(0);
      EXPECT_EQ(VEK_FN(vek_blas_qj_xsgemm_par)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb,
                                               &beta, p.C->data(), &ldc, s, &d),
                0);
      EXPECT_EQ(d.mb + d.nb + d.kb, 0) << "the block sizes were chosen";
      for (size_t e = 0; e < p.C0.size(); ++e) EXPECT_BITEQ((*p.C)[e], p.C0[e]);
      EXPECT_TRUE(p.C->canaries_intact());
    }
  }
}

// k <= 0 never reaches a packer or a kernel, and no work block is taken. C is scaled by beta,
// except in strategy 64, which only clears C for a zero beta (what its kernel would store), and
// strategy 128, which clears it too.
TEST(SgemmEngineCommon, NoDepthNeverReachesTheKernels) {
  for (int s : {2, 4, 8, 16, 32, 64, 128, 256}) {
    for (float beta : {2.0f, 1.0f, 0.0f, -0.0f}) {
      for (i64 k : {i64{0}, i64{-2}}) {
        for (int set : {0, 1}) {
          Problem p('N', 'T', 9, 6, 0, 1.0f, beta);
          if (beta == 0) p.fill_c(nan_f);
          gemm_kernel_desc d = loaded(set);
          spy_on(&d, kernels::model);
          const int64_t allocations = vek_core_test_allocations();
          char ta = 'N', tb = 'T';
          i64 m = p.M, n = p.N, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
          float alpha = 1.0f;
          EXPECT_EQ(VEK_FN(vek_blas_qj_xsgemm_par)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(),
                                                   &ldb, &beta, p.C->data(), &ldc, s, &d),
                    0);
          EXPECT_EQ(spy.kernel_calls + spy.packs + spy.blocks, 0) << "strategy " << s;
          EXPECT_EQ(vek_core_test_allocations(), allocations);
          const float eff = s == 64 && beta != 0 ? 1.0f : beta;
          for (i64 j = 0; j < p.N; ++j)
            for (i64 i = 0; i < p.M; ++i)
              EXPECT_BITEQ(p.c(i, j), eff == 1.0f ? p.c0(i, j) : eff == 0.0f ? 0.0f : eff * p.c0(i, j));
          EXPECT_TRUE(p.C->canaries_intact());
        }
      }
    }
  }
}

// Alpha 0 (or -0): C := beta*C (zero for beta 0, NaN removed; a NaN beta makes C NaN) and no
// work block is taken, in every strategy but 64, which runs its kernel on the caller's packed A.
TEST(SgemmEngineCommon, AlphaZeroOnlyScales) {
  for (int s : {2, 4, 8, 16, 32, 128, 256}) {
    for (float alpha : {0.0f, -0.0f}) {
      for (float beta : {0.0f, -0.0f, 1.0f, -3.0f, nan_f}) {
        Problem p('T', 'n', 12, 9, 8, alpha, beta);
        if (beta == 0) p.fill_c(nan_f);
        gemm_kernel_desc d = loaded(0);
        spy_on(&d, kernels::model);
        const int64_t allocations = vek_core_test_allocations();
        EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
        EXPECT_EQ(spy.kernel_calls + spy.packs + spy.blocks, 0);
        EXPECT_EQ(vek_core_test_allocations(), allocations);
        for (i64 j = 0; j < p.N; ++j)
          for (i64 i = 0; i < p.M; ++i) {
            const float want = beta == 1.0f ? p.c0(i, j) : beta == 0.0f ? 0.0f : beta * p.c0(i, j);
            if (std::isnan(beta))
              EXPECT_TRUE(std::isnan(p.c(i, j)));
            else
              EXPECT_BITEQ(p.c(i, j), want);
          }
      }
    }
  }
}

// A NaN beta is not 1 and not 0: C is scaled by it (every element NaN) and the product added.
TEST(SgemmEngineCommon, NaNBetaScales) {
  for (int s : {2, 4, 128, 256}) {
    Problem p('N', 'N', 16, 8, 8, 1.0f, nan_f);
    gemm_kernel_desc d = loaded(0);
    spy_on(&d, kernels::model);
    EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
    EXPECT_GT(spy.kernel_calls, 0);
    for (i64 j = 0; j < p.N; ++j)
      for (i64 i = 0; i < p.M; ++i) EXPECT_TRUE(std::isnan(p.c(i, j))) << s;
  }
}

// Block sizes the caller preset are kept; those left at 0 are chosen by the set's rule and stay
// in the descriptor.
TEST(SgemmEngineCommon, PresetBlocksAreKept) {
  for (int set : {0, 1}) {
    Problem p('N', 'N', 20, 14, 300, 1.0f, 1.0f);
    gemm_kernel_desc d = loaded(set, 16, 0, 0);
    spy_on(&d, kernels::model);
    EXPECT_EQ(run_engine(4, p, d, nullptr, nullptr), 0);
    expect_no_spy_faults();
    EXPECT_EQ(d.mb, 16);
    EXPECT_EQ(d.kb, 152);  // 300 splits into two halves of 150 raised to 152
    EXPECT_EQ(d.nb, set == 0 ? 14 : 16);
    expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
    expect_model(p, d.kb, p.beta, true, [](i64) { return true; });
  }
}

// Strategy 0 lets the descriptor choose: 4 for a B block of at most 4 MiB, so only A is packed.
TEST(SgemmEngineCommon, StrategyZeroChooses) {
  for (int set : {0, 1}) {
    Problem p('N', 'T', 16, 12, 20, 1.0f, 0.5f, 0, 0, 8);
    gemm_kernel_desc d = loaded(set);
    spy_on(&d, kernels::model);
    spy.alpha = alpha_arg::unit;
    EXPECT_EQ(run_engine(0, p, d, nullptr, nullptr), 0);
    expect_no_spy_faults();
    EXPECT_EQ(spy.packs, 1) << "strategy 4 packs A only, once";
    expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
    expect_model(p, d.kb, p.beta, true, [](i64) { return true; });
  }
}

// The minimum sizes of each set (8 rows; 2 columns and depth 2 in the plain set, 4 and 4 in the
// vyr set) send strategies 2, 4, 128 and 256 to the plain GEMM just below them and to the
// kernels at them. The other strategies test no minimum.
TEST(SgemmEngineCommon, MinimumSizesOfEachSet) {
  struct Shape {
    i64 m, n, k;
  };
  for (int set : {0, 1}) {
    const i64 mn = set == 0 ? 2 : 4, mk = set == 0 ? 2 : 4;
    const Shape shapes[] = {{7, 9, 9}, {8, 9, 9}, {9, mn - 1, 9}, {9, mn, 9}, {9, 9, mk - 1}, {9, 9, mk}};
    for (const Shape& sh : shapes) {
      for (int s : {2, 4, 128, 256}) {
        Problem p('N', 't', sh.m, sh.n, sh.k, 1.5f, 0.5f, 1, 4);
        SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe());
        gemm_kernel_desc d = loaded(set);
        spy_on(&d, kernels::model);
        EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
        expect_no_spy_faults();
        const bool below = sh.m < 8 || sh.n < mn || sh.k < mk;
        EXPECT_EQ(spy.kernel_calls > 0, !below);
        if (below)
          expect_same_c(p, *plain_road(p, false));
        else
          expect_model(p, d.kb, p.beta, true, [](i64) { return true; });
      }
    }
  }
}

// ---- reuse of the packed block in strategies 128 and 256; agreement of the strategies ----

// Strategies 2, 128 and 256 pack both operands the same way, so on the model kernel they give the
// model's bits everywhere, however the blocks fall: the reused block over several depth blocks
// whose last one is shorter (K = kb + 3), more rows than mb (256 reuses packed B) and more
// columns than nb (128 reuses packed A). With beta 0 and NaN in C, strategy 128 stores C in its
// first depth block: no NaN survives. On the loaded kernels the three give identical bits.
class SgemmEngineReuseOn : public ::testing::TestWithParam<kernels> {};

TEST_P(SgemmEngineReuseOn, StrategiesThatPackBothAgree) {
  struct Shape {
    i64 m, n, k, mb, nb, kb;
  };
  const Shape shapes[] = {
      {37, 21, 19, 16, 8, 16},    // M > mb, N > nb, K = kb + 3
      {43, 30, 35, 16, 12, 8},    // many blocks in every direction
      {45, 7, 131, 0, 0, 128},    // the chosen mb (1024 or more) holds every row
      {33, 13, 131, 16, 8, 128},  // K = kb + 3 with the depth block of the drivers
      {24, 9, 259, 8, 4, 0},      // the chosen depth block (132): 132 + 127
  };
  const kernels use = GetParam();
  for (int set : {0, 1}) {
    for (const Shape& sh : shapes) {
      for (float beta : {0.5f, 0.0f}) {
        for (const char* t : {"NN", "tc"}) {
          std::unique_ptr<guarded> first;
          for (int s : {2, 128, 256}) {
            Problem p(t[0], t[1], sh.m, sh.n, sh.k, -0.75f, beta, 2, 8);
            if (beta == 0) p.fill_c(nan_f);
            SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) +
                         (use == kernels::model ? ", model, " : ", loaded, ") + p.describe());
            gemm_kernel_desc d = loaded(set, sh.mb, sh.nb, sh.kb);
            spy_on(&d, use);
            vt::NoLeakedBlocks leaks;
            EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
            expect_no_spy_faults();
            expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
            expect_model(p, d.kb, p.beta, true,
                         [&](i64 i) { return use == kernels::model || register_row(i, p.M, d.mb); });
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

INSTANTIATE_TEST_SUITE_P(Kernels, SgemmEngineReuseOn, ::testing::Values(kernels::model, kernels::loaded),
                         [](const ::testing::TestParamInfo<kernels>& i) {
                           return std::string(i.param == kernels::model ? "Model" : "Loaded");
                         });

// The chosen row block of 1024 rows, exceeded: strategy 256 reuses the packed column block for
// the second row block; the depth has a last block 3 steps long.
TEST(SgemmEngineReuse, Strategy256BeyondTheChosenRowBlock) {
  Problem p('N', 'N', 1027, 6, 131, 1.0f, 1.0f);
  gemm_kernel_desc d = loaded(0, 0, 0, 128);
  spy_on(&d, kernels::model);
  vt::NoLeakedBlocks leaks;
  EXPECT_EQ(run_engine(256, p, d, nullptr, nullptr), 0);
  expect_no_spy_faults();
  EXPECT_EQ(d.mb, 1024);
  expect_model(p, d.kb, p.beta, true, [](i64) { return true; });
}

// Strategy 128 with beta 0, more rows than mb and a depth beyond kb: every row block is stored by
// its first depth block (the kernel gets beta 0 there and 1 afterwards), so NaN and infinities in
// C never reach the result.
TEST(SgemmEngineReuse, Strategy128ZeroBetaStoresEveryRowBlockOnce) {
  for (kernels use : {kernels::model, kernels::loaded}) {
    for (int set : {0, 1}) {
      for (float beta : {0.0f, -0.0f}) {
        Problem p('T', 'N', 29, 11, 21, 1.25f, beta, 1, 4);
        p.fill_c(nan_f);
        (*p.C)[3] = std::numeric_limits<float>::infinity();
        p.C0 = p.C->values();
        gemm_kernel_desc d = loaded(set, 16, 8, 8);
        spy_on(&d, use);
        EXPECT_EQ(run_engine(128, p, d, nullptr, nullptr), 0);
        expect_no_spy_faults();
        for (i64 j = 0; j < p.N; ++j)
          for (i64 i = 0; i < p.M; ++i) EXPECT_TRUE(std::isfinite(p.c(i, j))) << i << ", " << j;
        expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
        expect_model(p, d.kb, p.beta, true,
                     [&](i64 i) { return use == kernels::model || register_row(i, p.M, d.mb); });
      }
    }
  }
}

// ---- agreement of builds, C alignments and B forms ----

// With every row in whole 8-row panels, the register kernels of both sets, with C at each 4-byte
// offset of a 16-byte line and ldc a multiple of 4 or not, reading B packed (strategy 2) or where
// it lies (strategy 4, both transb), give the model's bits, hence the same bits everywhere.
TEST(SgemmEngineAgreement, BuildsAlignmentsAndBFormsGiveTheModelBits) {
  for (const char* t : {"NN", "Nt"}) {
    for (size_t c_off : {0, 4, 8, 12}) {
      for (i64 pad : {0, 1}) {
        std::unique_ptr<guarded> first;
        for (int set : {0, 1}) {
          for (int s : {2, 4}) {
            Problem p(t[0], t[1], 32, 13, 37, 1.25f, 0.5f, pad, c_off);
            SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe());
            gemm_kernel_desc d = loaded(set, 0, 0, 16);
            spy_on(&d, kernels::loaded);
            EXPECT_EQ(run_engine(s, p, d, nullptr, nullptr), 0);
            expect_no_spy_faults();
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

// ---- strategy 64 ----

// Strategy 64 with beta 0 overwrites C with the product of the pre-packed operands (stale NaN
// included); with beta 1 it adds; any other nonzero beta also adds, unscaled. With a depth beyond
// kb the scratch is sized for the whole depth.
TEST(SgemmEngineCallerPacked, Strategy64StoresOrAdds) {
  for (int set : {0, 1}) {
    for (float beta : {0.0f, 1.0f, 2.5f}) {
      for (i64 k : {i64{10}, i64{300}}) {
        Problem p('n', 'T', 21, 7, k, 0.5f, beta, 1, 8);
        if (beta == 0) p.fill_c(nan_f);
        SCOPED_TRACE("set " + std::to_string(set) + ", " + p.describe());
        gemm_kernel_desc d = loaded(set, 0, 0, 128);
        Packed pa = pack_a(p, d), pb = pack_b(p, d);
        spy_on(&d, kernels::model);
        spy.alpha = alpha_arg::callers;
        vt::NoLeakedBlocks leaks;
        EXPECT_EQ(run_engine(64, p, d, &pa, &pb), 0);
        expect_no_spy_faults();
        EXPECT_EQ(spy.kernel_calls, 1);
        EXPECT_EQ(spy.packs, 0);
        expect_model(p, p.K, beta == 0 ? 0.0f : 1.0f, true, [](i64) { return true; });
      }
    }
  }
}

// ---- the entry's roads around the engine ----

void call_entry(Problem& p) {
  char ta = p.ta, tb = p.tb;
  i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
  float alpha = p.alpha, beta = p.beta;
  VEK_FN(vek_blas_qj_xsgemm)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb, &beta, p.C->data(),
                             &ldc);
}

// At the limits of the small-matrix road (m, n <= 10, 1 <= k <= 10, beta exactly 1) the entry
// reaches the small kernels; one step beyond any limit it reaches the engine, whose register rows
// follow the model; below one register block (8 x 4 x 4) it reaches the plain GEMM.
TEST(SgemmEngineEntry, SmallRoadLimits) {
  struct Shape {
    i64 m, n, k;
    float beta;
  };
  const Shape shapes[] = {{10, 10, 10, 1.0f}, {10, 10, 1, 1.0f},   {11, 10, 10, 1.0f}, {10, 11, 10, 1.0f},
                          {10, 10, 11, 1.0f}, {10, 10, 10, 0.99f}, {8, 4, 4, 0.0f},    {7, 12, 12, 0.5f},
                          {16, 3, 12, 1.0f},  {16, 12, 3, 2.0f}};
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (const Shape& sh : shapes) {
      Problem p('N', 'T', sh.m, sh.n, sh.k, 1.5f, sh.beta, 1, 4);
      SCOPED_TRACE("haskql " + std::to_string(haskql) + ", " + p.describe());
      vt::NoLeakedBlocks leaks;
      call_entry(p);
      expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
      if (p.M <= 10 && p.N <= 10 && p.K >= 1 && p.K <= 10 && p.beta == 1.0f) {
        auto c = p.fresh_c();
        char ta = p.ta, tb = p.tb;
        i64 m = p.M, n = p.N, k = p.K, lda = p.lda, ldb = p.ldb, ldc = p.ldc;
        float alpha = p.alpha, beta = p.beta;
        VEK_FN(vek_blas_qj_sgemm_sm_01_10)(&ta, &tb, &m, &n, &k, &alpha, p.A->data(), &lda, p.B->data(), &ldb,
                                           &beta, c->data(), &ldc);
        expect_same_c(p, *c);
      } else if (p.M < 8 || p.N < 4 || p.K < 4) {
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

// Allocation failure on the entry's road: the engine completes the product with the plain GEMM.
TEST(SgemmEngineEntry, AllocationFailureFallsBackToThePlainGemm) {
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    Problem p('t', 'n', 21, 18, 30, -1.5f, 0.75f, 1, 8);
    vt::NoLeakedBlocks leaks;
    {
      FailAllocations fail(true);
      call_entry(p);
    }
    expect_close(p, oracle_c(p, p.alpha, p.beta), p.alpha, p.beta);
    expect_same_c(p, *plain_road(p, false));
  }
}

}  // namespace
