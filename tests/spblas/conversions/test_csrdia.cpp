// CSR-DIA in both directions, both integer builds: the automatic order, the caller's offsets,
// the remainder, the zero tests of the way back, the work array (its request, its forced failure,
// n = 1 with the remainder, n = 0 without a request) and nothing left live.
#include <cmath>
#include <limits>

#include "conversions_testing.hpp"

namespace {

using namespace conv_testing;

template <class B>
class CsrDia : public ::testing::Test {};
using Builds = ::testing::Types<ilp64, lp64>;
TYPED_TEST_SUITE(CsrDia, Builds);

// Dense n x n (row-major, zero meaning no entry) to CSR of base b.
template <class I>
struct csr_of {
  std::vector<I> ia, ja;
  std::vector<double> a;
  csr_of(const std::vector<double>& d, int n, long long b) {
    ia.push_back(static_cast<I>(b));
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < n; ++c)
        if (d[i * n + c] != 0) ja.push_back(static_cast<I>(c + b)), a.push_back(d[i * n + c]);
      ia.push_back(static_cast<I>(ja.size() + b));
    }
    if (a.empty()) a.push_back(0), ja.push_back(0);
  }
};

template <class I>
struct dia_call {
  std::vector<double> values;
  std::vector<I> offsets, rem_ia, rem_ja, info{-9};
  std::vector<double> rem_a;
  I count;
  dia_call(int n, I stride, I count_in, std::vector<I> offs = {})
      : values(static_cast<size_t>(stride) * (2 * n + 1), 7.0), offsets(std::max<size_t>(offs.size(), 2 * n + 1), -99),
        rem_ia(n + 1, -5), rem_ja(n * n + 1, -5), rem_a(n * n + 1, -5.0), count(count_in) {
    std::copy(offs.begin(), offs.end(), offsets.begin());
  }
};

TYPED_TEST(CsrDia, AutomaticOrderOfTheTridiagonalMatrix) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dia();
  const int n = 4;
  std::vector<double> d(16, 0);
  for (int i = 0; i < n; ++i)
    for (int c = std::max(0, i - 1); c <= std::min(n - 1, i + 1); ++c) d[i * n + c] = 10 * i + c + 1;
  for (long long b : {0, 1}) {
    csr_of<I> A(d, n, b);
    const I nn = n, stride = 6;
    dia_call<I> out(n, stride, 1);
    auto j = job<I>({0, b, 0, 0, 0, 10});
    vt::NoLeakedBlocks none_live;
    f(j.data(), &nn, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), &stride, out.offsets.data(), &out.count,
      nullptr, nullptr, nullptr, out.info.data());
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(std::vector<long long>(out.offsets.begin(), out.offsets.begin() + 3), (std::vector<long long>{0, -1, 1}));
    EXPECT_EQ(out.info[0], -9) << "conversion_info stays unwritten on success";
    // Diagonal l holds element (i, i + offset) at i; positions outside the matrix and past n are zeros.
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < stride; ++i) {
        const int c = i + static_cast<int>(out.offsets[l]);
        const double want = (i < n && c >= 0 && c < n) ? d[i * n + c] : 0.0;
        EXPECT_TRUE(vt::same_bits(out.values[l * stride + i], want)) << "l " << l << " i " << i;
      }
  }
}

TYPED_TEST(CsrDia, EqualCountsInOffsetOrderAndTheRemainder) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dia();
  const int n = 5;
  // Offsets 3 and -2 hold two entries each, offset 0 one; row 2 holds an entry on offset 1.
  std::vector<double> d(25, 0);
  d[0 * n + 3] = 1, d[1 * n + 4] = 2, d[2 * n + 0] = 3, d[3 * n + 1] = 4, d[4 * n + 4] = 5, d[2 * n + 3] = 6;
  csr_of<I> A(d, n, 1);
  const I nn = n, stride = n;
  {
    dia_call<I> out(n, stride, 0);
    auto j = job<I>({0, 1, 0, 0, 0, 11});
    f(j.data(), &nn, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), &stride, out.offsets.data(), &out.count,
      out.rem_a.data(), out.rem_ja.data(), out.rem_ia.data(), out.info.data());
    EXPECT_EQ(out.count, 4);
    EXPECT_EQ(std::vector<long long>(out.offsets.begin(), out.offsets.begin() + 4), (std::vector<long long>{-2, 3, 0, 1}));
    EXPECT_EQ(wide(out.rem_ia), std::vector<long long>(n + 1, 0)) << "everything lies on a chosen diagonal";
  }
  {
    // The caller's offsets miss -2 and 1: they form the remainder, rebased from 1 to 0, in row order.
    dia_call<I> out(n, stride, 3, ints<I>({3, 0, 3}));
    auto j = job<I>({0, 1, 0, 0, 0, 1});
    f(j.data(), &nn, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), &stride, out.offsets.data(), &out.count,
      out.rem_a.data(), out.rem_ja.data(), out.rem_ia.data(), out.info.data());
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(wide(out.rem_ia), (std::vector<long long>{0, 0, 0, 2, 3, 3}));
    EXPECT_EQ(std::vector<long long>(out.rem_ja.begin(), out.rem_ja.begin() + 3), (std::vector<long long>{0, 3, 1}));
    EXPECT_TRUE(same_values(std::vector<double>(out.rem_a.begin(), out.rem_a.begin() + 3), std::vector<double>{3, 6, 4}));
    // Offset 3 listed twice: the entries go to its first occurrence, the second stays zero.
    for (int i = 0; i < n; ++i) EXPECT_EQ(out.values[2 * stride + i], 0.0);
    EXPECT_EQ(out.values[0], 1.0);
    EXPECT_EQ(out.values[1], 2.0);
  }
  {
    // Without the remainder the missed entries vanish; the remainder arrays stay untouched.
    dia_call<I> out(n, stride, 1, ints<I>({0}));
    auto j = job<I>({0, 1, 0, 0, 0, 0});
    f(j.data(), &nn, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), &stride, out.offsets.data(), &out.count,
      out.rem_a.data(), out.rem_ja.data(), out.rem_ia.data(), out.info.data());
    EXPECT_EQ(wide(out.rem_ia), std::vector<long long>(n + 1, -5));
    EXPECT_EQ(out.values[4], 5.0);
    EXPECT_EQ(out.info[0], -9);
  }
}

// The work array: one request of (2n - 1) integers at alignment 128 (n + 1 when that is more, as
// for n = 1 with the remainder), released; a forced failure writes -1 and nothing else; a matrix
// of no rows converts without a request.
TYPED_TEST(CsrDia, WorkArray) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dia();
  vt::NoLeakedBlocks none_live;
  for (int n : {1, 2, 6}) {
    SCOPED_TRACE("n " + std::to_string(n));
    std::vector<double> d(n * n, 0);
    for (int i = 0; i < n; ++i) d[i * n + (n - 1 - i)] = i + 1;
    csr_of<I> A(d, n, 0);
    const I nn = n, stride = n;
    dia_call<I> out(n, stride, 1, ints<I>({0}));
    auto j = job<I>({0, 0, 1, 0, 0, 1});
    const int64_t before = vek_core_test_allocations();
    f(j.data(), &nn, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), &stride, out.offsets.data(), &out.count,
      out.rem_a.data(), out.rem_ja.data(), out.rem_ia.data(), out.info.data());
    ASSERT_EQ(vek_core_test_allocations(), before + 1);
    EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), static_cast<int64_t>(std::max(2 * n - 1, n + 1) * sizeof(I)));
    EXPECT_EQ(vek_core_test_allocation_alignment(before + 1), 128);
    // The anti-diagonal: only the middle element (odd n) lies on offset 0; the rest is remainder, base 1.
    const int on_diag = n % 2;
    EXPECT_EQ(out.rem_ia[n], 1 + n - on_diag);
    EXPECT_EQ(out.rem_ia[0], 1);
    // Forced failure: -1, nothing else written.
    dia_call<I> fail(n, stride, 1, ints<I>({0}));
    vek_core_test_fail_allocation(1, 0);
    auto auto_job = job<I>({0, 0, 1, 0, 0, 11});
    f(auto_job.data(), &nn, A.a.data(), A.ja.data(), A.ia.data(), fail.values.data(), &stride, fail.offsets.data(),
      &fail.count, fail.rem_a.data(), fail.rem_ja.data(), fail.rem_ia.data(), fail.info.data());
    vek_core_test_fail_allocation(0, 0);
    EXPECT_EQ(fail.info[0], -1);
    EXPECT_EQ(fail.count, 1);
    EXPECT_EQ(fail.offsets[0], 0);
    EXPECT_EQ(fail.offsets[1], -99);
    EXPECT_EQ(fail.values[0], 7.0);
    EXPECT_EQ(wide(fail.rem_ia), std::vector<long long>(n + 1, -5));
  }
  // n = 0: no request, even with every allocation refused; the empty matrix is converted.
  const I zero = 0, stride = 0;
  std::vector<I> ia = ints<I>({1}), rem_ia(1, -5), offs(1, -99), info(1, -9);
  I count = 5;
  vek_core_test_fail_allocation(0, 1);
  const int64_t before = vek_core_test_allocations();
  auto j = job<I>({0, 1, 1, 0, 0, 11});
  f(j.data(), &zero, nullptr, nullptr, ia.data(), nullptr, &stride, offs.data(), &count, nullptr, nullptr, rem_ia.data(),
    info.data());
  vek_core_test_fail_allocation(0, 0);
  EXPECT_EQ(vek_core_test_allocations(), before);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(rem_ia[0], 1);
  EXPECT_EQ(info[0], -9);
}

// DIA to CSR: zeros, -0.0 and (0, -0) left out under job[5] = 0, NaN and (0, NaN) kept; every
// in-range position an entry otherwise; offsets out of range give nothing; n = 0 writes only the
// first pointer.
template <class T, class I>
void back_to_csr() {
  auto* f = api<T, I>::dia();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int n = 3;
  const I nn = n, stride = 4, count = 3;
  std::vector<I> offs = ints<I>({1, 0, 7});
  std::vector<T> vals(12, vt::make<T>(0));
  // offset 1: rows 0, 1 in range; offset 0: rows 0..2
  vals[0] = vt::make<T>(2.0);
  vals[1] = vt::make<T>(-0.0, -0.0);
  vals[4] = vt::make<T>(nan);
  vals[5] = vt::make<T>(0.0, vt::is_complex<T> ? -0.0 : 0.0);
  vals[6] = vt::is_complex<T> ? vt::make<T>(0.0, nan) : vt::make<T>(3.0);
  vals[8] = vt::make<T>(9.0);  // offset 7 never in range
  std::vector<I> ia(n + 1, -1), ja(9, -1);
  std::vector<T> a(9, vt::make<T>(-1));
  auto j = job<I>({1, 1, 0, 0, 0, 0});
  f(j.data(), &nn, a.data(), ja.data(), ia.data(), vals.data(), &stride, offs.data(), const_cast<I*>(&count), nullptr,
    nullptr, nullptr, nullptr);
  EXPECT_EQ(wide(ia), (std::vector<long long>{1, 3, 3, 4}));
  EXPECT_EQ(std::vector<long long>(ja.begin(), ja.begin() + 3), (std::vector<long long>{2, 1, 3}));
  EXPECT_TRUE(vt::same_bits(a[0], vals[0]));
  EXPECT_TRUE(vt::same_bits(a[1], vals[4]));
  EXPECT_TRUE(vt::same_bits(a[2], vals[6]));
  auto all = job<I>({1, 0, 0, 0, 0, 1});
  f(all.data(), &nn, a.data(), ja.data(), ia.data(), vals.data(), &stride, offs.data(), const_cast<I*>(&count), nullptr,
    nullptr, nullptr, nullptr);
  EXPECT_EQ(wide(ia), (std::vector<long long>{0, 2, 4, 5}));
  const I zero = 0;
  std::vector<I> one(2, -1);
  f(j.data(), &zero, nullptr, nullptr, one.data(), nullptr, &stride, offs.data(), const_cast<I*>(&count), nullptr,
    nullptr, nullptr, nullptr);
  EXPECT_EQ(one[0], 1);
  EXPECT_EQ(one[1], -1);
}

TYPED_TEST(CsrDia, BackToCsrZeroTests) {
  using I = typename TypeParam::index;
  back_to_csr<float, I>();
  back_to_csr<double, I>();
  back_to_csr<vek_complex8, I>();
  back_to_csr<vek_complex16, I>();
}

TYPED_TEST(CsrDia, EmptyMatrixUnderTheAutomaticChoice) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::dia();
  const I n = 3, stride = 3;
  std::vector<I> ia = ints<I>({0, 0, 0, 0}), offs(5, -99), info(1, -9);
  std::vector<double> vals(9, 7.0);
  I count = 4;
  auto j = job<I>({0, 0, 0, 0, 0, 10});
  f(j.data(), &n, nullptr, nullptr, ia.data(), vals.data(), &stride, offs.data(), &count, nullptr, nullptr, nullptr,
    info.data());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(offs[0], -99);
  EXPECT_EQ(vals[0], 7.0) << "nothing is cleared";
}

}  // namespace
