// Tests of the GEMM register kernels, remainder kernels and micro-kernel drivers, shared by both
// precisions.
//
// Every result is compared bit for bit with a plain scalar model of the order: each element's sum
// starts at +0.0 and takes the rounded products A(i,r)*B(r,j) in increasing r over 0 .. kpad-1 in
// the register kernels (zero-padded steps included), then the old C is added once (the _b0
// kernels and a zero beta store the sum alone). So all twelve register kernels agree on the same
// data, whatever the set, the form of B or the alignment of C. The remainder kernels follow the
// precision's own remainder order (the traits' remainder_sum), and the drivers follow the register
// model for rows 0 .. mr-1 and the remainder model for the rest.
//
// Operands lie in blocks whose last byte ends the heap allocation (the sanitizers see any access
// past them), the gaps between panels and around the caller's B hold NaN, the pad lanes of B hold
// NaN or infinity, the gaps of C around the block hold a sentinel that must survive, and the
// scratch is fenced by canaries (poisoned under the address sanitizer). The reference BLAS checks
// the drivers within a rounding bound.
//
// The tests are type-parameterised over a traits struct that a precision's test program defines
// and instantiates them with (GEMM_KERN_TESTS(Prefix, Traits)). The traits hold:
//   value, precision           the element type (its export letter from vt::value), "double" or "single"
//   register_fn, remainder_fn, driver_fn, gemm_fn   the export types
//   panel_rows                 rows of a packed A panel (the register kernels' row block)
//   lane(set, r)               the lane of row r within a panel of the set
//   missing_row_pad()          the value the tests put in the lanes of rows beyond m
//   max_remainder_rows, remainder_depth_max, remainder_skip(rows, n, k)
//   b_cases[]                  the caller's B placements the remainder kernels see
//   c_places[6]                C placements of the register and driver tests
//   driver_rows[], driver_depths[], beta_nan_rows[3]
//   driver_scratch_extra       bytes of scratch the drivers get beyond the kernels' need
//   remainder_sum(t, kk, rows, i, j, n, f, cb)   the remainder kernels' order of the products t(l)
#ifndef VEK_TEST_GEMM_KERN_TESTING_HPP
#define VEK_TEST_GEMM_KERN_TESTING_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GEMM_KERN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GEMM_KERN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define GEMM_KERN_POISON(p, n) ((void)(p), (void)(n))
#define GEMM_KERN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace gemm_kern_testing {

using vt::i64;

template <class T>
constexpr T nan_v = std::numeric_limits<T>::quiet_NaN();
template <class T>
constexpr T inf_v = std::numeric_limits<T>::infinity();

inline i64 round4(i64 k) { return k > 0 ? (k + 3) / 4 * 4 : 0; }

enum class set { plain, vyr };
inline const char* set_name(set s) { return s == set::plain ? "plain" : "vyr"; }
inline i64 tail_width(set s, i64 rc) { return s == set::plain ? rc : (rc == 3 ? 4 : 2); }

enum class bform { packed, columns, transposed };

// "vek_blas_qj_<letter>gemm_<suffix>", found through the loader.
template <class P, class F>
F* op(const char* suffix) {
  return vt::fn<F>((std::string("vek_blas_qj_") + vt::value<typename P::value>::letter + "gemm_" + suffix).c_str());
}

// ---- memory ----

// bytes of storage starting offset bytes past a 64-byte boundary, the last byte of the storage
// being the last byte of its allocation: reading past the end is a sanitizer error. Filled with
// NaN (as T, wherever they lie) until written; elements are reached by memcpy, so that any byte
// offset is allowed.
template <class T>
class Block {
 public:
  Block(size_t bytes, size_t offset) {
    void* p = nullptr;
    if (posix_memalign(&p, 64, offset + bytes + (bytes == 0)) != 0) std::abort();
    raw_ = static_cast<unsigned char*>(p);
    base_ = raw_ + offset;
    const T nan = nan_v<T>;
    for (size_t i = 0; i + sizeof(T) <= bytes; i += sizeof(T)) std::memcpy(base_ + i, &nan, sizeof(T));
  }
  ~Block() { std::free(raw_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  T* data() { return reinterpret_cast<T*>(base_); }
  const T* data() const { return reinterpret_cast<const T*>(base_); }
  T get(i64 i) const {
    T v;
    std::memcpy(&v, base_ + sizeof(T) * i, sizeof(T));
    return v;
  }
  void set(i64 i, T v) { std::memcpy(base_ + sizeof(T) * i, &v, sizeof(T)); }

 private:
  unsigned char* raw_ = nullptr;
  unsigned char* base_ = nullptr;
};

// The scratch the kernels may use, full of NaN (a strip step left unwritten shows in C), ending
// its allocation, with a canary zone before it and after it: natively a write outside shows in
// intact(), under the address sanitizer any access outside is reported at once.
template <class T>
class Scratch {
 public:
  static constexpr size_t fence = 64;
  static constexpr unsigned char canary = 0xA5;
  explicit Scratch(size_t bytes) : bytes_(bytes) {
    void* p = nullptr;
    if (posix_memalign(&p, 64, fence + bytes + fence) != 0) std::abort();
    raw_ = static_cast<unsigned char*>(p);
    std::memset(raw_, canary, fence + bytes + fence);
    const T nan = nan_v<T>;
    for (size_t i = 0; i + sizeof(T) <= bytes; i += sizeof(T)) std::memcpy(raw_ + fence + i, &nan, sizeof(T));
    GEMM_KERN_POISON(raw_, fence);
    GEMM_KERN_POISON(raw_ + fence + bytes, fence);
  }
  ~Scratch() {
    GEMM_KERN_UNPOISON(raw_, fence + bytes_ + fence);
    std::free(raw_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* data() { return reinterpret_cast<T*>(raw_ + fence); }
  T get(i64 i) const {
    T v;
    std::memcpy(&v, raw_ + fence + sizeof(T) * i, sizeof(T));
    return v;
  }
  bool intact() const {
    GEMM_KERN_UNPOISON(raw_, fence);
    GEMM_KERN_UNPOISON(raw_ + fence + bytes_, fence);
    bool ok = true;
    for (size_t i = 0; i < fence; ++i) ok = ok && raw_[i] == canary && raw_[fence + bytes_ + i] == canary;
    GEMM_KERN_POISON(raw_, fence);
    GEMM_KERN_POISON(raw_ + fence + bytes_, fence);
    return ok;
  }

 private:
  unsigned char* raw_ = nullptr;
  size_t bytes_;
};

// Scratch the register kernels may use: 64 bytes per inner index (plain), 32 (vyr).
inline size_t scratch_bytes(set s, i64 kpad) { return size_t((s == set::plain ? 64 : 32) * kpad); }

// ---- logical operands ----

// op(A) (m x k) and op(B) (k x n), column-major: the values the kernels multiply.
template <class T>
struct operands {
  i64 m, n, k;
  std::vector<T> a, b;
  T A(i64 i, i64 l) const { return l < k ? a[i + l * m] : T(0); }  // zero beyond the depth
  T B(i64 l, i64 j) const { return l < k ? b[l + j * k] : T(0); }
};

template <class T>
operands<T> make_operands(i64 m, i64 n, i64 k, vt::Rng& rng) {
  operands<T> o{m, n, k, std::vector<T>(m * k), std::vector<T>(k * n)};
  rng.fill(o.a.data(), o.a.size());
  rng.fill(o.b.data(), o.b.size());
  return o;
}

// ---- the packed layouts, written plainly ----

// Packed A: panel p (rows R*p .. R*p+R-1, R = P::panel_rows) at p*L, A(R*p+r, l) at R*l +
// lane(r); +0.0 at the steps k .. kpad-1; the lanes of rows beyond m hold pad. The last panel ends
// the block; the gap between panels holds NaN.
template <class P>
struct packed_a {
  using T = typename P::value;
  static constexpr i64 R = P::panel_rows;
  set s;
  i64 L, kpad;
  Block<T> buf;
  packed_a(set s_, const operands<T>& o, i64 gap, T pad)
      : s(s_), L(R * round4(o.k) + gap), kpad(round4(o.k)),
        buf(sizeof(T) * (((o.m + R - 1) / R - 1) * L + R * kpad), 0) {
    for (i64 p = 0; p < (o.m + R - 1) / R; ++p)
      for (i64 l = 0; l < kpad; ++l)
        for (i64 r = 0; r < R; ++r)
          buf.set(p * L + R * l + P::lane(s, r), R * p + r < o.m ? o.A(R * p + r, l) : pad);
  }
  packed_a(set s_, const operands<T>& o, i64 gap) : packed_a(s_, o, gap, P::missing_row_pad()) {}
  // The value of row i at step l, where the kernels find it.
  T at(i64 i, i64 l) const { return buf.get((i / R) * L + R * l + P::lane(s, i % R)); }
};

// Packed B: full panel q at q*L, B(l, 4q+c) at 4l + c; the partial panel of rc columns is
// tail_width values wide, its pad lanes holding pad (the kernels must not let them reach C).
template <class T>
struct packed_b {
  i64 L, kpad;
  Block<T> buf;
  static i64 length(set s, const operands<T>& o, i64 L) {
    const i64 kp = round4(o.k), full = o.n / 4, rc = o.n % 4;
    const i64 panels = full + (rc != 0);
    return panels == 0 ? 0 : (panels - 1) * L + (rc != 0 ? tail_width(s, rc) : 4) * kp;
  }
  packed_b(set s, const operands<T>& o, i64 gap, T pad = T(0))
      : L(4 * round4(o.k) + gap), kpad(round4(o.k)), buf(sizeof(T) * length(s, o, 4 * round4(o.k) + gap), 0) {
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
template <class T>
struct callers_b {
  bool by_columns;
  i64 ldb;
  Block<T> buf;
  static i64 length(bool by_columns, const operands<T>& o, i64 ldb) {
    if (o.k == 0 || o.n == 0) return 0;
    return by_columns ? (o.k - 1) + (o.n - 1) * ldb + 1 : (o.n - 1) + (o.k - 1) * ldb + 1;
  }
  callers_b(const operands<T>& o, bool by_cols, i64 ld_extra, size_t offset)
      : by_columns(by_cols),
        ldb((by_cols ? o.k : o.n) + ld_extra),
        buf(sizeof(T) * length(by_cols, o, (by_cols ? o.k : o.n) + ld_extra), offset) {
    for (i64 j = 0; j < o.n; ++j)
      for (i64 l = 0; l < o.k; ++l) buf.set(by_columns ? l + j * ldb : j + l * ldb, o.B(l, j));
  }
  // Address of B(l, j), as the kernels compute it.
  const T* address(i64 l, i64 j) const { return buf.data() + (by_columns ? l + j * ldb : j + l * ldb); }
};

// C: an ldc x (n + 1) array offset bytes past a 64-byte boundary, random (or NaN) inside the
// m x n block and a sentinel elsewhere (rows m .. ldc-1, column n).
template <class T>
constexpr T sentinel = sizeof(T) == 8 ? T(-7.25e300) : T(-7.25e30f);

template <class T>
struct c_matrix {
  i64 m, n, ldc;
  vt::Guarded<T> buf;
  c_matrix(i64 m_, i64 n_, i64 ldc_, size_t offset, vt::Rng& rng, bool fill_nan = false)
      : m(m_), n(n_), ldc(ldc_), buf(static_cast<size_t>(ldc_ * (n_ + 1)), offset) {
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        buf[i + j * ldc] = (i < m && j < n) ? (fill_nan ? nan_v<T> : T(rng.uniform())) : sentinel<T>;
  }
  T& at(i64 i, i64 j) { return buf[i + j * ldc]; }
  T* data() { return buf.data(); }
  // Nothing outside the m x n block (gap rows, the extra column, the canaries) was written.
  ::testing::AssertionResult outside_intact() const {
    if (!buf.canaries_intact()) return ::testing::AssertionFailure() << "canary overwritten";
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        if (!(i < m && j < n) && !vt::same_bits(buf[i + j * ldc], sentinel<T>))
          return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") outside the block written";
    return ::testing::AssertionSuccess();
  }
};

// ---- scalar models ----

// Products t(0) .. t(k-1) summed one at a time from +0.0.
template <class T, class F>
T sequential_sum(const F& t, i64 k) {
  T s = T(0);
  for (i64 l = 0; l < k; ++l) s = s + t(l);
  return s;
}

// Register kernels: sum from +0.0 over r < kpad in increasing r, then + C once (or the sum alone).
template <class P>
typename P::value register_model(const packed_a<P>& pa, i64 i, const operands<typename P::value>& o, i64 j, i64 kpad,
                                 bool beta_zero, typename P::value c_old) {
  using T = typename P::value;
  const T s = sequential_sum<T>([&](i64 r) { return T(pa.at(i, r) * o.B(r, j)); }, kpad);
  return beta_zero ? s : s + c_old;
}

// Remainder kernel: element (i, j) of a block of rows whose first row is row0 of the operands;
// kk is the depth given to the kernel (kpad with packed B); cb the caller's B (for the precision
// whose order depends on its addresses).
template <class P>
typename P::value remainder_model(const packed_a<P>& pa, i64 row0, i64 rows, i64 i,
                                  const operands<typename P::value>& o, i64 j, i64 kk, bform f,
                                  const callers_b<typename P::value>* cb, bool beta_zero, typename P::value c_old) {
  using T = typename P::value;
  auto t = [&](i64 l) { return T(pa.at(row0 + i, l) * o.B(l, j)); };
  const T s = P::remainder_sum(t, kk, rows, i, j, o.n, f, cb);
  return beta_zero ? s : s + c_old;
}

inline std::string where(const char* name, i64 m, i64 n, i64 k, const char* extra) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s m=%lld n=%lld k=%lld %s", name, (long long)m, (long long)n, (long long)k, extra);
  return buf;
}

// ---- the register kernels ----

struct register_kernel {
  const char* suffix;
  set s;
  bool b_packed, beta_zero;
  bool c_aligned;  // needs C 16-byte aligned and ldc a multiple of 16 bytes
};

inline const register_kernel register_kernels[] = {
    {"ker0_0", set::plain, true, false, false},       {"ker0_0_b0", set::plain, true, true, false},
    {"ker0_1", set::plain, false, false, false},      {"ker0_1_b0", set::plain, false, true, false},
    {"vyr_ker0_0_0", set::vyr, true, false, true},    {"vyr_ker0_0_0_b0", set::vyr, true, true, true},
    {"vyr_ker0_0_1", set::vyr, true, false, false},   {"vyr_ker0_0_1_b0", set::vyr, true, true, false},
    {"vyr_ker0_1_0", set::vyr, false, false, true},   {"vyr_ker0_1_0_b0", set::vyr, false, true, true},
    {"vyr_ker0_1_1", set::vyr, false, false, false},  {"vyr_ker0_1_1_b0", set::vyr, false, true, false},
};

struct c_place {
  size_t offset;  // bytes past a 64-byte boundary
  i64 ld_extra;   // ldc = rows + ld_extra
};
template <class T>
bool aligned_place(const c_place& cp, i64 rows) {
  return cp.offset % 16 == 0 && (rows + cp.ld_extra) % i64(16 / sizeof(T)) == 0;
}

// One register-kernel call on fresh C, checked against the model; returns C's block.
template <class P>
std::vector<typename P::value> run_register(const register_kernel& rk, const operands<typename P::value>& o,
                                            const packed_a<P>& pa, const packed_b<typename P::value>* pb,
                                            const callers_b<typename P::value>* cb, char transb, const c_place& cp,
                                            vt::Rng& rng, const std::string& what) {
  using T = typename P::value;
  const i64 mr = o.m / P::panel_rows * P::panel_rows;
  c_matrix<T> c(mr, o.n, mr + cp.ld_extra, cp.offset, rng, rk.beta_zero);
  const std::vector<T> before = c.buf.values();
  const i64 kpad = round4(o.k);
  const i64 kk = rk.b_packed ? kpad : o.k;
  const i64 lda = pa.L;
  const i64 ldb = rk.b_packed ? pb->L : cb->ldb;
  const T* b = rk.b_packed ? pb->buf.data() : cb->buf.data();
  Scratch<T> work(scratch_bytes(rk.s, kpad));
  // Neither alpha nor beta nor transa is read; transb only for the caller's B.
  op<P, typename P::register_fn>(rk.suffix)(nullptr, rk.b_packed ? nullptr : &transb, &mr, &o.n, &kk, nullptr,
                                            pa.buf.data(), &lda, b, &ldb, nullptr, c.data(), &c.ldc, work.data());
  EXPECT_TRUE(work.intact()) << what << ": written outside the scratch";
  std::vector<T> out;
  for (i64 j = 0; j < o.n; ++j)
    for (i64 i = 0; i < mr; ++i) {
      const T want = register_model(pa, i, o, j, kpad, rk.beta_zero, before[i + j * c.ldc]);
      EXPECT_BITEQ(c.at(i, j), want) << what << " C(" << i << ", " << j << ")";
      out.push_back(c.at(i, j));
    }
  EXPECT_TRUE(c.outside_intact()) << what;
  return out;
}

template <class P>
struct Register : ::testing::Test {};
TYPED_TEST_SUITE_P(Register);

// All twelve kernels against the model: column counts across the tail (n mod 4), depths across
// the unrolling (kpad = 4 .. 16) and the copying passes (k mod 4), one to three panels, every
// spelling of transb, the caller's B at every element offset within 16 bytes, C aligned, off by
// an element and with ldc not a multiple of 16 bytes.
TYPED_TEST_P(Register, AllKernelsFollowTheOrder) {
  using P = TypeParam;
  using T = typename P::value;
  constexpr i64 R = P::panel_rows, per16 = 16 / sizeof(T);
  vt::Rng rng(101);
  const char spellings[] = {'N', 'n', 'T', 't', 'C', 'c'};
  int spelling = 0;
  for (i64 m : {R, 2 * R, 3 * R})
    for (i64 n = 0; n <= 9; ++n)
      for (i64 k = 1; k <= 13; ++k) {
        if (m == 3 * R && k % 4 != 1 && k % 3 != 0) continue;
        const auto o = make_operands<T>(m, n, k, rng);
        const packed_a<P> pa_plain(set::plain, o, k % 2 == 0 ? 0 : 8);
        const packed_a<P> pa_vyr(set::vyr, o, k % 2 == 0 ? 4 : 0);
        const packed_b<T> pb_plain(set::plain, o, k % 3 == 0 ? 8 : 0);
        const packed_b<T> pb_vyr(set::vyr, o, k % 3 == 0 ? 4 : 0, nan_v<T>);
        const char tb = spellings[spelling++ % 6];
        const bool by_cols = !vt::transposed(tb);
        const callers_b<T> cb(o, by_cols, k % 3, sizeof(T) * (k % per16));
        for (const c_place& cp : P::c_places)
          for (const register_kernel& rk : register_kernels) {
            if (rk.c_aligned && !aligned_place<T>(cp, m)) continue;
            char extra[96];
            std::snprintf(extra, sizeof extra, "transb=%c c_off=%zu ldc=%lld", tb, cp.offset,
                          (long long)(m + cp.ld_extra));
            const bool plain = rk.s == set::plain;
            run_register<P>(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, &cb, tb, cp, rng,
                            where(rk.suffix, m, n, k, extra));
          }
      }
}

// The same data gives the same bits in all twelve kernels (the model aside): the plain and the vyr
// set, packed and caller's B in both layouts, aligned C with a padded ldc.
TYPED_TEST_P(Register, TwelveKernelsAgree) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(7);
  const i64 m = 2 * P::panel_rows;
  for (i64 n : {1, 2, 3, 4, 6, 9})
    for (i64 k : {1, 4, 7, 8, 17}) {
      const auto o = make_operands<T>(m, n, k, rng);
      const packed_a<P> pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
      const packed_b<T> pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
      const callers_b<T> cols(o, true, 1, sizeof(T)), trans(o, false, 3, 0);
      std::vector<T> first;
      for (const register_kernel& rk : register_kernels)
        for (const callers_b<T>* cb : {&cols, &trans}) {
          if (rk.beta_zero) continue;
          vt::Rng same(99);  // the same C each time
          const c_place cp{0, i64(16 / sizeof(T))};
          const bool plain = rk.s == set::plain;
          std::vector<T> got = run_register<P>(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, cb,
                                               cb->by_columns ? 'N' : 'T', cp, same, where(rk.suffix, m, n, k, ""));
          if (first.empty()) first = got;
          ASSERT_EQ(got.size(), first.size());
          for (size_t e = 0; e < got.size(); ++e) EXPECT_BITEQ(got[e], first[e]) << rk.suffix << " element " << e;
        }
    }
}

// _b0 kernels on a C full of NaN store the product alone; a sum of -0.0 products is +0.0.
TYPED_TEST_P(Register, BetaZeroKernelsDoNotReadC) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(3);
  auto o = make_operands<T>(P::panel_rows, 5, 6, rng);
  for (T& v : o.a) v = -std::fabs(v);
  for (i64 l = 0; l < o.k; ++l) o.b[l + 0 * o.k] = T(0);  // column 0: every product is -0.0
  const packed_a<P> pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
  const packed_b<T> pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
  const callers_b<T> cb(o, true, 0, 0);
  for (const register_kernel& rk : register_kernels) {
    if (!rk.beta_zero) continue;
    const bool plain = rk.s == set::plain;
    std::vector<T> got = run_register<P>(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, &cb, 'N',
                                         c_place{0, 0}, rng, rk.suffix);
    for (i64 i = 0; i < P::panel_rows; ++i) EXPECT_BITEQ(got[i], T(0)) << rk.suffix << " row " << i;
    for (T v : got) EXPECT_FALSE(std::isnan(v)) << rk.suffix;
  }
}

// n = 0 reads and writes nothing (B and the scratch may be null).
TYPED_TEST_P(Register, NoColumnsNoWork) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(5);
  const i64 m = P::panel_rows, n = 0, k = 4, ldb = 4;
  const auto o = make_operands<T>(m, 0, 4, rng);
  const packed_a<P> pa(set::plain, o, 0);
  for (const register_kernel& rk : register_kernels) {
    c_matrix<T> c(m, 0, m, 0, rng);
    const i64 lda = pa.L;
    const char tb = 'N';
    op<P, typename P::register_fn>(rk.suffix)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda, nullptr, &ldb,
                                              nullptr, c.data(), &c.ldc, nullptr);
    EXPECT_TRUE(c.outside_intact()) << rk.suffix;
  }
}

// Infinite or NaN values in the pad lanes of the vyr partial panel (n = 1 and 3 leave one) never
// reach C.
TYPED_TEST_P(Register, PadLanesNeverReachC) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(13);
  for (i64 n : {1, 3, 5, 7})
    for (T pad : {nan_v<T>, inf_v<T>}) {
      const auto o = make_operands<T>(8, n, 6, rng);
      const packed_a<P> pa(set::vyr, o, 0);
      const packed_b<T> pb(set::vyr, o, 0, pad);
      for (const register_kernel& rk : register_kernels)
        if (rk.s == set::vyr && rk.b_packed)
          run_register<P>(rk, o, pa, &pb, nullptr, 'N', c_place{0, 0}, rng, where(rk.suffix, 8, n, 6, "pads"));
    }
}

// A longer depth (two passes of the engine's largest k block) through every column case: the
// strip of every slice is rebuilt from its start and read by every row block.
TYPED_TEST_P(Register, DeepProductsAndManyRowBlocks) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(17);
  const i64 m = 40, k = 259;
  for (i64 n : {4, 7}) {
    const auto o = make_operands<T>(m, n, k, rng);
    const packed_a<P> pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
    const packed_b<T> pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
    const callers_b<T> cb_n(o, true, 2, 0), cb_t(o, false, 1, 8);
    for (const register_kernel& rk : register_kernels) {
      const bool plain = rk.s == set::plain;
      run_register<P>(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, n == 4 ? &cb_n : &cb_t,
                      n == 4 ? 'N' : 'T', c_place{0, 0}, rng, where(rk.suffix, m, n, k, "deep"));
    }
  }
}

// A depth of about a thousand steps with 19 row blocks: the kernels take the row blocks in
// groups whose A panels fit the second-level cache (8 blocks each at this depth, in both
// precisions), every column slice over one group before the next. Two whole groups and a part,
// for a full and a partial last column slice, with the caller's B in both storages: every
// element still follows the order, and C outside the block is untouched.
TYPED_TEST_P(Register, RowBlocksInSeveralGroups) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(23);
  const i64 m = 19 * P::panel_rows, k = 1021;
  for (i64 n : {8, 6}) {
    const auto o = make_operands<T>(m, n, k, rng);
    const packed_a<P> pa_plain(set::plain, o, 0), pa_vyr(set::vyr, o, 0);
    const packed_b<T> pb_plain(set::plain, o, 0), pb_vyr(set::vyr, o, 0);
    const callers_b<T> cb_n(o, true, 3, 0), cb_t(o, false, 2, 8);
    for (const register_kernel& rk : register_kernels) {
      const bool plain = rk.s == set::plain;
      run_register<P>(rk, o, plain ? pa_plain : pa_vyr, plain ? &pb_plain : &pb_vyr, n == 8 ? &cb_n : &cb_t,
                      n == 8 ? 'N' : 'T', rk.c_aligned ? c_place{0, 4} : c_place{8, 2}, rng,
                      where(rk.suffix, m, n, k, "groups"));
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(Register, AllKernelsFollowTheOrder, TwelveKernelsAgree, BetaZeroKernelsDoNotReadC,
                            NoColumnsNoWork, PadLanesNeverReachC, DeepProductsAndManyRowBlocks,
                            RowBlocksInSeveralGroups);

// ---- the remainder kernels ----

struct b_case {
  bform f;
  size_t offset;  // caller's B: bytes past a 64-byte boundary
  i64 ld_extra;
};

struct remainder_kernel {
  const char* suffix;
  set s;
};
inline const remainder_kernel remainder_kernels[] = {{"ker0_pst", set::plain}, {"vyr_ker0_pst", set::vyr}};

template <class P>
struct Remainder : ::testing::Test {};
TYPED_TEST_SUITE_P(Remainder);

// Every row count, column counts through two groups and the single columns, depths through every
// scheme boundary of the precision, every form of B, its spellings and placements, both sets,
// beta zero (+0, -0) and not (1, NaN); the lanes of the missing rows of the panel hold the
// precision's pad.
TYPED_TEST_P(Remainder, FollowsTheOrder) {
  using P = TypeParam;
  using T = typename P::value;
  constexpr i64 per16 = 16 / sizeof(T);
  vt::Rng rng(202);
  int spell = 0;
  for (i64 rows = 1; rows <= P::max_remainder_rows; ++rows)
    for (i64 n = 1; n <= 9; ++n)
      for (i64 k = 1; k <= P::remainder_depth_max; ++k) {
        if (P::remainder_skip(rows, n, k)) continue;
        const auto o = make_operands<T>(rows, n, k, rng);
        for (const remainder_kernel& rk : remainder_kernels) {
          const packed_a<P> pa(rk.s, o, 0);
          const packed_b<T> pb(rk.s, o, 0, nan_v<T>);
          for (const b_case& bc : P::b_cases) {
            const bool beta_zero = (k + n + spell) % 2 == 0;
            const T beta = beta_zero ? ((k & 2) ? T(-0.0) : T(0)) : ((k & 2) ? nan_v<T> : T(1));
            const i64 kpad = round4(k);
            const i64 kk = bc.f == bform::packed ? kpad : k;
            const char tb = bc.f == bform::columns ? "Nn"[spell++ % 2] : "TtCc"[spell++ % 4];
            const callers_b<T> cb(o, bc.f == bform::columns, bc.ld_extra, bc.offset);
            const T* b = bc.f == bform::packed ? pb.buf.data() : cb.buf.data();
            const i64 ldb = bc.f == bform::packed ? pb.L : cb.ldb;
            const int32_t layout = bc.f == bform::packed ? 2 : 3;
            c_matrix<T> c(rows, n, rows + 1, sizeof(T) * (k % per16), rng, beta_zero);
            const std::vector<T> before = c.buf.values();
            op<P, typename P::remainder_fn>(rk.suffix)(nullptr, bc.f == bform::packed ? nullptr : &tb, &rows, &n, &kk,
                                                       nullptr, pa.buf.data(), nullptr, b, &ldb, &beta, c.data(),
                                                       &c.ldc, layout);
            char extra[96];
            std::snprintf(extra, sizeof extra, "form=%d b_off=%zu ldb=%lld transb=%c beta=%g", int(bc.f), bc.offset,
                          (long long)ldb, tb, double(beta));
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < rows; ++i) {
                const T want = remainder_model(pa, 0, rows, i, o, j, kk, bc.f, &cb, beta_zero, before[i + j * c.ldc]);
                ASSERT_BITEQ(c.at(i, j), want) << where(rk.suffix, rows, n, k, extra) << " C(" << i << ", " << j
                                               << ")";
              }
            ASSERT_TRUE(c.outside_intact()) << where(rk.suffix, rows, n, k, extra);
          }
        }
      }
}

// k = 0: every sum is +0.0; a row count outside 1 .. max or no columns: nothing is touched.
TYPED_TEST_P(Remainder, EmptyDepthAndQuickReturns) {
  using P = TypeParam;
  using T = typename P::value;
  constexpr i64 top = P::max_remainder_rows;
  vt::Rng rng(17);
  const auto o = make_operands<T>(top, 5, 1, rng);
  for (const remainder_kernel& rk : remainder_kernels) {
    auto kernel = op<P, typename P::remainder_fn>(rk.suffix);
    const packed_a<P> pa(rk.s, o, 0);
    const packed_b<T> pb(rk.s, o, 0);
    for (T beta : {T(0), T(1)}) {
      c_matrix<T> c(3, 5, 3, 0, rng);
      const std::vector<T> before = c.buf.values();
      const i64 rows = 3, n = 5, k = 0, ldb = pb.L;
      kernel(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(), &ldb, &beta, c.data(),
             &c.ldc, 2);
      for (i64 j = 0; j < 5; ++j)
        for (i64 i = 0; i < 3; ++i)
          EXPECT_BITEQ(c.at(i, j), beta == T(0) ? T(0) : T(0) + before[i + j * 3]) << rk.suffix;
    }
    const std::pair<i64, i64> empty[] = {{0, 4}, {-1, 4}, {top + 1, 4}, {top + 2, 4}, {3, 0}, {3, -2}};
    for (const auto& [rows, n] : empty) {
      if (rows > top && !P::remainder_refuses_more_rows) continue;
      c_matrix<T> c(top + 2, 4, top + 2, 0, rng);
      const std::vector<T> before = c.buf.values();
      const i64 k = 4, ldb = pb.L;
      const T beta = T(0);
      kernel(nullptr, nullptr, &rows, &n, &k, nullptr, pa.buf.data(), nullptr, pb.buf.data(), &ldb, &beta, c.data(),
             &c.ldc, 2);
      const std::vector<T> after = c.buf.values();
      for (size_t e = 0; e < after.size(); ++e)
        ASSERT_BITEQ(after[e], before[e]) << rk.suffix << " m=" << rows << " n=" << n;
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(Remainder, FollowsTheOrder, EmptyDepthAndQuickReturns);

// ---- the drivers ----

struct driver_case {
  set s;
  bform f;
  char transb;
};
inline const driver_case driver_cases[] = {
    {set::plain, bform::packed, 'N'}, {set::plain, bform::columns, 'n'}, {set::plain, bform::transposed, 'T'},
    {set::vyr, bform::packed, 'T'},   {set::vyr, bform::columns, 'N'},   {set::vyr, bform::transposed, 'c'},
};

template <class P>
typename P::driver_fn* find_driver(set s) {
  return op<P, typename P::driver_fn>(s == set::plain ? "ker0" : "ker0_vyr");
}

template <class P>
size_t driver_scratch(set s, i64 kpad) {
  return scratch_bytes(s, kpad) + P::driver_scratch_extra;
}

// One driver call checked against the register model (rows below mr, over kpad steps) and the
// remainder model (the rest, over the depth the driver was given).
template <class P>
void check_driver(const driver_case& dc, const operands<typename P::value>& o, typename P::value beta,
                  const c_place& cp, vt::Rng& rng, bool nan_c = false) {
  using T = typename P::value;
  const bool beta_zero = beta == T(0);
  const i64 kpad = round4(o.k);
  const packed_a<P> pa(dc.s, o, 8);
  const packed_b<T> pb(dc.s, o, 4, nan_v<T>);
  const callers_b<T> cb(o, dc.f == bform::columns, 1, sizeof(T) * (o.k % i64(16 / sizeof(T))));
  const bool packed = dc.f == bform::packed;
  const i64 kk = packed ? kpad : o.k;
  const i64 ldb = packed ? pb.L : cb.ldb;
  const i64 lda = pa.L;
  c_matrix<T> c(o.m, o.n, o.m + cp.ld_extra, cp.offset, rng, nan_c);
  const std::vector<T> before = c.buf.values();
  Scratch<T> work(driver_scratch<P>(dc.s, kpad));
  find_driver<P>(dc.s)(nullptr, &dc.transb, &o.m, &o.n, &kk, nullptr, pa.buf.data(), &lda,
                       packed ? pb.buf.data() : cb.buf.data(), &ldb, &beta, c.data(), &c.ldc, work.data(),
                       packed ? 2 : 3);
  const i64 mr = o.m / P::panel_rows * P::panel_rows;
  char extra[128];
  std::snprintf(extra, sizeof extra, "set=%s form=%d transb=%c beta=%g c_off=%zu ldc=%lld", set_name(dc.s),
                int(dc.f), dc.transb, double(beta), cp.offset, (long long)c.ldc);
  for (i64 j = 0; j < o.n; ++j)
    for (i64 i = 0; i < o.m; ++i) {
      const T old = before[i + j * c.ldc];
      const T want = i < mr ? register_model(pa, i, o, j, kpad, beta_zero, old)
                            : remainder_model(pa, mr, o.m - mr, i - mr, o, j, kk, dc.f, &cb, beta_zero, old);
      ASSERT_BITEQ(c.at(i, j), want) << where("driver", o.m, o.n, o.k, extra) << " C(" << i << ", " << j << ")";
    }
  ASSERT_TRUE(c.outside_intact()) << where("driver", o.m, o.n, o.k, extra);
  ASSERT_TRUE(work.intact()) << where("driver", o.m, o.n, o.k, extra) << ": written outside the scratch";
}

template <class P>
struct Driver : ::testing::Test {};
TYPED_TEST_SUITE_P(Driver);

// Row counts across the split (no register rows, no remainder, both, the remainder after one and
// after two panels), columns across the tail, depths across the unrolling, the copy passes and
// the remainder schemes; beta +0, -0 (store), 1, 2 and NaN (add: never multiplied); C aligned,
// off by elements and with ldc not a multiple of 16 bytes (the vyr driver's choice).
TYPED_TEST_P(Driver, SplitsRowsAndChoosesKernels) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(303);
  const T betas[] = {T(1), T(0), T(-0.0), T(2), nan_v<T>};
  int round = 0;
  for (const driver_case& dc : driver_cases)
    for (i64 m : P::driver_rows)
      for (i64 n : {1, 2, 3, 4, 5, 8, 9})
        for (i64 k : P::driver_depths) {
          const auto o = make_operands<T>(m, n, k, rng);
          check_driver<P>(dc, o, betas[round % 5], P::c_places[round % 6], rng);
          ++round;
        }
}

// m = 0 (and a negative m): neither kernel runs and C is untouched.
TYPED_TEST_P(Driver, NoRowsNoWork) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(31);
  const auto o = make_operands<T>(8, 4, 4, rng);
  for (set s : {set::plain, set::vyr}) {
    const packed_a<P> pa(s, o, 0);
    const packed_b<T> pb(s, o, 0);
    for (i64 m : {0, -3}) {
      c_matrix<T> c(8, 4, 8, 0, rng);
      const std::vector<T> before = c.buf.values();
      const i64 n = 4, k = 4, lda = pa.L, ldb = pb.L;
      const T beta = T(0);
      find_driver<P>(s)(nullptr, nullptr, &m, &n, &k, nullptr, pa.buf.data(), &lda, pb.buf.data(), &ldb, &beta,
                        c.data(), &c.ldc, nullptr, 2);
      const std::vector<T> after = c.buf.values();
      for (size_t e = 0; e < after.size(); ++e) ASSERT_BITEQ(after[e], before[e]) << set_name(s) << " m=" << m;
    }
  }
}

// k = 0 (the engine never passes it): every sum is +0.0, so C is zeroed when beta is zero and
// gains +0.0 otherwise, in the register and the remainder rows alike, for both B layouts.
TYPED_TEST_P(Driver, EmptyDepthGivesZeroSums) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(37);
  const auto o = make_operands<T>(13, 5, 4, rng);
  for (set s : {set::plain, set::vyr}) {
    const packed_a<P> pa(s, o, 0);
    const packed_b<T> pb(s, o, 0);
    const callers_b<T> cb(o, true, 0, 0);
    for (int layout : {2, 3})
      for (T beta : {T(0), T(1)}) {
        c_matrix<T> c(13, 5, 13, 0, rng);
        const std::vector<T> before = c.buf.values();
        const i64 m = 13, n = 5, k = 0, lda = pa.L, ldb = layout == 2 ? pb.L : cb.ldb;
        const char tb = 'N';
        Scratch<T> work(driver_scratch<P>(s, 4));
        find_driver<P>(s)(nullptr, &tb, &m, &n, &k, nullptr, pa.buf.data(), &lda,
                          layout == 2 ? pb.buf.data() : cb.buf.data(), &ldb, &beta, c.data(), &c.ldc, work.data(),
                          layout);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i)
            EXPECT_BITEQ(c.at(i, j), beta == T(0) ? T(0) : T(0) + before[i + j * c.ldc])
                << set_name(s) << " layout=" << layout << " beta=" << double(beta);
        EXPECT_TRUE(c.outside_intact());
        EXPECT_TRUE(work.intact());
      }
  }
}

// beta zero: a NaN already in C disappears; beta NaN: C is read and the product added to it.
TYPED_TEST_P(Driver, BetaZeroOverwritesNaNAndNaNBetaAccumulates) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(404);
  for (const driver_case& dc : driver_cases)
    for (i64 m : P::beta_nan_rows) {
      const auto o = make_operands<T>(m, 6, 5, rng);
      check_driver<P>(dc, o, T(0), c_place{0, 0}, rng, true);
      check_driver<P>(dc, o, T(-0.0), c_place{sizeof(T), 1}, rng, true);
      check_driver<P>(dc, o, nan_v<T>, c_place{0, 0}, rng);
    }
}

// The drivers on the caller's B (B layout 3, as loop strategies 4 and 16 call them) and on packed
// B match gemm of the reference BLAS (alpha 1, beta 1) within a rounding-error bound.
TYPED_TEST_P(Driver, MatchesReferenceGemm) {
  using P = TypeParam;
  using T = typename P::value;
  auto ref = oracle::get<typename P::gemm_fn>(oracle::lib::ref64, vt::value<typename P::value>::letter == 'd' ? "dgemm_" : "sgemm_");
  vt::Rng rng(505);
  const T eps = std::numeric_limits<T>::epsilon();
  for (const driver_case& dc : driver_cases)
    for (i64 m : {5, 16, 23})
      for (i64 n : {7, 12})
        for (i64 k : {9, 32}) {
          const auto o = make_operands<T>(m, n, k, rng);
          const packed_a<P> pa(dc.s, o, 0);
          const packed_b<T> pb(dc.s, o, 0);
          const callers_b<T> cb(o, dc.f == bform::columns, 0, 0);
          const bool packed = dc.f == bform::packed;
          const i64 kk = packed ? round4(k) : k, lda = pa.L, ldb = packed ? pb.L : cb.ldb;
          std::vector<T> c(m * n), want(m * n);
          rng.fill(c.data(), c.size());
          want = c;
          const T one = T(1);
          Scratch<T> work(scratch_bytes(dc.s, round4(k)));
          find_driver<P>(dc.s)(nullptr, &dc.transb, &m, &n, &kk, &one, pa.buf.data(), &lda,
                               packed ? pb.buf.data() : cb.buf.data(), &ldb, &one, c.data(), &m, work.data(),
                               packed ? 2 : 3);
          const char na = 'N', nb = 'N';
          ref(&na, &nb, &m, &n, &k, &one, o.a.data(), &m, o.b.data(), &k, &one, want.data(), &m);
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) {
              double bound = 0.0;
              for (i64 l = 0; l < k; ++l) bound += std::fabs(double(o.A(i, l)) * o.B(l, j));
              bound = 2.0 * (k + 1) * eps * (bound + std::fabs(want[i + j * m]));
              EXPECT_NEAR(c[i + j * m], want[i + j * m], bound)
                  << set_name(dc.s) << " m=" << m << " n=" << n << " k=" << k;
            }
        }
}

REGISTER_TYPED_TEST_SUITE_P(Driver, SplitsRowsAndChoosesKernels, NoRowsNoWork, EmptyDepthGivesZeroSums,
                            BetaZeroOverwritesNaNAndNaNBetaAccumulates, MatchesReferenceGemm);

// ---- C at any byte address ----

// C of m x n (ldc = m + 1) offset bytes past a 64-byte boundary, the block random (or NaN) and a
// sentinel elsewhere; every element is reached by memcpy, so that an offset off the element grid
// is allowed. The last element ends the allocation.
template <class T>
struct c_anywhere {
  i64 m, n, ldc;
  Block<T> buf;
  c_anywhere(i64 m_, i64 n_, size_t offset, const std::vector<T>& block)
      : m(m_), n(n_), ldc(m_ + 1), buf(sizeof(T) * size_t(ldc * n_), offset) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < ldc; ++i) buf.set(i + j * ldc, i < m ? block[i + j * m] : sentinel<T>);
  }
  T* data() { return buf.data(); }
  // The block's values, the sentinels checked on the way.
  std::vector<T> block(const std::string& what) const {
    std::vector<T> out(size_t(m * n));
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < ldc; ++i) {
        if (i < m)
          out[i + j * m] = buf.get(i + j * ldc);
        else
          EXPECT_BITEQ(buf.get(i + j * ldc), sentinel<T>) << what << ": C(" << i << ", " << j << ") outside written";
      }
    return out;
  }
};

template <class P>
struct AnyAddress : ::testing::Test {};
TYPED_TEST_SUITE_P(AnyAddress);

// Runs call(c, ldc) on C placed at every byte offset 0 .. 15 and compares every element bit for bit
// with the result at offset 0. The offsets off the element grid reach the kernels' forms for C that
// is not on a 16-byte boundary; none may dereference a misaligned element (the sanitizer build
// aborts on it).
template <class T, class Call>
void at_every_offset(i64 m, i64 n, const std::vector<T>& start, const std::string& what, Call call) {
  c_anywhere<T> c0(m, n, 0, start);
  call(c0.data(), c0.ldc);
  const std::vector<T> want = c0.block(what + " offset 0");
  for (size_t offset = 1; offset < 16; ++offset) {
    c_anywhere<T> c(m, n, offset, start);
    call(c.data(), c.ldc);
    const std::string at = what + " offset " + std::to_string(offset);
    const std::vector<T> got = c.block(at);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) ASSERT_BITEQ(got[i + j * m], want[i + j * m]) << at << " C(" << i << ", " << j << ")";
  }
}

// The register kernels that take C anywhere (the plain set and the vyr set's halved forms), packed
// and caller's B, beta zero or not; column counts across the tail.
TYPED_TEST_P(AnyAddress, RegisterKernels) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(606);
  for (i64 n : {1, 2, 3, 4, 7})
    for (i64 k : {1, 6}) {
      const i64 m = 2 * P::panel_rows;
      const auto o = make_operands<T>(m, n, k, rng);
      std::vector<T> start(size_t(m * n));
      rng.fill(start.data(), start.size());
      for (const register_kernel& rk : register_kernels) {
        if (rk.c_aligned) continue;
        const packed_a<P> pa(rk.s, o, 0);
        const packed_b<T> pb(rk.s, o, 0);
        const callers_b<T> cb(o, n % 2 == 0, 1, 0);
        const char tb = n % 2 == 0 ? 'N' : 'T';
        const i64 kpad = round4(k), kk = rk.b_packed ? kpad : k, lda = pa.L;
        const i64 ldb = rk.b_packed ? pb.L : cb.ldb;
        const T* b = rk.b_packed ? pb.buf.data() : cb.buf.data();
        at_every_offset<T>(m, n, start, where(rk.suffix, m, n, k, ""), [&](T* c, i64 ldc) {
          Scratch<T> work(scratch_bytes(rk.s, kpad));
          op<P, typename P::register_fn>(rk.suffix)(nullptr, &tb, &m, &n, &kk, nullptr, pa.buf.data(), &lda, b, &ldb,
                                                    nullptr, c, &ldc, work.data());
        });
      }
    }
}

// The remainder kernels of both sets, every row count, every form of B, beta zero and one.
TYPED_TEST_P(AnyAddress, RemainderKernels) {
  using P = TypeParam;
  using T = typename P::value;
  vt::Rng rng(607);
  for (i64 rows = 1; rows <= P::max_remainder_rows; ++rows)
    for (i64 n : {1, 5})
      for (const remainder_kernel& rk : remainder_kernels)
        for (bform f : {bform::packed, bform::columns, bform::transposed}) {
          const i64 k = 9;
          const auto o = make_operands<T>(rows, n, k, rng);
          std::vector<T> start(size_t(rows * n));
          rng.fill(start.data(), start.size());
          const packed_a<P> pa(rk.s, o, 0);
          const packed_b<T> pb(rk.s, o, 0);
          const callers_b<T> cb(o, f == bform::columns, 1, 0);
          const char tb = f == bform::columns ? 'N' : 'T';
          const i64 kk = f == bform::packed ? round4(k) : k;
          const i64 ldb = f == bform::packed ? pb.L : cb.ldb;
          const T* b = f == bform::packed ? pb.buf.data() : cb.buf.data();
          for (T beta : {T(0), T(1)})
            at_every_offset<T>(rows, n, start, where(rk.suffix, rows, n, k, beta == T(0) ? "beta 0" : "beta 1"),
                               [&](T* c, i64 ldc) {
                                 op<P, typename P::remainder_fn>(rk.suffix)(nullptr, &tb, &rows, &n, &kk, nullptr,
                                                                            pa.buf.data(), nullptr, b, &ldb, &beta, c,
                                                                            &ldc, f == bform::packed ? 2 : 3);
                               });
        }
}

// The GEMM entry (vek_blas_qj_x?gemm) on the small-matrix road, the plain GEMM and the loop engine,
// with beta 0, 1 and another value, A and B as stored and transposed.
TYPED_TEST_P(AnyAddress, Entry) {
  using P = TypeParam;
  using T = typename P::value;
  using entry_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                        const T*, const i64*, const T*, T*, const i64*);
  auto entry = vt::fn<entry_fn>((std::string("vek_blas_qj_x") + vt::value<typename P::value>::letter + "gemm").c_str());
  vt::Rng rng(608);
  struct shape {
    i64 m, n, k;
  };
  const shape shapes[] = {{3, 2, 2}, {2 * P::panel_rows - 1, 3, 5}, {37, 29, 41}, {2 * P::panel_rows + 3, 9, 70}};
  const T betas[] = {T(0), T(1), T(-0.5)};
  int round = 0;
  for (const shape& s : shapes)
    for (const char* ops : {"NN", "TN", "NT", "TT"}) {
      const char ta = ops[0], tb = ops[1];
      const i64 lda = ta == 'N' ? s.m : s.k, ldb = tb == 'N' ? s.k : s.n;
      std::vector<T> a(size_t(s.m * s.k)), b(size_t(s.k * s.n)), start(size_t(s.m * s.n));
      rng.fill(a.data(), a.size());
      rng.fill(b.data(), b.size());
      rng.fill(start.data(), start.size());
      const T alpha = T(0.75), beta = betas[round++ % 3];
      char extra[32];
      std::snprintf(extra, sizeof extra, "op=%s beta=%g", ops, double(beta));
      at_every_offset<T>(s.m, s.n, start, where("entry", s.m, s.n, s.k, extra), [&](T* c, i64 ldc) {
        entry(&ta, &tb, &s.m, &s.n, &s.k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c, &ldc);
      });
    }
}

REGISTER_TYPED_TEST_SUITE_P(AnyAddress, RegisterKernels, RemainderKernels, Entry);

// Names the instantiation after the precision ("double", "single").
struct traits_name {
  template <class P>
  static std::string GetName(int) {
    return P::precision;
  }
};

}  // namespace gemm_kern_testing

#define GEMM_KERN_TESTS(Prefix, Traits)                                          \
  namespace gemm_kern_testing {                                                  \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Register, Traits, traits_name);         \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Remainder, Traits, traits_name);        \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Driver, Traits, traits_name);           \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, AnyAddress, Traits, traits_name);       \
  }

#endif  // VEK_TEST_GEMM_KERN_TESTING_HPP
