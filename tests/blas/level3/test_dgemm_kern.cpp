// Double-precision register kernels, remainder kernels and micro-kernel drivers.
//
// Every result is compared bit for bit with a plain scalar model of the stated order:
//   - register kernels (rows in multiples of 4): each element's sum starts at +0.0 and takes the
//     products A(i,r)*B(r,j) in increasing r over 0 .. kpad-1, zero-padded steps included; then
//     the old C is added once (not by the _b0 kernels, which do not read C). All twelve kernels
//     must agree on the same data, whatever the set, the form of B or the alignment of C;
//   - remainder kernels (1 to 3 rows): the group scheme (two-lane accumulators, head p from the
//     address of the fourth column) for every 4 columns, the single-column scheme (blocks of eight
//     steps, per-row accumulator counts 4 / 2,1 / 1,1,1) for the rest;
//   - drivers: rows 0 .. mq-1 by the register model, the rest by the remainder model, the kernel
//     chosen by the B layout, beta == 0 and (vyr) the alignment of C.
// Operands lie in blocks whose last byte ends the heap allocation (the sanitizers see any read
// past them), the caller's B is surrounded by NaN, and the gaps of C around the block hold a
// sentinel that must survive. The reference BLAS checks the driver within a rounding bound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

i64 round4(i64 k) { return (k + 3) / 4 * 4; }

// ---- memory ----

// bytes of storage starting offset bytes past a 64-byte boundary, the last byte of the storage
// being the last byte of its allocation: reading past the end is a sanitizer error. Filled with
// NaN (as doubles, wherever they lie) until written.
class Block {
 public:
  Block(size_t bytes, size_t offset) : bytes_(bytes) {
    void* p = nullptr;
    if (posix_memalign(&p, 64, offset + bytes + (bytes == 0)) != 0) std::abort();
    raw_ = static_cast<unsigned char*>(p);
    base_ = raw_ + offset;
    for (size_t i = 0; i + 8 <= bytes; i += 8) std::memcpy(base_ + i, &nan_v, 8);
  }
  ~Block() { std::free(raw_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  double* data() { return reinterpret_cast<double*>(base_); }
  const double* data() const { return reinterpret_cast<const double*>(base_); }
  // Element i as doubles from the start, whatever the alignment.
  double get(i64 i) const {
    double v;
    std::memcpy(&v, base_ + 8 * i, 8);
    return v;
  }
  void set(i64 i, double v) { std::memcpy(base_ + 8 * i, &v, 8); }

 private:
  unsigned char* raw_ = nullptr;
  unsigned char* base_ = nullptr;
  size_t bytes_;
};

// ---- logical operands ----

// op(A) (m x k) and op(B) (k x n), column-major, the values the kernels multiply.
struct operands {
  i64 m, n, k;
  std::vector<double> a, b;
  double A(i64 i, i64 l) const { return l < k ? a[i + l * m] : 0.0; }  // zero beyond the depth
  double B(i64 l, i64 j) const { return l < k ? b[l + j * k] : 0.0; }
};

operands make_operands(i64 m, i64 n, i64 k, vt::Rng& rng) {
  operands o{m, n, k, std::vector<double>(m * k), std::vector<double>(k * n)};
  rng.fill(o.a.data(), o.a.size());
  rng.fill(o.b.data(), o.b.size());
  return o;
}

// ---- the packed layouts, written plainly ----

// Packed A: panel p (rows 4p .. 4p+3) at p*L, A(4p+r, l) at 4l + r, +0.0 for missing rows and for
// the steps k .. kpad-1. The last panel ends the block; the gap between panels holds NaN.
struct packed_a {
  i64 L, kpad;
  Block buf;
  packed_a(const operands& o, i64 gap)
      : L(4 * round4(o.k) + gap), kpad(round4(o.k)), buf(8 * (((o.m + 3) / 4 - 1) * L + 4 * kpad), 0) {
    for (i64 p = 0; p < (o.m + 3) / 4; ++p)
      for (i64 l = 0; l < kpad; ++l)
        for (i64 r = 0; r < 4; ++r) buf.set(p * L + 4 * l + r, 4 * p + r < o.m ? o.A(4 * p + r, l) : 0.0);
  }
  // The panel holding row i and its place in it.
  double at(i64 i, i64 l) const { return buf.get((i / 4) * L + 4 * l + i % 4); }
};

enum class set { plain, vyr };
i64 tail_width(set s, i64 rc) { return s == set::plain ? rc : (rc == 3 ? 4 : 2); }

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
  packed_b(set s, const operands& o, i64 gap, double pad = 0.0)
      : L(4 * round4(o.k) + gap), kpad(round4(o.k)), buf(8 * length(s, o, 4 * round4(o.k) + gap), 0) {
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
        buf(8 * length(by_cols, o, (by_cols ? o.k : o.n) + ld_extra), offset) {
    for (i64 j = 0; j < o.n; ++j)
      for (i64 l = 0; l < o.k; ++l) buf.set(by_columns ? l + j * ldb : j + l * ldb, o.B(l, j));
  }
  // Address of B(l, j), as the kernels compute it.
  const double* address(i64 l, i64 j) const {
    return buf.data() + (by_columns ? l + j * ldb : j + l * ldb);
  }
};

// C: an m_alloc x (n + 1) array with leading dimension ldc, offset bytes past a 64-byte boundary,
// random inside the m x n block and a sentinel elsewhere (rows m .. ldc-1, column n).
constexpr double sentinel = -7.25e300;
struct c_matrix {
  i64 m, n, ldc;
  vt::Guarded<double> buf;
  c_matrix(i64 m_, i64 n_, i64 ldc_, size_t offset, vt::Rng& rng, bool fill_nan = false)
      : m(m_), n(n_), ldc(ldc_), buf(static_cast<size_t>(ldc_ * (n_ + 1)), offset) {
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        buf[i + j * ldc] = (i < m && j < n) ? (fill_nan ? nan_v : rng.uniform()) : sentinel;
  }
  double& at(i64 i, i64 j) { return buf[i + j * ldc]; }
  double* data() { return buf.data(); }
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

// ---- scalar models of the stated orders ----

// Register kernels: sum from +0.0 over r < kpad in increasing r, then + C once (or the sum alone).
double register_model(const packed_a& pa, i64 i, const operands& o, i64 j, i64 kpad, bool beta_zero, double c_old) {
  double s = 0.0;
  for (i64 r = 0; r < kpad; ++r) s = s + pa.at(i, r) * o.B(r, j);
  return beta_zero ? s : s + c_old;
}

enum class bform { packed, columns, transposed };

// Head length from the decisive address, or -1 for sequential sums.
i64 head_of(bform f, const double* decisive) {
  if (f != bform::columns) return 0;
  const auto addr = reinterpret_cast<std::uintptr_t>(decisive);
  return addr % 16 == 0 ? 0 : addr % 8 == 0 ? 1 : -1;
}

template <class T>
double sequential_sum(const T& t, i64 k) {
  double s = 0.0;
  for (i64 l = 0; l < k; ++l) s = s + t(l);
  return s;
}

// Group scheme: lane 0 starts at the head sum, lane 1 at 0; pairs from p below E; lane 0 + lane 1;
// then the odd last step.
template <class T>
double group_model(const T& t, i64 k, i64 p) {
  if (p < 0 || k < p + 2) return sequential_sum(t, k);
  double lane0 = 0.0, lane1 = 0.0;
  for (i64 l = 0; l < p; ++l) lane0 = lane0 + t(l);
  const i64 e = k - (k - p) % 2;
  for (i64 l = p; l < e; l += 2) {
    lane0 = lane0 + t(l);
    lane1 = lane1 + t(l + 1);
  }
  double s = lane0 + lane1;
  if (e < k) s = s + t(k - 1);
  return s;
}

// Single-column scheme with nacc accumulators: pair q of every eight-step block into accumulator
// q mod nacc, the combination ((0 + 1) + (2 + 3)) or (0 + 1) lane by lane, lane 0 + lane 1, then the
// remaining steps one at a time.
template <class T>
double single_model(const T& t, i64 k, i64 p, int nacc) {
  if (p < 0 || k < p + 8) return sequential_sum(t, k);
  double lane[4][2] = {};
  for (i64 l = 0; l < p; ++l) lane[0][0] = lane[0][0] + t(l);
  const i64 e = k - (k - p) % 8;
  for (i64 l0 = p; l0 < e; l0 += 8)
    for (int q = 0; q < 4; ++q) {
      lane[q % nacc][0] = lane[q % nacc][0] + t(l0 + 2 * q);
      lane[q % nacc][1] = lane[q % nacc][1] + t(l0 + 2 * q + 1);
    }
  double x[2];
  for (int h = 0; h < 2; ++h)
    x[h] = nacc == 4 ? (lane[0][h] + lane[1][h]) + (lane[2][h] + lane[3][h])
           : nacc == 2 ? lane[0][h] + lane[1][h]
                       : lane[0][h];
  double s = x[0] + x[1];
  for (i64 l = e; l < k; ++l) s = s + t(l);
  return s;
}

int accumulators(i64 rows, i64 i) { return rows == 1 ? 4 : (rows == 2 && i == 0 ? 2 : 1); }

// Remainder kernel: element (i, j) of a block of rows (1 to 3) whose first row is row0 of the
// operands; kk is the depth given to the kernel (kpad with packed B); bptr the caller's B (for
// the head addresses), null for packed B.
double remainder_model(const packed_a& pa, i64 row0, i64 rows, i64 i, const operands& o, i64 j, i64 kk, bform f,
                       const callers_b* cb, bool beta_zero, double c_old) {
  auto t = [&](i64 l) { return pa.at(row0 + i, l) * o.B(l, j); };
  const i64 nq = o.n / 4 * 4;
  double s;
  if (j < nq) {
    const i64 p = f == bform::columns ? head_of(f, cb->address(0, j / 4 * 4 + 3)) : 0;
    s = group_model(t, kk, p);
  } else {
    const i64 p = f == bform::columns ? head_of(f, cb->address(0, j)) : 0;
    s = single_model(t, kk, p, accumulators(rows, i));
  }
  return beta_zero ? s : s + c_old;
}

// ---- the exported routines ----

using register_t = decltype(vek_blas_qj_dgemm_ker0_0);
using remainder_t = decltype(vek_blas_qj_dgemm_ker0_pst);
using driver_t = decltype(vek_blas_qj_dgemm_ker0);

struct register_kernel {
  const char* name;
  set s;
  bool b_packed, beta_zero;
  int c_need;  // 0: any C; 1: C 16-byte aligned with ldc even
};

const register_kernel register_kernels[] = {
    {"vek_blas_qj_dgemm_ker0_0", set::plain, true, false, 0},
    {"vek_blas_qj_dgemm_ker0_0_b0", set::plain, true, true, 0},
    {"vek_blas_qj_dgemm_ker0_1", set::plain, false, false, 0},
    {"vek_blas_qj_dgemm_ker0_1_b0", set::plain, false, true, 0},
    {"vek_blas_qj_dgemm_vyr_ker0_0_0", set::vyr, true, false, 1},
    {"vek_blas_qj_dgemm_vyr_ker0_0_0_b0", set::vyr, true, true, 1},
    {"vek_blas_qj_dgemm_vyr_ker0_0_1", set::vyr, true, false, 0},
    {"vek_blas_qj_dgemm_vyr_ker0_0_1_b0", set::vyr, true, true, 0},
    {"vek_blas_qj_dgemm_vyr_ker0_1_0", set::vyr, false, false, 1},
    {"vek_blas_qj_dgemm_vyr_ker0_1_0_b0", set::vyr, false, true, 1},
    {"vek_blas_qj_dgemm_vyr_ker0_1_1", set::vyr, false, false, 0},
    {"vek_blas_qj_dgemm_vyr_ker0_1_1_b0", set::vyr, false, true, 0},
};

register_t* find_register(const register_kernel& rk) { return vt::fn<register_t>(rk.name); }

// Scratch the kernels may use: 64 bytes per inner index (plain), 32 (vyr), ending the allocation.
i64 scratch_bytes(set s, i64 kpad) { return (s == set::plain ? 64 : 32) * kpad; }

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
const c_place c_places[] = {{0, 0}, {0, 4}, {8, 0}, {8, 2}, {0, 1}, {8, 3}};

// One register-kernel call on fresh C, checked against the model; returns C's block.
std::vector<double> run_register(const register_kernel& rk, const operands& o, const packed_a& pa, const packed_b* pb,
                                 const callers_b* cb, char transb, const c_place& cp, vt::Rng& rng,
                                 const std::string& what) {
  const i64 m4 = o.m / 4 * 4;
  c_matrix c(m4, o.n, m4 + cp.ld_extra, cp.offset, rng, rk.beta_zero);
  const std::vector<double> before = c.buf.values();
  const i64 kpad = round4(o.k);
  const i64 kk = rk.b_packed ? kpad : o.k;
  const i64 lda = pa.L;
  const i64 ldb = rk.b_packed ? pb->L : cb->ldb;
  const double* b = rk.b_packed ? pb->buf.data() : cb->buf.data();
  Block work(scratch_bytes(rk.s, kpad), 0);
  // Neither alpha nor beta nor transa is read; transb only for the caller's B.
  find_register(rk)(nullptr, rk.b_packed ? nullptr : &transb, &m4, &o.n, &kk, nullptr, pa.buf.data(), &lda, b, &ldb,
                    nullptr, c.data(), &c.ldc, work.data());
  std::vector<double> out;
  for (i64 j = 0; j < o.n; ++j)
    for (i64 i = 0; i < m4; ++i) {
      const double want = register_model(pa, i, o, j, kpad, rk.beta_zero, before[i + j * c.ldc]);
      EXPECT_BITEQ(c.at(i, j), want) << what << " C(" << i << ", " << j << ")";
      out.push_back(c.at(i, j));
    }
  EXPECT_TRUE(c.outside_intact()) << what;
  return out;
}

// All twelve kernels against the model: sizes across the column tail (n mod 4) and the inner
// unrolling (kpad = 4, 8, 12, 16), every form and spelling of B, C aligned, 8 bytes off and with an
// odd ldc.
TEST(DgemmKernRegister, AllKernelsFollowTheOrder) {
  vt::Rng rng(101);
  const char spellings[] = {'N', 'n', 'T', 't', 'C', 'c'};
  int spelling = 0;
  for (i64 m : {4, 8, 12})
    for (i64 n = 0; n <= 9; ++n)
      for (i64 k = 1; k <= 13; ++k) {
        if (m == 12 && k % 3 != 0) continue;
        const operands o = make_operands(m, n, k, rng);
        const packed_a pa(o, k % 2 == 0 ? 0 : 8);
        const packed_b pb_plain(set::plain, o, k % 3 == 0 ? 8 : 0);
        const packed_b pb_vyr(set::vyr, o, k % 3 == 0 ? 8 : 0, nan_v);
        const char tb = spellings[spelling++ % 6];
        const bool by_cols = (tb & ~0x20) == 'N';
        const callers_b cb(o, by_cols, k % 2, (k % 4 == 1) ? 8 : 0);
        for (const c_place& cp : c_places)
          for (const register_kernel& rk : register_kernels) {
            if (rk.c_need == 1 && (cp.offset % 16 != 0 || (m + cp.ld_extra) % 2 != 0)) continue;
            char extra[96];
            std::snprintf(extra, sizeof extra, "transb=%c c_off=%zu ldc=%lld", tb, cp.offset,
                          (long long)(m + cp.ld_extra));
            run_register(rk, o, pa, rk.s == set::plain ? &pb_plain : &pb_vyr, &cb, tb, cp, rng,
                         where(rk.name, m, n, k, extra));
          }
      }
}

// The same data gives the same bits in all twelve kernels (the model aside).
TEST(DgemmKernRegister, TwelveKernelsAgree) {
  vt::Rng rng(7);
  for (i64 n : {1, 3, 4, 6, 9})
    for (i64 k : {1, 4, 7, 8, 17}) {
      const operands o = make_operands(8, n, k, rng);
      const packed_a pa(o, 0);
      const packed_b pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
      const callers_b cols(o, true, 1, 8), trans(o, false, 3, 0);
      std::vector<double> first;
      for (const register_kernel& rk : register_kernels)
        for (const callers_b* cb : {&cols, &trans}) {
          if (rk.beta_zero) continue;
          vt::Rng same(99);  // the same C each time
          const c_place cp{0, 2};
          std::vector<double> got = run_register(rk, o, pa, rk.s == set::plain ? &pb_plain : &pb_vyr, cb,
                                                 cb->by_columns ? 'N' : 'T', cp, same, where(rk.name, 8, n, k, ""));
          if (first.empty()) first = got;
          ASSERT_EQ(got.size(), first.size());
          for (size_t e = 0; e < got.size(); ++e) EXPECT_BITEQ(got[e], first[e]) << rk.name << " element " << e;
        }
    }
}

// _b0 kernels on a C full of NaN store the product alone; a sum of -0.0 products is +0.0.
TEST(DgemmKernRegister, BetaZeroKernelsDoNotReadC) {
  vt::Rng rng(3);
  operands o = make_operands(4, 5, 6, rng);
  for (double& v : o.a) v = -std::fabs(v);
  for (i64 l = 0; l < o.k; ++l) o.b[l + 0 * o.k] = 0.0;  // column 0: every product is -0.0
  const packed_a pa(o, 0);
  const packed_b pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
  const callers_b cb(o, true, 0, 0);
  for (const register_kernel& rk : register_kernels) {
    if (!rk.beta_zero) continue;
    const c_place cp{0, 0};
    std::vector<double> got =
        run_register(rk, o, pa, rk.s == set::plain ? &pb_plain : &pb_vyr, &cb, 'N', cp, rng, rk.name);
    for (i64 i = 0; i < 4; ++i) EXPECT_BITEQ(got[i], 0.0) << rk.name << " row " << i;
    for (double v : got) EXPECT_FALSE(std::isnan(v)) << rk.name;
  }
}

// n = 0 reads and writes nothing (B and the scratch may be null).
TEST(DgemmKernRegister, NoColumnsNoWork) {
  vt::Rng rng(5);
  const operands o = make_operands(4, 0, 4, rng);
  const packed_a pa(o, 0);
  for (const register_kernel& rk : register_kernels) {
    c_matrix c(4, 0, 4, 0, rng);
    const i64 m = 4, n = 0, k = 4, lda = pa.L, ldb = 4;
    const char tb = 'N';
    find_register(rk)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda, nullptr, &ldb, nullptr, c.data(), &c.ldc,
                      nullptr);
    EXPECT_TRUE(c.outside_intact()) << rk.name;
  }
}

// The vyr kernels that copy the caller's B leave in the scratch the copy of the last slice, in
// the packed layout of its width: 4 values per step for 4 or 3 columns, 2 for 2 or 1, pads and
// the steps k .. kpad-1 at +0.0. The packed-B vyr kernels need no scratch at all.
TEST(DgemmKernRegister, VyrScratchHoldsTheLastSlice) {
  vt::Rng rng(11);
  for (i64 n : {4, 5, 6, 7, 8})
    for (i64 k : {1, 5, 8}) {
      const operands o = make_operands(4, n, k, rng);
      const packed_a pa(o, 0);
      const callers_b cb(o, false, 2, 0);
      const i64 kpad = round4(k), m = 4, lda = pa.L;
      const i64 j0 = (n - 1) / 4 * 4, rc = n - j0, w = rc == 3 || rc == 4 ? 4 : 2;
      Block work(32 * kpad, 0);
      c_matrix c(4, n, 4, 0, rng);
      const char tb = 'T';
      VEK_FN(vek_blas_qj_dgemm_vyr_ker0_1_0)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda, cb.buf.data(),
                                             &cb.ldb, nullptr, c.data(), &c.ldc, work.data());
      for (i64 r = 0; r < kpad; ++r)
        for (i64 q = 0; q < w; ++q)
          EXPECT_BITEQ(work.get(w * r + q), q < rc ? o.B(r, j0 + q) : 0.0) << "n=" << n << " k=" << k;
      // Packed B, no scratch.
      const packed_b pb(set::vyr, o, 0);
      const i64 ldb = pb.L;
      VEK_FN(vek_blas_qj_dgemm_vyr_ker0_0_1)(nullptr, nullptr, &m, &n, &kpad, nullptr, pa.buf.data(), &lda,
                                             pb.buf.data(), &ldb, nullptr, c.data(), &c.ldc, nullptr);
      EXPECT_TRUE(c.outside_intact());
    }
}

// Infinite or NaN values in the pad lanes of the vyr partial panel never reach C.
TEST(DgemmKernRegister, PadLanesNeverReachC) {
  vt::Rng rng(13);
  for (i64 n : {1, 3, 5, 7})
    for (double pad : {nan_v, inf_v}) {
      const operands o = make_operands(8, n, 6, rng);
      const packed_a pa(o, 0);
      const packed_b pb(set::vyr, o, 0, pad);
      for (const register_kernel& rk : register_kernels)
        if (rk.s == set::vyr && rk.b_packed)
          run_register(rk, o, pa, &pb, nullptr, 'N', c_place{0, 0}, rng, where(rk.name, 8, n, 6, "pads"));
    }
}

// ---- remainder kernels ----

struct b_case {
  bform f;
  size_t offset;  // caller's B: bytes past a 64-byte boundary (4: not on an 8-byte boundary)
  i64 ld_extra;
};
const b_case b_cases[] = {
    {bform::packed, 0, 0},     {bform::columns, 0, 0},    {bform::columns, 8, 0},    {bform::columns, 0, 1},
    {bform::columns, 8, 1},    {bform::columns, 4, 0},    {bform::columns, 4, 1},    {bform::transposed, 0, 0},
    {bform::transposed, 8, 3},
};

// Every row count, every column count through two groups and the single columns, depths through
// every scheme boundary (group: k >= p + 2; single: k >= p + 8, blocks of eight), every form of B
// and every head address, both sets, beta zero and not.
TEST(DgemmKernRemainder, FollowsTheStatedOrder) {
  vt::Rng rng(202);
  remainder_t* kernels[2] = {VEK_FN(vek_blas_qj_dgemm_ker0_pst), VEK_FN(vek_blas_qj_dgemm_vyr_ker0_pst)};
  const char* names[2] = {"ker0_pst", "vyr_ker0_pst"};
  int spell = 0;
  for (i64 rows = 1; rows <= 3; ++rows)
    for (i64 n = 1; n <= 9; ++n)
      for (i64 k = 1; k <= 20; ++k) {
        const operands o = make_operands(rows, n, k, rng);
        const packed_a pa(o, 0);
        for (const b_case& bc : b_cases)
          for (int si = 0; si < 2; ++si) {
            const set s = si == 0 ? set::plain : set::vyr;
            const bool beta_zero = (k + n + si) % 2 == 0;
            const double beta = beta_zero ? ((k & 2) ? -0.0 : 0.0) : ((k & 2) ? nan_v : 1.0);
            const i64 kpad = round4(k);
            const i64 kk = bc.f == bform::packed ? kpad : k;
            const packed_b pb(s, o, 0, nan_v);
            const char tb = bc.f == bform::columns ? "Nn"[spell++ % 2] : "TtCc"[spell++ % 4];
            const callers_b cb(o, bc.f == bform::columns, bc.ld_extra, bc.offset);
            const double* b = bc.f == bform::packed ? pb.buf.data() : cb.buf.data();
            const i64 ldb = bc.f == bform::packed ? pb.L : cb.ldb;
            const int32_t layout = bc.f == bform::packed ? 2 : 3;
            c_matrix c(rows, n, rows + 1, 8 * (k % 2), rng, beta_zero);
            const std::vector<double> before = c.buf.values();
            kernels[si](nullptr, bc.f == bform::packed ? nullptr : &tb, &rows, &n, &kk, nullptr, pa.buf.data(), nullptr,
                        b, &ldb, &beta, c.data(), &c.ldc, layout);
            char extra[96];
            std::snprintf(extra, sizeof extra, "form=%d b_off=%zu ldb=%lld transb=%c beta=%g", int(bc.f), bc.offset,
                          (long long)ldb, tb, beta);
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < rows; ++i) {
                const double want = remainder_model(pa, 0, rows, i, o, j, kk, bc.f, &cb, beta_zero,
                                                    before[i + j * c.ldc]);
                ASSERT_BITEQ(c.at(i, j), want) << where(names[si], rows, n, k, extra) << " C(" << i << ", " << j << ")";
              }
            ASSERT_TRUE(c.outside_intact()) << where(names[si], rows, n, k, extra);
          }
      }
}

// The worked examples of the head rule, k = 5: with the fourth column at 8 mod 16 the group sum
// is (((0 + t0) + t1) + t3) + ((0 + t2) + t4); at a multiple of 16, (((0 + t0) + t2) + ((0 + t1) +
// t3)) + t4. Values are chosen so that the two orders round differently.
TEST(DgemmKernRemainder, HeadFollowsTheFourthColumn) {
  const double t[5] = {1.0, 1e-16, 1.0, -1.0, 3e-16};
  for (size_t offset : {size_t{0}, size_t{8}}) {
    // One row, four columns; ldb = 6 keeps every column's alignment equal to the first one's.
    operands o{1, 4, 5, std::vector<double>(5, 1.0), std::vector<double>(20)};
    for (i64 j = 0; j < 4; ++j)
      for (i64 l = 0; l < 5; ++l) o.b[l + j * 5] = t[l];
    const packed_a pa(o, 0);
    const callers_b cb(o, true, 1, offset);
    vt::Rng rng(1);
    c_matrix c(1, 4, 1, 0, rng, true);
    const i64 rows = 1, n = 4, k = 5, ldb = cb.ldb;
    const double beta = 0.0;
    const char tb = 'N';
    VEK_FN(vek_blas_qj_dgemm_ker0_pst)(nullptr, &tb, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, cb.buf.data(), &ldb,
                                       &beta, c.data(), &c.ldc, 3);
    const bool fourth_off16 = reinterpret_cast<std::uintptr_t>(cb.address(0, 3)) % 16 == 8;
    const double want = fourth_off16 ? (((0.0 + t[0]) + t[1]) + t[3]) + ((0.0 + t[2]) + t[4])
                                     : (((0.0 + t[0]) + t[2]) + ((0.0 + t[1]) + t[3])) + t[4];
    for (i64 j = 0; j < 4; ++j) EXPECT_BITEQ(c.at(0, j), want) << "offset " << offset;
  }
}

// k = 0: every sum is +0.0; m or n not positive: nothing is touched.
TEST(DgemmKernRemainder, EmptyDepthAndQuickReturns) {
  vt::Rng rng(17);
  const operands o = make_operands(3, 5, 1, rng);
  const packed_a pa(o, 0);
  const packed_b pb(set::plain, o, 0);
  for (double beta : {0.0, 1.0}) {
    c_matrix c(3, 5, 3, 0, rng);
    const std::vector<double> before = c.buf.values();
    const i64 rows = 3, n = 5, k = 0, ldb = pb.L;
    VEK_FN(vek_blas_qj_dgemm_ker0_pst)(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(),
                                       &ldb, &beta, c.data(), &c.ldc, 2);
    for (i64 j = 0; j < 5; ++j)
      for (i64 i = 0; i < 3; ++i) EXPECT_BITEQ(c.at(i, j), beta == 0.0 ? 0.0 : 0.0 + before[i + j * 3]);
  }
  const std::pair<i64, i64> empty[] = {{0, 4}, {-1, 4}, {3, 0}, {3, -2}};
  for (const auto& [rows, n] : empty) {
    c_matrix c(3, 4, 3, 0, rng);
    const std::vector<double> before = c.buf.values();
    const i64 k = 4, ldb = pb.L;
    const double beta = 0.0;
    VEK_FN(vek_blas_qj_dgemm_vyr_ker0_pst)(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr,
                                           pb.buf.data(), &ldb, &beta, c.data(), &c.ldc, 2);
    const std::vector<double> after = c.buf.values();
    for (size_t e = 0; e < after.size(); ++e) ASSERT_BITEQ(after[e], before[e]) << "m=" << rows << " n=" << n;
  }
}

// ---- drivers ----

struct driver_case {
  set s;
  bform f;
  char transb;
};

// One driver call checked against the register model (rows below mq) and the remainder model.
void check_driver(const driver_case& dc, const operands& o, double beta, const c_place& cp, vt::Rng& rng,
                  bool nan_c = false) {
  driver_t* driver = dc.s == set::plain ? VEK_FN(vek_blas_qj_dgemm_ker0) : VEK_FN(vek_blas_qj_dgemm_ker0_vyr);
  const bool beta_zero = beta == 0.0;
  const i64 kpad = round4(o.k);
  const packed_a pa(o, 8);
  const packed_b pb(dc.s, o, 4, nan_v);
  const callers_b cb(o, dc.f == bform::columns, 1, 8 * (o.k % 2));
  const bool packed = dc.f == bform::packed;
  const i64 kk = packed ? kpad : o.k;
  const i64 ldb = packed ? pb.L : cb.ldb;
  const i64 lda = pa.L;
  c_matrix c(o.m, o.n, o.m + cp.ld_extra, cp.offset, rng, nan_c);
  const std::vector<double> before = c.buf.values();
  Block work(scratch_bytes(dc.s, kpad) + 4096, 0);
  driver(nullptr, &dc.transb, &o.m, &o.n, &kk, nullptr, pa.buf.data(), &lda, packed ? pb.buf.data() : cb.buf.data(),
         &ldb, &beta, c.data(), &c.ldc, work.data(), packed ? 2 : 3);
  const i64 mq = o.m / 4 * 4;
  char extra[128];
  std::snprintf(extra, sizeof extra, "set=%d form=%d transb=%c beta=%g c_off=%zu ldc=%lld", int(dc.s), int(dc.f),
                dc.transb, beta, cp.offset, (long long)c.ldc);
  for (i64 j = 0; j < o.n; ++j)
    for (i64 i = 0; i < o.m; ++i) {
      const double old = before[i + j * c.ldc];
      const double want = i < mq ? register_model(pa, i, o, j, kpad, beta_zero, old)
                                 : remainder_model(pa, mq, o.m - mq, i - mq, o, j, kk, dc.f, &cb, beta_zero, old);
      ASSERT_BITEQ(c.at(i, j), want) << where("driver", o.m, o.n, o.k, extra) << " C(" << i << ", " << j << ")";
    }
  ASSERT_TRUE(c.outside_intact()) << where("driver", o.m, o.n, o.k, extra);
}

const driver_case driver_cases[] = {
    {set::plain, bform::packed, 'N'}, {set::plain, bform::columns, 'n'}, {set::plain, bform::transposed, 'T'},
    {set::vyr, bform::packed, 'T'},   {set::vyr, bform::columns, 'N'},   {set::vyr, bform::transposed, 'c'},
};

// Row counts across the split (mq = 0, rm = 0, both), columns across the tail, depths across the
// unrolling and the remainder schemes; beta +0, -0 (store), 1, 2 and NaN (add: never multiplied);
// C aligned, 8 bytes off and with odd ldc (the vyr driver's choice).
TEST(DgemmKernDriver, SplitsRowsAndChoosesKernels) {
  vt::Rng rng(303);
  const double betas[] = {1.0, 0.0, -0.0, 2.0, nan_v};
  int round = 0;
  for (const driver_case& dc : driver_cases)
    for (i64 m = 1; m <= 13; ++m)
      for (i64 n : {1, 2, 3, 4, 5, 8, 9})
        for (i64 k : {1, 3, 4, 5, 8, 9, 13}) {
          const operands o = make_operands(m, n, k, rng);
          const c_place& cp = c_places[round % 6];
          check_driver(dc, o, betas[round++ % 5], cp, rng);
        }
}

// beta zero: a NaN already in C disappears; beta NaN: C is read and the product added to it.
TEST(DgemmKernDriver, BetaZeroOverwritesNaNAndNaNBetaAccumulates) {
  vt::Rng rng(404);
  for (const driver_case& dc : driver_cases)
    for (i64 m : {3, 4, 7}) {
      const operands o = make_operands(m, 6, 5, rng);
      check_driver(dc, o, 0.0, c_place{0, 0}, rng, true);
      check_driver(dc, o, -0.0, c_place{8, 1}, rng, true);
      check_driver(dc, o, nan_v, c_place{0, 0}, rng);
    }
}

// ---- against the reference BLAS ----

// The driver on the caller's B (b_layout 3, as loop strategies 4 and 16 call it) and on packed B
// matches dgemm of the reference BLAS (alpha 1, beta 1) within a rounding-error bound.
TEST(DgemmKernOracle, MatchesReferenceDgemm) {
  auto ref = oracle::get<decltype(vek_blas_qj_dgemm_pst)>(oracle::lib::ref64, "dgemm_");
  vt::Rng rng(505);
  const double eps = std::numeric_limits<double>::epsilon();
  for (const driver_case& dc : driver_cases)
    for (i64 m : {5, 16, 23})
      for (i64 n : {7, 12})
        for (i64 k : {9, 32}) {
          const operands o = make_operands(m, n, k, rng);
          const packed_a pa(o, 0);
          const packed_b pb(dc.s, o, 0);
          const callers_b cb(o, dc.f == bform::columns, 0, 0);
          const bool packed = dc.f == bform::packed;
          const i64 kk = packed ? round4(k) : k, lda = pa.L, ldb = packed ? pb.L : cb.ldb;
          std::vector<double> c(m * n), want(m * n);
          rng.fill(c.data(), c.size());
          want = c;
          const double one = 1.0;
          driver_t* driver = dc.s == set::plain ? VEK_FN(vek_blas_qj_dgemm_ker0) : VEK_FN(vek_blas_qj_dgemm_ker0_vyr);
          Block work(scratch_bytes(dc.s, round4(k)), 0);
          driver(nullptr, &dc.transb, &m, &n, &kk, &one, pa.buf.data(), &lda, packed ? pb.buf.data() : cb.buf.data(),
                 &ldb, &one, c.data(), &m, work.data(), packed ? 2 : 3);
          const char na = 'N', nb = 'N';
          ref(&na, &nb, &m, &n, &k, &one, o.a.data(), &m, o.b.data(), &k, &one, want.data(), &m);
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) {
              double bound = 0.0;
              for (i64 l = 0; l < k; ++l) bound += std::fabs(o.A(i, l) * o.B(l, j));
              bound = 2.0 * (k + 1) * eps * (bound + std::fabs(want[i + j * m]));
              EXPECT_NEAR(c[i + j * m], want[i + j * m], bound) << "m=" << m << " n=" << n << " k=" << k;
            }
        }
}

}  // namespace
