// The reductions ?split_par, ?split_syml_par and ?split_symu_par of both integer builds: their
// addressing on integer-valued vectors, their summation orders bit for bit against a scalar model
// (blocks of 99, 100 and 103 elements, 7..9 and 15..17 contributions), 64-bit offsets in the
// 32-bit build, and the three arrangements of the stand-in runner that complete the zero-based
// scatter products with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "csr0_testing.hpp"

namespace {

using namespace csr0_testing;

template <class T, class I>
using whole_fn = void(const I*, const I*, const I*, const I*, const T*, T*);
template <class T, class I>
using blocks_fn = void(const I*, const I*, const I*, const void*, const T* const*, T*);

template <class T, class B> whole_fn<T, typename B::I>* whole_kernel() {
  return vt::fn<whole_fn<T, typename B::I>>((std::string(B::prefix) + vt::value<T>::letter + "split_par").c_str());
}
template <class T, class B> blocks_fn<T, typename B::I>* blocks_kernel(bool upper) {
  return vt::fn<blocks_fn<T, typename B::I>>(
      (std::string(B::prefix) + vt::value<T>::letter + (upper ? "split_symu_par" : "split_syml_par")).c_str());
}

// ---- the model of the element groupings ----
enum class grouping { in_order, even_odd, eight_way, sixteen_way };
template <class T, class B> grouping grouping_of(bool upper) {
  if constexpr (std::is_same_v<T, float>) return upper && B::bits == 32 ? grouping::in_order : grouping::sixteen_way;
  else if constexpr (std::is_same_v<T, double>) return grouping::eight_way;
  else if constexpr (std::is_same_v<T, vek_complex8>) return grouping::even_odd;
  else return grouping::in_order;
}

template <class T, class P> T element_model(grouping g, T y, i64 V, P p) {
  const int lanes = g == grouping::even_odd ? 2 : g == grouping::eight_way ? 8 : 16;
  const int group = g == grouping::sixteen_way ? 16 : 8;
  i64 t = 0;
  T r = y;
  if (g != grouping::in_order && V >= group) {
    std::vector<T> s(static_cast<size_t>(lanes), T{});
    s[0] = y;
    for (; t < V - V % group; ++t) s[static_cast<size_t>(t % lanes)] = add_v(s[static_cast<size_t>(t % lanes)], p(t));
    if (g == grouping::even_odd) r = add_v(s[0], s[1]);
    else if (g == grouping::eight_way) r = add_v(add_v(add_v(s[0], s[2]), add_v(s[4], s[6])), add_v(add_v(s[1], s[3]), add_v(s[5], s[7])));
    else {
      T q[4];
      for (int l = 0; l < 4; ++l) q[l] = add_v(add_v(s[l], s[l + 4]), add_v(s[l + 8], s[l + 12]));
      r = add_v(add_v(q[0], q[2]), add_v(q[1], q[3]));
    }
  }
  for (; t < V; ++t) r = add_v(r, p(t));
  return r;
}

// The block rule: y[0..L-1] receive V contributions, p(t, e).
template <class T, class P> void block_model(grouping g, T* y, i64 L, i64 V, P p) {
  if (L <= 0 || V <= 0) return;
  const i64 grouped = L >= 100 ? L - L % 4 : 0;
  for (i64 e = 0; e < L; ++e)
    y[e] = element_model(e < grouped ? grouping::in_order : g, y[e], V, [&](i64 t) { return p(t, e); });
}

template <class P> struct split0 : ::testing::Test {};
TYPED_TEST_SUITE(split0, all_pairs);

// Whole vectors: vector j at j*stride, added in order into the range; nothing for an empty range
// or fewer than two outputs.
TYPED_TEST(split0, whole_vectors) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  using I = typename B::I;
  vt::Rng rng(17 + vt::value<T>::letter + B::bits);
  // 37 elements, and 3001 (past the stretches of y that the reduction takes at a time)
  for (auto [N, stride] : {std::pair<i64, i64>{37, 41}, {3001, 3003}})
  for (i64 count : {0, 1, 2, 5, 11}) {
    const auto P = random_vector<T>(rng, stride * std::max<i64>(count, 1));
    const auto y0 = random_vector<T>(rng, N);
    for (auto [f, l] : {std::pair<i64, i64>{1, N}, {3, 20}, {9, 8}, {30, 37}, {2, N - 1}}) {
      SCOPED_TRACE("count " + std::to_string(count) + " range " + std::to_string(f) + ".." + std::to_string(l));
      vt::Guarded<T> y(static_cast<size_t>(N));
      y.assign(y0);
      const I fi = static_cast<I>(f), li = static_cast<I>(l), ci = static_cast<I>(count), si = static_cast<I>(stride);
      whole_kernel<T, B>()(&fi, &li, &ci, &si, P.data(), y.data());
      ASSERT_TRUE(y.canaries_intact());
      auto want = y0;
      for (i64 j = 0; j + 1 < count; ++j)
        for (i64 e = f - 1; e < l; ++e) want[e] = add_v(want[e], P[j * stride + e]);
      EXPECT_TRUE(same_bits_all(y.data(), want.data(), N));
    }
  }
}

// The addressing of the triangle reductions on integer-valued vectors (every sum exact).
TYPED_TEST(split0, block_addressing) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  using I = typename B::I;
  const i64 c = 4, b = 3, N = 11;  // blocks 0..2, 3..5, 6..8, 9..10
  std::vector<std::vector<T>> P(c);
  for (i64 j = 0; j < c; ++j) {
    P[j].resize(N);
    for (i64 e = 0; e < N; ++e) P[j][e] = make<T>(static_cast<double>(100 * (j + 1) + e), static_cast<double>(j));
  }
  std::vector<const T*> addr(c);
  // lower: call j (1-based) holds absolute rows; block B gets calls B .. c - 1
  for (i64 j = 0; j < c; ++j) addr[j] = P[j].data();
  for (i64 Bn = 1; Bn <= c; ++Bn) {
    std::vector<T> y(N, make<T>(1, 0));
    const I ci = static_cast<I>(c), bi = static_cast<I>(b), Bi = static_cast<I>(Bn);
    blocks_kernel<T, B>(false)(&ci, &bi, &Bi, nullptr, addr.data(), y.data() + (Bn - 1) * b);
    for (i64 e = 0; e < N; ++e) {
      double want = 1, wim = 0;
      if (e >= (Bn - 1) * b && e < Bn * b)
        for (i64 j = Bn; j < c; ++j) want += 100.0 * j + e, wim += static_cast<double>(j - 1);
      EXPECT_EQ(re_of(y[e]), want) << "lower block " << Bn << " element " << e;
      EXPECT_EQ(im_of(y[e]), vt::is_complex<T> ? wim : 0.0);
    }
  }
  // upper: call j > 1 points at its element for row (j - 1)*b; block B gets calls 2 .. B
  for (i64 j = 1; j < c; ++j) addr[j] = P[j].data() + (j * b);
  addr[0] = nullptr;  // never read
  for (i64 Bn = 1; Bn <= c; ++Bn) {
    std::vector<T> y(N, make<T>(1, 0));
    const i64 begin = (Bn - 1) * b, L = Bn == c ? N - begin : b;
    const I Li = static_cast<I>(L), bi = static_cast<I>(b), Vi = static_cast<I>(Bn - 1);
    blocks_kernel<T, B>(true)(&Li, &bi, &Vi, nullptr, addr.data(), y.data() + begin);
    for (i64 e = 0; e < N; ++e) {
      double want = 1;
      if (e >= begin && e < begin + L)
        for (i64 j = 1; j < Bn; ++j) want += 100.0 * (j + 1) + e;
      EXPECT_EQ(re_of(y[e]), want) << "upper block " << Bn << " element " << e;
    }
  }
  // the last block of an upper product may be longer than the block length: 150 elements, b = 100
  std::vector<T> Q(260), y(150, make<T>(0, 0));
  for (i64 e = 0; e < 260; ++e) Q[e] = make<T>(static_cast<double>(e), 0);
  std::vector<const T*> a2 = {nullptr, Q.data(), Q.data()};
  const I L = 150, bl = 100, V = 2;
  blocks_kernel<T, B>(true)(&L, &bl, &V, nullptr, a2.data(), y.data());
  for (i64 e = 0; e < 150; ++e) EXPECT_EQ(re_of(y[e]), static_cast<double>((100 + e) + e)) << e;
}

// The summation orders: blocks of 99 (element sums), 100 (groups of four) and 103 (groups of
// four, then three element sums), 7..9 and 15..17 contributions.
TYPED_TEST(split0, block_orders) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  using I = typename B::I;
  vt::Rng rng(23 + vt::value<T>::letter + B::bits);
  for (bool upper : {false, true}) {
    const grouping g = grouping_of<T, B>(upper);
    for (i64 L : {99, 100, 103, 5}) {
      for (i64 V : {7, 8, 9, 15, 16, 17}) {
        SCOPED_TRACE((upper ? "upper L=" : "lower L=") + std::to_string(L) + " V=" + std::to_string(V));
        const i64 b = L;
        // V + 1 calls; every vector holds rows 0 .. (V + 1)*b - 1 absolutely (lower) or from its
        // block on (upper), with values of very different magnitudes so that the order shows.
        std::vector<std::vector<T>> P(static_cast<size_t>(V + 1));
        for (auto& v : P) {
          v = random_vector<T>(rng, (V + 1) * b);
          for (size_t e = 0; e < v.size(); e += 3) v[e] = mul_v(v[e], make<T>(1e7, 0));
        }
        std::vector<const T*> addr(static_cast<size_t>(V + 1));
        for (size_t j = 0; j < addr.size(); ++j) addr[j] = P[j].data();
        const auto y0 = random_vector<T>(rng, L);
        vt::Guarded<T> y(static_cast<size_t>(L));
        y.assign(y0);
        auto want = y0;
        if (!upper) {
          const I ci = static_cast<I>(V + 1), bi = static_cast<I>(b), Bi = 1;  // block 1: calls 1 .. V
          blocks_kernel<T, B>(false)(&ci, &bi, &Bi, nullptr, addr.data(), y.data());
          block_model(g, want.data(), L, V, [&](i64 t, i64 e) { return P[static_cast<size_t>(t)][e]; });
        } else {
          const I Li = static_cast<I>(L), bi = static_cast<I>(b), Vi = static_cast<I>(V);
          blocks_kernel<T, B>(true)(&Li, &bi, &Vi, nullptr, addr.data(), y.data());
          block_model(g, want.data(), L, V, [&](i64 t, i64 e) { return P[static_cast<size_t>(t + 1)][(V - 1 - t) * b + e]; });
        }
        ASSERT_TRUE(y.canaries_intact());
        EXPECT_TRUE(same_bits_all(y.data(), want.data(), L));
      }
    }
  }
}

// Offsets past 2^31 elements are formed in 64 bits in both builds: an upper reduction with a block
// length of 2^30 reads element 2*2^30 + e of its first vector. The addresses passed point that far
// before small buffers, so only the elements read exist.
TYPED_TEST(split0, offsets_past_two_to_the_31) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  using I = typename B::I;
  const i64 b = i64{1} << 30, L = 5, V = 3;
  std::vector<std::vector<T>> buf(V + 1, std::vector<T>(L));
  std::vector<const T*> addr(V + 1, nullptr);
  for (i64 t = 0; t < V; ++t) {
    for (i64 e = 0; e < L; ++e) buf[t + 1][e] = make<T>(static_cast<double>(10 * (t + 1) + e), 0);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(buf[t + 1].data()) -
                              static_cast<std::uintptr_t>((V - 1 - t) * b) * sizeof(T);
    addr[t + 1] = reinterpret_cast<const T*>(at);
  }
  std::vector<T> y(L, make<T>(1, 0));
  const I Li = static_cast<I>(L), bi = static_cast<I>(b), Vi = static_cast<I>(V);
  blocks_kernel<T, B>(true)(&Li, &bi, &Vi, nullptr, addr.data(), y.data());
  for (i64 e = 0; e < L; ++e) EXPECT_EQ(re_of(y[e]), 1.0 + (10 + e) + (20 + e) + (30 + e)) << e;
}

// ---- the arrangements of the runner ----
// The product of each scatter kind through each arrangement the kind allows equals one call within
// rounding, and bit for bit a model that runs the calls on their own vectors and adds them in the
// reduction's order.
template <class T, class B>
void check_arrangement(const kind0& k, int arr, int calls, i64 b, const csr<T>& A, vt::Rng& rng) {
  const i64 N = A.m;
  const auto x = random_vector<T>(rng, N);
  const auto y0 = random_vector<T>(rng, N);
  const T alpha = make<T>(0.75, 0.25), beta = make<T>(-1.5, 0.5);
  const char* red = arr == whole ? "_par" : arr == lower_blocks ? "_syml_par" : "_symu_par";
  vt::Guarded<T> y(static_cast<size_t>(N));
  y.assign(y0);
  ASSERT_EQ(0, (run0<T, B>(k, arr, red, calls, b, A, alpha, x.data(), y.data(), beta)));
  ASSERT_TRUE(y.canaries_intact());
  // one call
  auto one = y0;
  call0<T, B>(k, A, 1, N, alpha, x.data(), one.data(), beta, N);
  const auto M = op_matrix(k, A);
  EXPECT_TRUE(within(y.data(), one.data(), bounds(M, N, N, x.data(), alpha, beta, y0.data()), N));
  // the model: the calls' outputs, then the reduction's order
  const T zero = make<T>(0, 0);
  std::vector<T> want = y0;
  std::vector<std::vector<T>> out(static_cast<size_t>(calls));
  auto range = [&](int t, i64& f, i64& l) {
    if (arr == whole) f = N * t / calls + 1, l = N * (t + 1) / calls;
    else f = t * b + 1, l = t + 1 == calls ? N : (t + 1) * b;
  };
  for (int t = 0; t < calls; ++t) {
    i64 f, l;
    range(t, f, l);
    const bool own = arr == lower_blocks ? t + 1 == calls : t == 0;
    if (own) {
      call0<T, B>(k, A, f, l, alpha, x.data(), want.data(), beta, N);
      continue;
    }
    auto& o = out[static_cast<size_t>(t)];
    if (arr == whole || arr == upper_blocks) {
      o.assign(static_cast<size_t>(N), make<T>(7, 7));
      call0<T, B>(k, A, f, l, alpha, x.data(), o.data(), zero, N);
    } else if (arr == lower_blocks) {
      o.assign(static_cast<size_t>((t + 1) * b), make<T>(7, 7));
      call0<T, B>(k, A, f, l, alpha, x.data(), o.data(), zero, (t + 1) * b);
    } else {
      o.assign(static_cast<size_t>(N - t * b), make<T>(7, 7));
      call0<T, B>(k, A, f, l, alpha, x.data() + t * b, o.data(), zero, N - t * b);
    }
  }
  const grouping g = grouping_of<T, B>(arr != lower_blocks);
  if (arr == whole) {
    for (int t = 1; t < calls; ++t)
      for (i64 e = 0; e < N; ++e) want[e] = add_v(want[e], out[static_cast<size_t>(t)][e]);
  } else if (arr == lower_blocks) {
    for (int Bn = 1; Bn < calls; ++Bn)
      block_model(g, want.data() + (Bn - 1) * b, b, calls - Bn,
                  [&](i64 t, i64 e) { return out[static_cast<size_t>(Bn - 1 + t)][(Bn - 1) * b + e]; });
  } else {
    for (int Bn = 2; Bn <= calls; ++Bn) {
      const i64 begin = (Bn - 1) * b, L = Bn == calls ? N - begin : b;
      block_model(g, want.data() + begin, L, Bn - 1, [&](i64 t, i64 e) {
        const auto& o = out[static_cast<size_t>(t + 1)];
        const i64 skip = (t + 1) * b;  // the call's first row
        return arr == upper_relative ? o[begin - skip + e] : o[begin + e];
      });
    }
  }
  EXPECT_TRUE(same_bits_all(y.data(), want.data(), N));
}

TYPED_TEST(split0, arrangements) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  vt::Rng rng(29 + vt::value<T>::letter + B::bits);
  struct plan { int calls; i64 b, N; };
  // three calls of two rows over five (the worked arrangements), long blocks of 100 and 103 rows
  // (the grouped path of the reductions), many short blocks (the element groupings).
  const plan plans[] = {{3, 2, 5}, {2, 100, 201}, {3, 103, 215}, {18, 2, 40}};
  // Under emulation (VEK_EMULATED) the plans of many threads run only in the optimised build.
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  for (const plan& pl : plans) {
    if (emulated && pl.calls * pl.N > 500) continue;
    gen_options o;
    o.m = o.n = pl.N;
    o.min_len = 0, o.max_len = std::min<int>(12, static_cast<int>(pl.N));
    o.diagonal = true;
    const csr<T> A = random_csr<T>(o, rng);
    for (const kind0& k : kinds0<T>()) {
      if (!is_scatter(k)) continue;
      SCOPED_TRACE((name0<T, B>(k)) + " calls " + std::to_string(pl.calls) + " b " + std::to_string(pl.b));
      if (!k.windowed) check_arrangement<T, B>(k, whole, pl.calls, pl.b, A, rng);
      if (k.fam != family::mirrored) continue;
      if (k.lower) check_arrangement<T, B>(k, lower_blocks, pl.calls, pl.b, A, rng);
      else check_arrangement<T, B>(k, k.windowed ? upper_relative : upper_blocks, pl.calls, pl.b, A, rng);
    }
  }
}

// The worked lower and upper arrangements: three calls of two rows over five, integer values.
TEST(split0_examples, lower_and_upper_arrangements) {
  // S = the symmetric matrix with ones everywhere; lower and upper triangles stored.
  std::vector<std::vector<std::pair<i64, double>>> lower(5), upper(5);
  for (i64 r = 1; r <= 5; ++r)
    for (i64 c = 1; c <= 5; ++c) {
      if (c <= r) lower[r - 1].push_back({c, 1.0});
      if (c >= r) upper[r - 1].push_back({c, 1.0});
    }
  const std::vector<double> x = {1, 2, 3, 4, 5};
  for (int bits : {64, 32}) {
    for (bool up : {false, true}) {
      const csr<double> A = from_rows<double>(5, up ? upper : lower, 0);
      kind0 k{up ? "nsunc" : "nslnc", family::mirrored, false, !up, false, mirror::symmetric, up};
      std::vector<double> y = {1, 1, 1, 1, 1};
      const int arr = up ? upper_relative : lower_blocks;
      const char* red = up ? "_symu_par" : "_syml_par";
      const int rc = bits == 64 ? run0<double, b64>(k, arr, red, 3, 2, A, 1.0, x.data(), y.data(), 1.0)
                                : run0<double, b32>(k, arr, red, 3, 2, A, 1.0, x.data(), y.data(), 1.0);
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(y, (std::vector<double>(5, 16.0))) << (up ? "upper" : "lower") << bits;
    }
  }
}

}  // namespace
