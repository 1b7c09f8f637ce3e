// In-place scaled transposition, AB := alpha·op(AB) read with lda and written with ldb, for the
// four value types: bit for bit against a plain model (the square transposition with alpha one
// moves raw bits when the block kernel or the threading layer takes it, every other path
// multiplies, even by one), to a tolerance against OpenBLAS's ?imatcopy, and the per-thread square
// body run for every index of several thread counts.
#include "trans_testing.hpp"

namespace {

using namespace tt;

template <class T>
void model(char ord, char trans, u64 rows, u64 cols, T alpha, std::vector<T>& ab, u64 lda, u64 ldb) {
  if (rows == 0 || cols == 0) return;
  const char o = op_of<T>(trans);
  if (!o) return;
  const bool square = o == 'T' ? rows == cols && lda == ldb : rows == cols && cols == lda && lda == ldb;
  u64 p, q;
  if (square) p = q = rows;
  else if (up(ord) == 'R') p = rows, q = cols;
  else if (up(ord) == 'C') p = cols, q = rows;
  else return;
  const u64 b = 64 / sizeof(T);
  const bool raw = square && o == 'T' && is_one(alpha) && (rows > 64 || lda % b == 0 || rows % b == 0);
  const std::vector<T> src = ab;
  for (u64 i = 0; i < p; ++i)
    for (u64 j = 0; j < q; ++j) {
      T x = src[i * lda + j];
      if (conjugates(o)) x = conj(x);
      ab[transposes(o) ? j * ldb + i : i * ldb + j] = raw ? x : mul(alpha, x);
    }
}

// The result matrix (p' lines of q' elements, leading dimension ldb) of a row-major view.
template <class T>
std::vector<T> result_of(const std::vector<T>& ab, u64 lines, u64 len, u64 ldb) {
  std::vector<T> r;
  for (u64 i = 0; i < lines; ++i)
    for (u64 j = 0; j < len; ++j) r.push_back(ab[i * ldb + j]);
  return r;
}

struct shape {
  u64 rows, cols, lda_pad, ldb_pad;
};

template <class T>
class Imatcopy : public ::testing::Test {};
TYPED_TEST_SUITE(Imatcopy, Types, TypeNames);

TYPED_TEST(Imatcopy, MatchesModelAndOpenBlas) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<imatcopy_fn<T>*>(entry<T>("imatcopy"));
  auto* peer = openblas_imatcopy<T>();
  const u64 b = 64 / sizeof(T);
  std::vector<shape> shapes = {{2, 3, 0, 0}, {3, 5, 0, 0}, {5, 3, 0, 2}, {7, 4, 2, 0}, {1, 9, 0, 0}, {9, 1, 0, 3},
                               {16, 33, 1, 2}, {40, 23, 3, 1}, {4, 4, 2, 2}, {6, 6, 0, 3}};
  for (u64 n : {1u, 5u, 8u, 16u, 17u, 20u, 64u, 65u, 100u})
    for (u64 pad : {u64(0), u64(3), (n + b - 1) / b * b - n + b}) shapes.push_back({n, n, pad, pad});
  std::uint64_t seed = 5;
  for (const shape& s : shapes)
    for (char ord : {'R', 'C'})
      for (char trans : {'N', 'T', 'R', 'C', 't', 'c'})
        for (T alpha : {make<T>(1), make<T>(-1), make<T>(0), make<T>(0.75, -1.5)}) {
          const char o = op_of<T>(trans);
          const bool tr = transposes(o), rm = ord == 'R';
          const u64 p = rm ? s.rows : s.cols, q = rm ? s.cols : s.rows;  // lines and length before
          const u64 lda = q + s.lda_pad, ldb = (tr ? p : q) + s.ldb_pad;
          const u64 out_lines = tr ? q : p, out_len = tr ? p : q;
          const u64 size = std::max((p - 1) * lda + q, (out_lines - 1) * ldb + out_len) + 3;
          auto ab0 = random_values<T>(size, seed++);
          vt::Guarded<T> g(size, sizeof(T) * (seed % 2));
          g.assign(ab0);
          fn(ord, trans, s.rows, s.cols, alpha, g.data(), lda, ldb);
          auto want = ab0;
          model<T>(ord, trans, s.rows, s.cols, alpha, want, lda, ldb);
          SCOPED_TRACE(testing::Message() << ord << trans << " " << s.rows << "x" << s.cols << " lda " << lda << " ldb " << ldb
                                          << " alpha " << vt::hex(alpha));
          ASSERT_TRUE(same_array(g.values(), want));
          ASSERT_TRUE(g.canaries_intact());
          auto peer_ab = ab0;
          const char pt = up(trans);
          const int r = int(s.rows), c = int(s.cols), la = int(lda), lb = int(ldb);
          // OpenBLAS's in-place extension is sound only on square matrices with one leading
          // dimension (its other paths fault or reject valid calls), so it is the peer there.
          if (s.rows != s.cols || lda != ldb || o == 'R') continue;  // and it skips the conjugation of R
          peer(&ord, &pt, &r, &c, &alpha, peer_ab.data(), &la, &lb);
          ASSERT_TRUE(near_array(result_of(g.values(), out_lines, out_len, ldb), result_of(peer_ab, out_lines, out_len, ldb),
                                 tolerance<T>()));
        }
}

// Special values through every path: raw moves where the block kernel or the threading layer
// transposes, products everywhere else ((+inf, 0) times (1, 0) has a NaN imaginary part).
TYPED_TEST(Imatcopy, SpecialValuesFollowThePath) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<imatcopy_fn<T>*>(entry<T>("imatcopy"));
  const u64 b = 64 / sizeof(T);
  for (u64 n : {b, b + 4, 2 * b, u64(64), u64(65), u64(70)})
    for (u64 ld : {n, n + 1})
      for (char trans : {'T', 'N', 'C'}) {
        auto ab = random_values<T>(n * ld + 2, n + ld);
        sprinkle_specials(ab);
        auto want = ab;
        fn('C', trans, n, n, make<T>(1), ab.data(), ld, ld);
        model<T>('C', trans, n, n, make<T>(1), want, ld, ld);
        ASSERT_TRUE(same_array(ab, want)) << trans << " n " << n << " ld " << ld;
      }
  if constexpr (vt::is_complex<T>) {
    using P = vt::real_of<T>;
    const P inf = std::numeric_limits<P>::infinity();
    if constexpr (std::is_same_v<T, vek_complex8>) {
      for (u64 n : {16u, 20u}) {
        std::vector<T> ab(n * n, T{1, 2});
        ab[1] = T{inf, 0};
        fn('C', 'T', n, n, make<T>(1), ab.data(), n, n);
        if (n == 16) EXPECT_TRUE(vt::same_bits(ab[n], T{inf, 0}));
        else EXPECT_TRUE(std::isinf(ab[n].re) && std::isnan(ab[n].im));
      }
    }
    std::vector<T> ab = {T{inf, 0}, T{1, 1}, T{2, 2}, T{3, 3}, T{4, 4}, T{5, 5}};
    fn('R', 'T', 2, 3, make<T>(1), ab.data(), 3, 2);  // general path: always multiplied
    EXPECT_TRUE(std::isinf(ab[0].re) && std::isnan(ab[0].im));
  }
}

// The stated examples of layout and ordering.
TYPED_TEST(Imatcopy, LayoutExamples) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<imatcopy_fn<T>*>(entry<T>("imatcopy"));
  const auto v = [](int i) { return make<T>(i, -i); };
  {
    std::vector<T> ab = {v(1), v(2), v(3), v(4), v(5), v(6)};  // [a b c; d e f]
    fn('R', 'T', 2, 3, make<T>(1), ab.data(), 3, 2);
    const std::vector<T> want = {v(1), v(4), v(2), v(5), v(3), v(6)};
    EXPECT_TRUE(same_array(ab, want));
  }
  {
    std::vector<T> ab = {v(1), v(2), v(3), v(4), v(5), v(6)}, before = ab;
    fn('X', 'T', 2, 3, make<T>(1), ab.data(), 3, 2);
    EXPECT_TRUE(same_array(ab, before));
    fn('R', 'X', 2, 3, make<T>(1), ab.data(), 3, 2);
    EXPECT_TRUE(same_array(ab, before));
    fn('X', 'X', 0, 3, make<T>(1), nullptr, 3, 2);
    fn('X', 'X', 3, 0, make<T>(1), nullptr, 3, 2);
  }
  {
    std::vector<T> ab(25);
    for (int i = 0; i < 25; ++i) ab[i] = v(i);
    auto want = ab;
    fn('X', 'T', 5, 5, make<T>(1), ab.data(), 5, 5);  // the square path ignores the ordering
    model<T>('R', 'T', 5, 5, make<T>(1), want, 5, 5);
    EXPECT_TRUE(same_array(ab, want));
    EXPECT_TRUE(vt::same_bits(ab[1], v(5)));
  }
  {
    // The four-step DFT's call: column-major 3 × 5, lda = rows, ldb = cols.
    std::vector<T> ab(15);
    for (int i = 0; i < 15; ++i) ab[i] = v(i);
    fn('C', 'T', 3, 5, make<T>(1), ab.data(), 3, 5);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 5; ++j) EXPECT_TRUE(vt::same_bits(ab[i * 5 + j], v(j * 3 + i)));
  }
  {
    // Growing and shrinking the leading dimension of a row-major 3 × 5.
    std::vector<T> ab(30), want;
    for (int i = 0; i < 30; ++i) ab[i] = v(i);
    want = ab;
    fn('R', 'N', 3, 5, make<T>(2), ab.data(), 5, 8);
    model<T>('R', 'N', 3, 5, make<T>(2), want, 5, 8);
    EXPECT_TRUE(same_array(ab, want));
    fn('R', 'N', 3, 5, make<T>(0.5), ab.data(), 8, 5);
    model<T>('R', 'N', 3, 5, make<T>(0.5), want, 8, 5);
    EXPECT_TRUE(same_array(ab, want));
  }
}

// The threaded square transposition (n > 64, alpha one) against the serial block kernel, for
// several thread counts; and the per-thread body itself, run for every index of one count,
// transposes the leading b·⌊n/b⌋ square exactly and leaves the rest alone.
TYPED_TEST(Imatcopy, ThreadedSquarePath) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<imatcopy_fn<T>*>(entry<T>("imatcopy"));
  auto* sqtrans = reinterpret_cast<sqtrans_fn<T>*>(sq_entry<T>("sqtrans"));
  auto* team = reinterpret_cast<team_fn<T>*>(entry<T>("imatcopy_square_t_team"));
  const u64 b = 64 / sizeof(T);
  for (u64 n : {u64(65), u64(131), u64(200)})
    for (u64 ld : {n, n + b - n % b, n + 3}) {
      auto ab0 = random_values<T>(n * ld, n * 7 + ld);
      sprinkle_specials(ab0);
      for (int threads : {1, 3, 8}) {
        vek_thr_set_num_threads(threads);
        auto ab = ab0;
        fn('R', 'T', n, n, make<T>(1), ab.data(), ld, ld);
        auto want = ab0;
        model<T>('R', 'T', n, n, make<T>(1), want, ld, ld);
        ASSERT_TRUE(same_array(ab, want)) << "n " << n << " ld " << ld << " threads " << threads;
      }
      if (ld % b == 0 || n % b == 0) {
        auto serial = ab0;
        ASSERT_EQ(sqtrans(serial.data(), n, ld), 0);
        auto want = ab0;
        model<T>('R', 'T', n, n, make<T>(1), want, ld, ld);
        ASSERT_TRUE(same_array(serial, want));
      }
      const u64 m = n / b * b;
      for (int count : {1, 2, 3, 5}) {
        auto ab = ab0;
        for (int t = 0; t < count; ++t) team(n, ab.data(), ld, t, count);
        for (u64 i = 0; i < n; ++i)
          for (u64 j = 0; j < ld; ++j) {
            const bool inside = i < m && j < m;
            ASSERT_TRUE(vt::same_bits(ab[i * ld + j], inside ? ab0[j * ld + i] : ab0[i * ld + j]))
                << "count " << count << " at " << i << "," << j;
          }
      }
    }
  vek_thr_set_num_threads(0);
}

}  // namespace
