// Complex GEMM panel packers: the twelve A packers and twelve B packers of both element types.
//
// Every call is compared bit for bit, over the whole destination, with the layout model of
// complex_gemm_testing.hpp: the packed steps, the zero rows and zero steps, and everything past
// each panel's steps up to L keeping the marker the destination started with. Destinations are
// guarded by canaries. Sources end exactly at the end of their allocation, their gap rows (between
// the block's last row and the leading dimension) hold a NaN pattern that must never reach the
// destination and, under the address sanitizer, are poisoned, so any read outside the block is
// reported. The reference BLAS checks that products formed from the packed panels mean what
// cgemm and zgemm mean by the three ops.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CPACK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CPACK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CPACK_POISON(p, n) ((void)(p), (void)(n))
#define CPACK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "complex_gemm_testing.hpp"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using namespace complex_gemm_testing;
using vt::i64;

template <class T>
using pack_fn = void(const int64_t*, const int64_t*, const T*, const int64_t*, T*, const int64_t*, const T*);

template <class T>
using P = vt::real_of<T>;

// "vek_blas_qj_<c|z>gemm_copy<a|b><op>[_vyr]".
template <class T>
pack_fn<T>* packer(char operand, char op, int set) {
  std::string name = std::string("vek_blas_qj_") + vt::value<T>::letter + "gemm_copy" + operand + op;
  if (set == 1) name += "_vyr";
  return vt::fn<pack_fn<T>>(name.c_str());
}

// The bytes the guarded destinations start with, as an element.
template <class T>
T guard_fill() {
  T v;
  std::memset(&v, 0xA5, sizeof v);
  return v;
}

template <class T>
T gap_value() {
  const P<T> nan = std::bit_cast<P<T>>(typename vt::value<T>::bits(sizeof(T) == 8 ? 0x7fc0dead : 0x7ff8deadbeefull));
  return T{nan, nan};
}

// A column-major rows x cols source with leading dimension ld, placed offset bytes past a 16-byte
// boundary and ending exactly where its allocation ends. Gap rows hold gap_value() and are
// poisoned (when the placement allows) until the source is destroyed.
template <class T>
class Source {
 public:
  Source(i64 rows, i64 cols, i64 ld, size_t offset, vt::Rng& rng, bool plant_nan = false)
      : rows_(rows), cols_(cols), ld_(ld), count_(size_t(ld * (cols - 1) + rows)) {
    raw_ = static_cast<unsigned char*>(::operator new(offset + count_ * sizeof(T), std::align_val_t{16}));
    data_ = reinterpret_cast<T*>(raw_ + offset);
    for (size_t i = 0; i < count_; ++i) put(i, gap_value<T>());
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < rows; ++i) {
        const size_t e = size_t(i + j * ld);
        T v{P<T>(rng.uniform()), P<T>(rng.uniform())};
        if (e % 7 == 3) v.im = P<T>(0);
        if (e % 11 == 5) v.re = -P<T>(0);
        put(e, v);
      }
    if (plant_nan) {
      // A signalling NaN with a payload in the middle of the block.
      T v = get(0);
      v.re = std::bit_cast<P<T>>(typename vt::value<T>::bits(sizeof(T) == 8 ? 0x7f812345 : 0x7ff0000000012345ull));
      put(size_t(rows / 2 + (cols / 2) * ld), v);
    }
    poisoned_ = offset % 8 == 0;
    if (poisoned_)
      for (i64 j = 0; j + 1 < cols; ++j) CPACK_POISON(data_ + rows + j * ld, (ld - rows) * sizeof(T));
  }
  ~Source() {
    CPACK_UNPOISON(raw_, reinterpret_cast<unsigned char*>(data_ + count_) - raw_);
    ::operator delete(raw_, std::align_val_t{16});
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  const T* data() const { return data_; }
  i64 ld() const { return ld_; }
  T get(size_t i) const {
    T v;
    std::memcpy(&v, data_ + i, sizeof v);
    return v;
  }
  void put(size_t i, T v) { std::memcpy(data_ + i, &v, sizeof v); }

 private:
  i64 rows_, cols_, ld_;
  size_t count_;
  unsigned char* raw_;
  T* data_;
  bool poisoned_ = false;
};

// Compares the whole destination with the model.
template <class T>
::testing::AssertionResult same_area(const std::vector<T>& expect, const vt::Guarded<T>& got) {
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "written outside the packed area";
  const std::vector<T> v = got.values();
  for (size_t i = 0; i < expect.size(); ++i)
    if (!vt::same_bits(expect[i], v[i]))
      return ::testing::AssertionFailure() << "element " << i << " is " << vt::hex(v[i]) << ", expected "
                                           << vt::hex(expect[i]);
  return ::testing::AssertionSuccess();
}

const i64 depths[] = {1, 2, 3, 4, 5, 8, 127, 128, 129};

template <class T>
class ComplexPack : public ::testing::Test {};
using Types = ::testing::Types<vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(ComplexPack, Types);

// All A packers: m around mr, k around both paddings, lda above the rows, sources and
// destinations on and off 16-byte boundaries, L exact and larger (odd too), several alpha.
TYPED_TEST(ComplexPack, APackersMatchTheLayoutModel) {
  using T = TypeParam;
  const i64 mr = cplx_traits<T>::mr;
  const P<T> nan = std::numeric_limits<P<T>>::quiet_NaN();
  const T alphas[] = {{P<T>(0.75), P<T>(-1.25)}, {1, 0}, {nan, P<T>(0.5)}, {P<T>(-2), nan}};
  vt::Rng rng(7);
  int cases = 0;
  for (int set : {0, 1})
    for (char op : {'n', 't', 'c'}) {
      pack_fn<T>* pack = packer<T>('a', op, set);
      for (i64 m = 1; m <= 9; ++m)
        for (i64 k : depths) {
          const int v = cases++;
          const i64 rows = op == 'n' ? m : k, cols = op == 'n' ? k : m;
          const i64 lda = rows + (v % 3);
          const size_t src_off = (v / 3) % 2 ? sizeof(P<T>) : 0;
          const size_t dst_off = (v / 2) % 2 ? 8 : 0;
          const i64 kp = padded_k(set, k);
          const i64 L = mr * kp + (v % 4 == 0 ? 0 : v % 4 == 1 ? 1 : 6);
          const T alpha = alphas[v % 4];
          // NaN sources only with a finite alpha: a product of two NaNs has no fixed payload.
          Source<T> src(rows, cols, lda, src_off, rng, v % 5 == 0 && v % 4 < 2);
          const i64 panels = (m + mr - 1) / mr;
          vt::Guarded<T> dst(size_t(panels * L), dst_off);
          pack(&m, &k, src.data(), &lda, dst.data(), &L, &alpha);
          const auto expect = pack_a_model<T>(set, op, m, k, src.data(), lda, alpha, L, guard_fill<T>());
          ASSERT_TRUE(same_area(expect, dst)) << "set " << set << " op " << op << " m " << m << " k " << k << " lda "
                                              << lda << " L " << L;
        }
    }
}

// All B packers: n odd and even (the tail panel of each set), including enough columns for the
// passes that fill several panels at once.
TYPED_TEST(ComplexPack, BPackersMatchTheLayoutModel) {
  using T = TypeParam;
  vt::Rng rng(11);
  int cases = 0;
  for (int set : {0, 1})
    for (char op : {'n', 't', 'c'}) {
      pack_fn<T>* pack = packer<T>('b', op, set);
      for (i64 n : {1, 2, 3, 4, 5, 8, 9, 11})
        for (i64 k : depths) {
          const int v = cases++;
          const i64 rows = op == 'n' ? k : n, cols = op == 'n' ? n : k;
          const i64 ldb = rows + (v % 3);
          const size_t src_off = (v / 3) % 2 ? sizeof(P<T>) : 0;
          const size_t dst_off = (v / 2) % 2 ? 8 : 0;
          const i64 kp = padded_k(set, k);
          const i64 L = 2 * kp + (v % 4 == 0 ? 0 : v % 4 == 1 ? 1 : 6);
          Source<T> src(rows, cols, ldb, src_off, rng, v % 5 == 0);
          const i64 panels = (n + 1) / 2;
          vt::Guarded<T> dst(size_t(panels * L), dst_off);
          pack(&k, &n, src.data(), &ldb, dst.data(), &L, nullptr);
          const auto expect = pack_b_model<T>(set, op, k, n, src.data(), ldb, L, guard_fill<T>());
          ASSERT_TRUE(same_area(expect, dst)) << "set " << set << " op " << op << " n " << n << " k " << k << " ldb "
                                              << ldb << " L " << L;
        }
    }
}

// The worked layouts, element by element: B op n, k = 3, n = 3, L = 8, both sets; A op n, double
// complex (or single), m = 3, k = 3 and 5.
TYPED_TEST(ComplexPack, WorkedLayouts) {
  using T = TypeParam;
  vt::Rng rng(3);
  const i64 k = 3, n = 3, L = 8, ldb = 3;
  Source<T> b(3, 3, ldb, 0, rng);
  auto B = [&](i64 l, i64 j) { return b.get(size_t(l + j * ldb)); };
  const T z{0, 0};
  for (int set : {0, 1}) {
    vt::Guarded<T> d(16);
    packer<T>('b', 'n', set)(&k, &n, b.data(), &ldb, d.data(), &L, nullptr);
    std::vector<T> want = {B(0, 0), B(0, 1), B(1, 0), B(1, 1), B(2, 0), B(2, 1), z, z};
    if (set == 0)
      want.insert(want.end(), {B(0, 2), B(1, 2), B(2, 2), z, guard_fill<T>(), guard_fill<T>(), guard_fill<T>(), guard_fill<T>()});
    else
      want.insert(want.end(), {B(0, 2), z, B(1, 2), z, B(2, 2), z, z, z});
    EXPECT_TRUE(same_area(want, d)) << "set " << set;
  }
  // A op n with alpha (1, 0): the packed values are the products, so (+0, -0) turns into (+0, +0).
  const i64 mr = cplx_traits<T>::mr, m = mr + 1, lda = m;
  Source<T> a(m, 5, lda, 0, rng);
  T signed_zero{0, -P<T>(0)};
  a.put(0, signed_zero);
  const T one{1, 0};
  for (int set : {0, 1})
    for (i64 kk : {3, 5}) {
      const i64 kp = padded_k(set, kk), LA = mr * kp;
      vt::Guarded<T> d(size_t(2 * LA));
      packer<T>('a', 'n', set)(&m, &kk, a.data(), &lda, d.data(), &LA, &one);
      EXPECT_EQ(kp, kk == 3 ? 4 : set == 0 ? 6 : 8);
      EXPECT_BITEQ(d[0], z);  // (+0, -0) * (1, 0)
      for (i64 l = 0; l < kp; ++l)
        for (i64 r = 0; r < mr; ++r) {
          const T got = d[size_t(LA + l * mr + r)];
          const T want = r == 0 && l < kk ? times(one, a.get(size_t(mr + l * lda))) : z;
          EXPECT_BITEQ(got, want) << "row " << mr + r << " step " << l;
        }
    }
}

// Conjugation is a sign-bit flip: +0 becomes -0 and back, a NaN keeps its payload; the plain copies
// keep every bit, signalling NaNs included.
TYPED_TEST(ComplexPack, ConjugationFlipsTheSignBitOnly) {
  using T = TypeParam;
  using B = typename vt::value<T>::bits;
  const B sign = B(1) << (8 * sizeof(B) - 1);
  const P<T> snan = std::bit_cast<P<T>>(B(sizeof(T) == 8 ? 0x7f800123u : 0x7ff0000000000123ull));
  const P<T> qnan = std::bit_cast<P<T>>(B(sizeof(T) == 8 ? 0xffc00456u : 0xfff8000000000456ull));
  const T values[] = {{1, 0}, {-2, -P<T>(0)}, {snan, snan}, {qnan, qnan}, {0, 3}, {P<T>(0.5), P<T>(-0.25)}};
  const i64 k = 3, n = 2, ldb = n;  // op c: B(j, l) at j + l*ldb, 6 elements
  std::vector<T> src(values, values + 6);
  for (int set : {0, 1}) {
    const i64 L = 2 * padded_k(set, k);
    vt::Guarded<T> c{size_t(L)}, t{size_t(L)};
    packer<T>('b', 'c', set)(&k, &n, src.data(), &ldb, c.data(), &L, nullptr);
    packer<T>('b', 't', set)(&k, &n, src.data(), &ldb, t.data(), &L, nullptr);
    for (i64 e = 0; e < 6; ++e) {
      EXPECT_BITEQ(t[size_t(e)], src[size_t(e)]);
      EXPECT_EQ(std::bit_cast<B>(c[size_t(e)].re), std::bit_cast<B>(src[size_t(e)].re));
      EXPECT_EQ(std::bit_cast<B>(c[size_t(e)].im), std::bit_cast<B>(src[size_t(e)].im) ^ sign) << "element " << e;
    }
  }
}

// Zero sizes leave the area as it was.
TYPED_TEST(ComplexPack, ZeroSizesWriteNothing) {
  using T = TypeParam;
  const T one{1, 0};
  std::vector<T> src(64, T{1, 1});
  const i64 ld = 8, L = 32;
  for (int set : {0, 1})
    for (char op : {'n', 't', 'c'})
      for (auto [x, y] : {std::pair<i64, i64>{0, 4}, {4, 0}, {0, 0}}) {
        vt::Guarded<T> d(64);
        packer<T>('a', op, set)(&x, &y, src.data(), &ld, d.data(), &L, &one);
        packer<T>('b', op, set)(&x, &y, src.data(), &ld, d.data(), &L, nullptr);
        EXPECT_TRUE(same_area(std::vector<T>(64, guard_fill<T>()), d));
      }
}

// Products formed from the packed panels equal the reference cgemm / zgemm for every pair of ops.
TYPED_TEST(ComplexPack, PackedProductsMatchTheReferenceGemm) {
  using T = TypeParam;
  using gemm_t = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                      const T*, const i64*, const T*, T*, const i64*);
  auto gemm = oracle::get<gemm_t>(oracle::lib::ref64, sizeof(T) == 8 ? "cgemm_" : "zgemm_");
  const double eps = std::numeric_limits<P<T>>::epsilon();
  const i64 mr = cplx_traits<T>::mr;
  vt::Rng rng(5);
  for (int set : {0, 1})
    for (char ta : {'n', 't', 'c'})
      for (char tb : {'n', 't', 'c'})
        for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 5, 9}, {4, 4, 4}, {1, 1, 1}}) {
          const i64 lda = (ta == 'n' ? m : k) + 1, ldb = (tb == 'n' ? k : n) + 2, ldc = m;
          std::vector<T> a(size_t(lda * (ta == 'n' ? k : m))), b(size_t(ldb * (tb == 'n' ? n : k)));
          std::vector<T> c(size_t(m * n));
          rng.fill(a.data(), a.size());
          rng.fill(b.data(), b.size());
          rng.fill(c.data(), c.size());
          const T alpha{P<T>(0.5), P<T>(-1.5)}, one{1, 0};
          const i64 kp = padded_k(set, k), LA = mr * kp, LB = 2 * kp;
          std::vector<T> pa(size_t(((m + mr - 1) / mr) * LA)), pb(size_t(((n + 1) / 2) * LB));
          packer<T>('a', ta, set)(&m, &k, a.data(), &lda, pa.data(), &LA, &alpha);
          packer<T>('b', tb, set)(&k, &n, b.data(), &ldb, pb.data(), &LB, nullptr);
          std::vector<T> got = c, want = c;
          add_product_model(set, m, n, kp, pa.data(), LA, pb.data(), LB, got.data(), ldc, sum_order::in_turn);
          const char TA = char(ta & ~0x20), TB = char(tb & ~0x20);
          gemm(&TA, &TB, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &one, want.data(), &ldc);
          for (size_t i = 0; i < got.size(); ++i) {
            const double tol = 64 * eps * double(k + 2);
            EXPECT_NEAR(got[i].re, want[i].re, tol) << ta << tb << " set " << set << " element " << i;
            EXPECT_NEAR(got[i].im, want[i].im, tol) << ta << tb << " set " << set << " element " << i;
          }
        }
}

}  // namespace
