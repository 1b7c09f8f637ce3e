// The tiny cube backends vek_dft_qj_tiny_3d_c2c and vek_dft_qj_tiny_3d_z2z: the cube moves with
// tagged words (NaN payloads among them) and guard words, against their index maps, and chains
// that give the identity; the commit's accept and decline lists on nodes of the real create
// functions (a declined node byte-identical), offsets, a refused allocation (answer 1, the commit
// still succeeds through the general path, nothing live), detach (7, then 0 twice), setters that
// uncommit; cubes n = 2 to 10 of both precisions, placements and directions against FFTW 3, the
// round trip n^3 x, nothing outside the cube written, data at 8 mod 16, eight threads on one node.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

#include "codelet_support.hpp"
#include "dft/kernel/fast/cube_moves.hpp"

extern "C" {
extern const dft_backend vek_dft_qj_tiny_3d_c2c;
extern const dft_backend vek_dft_qj_tiny_3d_z2z;
}

using namespace codt;

namespace {

// R picks the record by size alone: 4-byte reals give the c2c backend, anything else the z2z one.
// Tests compare node->owner with this address, so it must return the record itself and not a copy.
template <class R> const dft_backend& tiny() {
  if constexpr (sizeof(R) == 4) return *VEK_FN(vek_dft_qj_tiny_3d_c2c);
  else return *VEK_FN(vek_dft_qj_tiny_3d_z2z);
}

// Builds an uncommitted node through the real create functions, so its defaults for strides,
// scales and placement are those a user gets. The lengths may differ, because the commit tests
// also need boxes that are not cubes. The caller owns the node and ends it with
// node->destroy(node).
template <class R> dft_node* make_cube(i64 a, i64 b, i64 c) {
  dft_node* node = nullptr;
  const i64 l[3] = {a, b, c};
  auto create = sizeof(R) == 8 ? VEK_FN(vek_dft_qj_dfti_create_dcmd) : VEK_FN(vek_dft_qj_dfti_create_scmd);
  EXPECT_EQ(create(&node, 3, l), 0);
  return node;
}

// ---- moves ----

// Element i of a block of words: a tag in every word, some of them NaN patterns.
template <int B> vek::dft::fast::unit<B> tag(int i) {
  // Adding 1000 * i + w keeps the words of different elements, and the two words of a 16-byte
  // element, distinct. Read as doubles, multiples of 3 are signalling NaNs, whose quiet bit is
  // clear. A move that passed them through arithmetic would set that bit and fail the byte
  // comparison.
  vek::dft::fast::unit<B> u;
  for (int w = 0; w < B / 8; ++w) u.w[w] = (i % 3 == 0 ? 0x7FF4000000000000ull : 0xFFF8000000000000ull) + 1000 * i + w;
  return u;
}

// Runs the compile-time moves for one element size B and side N. Each expected position comes from
// index arithmetic on a, b and c, not from a second implementation.
template <int B, int N> void check_moves() {
  using vek::dft::fast::unit;
  const int cube = N * N * N, guard = 4;
  // The 32 spare bytes cover the at most 15 lost in rounding up to a multiple of 16 and the 8
  // added after it.
  std::vector<unsigned char> buf((cube + 2 * guard) * B + 32);
  // At 8 mod 16: nothing may demand 16-byte alignment.
  unsigned char* base = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(buf.data()) + 15) & ~uintptr_t(15));
  // guard * B is 32 or 64, a multiple of 16, so p itself stays at 8 mod 16.
  unsigned char* p = base + 8 + guard * B;
  // Element i gets tag i + guard, so the first guard element has tag 0 and no tag number is
  // negative. Calling it again undoes the previous move, and the next check starts from a known
  // order.
  auto fill = [&] {
    for (int i = -guard; i < cube + guard; ++i) {
      const unit<B> t = tag<B>(i + guard);
      std::memcpy(p + i * B, &t, B);
    }
  };
  // Copies the bytes out, since p is only 8-byte aligned and need not suit a direct access as a
  // unit.
  auto at = [&](int i) {
    unit<B> u;
    std::memcpy(&u, p + i * B, B);
    return u;
  };
  // Compares bytes because a NaN never equals itself, so a floating comparison would reject even
  // correct moves.
  auto same = [](unit<B> a, unit<B> b) { return std::memcmp(&a, &b, B) == 0; };
  // Walks outwards from both ends: g = 1 looks at the elements at -1 and at cube, which an overrun
  // by one element would hit first.
  auto guards_kept = [&] {
    for (int g = 1; g <= guard; ++g)
      if (!same(at(-g), tag<B>(guard - g)) || !same(at(cube + g - 1), tag<B>(cube + guard + g - 1))) return false;
    return true;
  };
  // Plane transposes.
  fill();
  // With stride N the block is the first plane of the cube, so a + N*b and b + N*a trade places.
  vek::dft::fast::transpose<B, N, N>(p);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) EXPECT_TRUE(same(at(a + N * b), tag<B>(b + N * a + guard))) << N;
  EXPECT_TRUE(guards_kept());
  // Cross-plane transposes of row j: (a, j, c) and (c, j, a) exchanged.
  fill();
  // Stride N*N makes each block run across the planes, and the start p + j*N*B selects row j. All
  // N calls are needed before the whole cube is in the expected order.
  for (int j = 0; j < N; ++j) vek::dft::fast::transpose<B, N, N * N>(p + j * N * B);
  for (int x = 0; x < cube; ++x) {
    const int a = x % N, b = x / N % N, c = x / (N * N);
    // For N = 3, x = 5 has a = 2, b = 1, c = 0 and must land at 0 + 3 + 18 = 21.
    EXPECT_TRUE(same(at(c + N * b + N * N * a), tag<B>(x + guard))) << N << " " << x;
  }
  EXPECT_TRUE(guards_kept());
  // The digit rotation: x = a + N*b + N*N*c to b + N*c + N*N*a; three times the identity.
  fill();
  // For N = 3 the element at 5 (a = 2, b = 1, c = 0) goes to 1 + 0 + 18 = 19, then from 19 to 15,
  // and from 15 back to 5.
  vek::dft::fast::kij<B, N>(p);
  for (int x = 0; x < cube; ++x) {
    const int a = x % N, b = x / N % N, c = x / (N * N);
    EXPECT_TRUE(same(at(b + N * c + N * N * a), tag<B>(x + guard))) << N << " " << x;
  }
  EXPECT_TRUE(guards_kept());
  // There is no fill here on purpose: these two calls continue from the rotation above and
  // complete the three that restore the order.
  vek::dft::fast::kij<B, N>(p);
  vek::dft::fast::kij<B, N>(p);
  for (int x = 0; x < cube; ++x) EXPECT_TRUE(same(at(x), tag<B>(x + guard))) << N << " " << x;
  // Transposing twice is the identity.
  for (int k = 0; k < N; ++k) vek::dft::fast::transpose<B, N, N>(p + k * N * N * B);
  // The second pass over the same planes. The cube was back in its original order before the first
  // pass, so the tags from the last fill still apply.
  for (int k = 0; k < N; ++k) vek::dft::fast::transpose<B, N, N>(p + k * N * N * B);
  for (int x = 0; x < cube; ++x) EXPECT_TRUE(same(at(x), tag<B>(x + guard))) << N << " " << x;
  EXPECT_TRUE(guards_kept());
}

template <int B> void check_all_sides() {
  // i + 2 is a template argument, so static_for must pass i as a compile-time constant. Nine steps
  // from 0 give the sides 2 to 10.
  vek::static_for<9>([](auto i) { check_moves<B, i + 2>(); });
}
TEST(CubeMoves, EightByteElements) { check_all_sides<8>(); }
TEST(CubeMoves, SixteenByteElements) { check_all_sides<16>(); }

// The entries with run-time sizes, on a block of tagged elements with guards: the chosen case, the
// half planes and the packed halves against their maps, and sizes without a case moving nothing.
template <int B> struct tagged {
  // 1000 elements hold the largest cube, side 10. Smaller cubes use the front of the block, and
  // the tagged rest behind them serves as a further guard.
  static constexpr int guard = 4, count = 1000 + 2 * guard;
  // buf must stay declared before p, because members are initialised in declaration order and p's
  // initialiser reads buf.data().
  std::vector<unsigned char> buf = std::vector<unsigned char>(count * B + 32);
  unsigned char* p = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(buf.data()) + 15) & ~uintptr_t(15)) + 8 +
                     guard * B;  // 8 mod 16
  // The salt shifts the tag numbers, so elements of two blocks can be told apart after a copy from
  // one to the other.
  explicit tagged(int salt = 0) {
    for (int i = -guard; i < count - guard; ++i) set(i, tag<B>(i + guard + salt));
  }
  void set(int i, vek::dft::fast::unit<B> u) { std::memcpy(p + i * B, &u, B); }
  // t is a tag number, not an index: an element that has not moved has tag i + guard + salt.
  bool check(int i, int t) const {
    const auto u = tag<B>(t);
    return std::memcmp(p + i * B, &u, B) == 0;
  }
  // Covers the whole block, guards included, so it also catches a write far from the cube.
  bool untouched(int salt = 0) const {
    for (int i = -guard; i < count - guard; ++i)
      if (!check(i, i + guard + salt)) return false;
    return true;
  }
};

template <int B> void check_entries() {
  namespace f = vek::dft::fast;
  constexpr int g = tagged<B>::guard;
  // Strides and sizes without a case.
  for (int bad : {0, -1, 11, 101, -4, 1, 12, 50}) {
    tagged<B> t;
    // The side 10 is valid here, so the stride alone must cause the refusal.
    f::tnxn<B>(t.p, bad, 10);
    EXPECT_TRUE(t.untouched()) << "stride " << bad;
  }
  for (int bad : {0, -1, 11, 101, -4}) {
    // The salt 7 gives u other tags than t at the same index, so a copy from t into u would show.
    tagged<B> t, u(7);
    f::kij_3d<B>(t.p, bad);
    f::tnxn21<B>(t.p, bad);
    f::tn21xn<B>(t.p, bad);
    f::kij21_3d<B>(t.p, u.p, bad);
    f::jki21_3d<B>(t.p, u.p, bad);
    EXPECT_TRUE(t.untouched()) << "size " << bad;
    EXPECT_TRUE(u.untouched(7)) << "size " << bad;
  }
  // Strides 4 and 9: the cross-plane blocks of n = 2 and 3 when n says so.
  {
    tagged<B> t;
    // Stride 4 is both the plane stride of side 4 and the cross-plane stride of side 2. With n = 2
    // only elements 1 and 4 trade places; a 4 x 4 transpose would also have moved element 2 to 8.
    f::tnxn<B>(t.p, 4, 2);
    EXPECT_TRUE(t.check(1, 4 + g) && t.check(4, 1 + g) && t.check(0, g) && t.check(2, 2 + g) && t.check(5, 5 + g));
    tagged<B> u;
    // Stride 9 is the same kind of tie, between sides 9 and 3. Element 3 must stay, which rules
    // out the 9 x 9 block that would move it to 27.
    f::tnxn<B>(u.p, 9, 3);
    EXPECT_TRUE(u.check(1, 9 + g) && u.check(9, 1 + g) && u.check(2, 18 + g) && u.check(18, 2 + g) && u.check(11, 19 + g) &&
                u.check(19, 11 + g) && u.check(10, 10 + g) && u.check(3, 3 + g));
  }
  for (int n : {2, 3, 10}) {
    // The number of columns kept in a half plane: 2 for n = 2 and 3, and 6 for n = 10.
    const int h = n / 2 + 1;
    // Plane and cross-plane strides.
    for (int s : {n, n * n}) {
      // With s = 4 this loop would pass 5 as the side, which is not the cross-plane case of n = 2.
      if (s == 4 && n == 2) continue;  // n = 2's cross-plane stride is checked above
      tagged<B> t;
      f::tnxn<B>(t.p, s, n == 2 ? 5 : n);  // the plane stride 2 alone chooses the block
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) EXPECT_TRUE(t.check(a + s * b, b + s * a + g)) << n << " stride " << s;
    }
    // Half planes: the first h columns become the first h rows, and back.
    {
      tagged<B> t;
      f::tnxn21<B>(t.p, n);
      // For n = 3, h = 2: position 1 receives element 3 and position 5 receives element 7, while
      // row 2 keeps 6, 7, 8. Elements 2 and 5 are overwritten, so the way back can restore the
      // first h columns only.
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) EXPECT_TRUE(t.check(r * n + c, (r < h ? c * n + r : r * n + c) + g)) << n;
      EXPECT_TRUE(t.check(-1, g - 1) && t.check(n * n, n * n + g)) << n;
      f::tn21xn<B>(t.p, n);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < h; ++c) EXPECT_TRUE(t.check(r * n + c, r * n + c + g)) << n << ": the first h columns back";
    }
    // Packed halves and back.
    {
      // Cube tags stay below 1008 and packed tags start at 5000, so each element found in packed
      // shows which block it came from.
      tagged<B> cube, packed(5000);
      // For n = 3, h = 2 the cube element 5 (i0 = 2, i1 = 1, i2 = 0) goes to 1 + 0 + 12 = 13 in
      // packed. Rows with i1 >= h are left out, so h * n * n elements are written.
      f::kij21_3d<B>(cube.p, packed.p, n);
      for (int i0 = 0; i0 < n; ++i0)
        for (int i1 = 0; i1 < h; ++i1)
          for (int i2 = 0; i2 < n; ++i2)
            EXPECT_TRUE(packed.check(i1 + h * i2 + h * n * i0, i0 + n * i1 + n * n * i2 + g)) << n;
      EXPECT_TRUE(packed.check(h * n * n, h * n * n + g + 5000) && packed.check(-1, g - 1 + 5000)) << n;
      EXPECT_TRUE(cube.untouched()) << "the cube is only read";
      // Its own salt shows which elements the way back leaves alone: for n = 3, x = 5 (b = 1) gets
      // tag 9, while x = 8 (b = 2) keeps tag 9012.
      tagged<B> back(9000);
      f::jki21_3d<B>(packed.p, back.p, n);
      for (int x = 0; x < n * n * n; ++x) {
        const int b = x / n % n;
        EXPECT_TRUE(back.check(x, b < h ? x + g : x + g + 9000)) << n << " " << x;
      }
      EXPECT_TRUE(back.check(n * n * n, n * n * n + g + 9000)) << n;
    }
  }
}
TEST(CubeMoves, RunTimeEntriesEightBytes) { check_entries<8>(); }
TEST(CubeMoves, RunTimeEntriesSixteenBytes) { check_entries<16>(); }

// ---- cubes ----

template <class R> class TinyCubes : public ::testing::Test {};
using precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TinyCubes, precisions);

// Commits a cube and requires that the tiny backend took it. Without the owner check the numerical
// tests could pass on the general path and say nothing about this backend. The caller destroys the
// node.
template <class R> dft_node* committed_cube(int n, bool in_place) {
  dft_node* node = make_cube<R>(n, n, n);
  node->placement = in_place ? 43 : 44;
  EXPECT_EQ(node->methods->dfti_commit(node), 0);
  EXPECT_EQ(node->owner, &tiny<R>()) << n;
  return node;
}

TYPED_TEST(TinyCubes, AgainstFftwAndRoundTrip) {
  using R = TypeParam;
  // Relative error bounds, a few units of rounding for each precision.
  const double bound = sizeof(R) == 4 ? 2e-7 : 1e-15;
  for (int n = 2; n <= 10; ++n) {
    const int c = n * n * n;
    for (bool in_place : {true, false}) {
      dft_node* node = committed_cube<R>(n, in_place);
      EXPECT_EQ(node->nioargs, in_place ? 1 : 2);
      const std::vector<R> x = random_values<R>(c, 50 + n);
      for (size_t off : {size_t(0), size_t(8)}) {
        for (int sign : {-1, 1}) {
          std::vector<std::complex<R>> xi(c), want(c);
          std::memcpy(static_cast<void*>(xi.data()), x.data(), x.size() * sizeof(R));
          // Each triple is length, input stride and output stride, slowest dimension first, for a
          // densely packed cube; the empty list means no batch. Sign -1 is FFTW's forward
          // direction, which is why run gets sign < 0 as its forward flag.
          dftt::fftw_guru<R>({{n, n * n, n * n}, {n, n, n}, {n, 1, 1}}, {}, xi.data(), want.data(), sign);
          const std::vector<R> y = run(node, sign < 0, x, off);
          std::vector<std::complex<R>> got(c);
          std::memcpy(static_cast<void*>(got.data()), y.data(), y.size() * sizeof(R));
          EXPECT_LT(dftt::rel_error(got.data(), want.data(), c), bound) << n << " sign " << sign << " at " << off;
          if (off == 8) {
            // An exact comparison without tolerance: a separate path for aligned data that rounded
            // differently would fail here.
            EXPECT_EQ(y, run(node, sign < 0, x, 0)) << n << ": the bits do not depend on the address";
          }
        }
      }
      // Neither direction scales, so forward then backward multiplies by c = n^3. The tolerance
      // grows with c for the same reason: for n = 10 in double it is 1e-10.
      const std::vector<R> back = run(node, false, run(node, true, x, 0), 0);
      for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(back[i], R(c) * x[i], (sizeof(R) == 4 ? 2e-6 : 1e-13) * c);
      node->destroy(node);
    }
  }
}

TYPED_TEST(TinyCubes, EightThreadsOnOneNodeGiveTheSerialBits) {
  using R = TypeParam;
  const int n = 7, c = n * n * n;
  dft_node* node = committed_cube<R>(n, true);
  std::vector<std::vector<R>> data(8), want(8);
  for (int t = 0; t < 8; ++t) {
    data[t] = random_values<R>(c, 300 + t);
    // The reference results are computed before any thread starts. Even t runs forward and odd t
    // backward, so both directions later use the node at the same time.
    want[t] = run(node, t % 2 == 0, data[t], 0);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 20; ++rep) {
        // Each repetition transforms a fresh copy in place, so the node is the only thing the
        // threads share that the compute works with.
        std::vector<R> y = data[t];
        (t % 2 == 0 ? node->compute_forward : node->compute_backward)(node, y.data(), nullptr, nullptr, nullptr);
        // A mismatch is recorded by emptying this thread's own result, which the main thread
        // checks after the join. Thread t touches only element t, so no lock is needed, and an
        // emptied result can never match again in a later repetition.
        if (y != want[t]) want[t].clear();
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_FALSE(want[t].empty()) << t;
  node->destroy(node);
}

// ---- commit ----

TYPED_TEST(TinyCubes, CommitAcceptsAndDeclines) {
  using R = TypeParam;
  const dft_backend& rec = tiny<R>();
  using change = void (*)(dft_node*);
  // One case of the table: the lengths, a change made before the commit, and whether the tiny
  // backend must end up as owner. The edits capture nothing, so they convert to plain function
  // pointers.
  struct row {
    const char* what;
    i64 a, b, c;
    change edit;  // before the descriptor's commit
    bool taken;
  };
  const row rows[] = {
      {"4 x 4 x 4", 4, 4, 4, [](dft_node*) {}, true},
      {"2 x 2 x 2", 2, 2, 2, [](dft_node*) {}, true},
      {"10 x 10 x 10", 10, 10, 10, [](dft_node*) {}, true},
      {"11 x 11 x 11", 11, 11, 11, [](dft_node*) {}, false},
      {"4 x 4 x 5", 4, 4, 5, [](dft_node*) {}, false},
      {"5 x 5 x 1", 5, 5, 1, [](dft_node*) {}, false},
      {"1 x 1 x 1", 1, 1, 1, [](dft_node*) {}, false},
      {"padded strides", 3, 3, 3,
       [](dft_node* q) {
         // The first entry is the offset, the others one stride per dimension. Rows of 3 elements
         // take 4 places here, so the cube is not dense.
         const i64 s[4] = {0, 1, 4, 12};
         q->methods->set_input_strides(q, s);
         q->methods->set_output_strides(q, s);
       },
       false},
      {"slowest first", 3, 3, 3,
       [](dft_node* q) {
         // The strides 9, 3, 1 still describe a dense cube with the dimensions in reverse order,
         // so it is accepted.
         const i64 s[4] = {0, 9, 3, 1};
         q->methods->set_input_strides(q, s);
         q->methods->set_output_strides(q, s);
       },
       true},
      {"in place judged by its input strides", 3, 3, 3,
       [](dft_node* q) {
         // Only the output strides are padded. The node is left in place, where they do not count,
         // so the cube is still taken.
         const i64 s[4] = {0, 1, 4, 12};
         q->methods->set_output_strides(q, s);
       },
       true},
      {"two transforms", 3, 3, 3,
       [](dft_node* q) {
         // The distance 27 = 3^3 packs the two cubes back to back, so the count of 2 is the only
         // reason to decline.
         q->methods->set_number_of_transforms(q, 2);
         q->methods->set_input_distance(q, 27);
         q->methods->set_output_distance(q, 27);
       },
       false},
      {"forward scale 0.5", 3, 3, 3, [](dft_node* q) { q->methods->set_scale(q, 4, 0.5); }, false},
      {"backward scale NaN", 3, 3, 3, [](dft_node* q) { q->methods->set_scale(q, 5, std::nan("")); }, false},
      {"input offset", 3, 3, 3, [](dft_node* q) { q->input_offset = 2; }, false},
      {"output offset out of place", 3, 3, 3, [](dft_node* q) { q->placement = 44, q->output_offset = 2; }, false},
      {"output offset in place", 3, 3, 3, [](dft_node* q) { q->output_offset = 2; }, true},
  };
  for (const row& r : rows) {
    dft_node* node = make_cube<R>(r.a, r.b, r.c);
    r.edit(node);
    const int32_t s = node->methods->dfti_commit(node);
    EXPECT_EQ(node->owner == &rec, r.taken) << r.what;
    if (r.taken) {
      EXPECT_EQ(s, 0) << r.what;
      EXPECT_EQ(node->commit_status, 30) << r.what;
      EXPECT_NE(node->backend_data, nullptr) << r.what;
      // Fixes a layout rule: the backend's private record must begin with the side as a 32-bit
      // integer.
      EXPECT_EQ(*static_cast<const int32_t*>(node->backend_data), static_cast<int32_t>(r.a)) << r.what;
    } else {
      expect_declined_unchanged(rec, node, r.what);
    }
    node->destroy(node);
  }
}

TYPED_TEST(TinyCubes, DirectDeclinesOnCommittedTensors) {
  using R = TypeParam;
  const dft_backend& rec = tiny<R>();
  using change = void (*)(dft_node*);
  // These edits write the fields directly on a node that is already committed, so no setter reacts
  // and the backend's own checks have to notice each one.
  const change edits[] = {
      [](dft_node* q) { q->precision = q->precision == 35 ? 36 : 35; },
      [](dft_node* q) { q->forward_domain = 33; },
      [](dft_node* q) { q->complex_storage = 42; },
      [](dft_node* q) { q->committed_dims.count = 2; },
      [](dft_node* q) { q->committed_dims.items[2].input_stride = 10; },
      [](dft_node* q) { q->placement = 44, q->committed_dims.items[1].output_stride = 4; },
      [](dft_node* q) { q->howmany = 2; },
  };
  for (change e : edits) {
    dft_node* node = make_cube<R>(3, 3, 3);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    e(node);
    expect_declined_unchanged(rec, node);
    // One edit lowers the count to 2; the true value goes back before destroy uses the node.
    node->committed_dims.count = 3;
    node->destroy(node);
  }
}

TYPED_TEST(TinyCubes, RefusedAllocationDetachAndUncommit) {
  using R = TypeParam;
  const dft_backend& rec = tiny<R>();
  // The baseline for the leak checks. Each block below destroys its node before the count is
  // compared again.
  const int64_t live = vek_core_test_malloc_live_blocks();
  {
    // The private record refused: the backend answers 1 and the general path takes the node.
    dft_node* node = make_cube<R>(4, 4, 4);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    ASSERT_EQ(node->owner, &rec);
    vek_core_test_fail_malloc(1, 0);
    // Calls the backend directly, so its answer is seen before any fallback. The checks below show
    // that the earlier commit's state is gone as well: no private record, no compute function,
    // status 31.
    EXPECT_EQ(rec.commit(&rec, node), 1);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(node->backend_data, nullptr);
    EXPECT_EQ(node->commit_status, 31);
    EXPECT_EQ(node->compute_forward, nullptr);
    vek_core_test_fail_malloc(1, 0);
    // The same refusal through the descriptor's commit: it succeeds with status 30 and a null
    // backend_data, and the node still has to compute.
    EXPECT_EQ(node->methods->dfti_commit(node), 0);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(node->backend_data, nullptr);
    EXPECT_EQ(node->commit_status, 30);
    const std::vector<R> x = random_values<R>(64, 9);
    std::vector<R> y = x;
    ASSERT_EQ(node->compute_forward(node, y.data(), nullptr, nullptr, nullptr), 0);
    // A second commit with service restored: the general path's state is released first.
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    EXPECT_EQ(node->owner, &rec);
    std::vector<R> z = x;
    ASSERT_EQ(node->compute_forward(node, z.data(), nullptr, nullptr, nullptr), 0);
    // Two different algorithms computed y and z, so they agree within a tolerance and not bit for
    // bit.
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y[i], z[i], sizeof(R) == 4 ? 1e-4 : 1e-12);
    node->destroy(node);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live) << "nothing live";
  {
    // Detach: 7 for a node another record owns, then 0 twice on its own.
    dft_node* node = make_cube<R>(3, 3, 3);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    // The other record is the tiny backend of the opposite precision, which can never own this
    // node.
    expect_detach_rules(rec, sizeof(R) == 4 ? *VEK_FN(vek_dft_qj_tiny_3d_z2z) : *VEK_FN(vek_dft_qj_tiny_3d_c2c), node);
    node->destroy(node);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
  {
    // Count, placement and scale changes uncommit; the next commit decides again.
    dft_node* node = make_cube<R>(3, 3, 3);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    ASSERT_EQ(node->methods->set_scale(node, 4, 2.0), 0);
    EXPECT_EQ(node->commit_status, 31);
    EXPECT_EQ(node->backend_data, nullptr);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    EXPECT_EQ(node->backend_data, nullptr) << "a scaled cube goes to the general path";
    // A decline does not stick: with the scale back at 1 the next commit takes the cube again.
    ASSERT_EQ(node->methods->set_scale(node, 4, 1.0), 0);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    EXPECT_NE(node->backend_data, nullptr);
    ASSERT_EQ(node->methods->set_number_of_transforms(node, 2), 0);
    EXPECT_EQ(node->commit_status, 31);
    EXPECT_EQ(node->backend_data, nullptr);
    node->destroy(node);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
}

// The public layer: a 3-D complex descriptor of a cube runs the cube compute.
TYPED_TEST(TinyCubes, PublicLayer) {
  using R = TypeParam;
  for (int n : {2, 5, 10}) {
    const int c = n * n * n;
    VEK_DFT_HANDLE h = nullptr;
    const int64_t l[3] = {n, n, n};
    ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&h, 32, 3, l) : vek_dft_dfticreatedescriptor_s_md(&h, 32, 3, l), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    // The node belongs to the handle: it is only looked at here, and freeing the descriptor ends
    // it, not node->destroy.
    auto* node = static_cast<dft_node*>(vek_core_test_dft_node(h));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->owner, &tiny<R>());
    vek_core_dft_backend_view view{};
    ASSERT_EQ(vek_core_test_dft_backend_view(h, &view), 0);
    EXPECT_EQ(view.owner, &tiny<R>());
    // The view must report the very functions stored in the node, so a wrapper placed between them
    // would fail here.
    EXPECT_EQ(view.compute_forward, reinterpret_cast<const void*>(node->compute_forward));
    EXPECT_EQ(view.compute_backward, reinterpret_cast<const void*>(node->compute_backward));
    EXPECT_EQ(view.nioargs, 1);
    const std::vector<R> x = random_values<R>(c, 700 + n);
    std::vector<R> y = x;
    ASSERT_EQ(vek_dft_dfticomputeforward(h, y.data()), 0);
    // Exact equality: the public call and a direct run on the same node must give the same values.
    EXPECT_EQ(y, run(node, true, x, 0));
    ASSERT_EQ(vek_dft_dftifreedescriptor(&h), 0);
  }
}

}  // namespace
