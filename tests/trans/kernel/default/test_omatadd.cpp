// Scaled matrix addition, C := alpha·op(A) + beta·op(B), for the four value types: bit for bit
// against a plain element loop for every pair of letters and both orderings, in place on an
// untransposed operand (the blocked transposed update included), and to a tolerance against
// OpenBLAS's ?geadd where the two meet (OpenBLAS has no ?omatadd).
#include "trans_testing.hpp"

namespace {

using namespace tt;

template <class T>
void model(char ord, char ta, char tb, u64 rows, u64 cols, T alpha, const T* a, u64 lda, T beta, const T* b, u64 ldb,
           T* c, u64 ldc) {
  if (rows == 0 || cols == 0) return;
  const char oa = op_of<T>(ta), ob = op_of<T>(tb);
  if (!oa || !ob) return;
  const bool col = up(ord) == 'C';
  std::vector<T> out;
  for (u64 i = 0; i < rows; ++i)
    for (u64 j = 0; j < cols; ++j) {
      const auto at = [&](const T* x, u64 ld, char o) {
        const u64 r = transposes(o) ? j : i, k = transposes(o) ? i : j;
        const T v = col ? x[k * ld + r] : x[r * ld + k];
        return conjugates(o) ? conj(v) : v;
      };
      out.push_back(add(mul(alpha, at(a, lda, oa)), mul(beta, at(b, ldb, ob))));
    }
  for (u64 i = 0; i < rows; ++i)
    for (u64 j = 0; j < cols; ++j) c[col ? j * ldc + i : i * ldc + j] = out[i * cols + j];
}

// Elements spanned by a matrix of the caller's rows × cols (exchanged when transposed) with ld.
inline u64 span(bool col, bool transposed, u64 rows, u64 cols, u64 ld) {
  u64 lines = col ? cols : rows, len = col ? rows : cols;
  if (transposed) std::swap(lines, len);
  return (lines - 1) * ld + len;
}
inline u64 line_len(bool col, bool transposed, u64 rows, u64 cols) { return (col != transposed) ? rows : cols; }

template <class T>
std::vector<std::pair<T, T>> scalars() {
  return {{make<T>(1), make<T>(1)}, {make<T>(0.5, 1), make<T>(-2, 0.25)}, {make<T>(0), make<T>(1)}, {make<T>(-1), make<T>(0)}};
}

template <class T>
class Omatadd : public ::testing::Test {};
TYPED_TEST_SUITE(Omatadd, Types, TypeNames);

TYPED_TEST(Omatadd, EveryPairMatchesModel) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatadd_fn<T>*>(entry<T>("omatadd"));
  const std::pair<u64, u64> shapes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 7}, {9, 8}, {17, 33}, {40, 23}};
  std::uint64_t seed = 11;
  for (auto [rows, cols] : shapes)
    for (char ord : {'R', 'C', 'X', 'c'})
      for (char ta : {'N', 'T', 'R', 'C'})
        for (char tb : {'N', 'T', 'R', 'C'})
          for (auto [alpha, beta] : scalars<T>()) {
            const bool col = up(ord) == 'C';
            const bool tra = transposes(op_of<T>(ta)), trb = transposes(op_of<T>(tb));
            const u64 lda = line_len(col, tra, rows, cols) + 1, ldb = line_len(col, trb, rows, cols) + 2;
            const u64 ldc = line_len(col, false, rows, cols) + 3;
            const auto a = random_values<T>(span(col, tra, rows, cols, lda), seed++);
            const auto b = random_values<T>(span(col, trb, rows, cols, ldb), seed++);
            const auto c0 = random_values<T>(span(col, false, rows, cols, ldc), seed++);
            vt::Guarded<T> gc(c0.size(), sizeof(T) * (seed % 2));
            gc.assign(c0);
            // lower case for half of the calls
            const char la = (seed % 2) ? char(ta | 0x20) : ta, lb = (seed % 3) ? tb : char(tb | 0x20);
            fn(ord, la, lb, rows, cols, alpha, a.data(), lda, beta, b.data(), ldb, gc.data(), ldc);
            auto want = c0;
            model<T>(ord, ta, tb, rows, cols, alpha, a.data(), lda, beta, b.data(), ldb, want.data(), ldc);
            SCOPED_TRACE(testing::Message() << ord << ta << tb << " " << rows << "x" << cols);
            ASSERT_TRUE(same_array(gc.values(), want));
            ASSERT_TRUE(gc.canaries_intact());
          }
}

// C in the storage of an untransposed operand with its leading dimension: the same values as out
// of place, through the blocked transposed update when that operand is the kernel's first.
TYPED_TEST(Omatadd, InPlaceOnUntransposedOperand) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatadd_fn<T>*>(entry<T>("omatadd"));
  std::uint64_t seed = 99;
  for (auto [rows, cols] : {std::pair<u64, u64>{5, 5}, {13, 7}, {64, 33}, {3, 40}})
    for (char ord : {'R', 'C'})
      for (char untransposed : {'N', 'R'})
        for (char other : {'N', 'T', 'R', 'C'})
          for (bool c_is_a : {true, false}) {
            const bool col = ord == 'C';
            const char ta = c_is_a ? untransposed : other, tb = c_is_a ? other : untransposed;
            const bool tra = transposes(op_of<T>(ta)), trb = transposes(op_of<T>(tb));
            const u64 lda = line_len(col, tra, rows, cols) + 2, ldb = line_len(col, trb, rows, cols) + 1;
            auto a = random_values<T>(span(col, tra, rows, cols, lda), seed++);
            auto b = random_values<T>(span(col, trb, rows, cols, ldb), seed++);
            const T alpha = make<T>(0.75, -0.5), beta = make<T>(-1.25, 2);
            std::vector<T> want = c_is_a ? a : b;
            model<T>(ord, ta, tb, rows, cols, alpha, a.data(), lda, beta, b.data(), ldb, want.data(), c_is_a ? lda : ldb);
            if (c_is_a) fn(ord, ta, tb, rows, cols, alpha, a.data(), lda, beta, b.data(), ldb, a.data(), lda);
            else fn(ord, ta, tb, rows, cols, alpha, a.data(), lda, beta, b.data(), ldb, b.data(), ldb);
            SCOPED_TRACE(testing::Message() << ord << ta << tb << " " << rows << "x" << cols << (c_is_a ? " C=A" : " C=B"));
            ASSERT_TRUE(same_array(c_is_a ? a : b, want));
          }
}

// Unrecognised transposition letters leave C alone, zero dimensions return at once, a zero scalar
// still reads its operand, and ('N', 'N') agrees with OpenBLAS's ?geadd.
TYPED_TEST(Omatadd, EdgesAndPeer) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<omatadd_fn<T>*>(entry<T>("omatadd"));
  const auto a = random_values<T>(36, 1), b = random_values<T>(36, 2), c0 = random_values<T>(36, 3);
  for (auto [ta, tb] : {std::pair{'X', 'N'}, std::pair{'N', 'X'}, std::pair{'\0', '\0'}}) {
    auto c = c0;
    fn('R', ta, tb, 6, 6, make<T>(1), a.data(), 6, make<T>(1), b.data(), 6, c.data(), 6);
    EXPECT_TRUE(same_array(c, c0));
  }
  fn('X', 'X', 'X', 0, 6, make<T>(1), nullptr, 0, make<T>(1), nullptr, 0, nullptr, 0);
  fn('X', 'X', 'X', 6, 0, make<T>(1), nullptr, 0, make<T>(1), nullptr, 0, nullptr, 0);
  {
    auto an = a, bn = b, c = c0;
    using P = vt::real_of<T>;
    reinterpret_cast<P*>(an.data())[0] = std::numeric_limits<P>::quiet_NaN();
    reinterpret_cast<P*>(bn.data())[2 * sizeof(T) / sizeof(P)] = std::numeric_limits<P>::quiet_NaN();
    fn('R', 'N', 'N', 6, 6, make<T>(0), an.data(), 6, make<T>(0), bn.data(), 6, c.data(), 6);
    EXPECT_TRUE(std::isnan(reinterpret_cast<P*>(c.data())[0]));
    EXPECT_TRUE(std::isnan(reinterpret_cast<P*>(c.data())[2 * sizeof(T) / sizeof(P)]));
  }
  auto* peer = openblas_geadd<T>();
  for (auto [alpha, beta] : scalars<T>()) {
    const int m = 5, n = 7, ld = 6;
    const auto x = random_values<T>(ld * n, 4), y = random_values<T>(ld * n, 5);
    std::vector<T> c(ld * n), peer_c = y;
    fn('C', 'N', 'N', m, n, alpha, x.data(), ld, beta, y.data(), ld, c.data(), ld);
    peer(&m, &n, &alpha, x.data(), &ld, &beta, peer_c.data(), &ld);
    for (int j = 0; j < n; ++j) {
      std::vector<T> got(c.begin() + j * ld, c.begin() + j * ld + m), want(peer_c.begin() + j * ld, peer_c.begin() + j * ld + m);
      ASSERT_TRUE(near_array(got, want, tolerance<T>()));
    }
  }
}

}  // namespace
