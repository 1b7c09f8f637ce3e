// Out-of-place scaled copy and transposition, B := alpha·op(A), for the four value types: bit for
// bit against a plain element loop of the stated arithmetic (alpha one transposes moving raw bits,
// every other path multiplying), and to a tolerance against OpenBLAS's ?omatcopy.
#include <cstdlib>
#include <string>

#include "trans_testing.hpp"

namespace {

using namespace tt;

template <class T>
void model(char ord, char trans, u64 rows, u64 cols, T alpha, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  if (rows == 0 || cols == 0) return;
  const char o = op_of<T>(trans);
  if (!o) return;
  u64 m, n;
  if (up(ord) == 'R') m = rows, n = cols;
  else if (up(ord) == 'C') m = cols, n = rows;
  else return;
  const bool raw = transposes(o) && is_one(alpha);
  for (u64 i = 0; i < m; ++i)
    for (u64 j = 0; j < n; ++j) {
      T x = a[i * lda + j * sa];
      if (conjugates(o)) x = conj(x);
      b[transposes(o) ? j * ldb + i * sb : i * ldb + j * sb] = raw ? x : mul(alpha, x);
    }
}

// Extents of A and B in elements for a call.
struct extents {
  u64 a, b;
};
inline extents extent_of(bool transposing, bool row_major, u64 rows, u64 cols, u64 lda, u64 sa, u64 ldb, u64 sb) {
  const u64 m = row_major ? rows : cols, n = row_major ? cols : rows;
  return {(m - 1) * lda + (n - 1) * sa + 1, transposing ? (n - 1) * ldb + (m - 1) * sb + 1 : (m - 1) * ldb + (n - 1) * sb + 1};
}

template <class T>
std::vector<T> alphas() {
  if constexpr (vt::is_complex<T>) return {make<T>(1), make<T>(-1), make<T>(0), make<T>(0.75, -1.5)};
  else return {make<T>(1), make<T>(-1), make<T>(0), make<T>(0.75)};
}

template <class T>
class Omatcopy : public ::testing::Test {};
TYPED_TEST_SUITE(Omatcopy, Types, TypeNames);

// Every ordering, letter (both cases), shape around the 4 × 4 leaves, padding and alpha: the
// one-stride entry against the model (bits) and OpenBLAS (values).
TYPED_TEST(Omatcopy, MatchesModelAndOpenBlas) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatcopy_fn<T>*>(entry<T>("omatcopy"));
  auto* peer = openblas_omatcopy<T>();
  const std::pair<u64, u64> shapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {3, 5}, {4, 4}, {5, 4}, {7, 9},
                                        {8, 8}, {9, 17}, {16, 16}, {17, 33}, {64, 64}, {45, 46}};
  std::uint64_t seed = 1;
  for (auto [rows, cols] : shapes)
    for (char ord : {'R', 'C'})
      for (char trans : {'N', 'T', 'R', 'C', 't', 'r'})
        for (u64 pad : {0, 3})
          for (T alpha : alphas<T>()) {
            const bool tr = transposes(op_of<T>(trans)), rm = ord == 'R';
            const u64 lda = (rm ? cols : rows) + pad;
            const u64 ldb = (tr == rm ? rows : cols) + 2 * pad;
            const extents e = extent_of(tr, rm, rows, cols, lda, 1, ldb, 1);
            const auto a = random_values<T>(e.a, seed++);
            const auto b0 = random_values<T>(e.b, seed++);
            vt::Guarded<T> ga(e.a, sizeof(T) * (seed % 3)), gb(e.b, sizeof(T) * (seed % 2));
            ga.assign(a);
            gb.assign(b0);
            fn(ord, trans, rows, cols, alpha, ga.data(), lda, gb.data(), ldb);
            auto want = b0;
            model<T>(ord, trans, rows, cols, alpha, a.data(), lda, 1, want.data(), ldb, 1);
            SCOPED_TRACE(testing::Message() << ord << trans << " " << rows << "x" << cols << " pad " << pad << " alpha " << vt::hex(alpha));
            ASSERT_TRUE(same_array(gb.values(), want));
            ASSERT_TRUE(gb.canaries_intact() && ga.canaries_intact());
            ASSERT_TRUE(same_array(ga.values(), a));
            auto peer_b = b0;
            const char pt = up(trans);
            const int r = int(rows), c = int(cols), la = int(lda), lb = int(ldb);
            peer(&ord, &pt, &r, &c, &alpha, a.data(), &la, peer_b.data(), &lb);
            ASSERT_TRUE(near_array(gb.values(), peer_b, tolerance<T>()));
          }
}

// One strided case against the model: A with special values, B with values that the elements
// between the strided ones must keep; call(a, lda, b, ldb) makes the library call (and any checks
// around it).
template <class T, class Call>
void strided_case(char ord, char trans, u64 rows, u64 cols, u64 sa, u64 sb, T alpha, std::uint64_t& seed,
                  const Call& call) {
  SCOPED_TRACE(testing::Message() << ord << trans << " " << rows << "x" << cols << " strides " << sa << "," << sb);
  const bool tr = transposes(op_of<T>(trans)), rm = up(ord) == 'R';
  const u64 lda = ((rm ? cols : rows) - 1) * sa + 2, ldb = ((tr == rm ? rows : cols) - 1) * sb + 1;
  const extents e = extent_of(tr, rm, rows, cols, lda, sa, ldb, sb);
  auto a = random_values<T>(e.a, seed++);
  sprinkle_specials(a);
  const auto b0 = random_values<T>(e.b, seed++);
  vt::Guarded<T> ga(e.a), gb(e.b);
  ga.assign(a);
  gb.assign(b0);
  call(ga.data(), lda, gb.data(), ldb);
  auto want = b0;
  model<T>(ord, trans, rows, cols, alpha, a.data(), lda, sa, want.data(), ldb, sb);
  ASSERT_TRUE(same_array(gb.values(), want));
  ASSERT_TRUE(gb.canaries_intact());
}

// Element strides and matrices large enough for the threading layer, with special values: the
// strided entry against the model, elements between the strided ones keeping their values.
TYPED_TEST(Omatcopy, StridesAndThreadedPath) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatcopy2_fn<T>*>(entry<T>("omatcopy2"));
  const std::pair<u64, u64> shapes[] = {{40, 50}, {70, 60}, {17, 300}, {16, 400}, {131, 67}};
  const std::pair<u64, u64> strides[] = {{1, 1}, {2, 1}, {1, 3}};
  vek_thr_set_num_threads(4);
  std::uint64_t seed = 77;
  for (auto [rows, cols] : shapes)
    for (auto [sa, sb] : strides)
      for (char ord : {'R', 'C'})
        for (char trans : {'N', 'T', 'R', 'C'})
          for (T alpha : {make<T>(1), make<T>(-0.5, 2)})
            strided_case(ord, trans, rows, cols, sa, sb, alpha, seed, [&](const T* a, u64 lda, T* b, u64 ldb) {
              fn(ord, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb);
            });
  vek_thr_set_num_threads(0);
}

// Above the threading layer's threshold, a library whose serial routine the loader cannot find
// (the names hidden by the test control): B is still written, as the model says, and the missing
// routine is reported through vek_serv_xerbla once per call.
TYPED_TEST(Omatcopy, ThreadedPathWithoutTheSerialRoutine) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatcopy2_fn<T>*>(entry<T>("omatcopy2"));
  const std::string seq_name = std::string("vek_trans_qj_vek_") + vt::value<T>::letter + "omatcopy2_seq";
  vek_thr_set_num_threads(4);
  vek_core_test_hide_trans_serial(1);
  std::uint64_t seed = 901;
  for (auto [rows, cols] : {std::pair<u64, u64>{131, 67}, {40, 300}})
    for (auto [sa, sb] : {std::pair<u64, u64>{1, 1}, {2, 3}})
      for (char ord : {'R', 'c'})
        for (char trans : {'N', 'T', 'r', 'C'})
          for (T alpha : {make<T>(1), make<T>(-0.5, 2)}) {
            ASSERT_GT(rows * cols * sizeof(T), 32768u);
            strided_case(ord, trans, rows, cols, sa, sb, alpha, seed, [&](const T* a, u64 lda, T* b, u64 ldb) {
              const int reports = vek_core_test_xerbla_count();
              fn(ord, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb);
              EXPECT_EQ(vek_core_test_xerbla_count(), reports + 1);
              EXPECT_EQ(std::string(vek_core_test_xerbla_name()), seq_name);
              EXPECT_EQ(vek_core_test_xerbla_position(), 0);
            });
          }
  // Unrecognised letters: reported, and B untouched as on every path.
  {
    const u64 n = 200;
    const auto a = random_values<T>(n * n, 3), b0 = random_values<T>(n * n, 4);
    auto b = b0;
    fn('R', 'X', n, n, make<T>(2), a.data(), n, 1, b.data(), n, 1);
    EXPECT_TRUE(same_array(b, b0));
  }
  vek_core_test_hide_trans_serial(0);
  // The real names again: the serial routine is found and nothing is reported.
  {
    const u64 n = 200;
    const auto a = random_values<T>(n * n, 5);
    std::vector<T> b(n * n), want(n * n);
    const int reports = vek_core_test_xerbla_count();
    fn('R', 'T', n, n, make<T>(1), a.data(), n, 1, b.data(), n, 1);
    model<T>('R', 'T', n, n, make<T>(1), a.data(), n, 1, want.data(), n, 1);
    EXPECT_EQ(vek_core_test_xerbla_count(), reports);
    EXPECT_TRUE(same_array(b, want));
  }
  vek_thr_set_num_threads(0);
}

// The unit-stride transposition walks blocks that fit the first-level cache in tiles of one cache
// line by one: the tile's side in elements (64 bytes) and the block's side (the largest square of
// whole tiles in 16 KiB), by type.
template <class T>
struct walk_sizes {
  static constexpr u64 tile = 64 / sizeof(T);
  static constexpr u64 block = sizeof(T) == 4 ? 64 : sizeof(T) == 8 ? 40 : 32;
};

// One call of the strided entry on one thread against the model, with A and B placed at the given
// byte offsets from a cache-line boundary and the lines padded: every
// element of B outside op(A)'s positions keeps its value, A is unchanged, the canaries hold.
template <class T>
void walk_case(char ord, char trans, u64 rows, u64 cols, u64 sa, u64 sb, u64 pad_a, u64 pad_b, size_t off_a,
               size_t off_b, T alpha, std::uint64_t& seed) {
  auto* fn = reinterpret_cast<omatcopy2_fn<T>*>(entry<T>("omatcopy2"));
  SCOPED_TRACE(testing::Message() << ord << trans << " " << rows << "x" << cols << " strides " << sa << "," << sb
                                  << " pads " << pad_a << "," << pad_b << " offsets " << off_a << "," << off_b
                                  << " alpha " << vt::hex(alpha));
  const bool tr = transposes(op_of<T>(trans)), rm = ord == 'R';
  const u64 lda = ((rm ? cols : rows) - 1) * sa + 1 + pad_a, ldb = ((tr == rm ? rows : cols) - 1) * sb + 1 + pad_b;
  const extents e = extent_of(tr, rm, rows, cols, lda, sa, ldb, sb);
  auto a = random_values<T>(e.a, seed++);
  sprinkle_specials(a);
  const auto b0 = random_values<T>(e.b, seed++);
  vt::Guarded<T> ga(e.a, off_a), gb(e.b, off_b);
  ga.assign(a);
  gb.assign(b0);
  fn(ord, trans, rows, cols, alpha, ga.data(), lda, sa, gb.data(), ldb, sb);
  auto want = b0;
  model<T>(ord, trans, rows, cols, alpha, a.data(), lda, sa, want.data(), ldb, sb);
  ASSERT_TRUE(same_array(gb.values(), want));
  ASSERT_TRUE(gb.canaries_intact() && ga.canaries_intact());
  ASSERT_TRUE(same_array(ga.values(), a));
}

// Shapes around the tile and the block (side - 1, side, side + 1, 2·side + 1 and rectangles of
// them), both orderings, every letter, alpha one and not, A and B on and off the cache-line grid
// (a complex B also at its type's alignment only, off its size), padded lines and element strides:
// bit for bit against the model.
TYPED_TEST(Omatcopy, CacheLineWalkAroundTileAndBlockSizes) {
  using T = TypeParam;
  constexpr u64 e = walk_sizes<T>::tile, l = walk_sizes<T>::block;
  const std::pair<u64, u64> shapes[] = {{e - 1, e - 1}, {e, e},         {e + 1, e + 1},     {2 * e + 1, 2 * e + 1},
                                        {l - 1, l - 1}, {l, l},         {l + 1, l + 1},     {2 * l + 1, 2 * l + 1},
                                        {e, 2 * l + 1}, {2 * l + 1, e + 1}, {3, 2 * l + 1}, {l + 1, 2 * e + 1},
                                        {4 * l + 3, l - 1}};
  struct placement {
    size_t off_a, off_b;
    u64 pad_a, pad_b;
  };
  const placement places[] = {{0, 0, 0, 0},
                              {sizeof(T), 3 * sizeof(T), 2, e},
                              {(e - 1) * sizeof(T), sizeof(T), e, 1},
                              {sizeof(T) * (e / 2), sizeof(T) * (e - 2), 0, 3},
                              {0, alignof(T) + sizeof(T), 1, e}};
  const std::pair<u64, u64> strides[] = {{1, 1}, {2, 1}, {1, 2}};
  // Emulated, the element strides (the halving without the walk) run on the first shapes only.
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  vek_thr_set_num_threads(1);
  std::uint64_t seed = 4242;
  for (auto [rows, cols] : shapes)
    for (char ord : {'R', 'C'})
      for (char trans : {'N', 'T', 'R', 'C'})
        for (T alpha : {make<T>(1), make<T>(-0.5, 2)})
          for (const placement& p : places)
            for (auto [sa, sb] : strides) {
              if ((sa != 1 || sb != 1) && (emulated || p.off_a + p.off_b + p.pad_a + p.pad_b != 0) && rows > e) continue;
              walk_case(ord, trans, rows, cols, sa, sb, p.pad_a, p.pad_b, p.off_a, p.off_b, alpha, seed);
              if (this->HasFatalFailure()) return;
            }
  vek_thr_set_num_threads(0);
}

// Destinations of 4 MiB and more whose lines all start on the same cache-line boundary are written
// with streaming stores, the others with ordinary ones: both against the model, B on the grid and
// off it (by whole elements, and a complex B at its type's alignment only), lines of whole cache
// lines and not.
TYPED_TEST(Omatcopy, LargeDestinations) {
  using T = TypeParam;
  constexpr u64 e = walk_sizes<T>::tile;
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  const u64 rows = 1024 / (sizeof(T) == 4 ? 1 : sizeof(T) == 8 ? 2 : 4) + 3;
  const u64 cols = ((u64(4) << 20) / sizeof(T) / rows / e + 1) * e + 3;
  vek_thr_set_num_threads(1);
  std::uint64_t seed = 5150;
  // ldb = rows + pad: a whole number of cache lines with pad e - 3 (rows ≡ 3 mod e).
  struct large_case {
    char ord, trans;
    T alpha;
    size_t off_b;
    u64 pad_b;
  };
  const large_case cases[] = {{'R', 'T', make<T>(1), 0, e - 3},
                              {'C', 'C', make<T>(0.75, -1.5), 0, e - 3},
                              {'R', 'C', make<T>(1), sizeof(T), e - 3},
                              {'R', 'T', make<T>(1), alignof(T), e - 3},
                              {'C', 'T', make<T>(1), 0, 0}};
  for (const large_case& c : cases) {
    walk_case(c.ord, c.trans, rows, cols, 1, 1, 0, c.pad_b, 0, c.off_b, c.alpha, seed);
    if (this->HasFatalFailure() || emulated) return;
  }
  vek_thr_set_num_threads(0);
}

// Unrecognised letters leave B untouched on the serial and on the threaded path; zero dimensions
// return before anything is looked at.
TYPED_TEST(Omatcopy, InvalidLettersAndEmptyMatrices) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatcopy_fn<T>*>(entry<T>("omatcopy"));
  for (u64 n : {5, 200}) {
    const auto a = random_values<T>(n * n, 3), b0 = random_values<T>(n * n, 4);
    for (auto [ord, trans] : {std::pair{'X', 'T'}, std::pair{'R', 'X'}, std::pair{'C', 'Q'}, std::pair{'\0', 'N'}}) {
      auto b = b0;
      fn(ord, trans, n, n, make<T>(2), a.data(), n, b.data(), n);
      EXPECT_TRUE(same_array(b, b0)) << ord << trans << " n " << n;
    }
  }
  fn('X', 'X', 0, 5, make<T>(1), nullptr, 0, nullptr, 0);
  fn('X', 'X', 5, 0, make<T>(1), nullptr, 0, nullptr, 0);
}

// The examples: column-major 3 × 5 equals row-major 5 × 3 on the same buffers; a one-line
// transposition; alpha-one transposition keeps NaN payloads and signed zeros, and conjugate
// transposition turns +0 imaginary parts into -0.
TYPED_TEST(Omatcopy, Examples) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatcopy_fn<T>*>(entry<T>("omatcopy"));
  for (char trans : {'N', 'T', 'R', 'C'}) {
    const auto a = random_values<T>(25, 9);
    std::vector<T> b1(25, make<T>(7)), b2 = b1;
    fn('C', trans, 3, 5, make<T>(0.5, 1), a.data(), 3, b1.data(), 5);
    fn('R', trans, 5, 3, make<T>(0.5, 1), a.data(), 3, b2.data(), 5);
    EXPECT_TRUE(same_array(b1, b2)) << trans;
  }
  {
    const u64 n = 1000;
    const auto a = random_values<T>(n, 10);
    std::vector<T> b(n), want(n);
    fn('R', 'T', 1, n, make<T>(1), a.data(), n, b.data(), 1);
    EXPECT_TRUE(same_array(b, a));
  }
  if constexpr (vt::is_complex<T>) {
    using P = vt::real_of<T>;
    const P inf = std::numeric_limits<P>::infinity();
    const std::vector<T> a = {T{inf, 0}, T{1, 0}, T{2, -0.0}, T{-0.0, 3}};
    std::vector<T> b(4);
    fn('R', 'T', 2, 2, make<T>(1), a.data(), 2, b.data(), 2);
    EXPECT_TRUE(vt::same_bits(b[0], T{inf, 0}));
    fn('R', 'N', 2, 2, make<T>(1), a.data(), 2, b.data(), 2);
    EXPECT_TRUE(std::isinf(b[0].re) && std::isnan(b[0].im));
    fn('R', 'C', 2, 2, make<T>(1), a.data(), 2, b.data(), 2);
    EXPECT_TRUE(std::signbit(b[2].im) && b[2].im == 0);  // A(0, 1) = (1, +0) lands at B(1, 0)
    EXPECT_TRUE(!std::signbit(b[1].im));                 // A(1, 0) = (2, -0) becomes (2, +0)
  }
}

}  // namespace
