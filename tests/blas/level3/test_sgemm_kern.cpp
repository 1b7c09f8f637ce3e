// Single-precision register kernels, remainder kernels and micro-kernel drivers.
//
// Every result is compared bit for bit with a plain scalar model of the one order all of them
// share: each element's sum starts at +0.0 and takes the rounded products A(i,r)*B(r,j) in
// increasing r (over 0 .. kpad-1 in the register kernels, zero-padded steps included; over the
// depth it is given in the remainder kernels), then the old C is added once (the _b0 kernels and a
// zero beta store the sum alone). So all twelve register kernels agree on the same data, whatever
// the set, the form of B or the alignment of C, and the drivers follow the same model for every
// row, whichever kernel computes it.
//
// Packed operands are built here by a small packer of the layouts: A in 8-row panels (natural lane
// order in the plain set, 0 2 1 3 4 6 5 7 in the vyr set), B in 4-column panels whose partial last
// panel is n mod 4 wide (plain) or 2 / 2 / 4 wide (vyr). Operands lie in blocks whose last byte
// ends the heap allocation (the sanitizers see any access past them), the gaps between panels and
// around the caller's B hold NaN, the lanes of missing rows and the pad lanes of B hold NaN or
// infinity, and the gaps of C around the block hold a sentinel that must survive. The reference
// BLAS checks the drivers within a rounding bound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

constexpr float nan_v = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_v = std::numeric_limits<float>::infinity();

i64 round4(i64 k) { return k > 0 ? (k + 3) / 4 * 4 : 0; }

// ---- memory ----

// bytes of storage starting offset bytes past a 64-byte boundary, the last byte of the storage
// being the last byte of its allocation. Filled with NaN until written.
class Block {
 public:
  Block(size_t bytes, size_t offset) {
    void* p = nullptr;
    if (posix_memalign(&p, 64, offset + bytes + (bytes == 0)) != 0) std::abort();
    raw_ = static_cast<unsigned char*>(p);
    base_ = raw_ + offset;
    for (size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(base_ + i, &nan_v, 4);
  }
  ~Block() { std::free(raw_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  float* data() { return reinterpret_cast<float*>(base_); }
  const float* data() const { return reinterpret_cast<const float*>(base_); }
  float get(i64 i) const { return data()[i]; }
  void set(i64 i, float v) { data()[i] = v; }

 private:
  unsigned char* raw_ = nullptr;
  unsigned char* base_ = nullptr;
};

// ---- logical operands ----

// op(A) (m x k) and op(B) (k x n), column-major: the values the kernels multiply.
struct operands {
  i64 m, n, k;
  std::vector<float> a, b;
  float A(i64 i, i64 l) const { return l < k ? a[i + l * m] : 0.0f; }  // zero beyond the depth
  float B(i64 l, i64 j) const { return l < k ? b[l + j * k] : 0.0f; }
};

operands make_operands(i64 m, i64 n, i64 k, vt::Rng& rng) {
  operands o{m, n, k, std::vector<float>(m * k), std::vector<float>(k * n)};
  rng.fill(o.a.data(), o.a.size());
  rng.fill(o.b.data(), o.b.size());
  return o;
}

// ---- the packed layouts, written plainly ----

enum class set { plain, vyr };
const char* set_name(set s) { return s == set::plain ? "plain" : "vyr"; }
// The lane of row r (0 .. 7) of a panel.
int lane(set s, i64 r) {
  static const int vyr_order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  return s == set::plain ? int(r) : vyr_order[r];
}
i64 tail_width(set s, i64 rc) { return s == set::plain ? rc : (rc == 3 ? 4 : 2); }

// Packed A: panel p (rows 8p .. 8p+7) at p*L, A(8p+r, l) at 8l + lane(r); +0.0 at the steps
// k .. kpad-1; the lanes of rows beyond m hold pad (the kernels must not let them reach C). The
// last panel ends the block; the gap between panels holds NaN.
struct packed_a {
  set s;
  i64 L, kpad;
  Block buf;
  packed_a(set s_, const operands& o, i64 gap, float pad = 0.0f)
      : s(s_), L(8 * round4(o.k) + gap), kpad(round4(o.k)), buf(4 * (((o.m + 7) / 8 - 1) * L + 8 * kpad), 0) {
    for (i64 p = 0; p < (o.m + 7) / 8; ++p)
      for (i64 l = 0; l < kpad; ++l)
        for (i64 r = 0; r < 8; ++r) buf.set(p * L + 8 * l + lane(s, r), 8 * p + r < o.m ? o.A(8 * p + r, l) : pad);
  }
  // The value of row i at step l, where the kernels find it.
  float at(i64 i, i64 l) const { return buf.get((i / 8) * L + 8 * l + lane(s, i % 8)); }
};

// Packed B: full panel q at q*L, B(l, 4q+c) at 4l + c; the partial panel of rc columns is
// tail_width values wide, its pad lanes holding pad (the kernels must not let them reach C).
struct packed_b {
  i64 L, kpad;
  Block buf;
  static i64 length(set s, const operands& o, i64 L) {
    const i64 kp = round4(o.k), full = o.n / 4, rc = o.n % 4;
    const i64 panels = full + (rc != 0);
    return panels == 0 ? 0 : (panels - 1) * L + (rc != 0 ? tail_width(s, rc) : 4) * kp;
  }
  packed_b(set s, const operands& o, i64 gap, float pad = 0.0f)
      : L(4 * round4(o.k) + gap), kpad(round4(o.k)), buf(4 * length(s, o, 4 * round4(o.k) + gap), 0) {
    const i64 full = o.n / 4, rc = o.n % 4;
    for (i64 q = 0; q < full; ++q)
      for (i64 l = 0; l < kpad; ++l)
        for (i64 c = 0; c < 4; ++c) buf.set(q * L + 4 * l + c, o.B(l, 4 * q + c));
    if (rc != 0) {
      const i64 w = tail_width(s, rc);
      for (i64 l = 0; l < kpad; ++l)
        for (i64 c = 0; c < w; ++c) buf.set(full * L + w * l + c, c < rc ? o.B(l, 4 * full + c) : pad);
    }
  }
};

// The caller's B: stored by columns (B(l, j) at l + j*ldb) or transposed (at j + l*ldb), placed
// offset bytes past a 64-byte boundary; every element outside the k x n block is NaN, and the last
// element of the block ends the allocation.
struct callers_b {
  bool by_columns;
  i64 ldb;
  Block buf;
  static i64 length(bool by_columns, const operands& o, i64 ldb) {
    if (o.k == 0 || o.n == 0) return 0;
    return by_columns ? (o.k - 1) + (o.n - 1) * ldb + 1 : (o.n - 1) + (o.k - 1) * ldb + 1;
  }
  callers_b(const operands& o, bool by_cols, i64 ld_extra, size_t offset)
      : by_columns(by_cols),
        ldb((by_cols ? o.k : o.n) + ld_extra),
        buf(4 * length(by_cols, o, (by_cols ? o.k : o.n) + ld_extra), offset) {
    for (i64 j = 0; j < o.n; ++j)
      for (i64 l = 0; l < o.k; ++l) buf.set(by_columns ? l + j * ldb : j + l * ldb, o.B(l, j));
  }
};

// C: an ldc x (n + 1) array offset bytes past a 64-byte boundary, random (or NaN) inside the
// m x n block and a sentinel elsewhere (rows m .. ldc-1, column n).
constexpr float sentinel = -7.25e30f;
struct c_matrix {
  i64 m, n, ldc;
  vt::Guarded<float> buf;
  c_matrix(i64 m_, i64 n_, i64 ldc_, size_t offset, vt::Rng& rng, bool fill_nan = false)
      : m(m_), n(n_), ldc(ldc_), buf(static_cast<size_t>(ldc_ * (n_ + 1)), offset) {
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        buf[i + j * ldc] = (i < m && j < n) ? (fill_nan ? nan_v : float(rng.uniform())) : sentinel;
  }
  float& at(i64 i, i64 j) { return buf[i + j * ldc]; }
  float* data() { return buf.data(); }
  // Nothing outside the m x n block (gap rows, the extra column, the canaries) was written.
  ::testing::AssertionResult outside_intact() const {
    if (!buf.canaries_intact()) return ::testing::AssertionFailure() << "canary overwritten";
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        if (!(i < m && j < n) && !vt::same_bits(buf[i + j * ldc], sentinel))
          return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") outside the block written";
    return ::testing::AssertionSuccess();
  }
};

// ---- the scalar model of the order ----

// Sum from +0.0 over r < depth in increasing r, each product rounded, then + C once (or the sum
// alone).
float model(const packed_a& pa, i64 i, const operands& o, i64 j, i64 depth, bool beta_zero, float c_old) {
  float s = 0.0f;
  for (i64 r = 0; r < depth; ++r) {
    const float p = pa.at(i, r) * o.B(r, j);
    s = s + p;
  }
  return beta_zero ? s : s + c_old;
}

// ---- the exported routines ----

using register_t = decltype(vek_blas_qj_sgemm_ker0_0);
using remainder_t = decltype(vek_blas_qj_sgemm_ker0_pst);
using driver_t = decltype(vek_blas_qj_sgemm_ker0);

struct register_kernel {
  const char* name;
  set s;
  bool b_packed, beta_zero;
  bool c_aligned;  // needs c 16-byte aligned and ldc a multiple of 4
};

const register_kernel register_kernels[] = {
    {"vek_blas_qj_sgemm_ker0_0", set::plain, true, false, false},
    {"vek_blas_qj_sgemm_ker0_0_b0", set::plain, true, true, false},
    {"vek_blas_qj_sgemm_ker0_1", set::plain, false, false, false},
    {"vek_blas_qj_sgemm_ker0_1_b0", set::plain, false, true, false},
    {"vek_blas_qj_sgemm_vyr_ker0_0_0", set::vyr, true, false, true},
    {"vek_blas_qj_sgemm_vyr_ker0_0_0_b0", set::vyr, true, true, true},
    {"vek_blas_qj_sgemm_vyr_ker0_0_1", set::vyr, true, false, false},
    {"vek_blas_qj_sgemm_vyr_ker0_0_1_b0", set::vyr, true, true, false},
    {"vek_blas_qj_sgemm_vyr_ker0_1_0", set::vyr, false, false, true},
    {"vek_blas_qj_sgemm_vyr_ker0_1_0_b0", set::vyr, false, true, true},
    {"vek_blas_qj_sgemm_vyr_ker0_1_1", set::vyr, false, false, false},
    {"vek_blas_qj_sgemm_vyr_ker0_1_1_b0", set::vyr, false, true, false},
};

register_t* find_register(const register_kernel& rk) { return vt::fn<register_t>(rk.name); }

// The scratch the kernels may use: 64 bytes per inner index (plain), 32 (vyr), full of NaN so
// that a strip step left unwritten shows in C.
size_t scratch_floats(set s, i64 kpad) { return size_t((s == set::plain ? 16 : 8) * kpad); }
struct scratch {
  vt::Guarded<float> buf;
  scratch(set s, i64 kpad) : buf(scratch_floats(s, kpad), 0) {
    for (size_t e = 0; e < buf.size(); ++e) buf[e] = nan_v;
  }
  float* data() { return buf.data(); }
  bool intact() const { return buf.canaries_intact(); }
};

std::string where(const char* name, i64 m, i64 n, i64 k, const char* extra) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s m=%lld n=%lld k=%lld %s", name, (long long)m, (long long)n, (long long)k, extra);
  return buf;
}

// ---- register kernels ----

struct c_place {
  size_t offset;  // bytes past a 64-byte boundary
  i64 ld_extra;   // ldc = rows + ld_extra
};
const c_place c_places[] = {{0, 0}, {0, 4}, {4, 0}, {8, 4}, {12, 1}, {0, 2}};
bool aligned_place(const c_place& cp, i64 rows) { return cp.offset % 16 == 0 && (rows + cp.ld_extra) % 4 == 0; }

// One register-kernel call on fresh C, checked against the model; returns C's block.
std::vector<float> run_register(const register_kernel& rk, const operands& o, const packed_a& pa, const packed_b* pb,
                                const callers_b* cb, char transb, const c_place& cp, vt::Rng& rng,
                                const std::string& what) {
  const i64 m8 = o.m / 8 * 8;
  c_matrix c(m8, o.n, m8 + cp.ld_extra, cp.offset, rng, rk.beta_zero);
  const std::vector<float> before = c.buf.values();
  const i64 kpad = round4(o.k);
  const i64 kk = rk.b_packed ? kpad : o.k;
  const i64 lda = pa.L;
  const i64 ldb = rk.b_packed ? pb->L : cb->ldb;
  const float* b = rk.b_packed ? pb->buf.data() : cb->buf.data();
  scratch work(rk.s, kpad);
  // Neither alpha nor beta nor transa is read; transb only for the caller's B.
  find_register(rk)(nullptr, rk.b_packed ? nullptr : &transb, &m8, &o.n, &kk, nullptr, pa.buf.data(), &lda, b, &ldb,
                    nullptr, c.data(), &c.ldc, work.data());
  EXPECT_TRUE(work.intact()) << what << ": written outside the scratch";
  std::vector<float> out;
  for (i64 j = 0; j < o.n; ++j)
    for (i64 i = 0; i < m8; ++i) {
      const float want = model(pa, i, o, j, kpad, rk.beta_zero, before[i + j * c.ldc]);
      EXPECT_BITEQ(c.at(i, j), want) << what << " C(" << i << ", " << j << ")";
      out.push_back(c.at(i, j));
    }
  EXPECT_TRUE(c.outside_intact()) << what;
  return out;
}

// All twelve kernels against the model: column counts across the tail (n mod 4), depths across
// the unrolling (kpad = 4 .. 16) and the copying passes (k mod 4), one and several row blocks,
// every spelling of transb, C aligned, 4, 8 and 12 bytes off and with ldc not a multiple of 4.
TEST(SgemmKernRegister, AllKernelsFollowTheOrder) {
  vt::Rng rng(101);
  const char spellings[] = {'N', 'n', 'T', 't', 'C', 'c'};
  int spelling = 0;
  for (i64 m : {8, 16, 24})
    for (i64 n = 0; n <= 9; ++n)
      for (i64 k = 1; k <= 13; ++k) {
        if (m == 24 && k % 4 != 1) continue;
        const operands o = make_operands(m, n, k, rng);
        const packed_a pa_plain(set::plain, o, k % 2 == 0 ? 0 : 8);
        const packed_a pa_vyr(set::vyr, o, k % 2 == 0 ? 4 : 0);
        const packed_b pb_plain(set::plain, o, k % 3 == 0 ? 8 : 0);
        const packed_b pb_vyr(set::vyr, o, k % 3 == 0 ? 4 : 0, nan_v);
        const char tb = spellings[spelling++ % 6];
        const bool by_cols = (tb & ~0x20) == 'N';
        const callers_b cb(o, by_cols, k % 3, 4 * (k % 4));
        for (const c_place& cp : c_places)
          for (const register_kernel& rk : register_kernels) {
            if (rk.c_aligned && !aligned_place(cp, m)) continue;
            char extra[96];
            std::snprintf(extra, sizeof extra, "transb=%c c_off=%zu ldc=%lld", tb, cp.offset,
                          (long long)(m + cp.ld_extra));
            const bool plain = rk.s == set::plain;
            run_register(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, &cb, tb, cp, rng,
                         where(rk.name, m, n, k, extra));
          }
      }
}

// The same data gives the same bits in all twelve kernels (the model aside): the plain and the vyr
// set, packed and caller's B in both layouts, aligned and halved C.
TEST(SgemmKernRegister, TwelveKernelsAgree) {
  vt::Rng rng(7);
  for (i64 n : {1, 2, 3, 4, 6, 9})
    for (i64 k : {1, 4, 7, 8, 17}) {
      const operands o = make_operands(16, n, k, rng);
      const packed_a pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
      const packed_b pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
      const callers_b cols(o, true, 1, 4), trans(o, false, 3, 0);
      std::vector<float> first;
      for (const register_kernel& rk : register_kernels)
        for (const callers_b* cb : {&cols, &trans}) {
          if (rk.beta_zero) continue;
          vt::Rng same(99);  // the same C each time
          const c_place cp{0, 4};
          const bool plain = rk.s == set::plain;
          std::vector<float> got = run_register(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, cb,
                                                cb->by_columns ? 'N' : 'T', cp, same, where(rk.name, 16, n, k, ""));
          if (first.empty()) first = got;
          ASSERT_EQ(got.size(), first.size());
          for (size_t e = 0; e < got.size(); ++e) EXPECT_BITEQ(got[e], first[e]) << rk.name << " element " << e;
        }
    }
}

// _b0 kernels on a C full of NaN store the product alone; a sum of -0.0 products is +0.0.
TEST(SgemmKernRegister, BetaZeroKernelsDoNotReadC) {
  vt::Rng rng(3);
  operands o = make_operands(8, 5, 6, rng);
  for (float& v : o.a) v = -std::fabs(v);
  for (i64 l = 0; l < o.k; ++l) o.b[l + 0 * o.k] = 0.0f;  // column 0: every product is -0.0
  const packed_a pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
  const packed_b pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
  const callers_b cb(o, true, 0, 0);
  for (const register_kernel& rk : register_kernels) {
    if (!rk.beta_zero) continue;
    const bool plain = rk.s == set::plain;
    std::vector<float> got = run_register(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, &cb, 'N',
                                          c_place{0, 0}, rng, rk.name);
    for (i64 i = 0; i < 8; ++i) EXPECT_BITEQ(got[i], 0.0f) << rk.name << " row " << i;
    for (float v : got) EXPECT_FALSE(std::isnan(v)) << rk.name;
  }
}

// n = 0 reads and writes nothing (B and the scratch may be null).
TEST(SgemmKernRegister, NoColumnsNoWork) {
  vt::Rng rng(5);
  const operands o = make_operands(8, 0, 4, rng);
  const packed_a pa(set::plain, o, 0);
  for (const register_kernel& rk : register_kernels) {
    c_matrix c(8, 0, 8, 0, rng);
    const i64 m = 8, n = 0, k = 4, lda = pa.L, ldb = 4;
    const char tb = 'N';
    find_register(rk)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda, nullptr, &ldb, nullptr, c.data(), &c.ldc,
                      nullptr);
    EXPECT_TRUE(c.outside_intact()) << rk.name;
  }
}

// Infinite or NaN values in the pad lanes of the vyr partial panel (n = 1 and 3 leave one) never
// reach C.
TEST(SgemmKernRegister, PadLanesNeverReachC) {
  vt::Rng rng(13);
  for (i64 n : {1, 3, 5, 7})
    for (float pad : {nan_v, inf_v}) {
      const operands o = make_operands(8, n, 6, rng);
      const packed_a pa(set::vyr, o, 0);
      const packed_b pb(set::vyr, o, 0, pad);
      for (const register_kernel& rk : register_kernels)
        if (rk.s == set::vyr && rk.b_packed)
          run_register(rk, o, pa, &pb, nullptr, 'N', c_place{0, 0}, rng, where(rk.name, 8, n, 6, "pads"));
    }
}

// A longer depth (two passes of the engine's largest k block) through every column case: the
// strip of every slice is rebuilt from its start and read by every row block.
TEST(SgemmKernRegister, DeepProductsAndManyRowBlocks) {
  vt::Rng rng(17);
  const i64 m = 40, k = 259;
  for (i64 n : {4, 7}) {
    const operands o = make_operands(m, n, k, rng);
    const packed_a pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
    const packed_b pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
    const callers_b cb_n(o, true, 2, 0), cb_t(o, false, 1, 8);
    for (const register_kernel& rk : register_kernels) {
      const bool plain = rk.s == set::plain;
      run_register(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, n == 4 ? &cb_n : &cb_t,
                   n == 4 ? 'N' : 'T', c_place{0, 0}, rng, where(rk.name, m, n, k, "deep"));
    }
  }
}

// ---- remainder kernels ----

enum class bform { packed, columns, transposed };

struct b_case {
  bform f;
  size_t offset;  // caller's B: bytes past a 64-byte boundary
  i64 ld_extra;
};
const b_case b_cases[] = {
    {bform::packed, 0, 0},  {bform::columns, 0, 0},    {bform::columns, 4, 1},
    {bform::columns, 8, 3}, {bform::columns, 12, 0},   {bform::transposed, 0, 0},
    {bform::transposed, 4, 3},
};

struct remainder_kernel {
  const char* name;
  set s;
};
const remainder_kernel remainder_kernels[] = {{"vek_blas_qj_sgemm_ker0_pst", set::plain},
                                              {"vek_blas_qj_sgemm_vyr_ker0_pst", set::vyr}};

// Every row count, column counts through two groups and the single columns, depths 1 to 13,
// every form of B and its spellings, both sets, beta zero (+0, -0) and not (1, NaN); the lanes of
// the missing rows of the panel hold NaN.
TEST(SgemmKernRemainder, FollowsTheOrder) {
  vt::Rng rng(202);
  int spell = 0;
  for (i64 rows = 1; rows <= 7; ++rows)
    for (i64 n = 1; n <= 9; ++n)
      for (i64 k = 1; k <= 13; ++k) {
        if ((rows + n + k) % 3 == 0 && k > 4) continue;  // a third of the larger depths is enough
        const operands o = make_operands(rows, n, k, rng);
        for (const remainder_kernel& rk : remainder_kernels) {
          const packed_a pa(rk.s, o, 0, nan_v);
          const packed_b pb(rk.s, o, 0, nan_v);
          for (const b_case& bc : b_cases) {
            const bool beta_zero = (k + n + spell) % 2 == 0;
            const float beta = beta_zero ? ((k & 2) ? -0.0f : 0.0f) : ((k & 2) ? nan_v : 1.0f);
            const i64 kpad = round4(k);
            const i64 kk = bc.f == bform::packed ? kpad : k;
            const char tb = bc.f == bform::columns ? "Nn"[spell++ % 2] : "TtCc"[spell++ % 4];
            const callers_b cb(o, bc.f == bform::columns, bc.ld_extra, bc.offset);
            const float* b = bc.f == bform::packed ? pb.buf.data() : cb.buf.data();
            const i64 ldb = bc.f == bform::packed ? pb.L : cb.ldb;
            const int32_t layout = bc.f == bform::packed ? 2 : 3;
            c_matrix c(rows, n, rows + 1, 4 * (k % 4), rng, beta_zero);
            const std::vector<float> before = c.buf.values();
            vt::fn<remainder_t>(rk.name)(nullptr, bc.f == bform::packed ? nullptr : &tb, &rows, &n, &kk, nullptr,
                                         pa.buf.data(), nullptr, b, &ldb, &beta, c.data(), &c.ldc, layout);
            char extra[96];
            std::snprintf(extra, sizeof extra, "form=%d b_off=%zu ldb=%lld transb=%c beta=%g", int(bc.f), bc.offset,
                          (long long)ldb, tb, beta);
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < rows; ++i) {
                const float want = model(pa, i, o, j, kk, beta_zero, before[i + j * c.ldc]);
                ASSERT_BITEQ(c.at(i, j), want) << where(rk.name, rows, n, k, extra) << " C(" << i << ", " << j << ")";
              }
            ASSERT_TRUE(c.outside_intact()) << where(rk.name, rows, n, k, extra);
          }
        }
      }
}

// The lanes a remainder of r rows uses are those of its rows only: with every other lane of the
// panel infinite, r = 2 uses lanes 0 and 2 (vyr) or 0 and 1 (plain), and so on.
TEST(SgemmKernRemainder, ReadsOnlyTheLanesOfItsRows) {
  vt::Rng rng(23);
  for (const remainder_kernel& rk : remainder_kernels)
    for (i64 rows = 1; rows <= 7; ++rows) {
      const operands o = make_operands(rows, 5, 4, rng);
      const packed_a pa(rk.s, o, 0, inf_v);
      const packed_b pb(rk.s, o, 0);
      const i64 n = 5, k = 4, ldb = pb.L;
      const float beta = 0.0f;
      c_matrix c(rows, n, rows, 0, rng);
      vt::fn<remainder_t>(rk.name)(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(),
                                   &ldb, &beta, c.data(), &c.ldc, 2);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < rows; ++i) {
          EXPECT_TRUE(std::isfinite(c.at(i, j))) << rk.name << " rows=" << rows;
          EXPECT_BITEQ(c.at(i, j), model(pa, i, o, j, k, true, 0.0f)) << rk.name << " rows=" << rows;
        }
      EXPECT_TRUE(c.outside_intact());
    }
}

// k = 0: every sum is +0.0; a row count outside 1 .. 7 or no columns: nothing is touched.
TEST(SgemmKernRemainder, EmptyDepthAndQuickReturns) {
  vt::Rng rng(17);
  const operands o = make_operands(7, 5, 1, rng);
  for (const remainder_kernel& rk : remainder_kernels) {
    const packed_a pa(rk.s, o, 0);
    const packed_b pb(rk.s, o, 0);
    for (float beta : {0.0f, 1.0f}) {
      c_matrix c(3, 5, 3, 0, rng);
      const std::vector<float> before = c.buf.values();
      const i64 rows = 3, n = 5, k = 0, ldb = pb.L;
      vt::fn<remainder_t>(rk.name)(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(),
                                   &ldb, &beta, c.data(), &c.ldc, 2);
      for (i64 j = 0; j < 5; ++j)
        for (i64 i = 0; i < 3; ++i) EXPECT_BITEQ(c.at(i, j), beta == 0.0f ? 0.0f : 0.0f + before[i + j * 3]);
    }
    const std::pair<i64, i64> empty[] = {{0, 4}, {-1, 4}, {8, 4}, {9, 4}, {3, 0}, {3, -2}};
    for (const auto& [rows, n] : empty) {
      c_matrix c(9, 4, 9, 0, rng);
      const std::vector<float> before = c.buf.values();
      const i64 k = 4, ldb = pb.L;
      const float beta = 0.0f;
      vt::fn<remainder_t>(rk.name)(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(),
                                   &ldb, &beta, c.data(), &c.ldc, 2);
      const std::vector<float> after = c.buf.values();
      for (size_t e = 0; e < after.size(); ++e) ASSERT_BITEQ(after[e], before[e]) << "m=" << rows << " n=" << n;
    }
  }
}

// ---- drivers ----

struct driver_case {
  set s;
  bform f;
  char transb;
};
const driver_case driver_cases[] = {
    {set::plain, bform::packed, 'N'}, {set::plain, bform::columns, 'n'}, {set::plain, bform::transposed, 'T'},
    {set::vyr, bform::packed, 'T'},   {set::vyr, bform::columns, 'N'},   {set::vyr, bform::transposed, 'c'},
};

driver_t* find_driver(set s) {
  return s == set::plain ? VEK_FN(vek_blas_qj_sgemm_ker0) : VEK_FN(vek_blas_qj_sgemm_ker0_vyr);
}

// One driver call checked against the model: rows below m8 over kpad steps (the register kernels),
// the rest over the depth the driver was given (the remainder kernel).
void check_driver(const driver_case& dc, const operands& o, float beta, const c_place& cp, vt::Rng& rng,
                  bool nan_c = false) {
  const bool beta_zero = beta == 0.0f;
  const i64 kpad = round4(o.k);
  const packed_a pa(dc.s, o, 8, nan_v);
  const packed_b pb(dc.s, o, 4, nan_v);
  const callers_b cb(o, dc.f == bform::columns, 1, 4 * (o.k % 4));
  const bool packed = dc.f == bform::packed;
  const i64 kk = packed ? kpad : o.k;
  const i64 ldb = packed ? pb.L : cb.ldb;
  const i64 lda = pa.L;
  c_matrix c(o.m, o.n, o.m + cp.ld_extra, cp.offset, rng, nan_c);
  const std::vector<float> before = c.buf.values();
  scratch work(dc.s, kpad);
  find_driver(dc.s)(nullptr, &dc.transb, &o.m, &o.n, &kk, nullptr, pa.buf.data(), &lda,
                    packed ? pb.buf.data() : cb.buf.data(), &ldb, &beta, c.data(), &c.ldc, work.data(), packed ? 2 : 3);
  const i64 m8 = o.m / 8 * 8;
  char extra[128];
  std::snprintf(extra, sizeof extra, "set=%s form=%d transb=%c beta=%g c_off=%zu ldc=%lld", set_name(dc.s),
                int(dc.f), dc.transb, beta, cp.offset, (long long)c.ldc);
  for (i64 j = 0; j < o.n; ++j)
    for (i64 i = 0; i < o.m; ++i) {
      const float want = model(pa, i, o, j, i < m8 ? kpad : kk, beta_zero, before[i + j * c.ldc]);
      ASSERT_BITEQ(c.at(i, j), want) << where("driver", o.m, o.n, o.k, extra) << " C(" << i << ", " << j << ")";
    }
  ASSERT_TRUE(c.outside_intact()) << where("driver", o.m, o.n, o.k, extra);
  ASSERT_TRUE(work.intact()) << where("driver", o.m, o.n, o.k, extra);
}

// Row counts across the split (m8 = 0, no remainder, both, the remainder after one and after two
// panels), columns across the tail, depths across the unrolling and the copy passes; beta +0, -0
// (store), 1, 2 and NaN (add: never multiplied); C aligned, off by 4, 8 or 12 bytes and with ldc
// not a multiple of 4 (the vyr driver's choice).
TEST(SgemmKernDriver, SplitsRowsAndChoosesKernels) {
  vt::Rng rng(303);
  const float betas[] = {1.0f, 0.0f, -0.0f, 2.0f, nan_v};
  int round = 0;
  for (const driver_case& dc : driver_cases)
    for (i64 m : {1, 5, 7, 8, 9, 13, 15, 16, 23})
      for (i64 n : {1, 2, 3, 4, 5, 8, 9})
        for (i64 k : {1, 3, 4, 5, 8, 13}) {
          const operands o = make_operands(m, n, k, rng);
          check_driver(dc, o, betas[round % 5], c_places[round % 6], rng);
          ++round;
        }
}

// m = 0 (and a negative m): neither kernel runs and C is untouched.
TEST(SgemmKernDriver, NoRowsNoWork) {
  vt::Rng rng(31);
  const operands o = make_operands(8, 4, 4, rng);
  for (set s : {set::plain, set::vyr}) {
    const packed_a pa(s, o, 0);
    const packed_b pb(s, o, 0);
    for (i64 m : {0, -3}) {
      c_matrix c(8, 4, 8, 0, rng);
      const std::vector<float> before = c.buf.values();
      const i64 n = 4, k = 4, lda = pa.L, ldb = pb.L;
      const float beta = 0.0f;
      find_driver(s)(nullptr, nullptr, &m, &n, &k, nullptr, pa.buf.data(), &lda, pb.buf.data(), &ldb, &beta, c.data(),
                     &c.ldc, nullptr, 2);
      const std::vector<float> after = c.buf.values();
      for (size_t e = 0; e < after.size(); ++e) ASSERT_BITEQ(after[e], before[e]) << set_name(s) << " m=" << m;
    }
  }
}

// k = 0 (the engine never passes it): every sum is +0.0, so C is zeroed when beta is zero and
// gains +0.0 otherwise, in the register and the remainder rows alike, for both B layouts.
TEST(SgemmKernDriver, EmptyDepthGivesZeroSums) {
  vt::Rng rng(37);
  const operands o = make_operands(13, 5, 4, rng);
  for (set s : {set::plain, set::vyr}) {
    const packed_a pa(s, o, 0);
    const packed_b pb(s, o, 0);
    const callers_b cb(o, true, 0, 0);
    for (int layout : {2, 3})
      for (float beta : {0.0f, 1.0f}) {
        c_matrix c(13, 5, 13, 0, rng);
        const std::vector<float> before = c.buf.values();
        const i64 m = 13, n = 5, k = 0, lda = pa.L, ldb = layout == 2 ? pb.L : cb.ldb;
        const char tb = 'N';
        scratch work(s, 4);
        find_driver(s)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda,
                       layout == 2 ? pb.buf.data() : cb.buf.data(), &ldb, &beta, c.data(), &c.ldc, work.data(), layout);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i)
            EXPECT_BITEQ(c.at(i, j), beta == 0.0f ? 0.0f : 0.0f + before[i + j * c.ldc])
                << set_name(s) << " layout=" << layout << " beta=" << beta;
        EXPECT_TRUE(c.outside_intact());
      }
  }
}

// beta zero: a NaN already in C disappears; beta NaN: C is read and the product added to it.
TEST(SgemmKernDriver, BetaZeroOverwritesNaNAndNaNBetaAccumulates) {
  vt::Rng rng(404);
  for (const driver_case& dc : driver_cases)
    for (i64 m : {7, 8, 13}) {
      const operands o = make_operands(m, 6, 5, rng);
      check_driver(dc, o, 0.0f, c_place{0, 0}, rng, true);
      check_driver(dc, o, -0.0f, c_place{4, 1}, rng, true);
      check_driver(dc, o, nan_v, c_place{0, 0}, rng);
    }
}

// ---- against the reference BLAS ----

// The drivers on the caller's B (B layout 3, as loop strategies 4 and 16 call them) and on packed
// B match sgemm of the reference BLAS (alpha 1, beta 1) within a rounding-error bound.
TEST(SgemmKernOracle, MatchesReferenceSgemm) {
  auto ref = oracle::get<decltype(vek_blas_qj_sgemm_pst)>(oracle::lib::ref64, "sgemm_");
  vt::Rng rng(505);
  const float eps = std::numeric_limits<float>::epsilon();
  for (const driver_case& dc : driver_cases)
    for (i64 m : {5, 16, 23})
      for (i64 n : {7, 12})
        for (i64 k : {9, 32}) {
          const operands o = make_operands(m, n, k, rng);
          const packed_a pa(dc.s, o, 0);
          const packed_b pb(dc.s, o, 0);
          const callers_b cb(o, dc.f == bform::columns, 0, 0);
          const bool packed = dc.f == bform::packed;
          const i64 kk = packed ? round4(k) : k, lda = pa.L, ldb = packed ? pb.L : cb.ldb;
          std::vector<float> c(m * n), want(m * n);
          rng.fill(c.data(), c.size());
          want = c;
          const float one = 1.0f;
          scratch work(dc.s, round4(k));
          find_driver(dc.s)(nullptr, &dc.transb, &m, &n, &kk, &one, pa.buf.data(), &lda,
                            packed ? pb.buf.data() : cb.buf.data(), &ldb, &one, c.data(), &m, work.data(),
                            packed ? 2 : 3);
          const char na = 'N', nb = 'N';
          ref(&na, &nb, &m, &n, &k, &one, o.a.data(), &m, o.b.data(), &k, &one, want.data(), &m);
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) {
              double bound = 0.0;
              for (i64 l = 0; l < k; ++l) bound += std::fabs(double(o.A(i, l)) * o.B(l, j));
              bound = 2.0 * (k + 1) * eps * (bound + std::fabs(want[i + j * m]));
              EXPECT_NEAR(c[i + j * m], want[i + j * m], bound) << set_name(dc.s) << " m=" << m << " n=" << n
                                                                << " k=" << k;
            }
        }
}

}  // namespace
