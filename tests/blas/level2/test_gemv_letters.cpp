// Every byte as the option letter of every GEMV-family entry that takes one.
//
// The entries decode the letter once: the real drivers and the real-by-complex routines read N and
// n as op(A) = A and every other byte as A^T; the complex drivers read N and n as A, T and t as A^T
// and every other byte as A^H. For each of the 256 bytes the result must be bit for bit the one of
// the letter that rule names (the rule is written out here, byte by byte, apart from the library's
// decoder), and the named letters must give results that differ, so that a wrong choice shows.
#include <cstring>
#include <vector>

#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_misc.h"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_z.h"
#include "vek_test.hpp"

namespace {

using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;

// The letter each byte has always selected.
char real_rule(unsigned char b) { return b == 'N' || b == 'n' ? 'N' : 'T'; }
char complex_rule(unsigned char b) {
  if (b == 'N' || b == 'n') return 'N';
  if (b == 'T' || b == 't') return 'T';
  return 'C';
}

// One small problem (5 by 4, lda 6, unit strides, beta not 1): A of type TA, x and y of type TV.
template <class TA, class TV>
struct Problem {
  static constexpr i64 m = 5, n = 4, lda = 6, inc = 1;
  std::vector<TA> a = std::vector<TA>(lda * n);
  std::vector<TV> x = std::vector<TV>(6), y0 = std::vector<TV>(6);
  TV alpha = vt::make<TV>(0.75, -0.5), beta = vt::make<TV>(0.5, 0.25);
  explicit Problem(vt::Rng& rng) {
    rng.fill(a.data(), a.size());
    rng.fill(x.data(), x.size());
    rng.fill(y0.data(), y0.size());
  }
  // y after one call with the given letter.
  template <class F>
  std::vector<TV> run(F f, char letter) const {
    std::vector<TV> y = y0;
    f(&letter, &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc);
    return y;
  }
};

template <class TV>
bool same(const std::vector<TV>& u, const std::vector<TV>& v) {
  return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(TV)) == 0;
}

// The drivers with a trailing hidden length, as their callers pass it.
template <class F>
auto with_length(F* f) {
  return [f](auto... args) { f(args..., 1); };
}

template <class TA, class TV, class Call>
void every_byte(const Problem<TA, TV>& p, Call call, char (*rule)(unsigned char), const char* letters,
                const char* name) {
  std::vector<std::vector<TV>> named;
  for (const char* l = letters; *l; ++l) named.push_back(call(*l));
  for (std::size_t i = 0; i < named.size(); ++i)
    for (std::size_t j = i + 1; j < named.size(); ++j)
      EXPECT_FALSE(same(named[i], named[j])) << name << ": letters " << letters[i] << " and " << letters[j];
  for (int b = 0; b < 256; ++b) {
    const char want = rule(static_cast<unsigned char>(b));
    const std::size_t k = std::size_t(std::strchr(letters, want) - letters);
    EXPECT_TRUE(same(call(static_cast<char>(b)), named[k])) << name << ": byte " << b << " is not read as " << want;
  }
}

TEST(GemvLetters, EveryByteSelectsTheSameOperation) {
  vt::Rng rng(4242);
  {
    const Problem<double, double> p(rng);
    auto f = VEK_FN(vek_blas_qj_xdgemv);
    every_byte(p, [&](char l) { return p.run(with_length(f), l); }, real_rule, "NT", "xdgemv");
  }
  {
    const Problem<float, float> p(rng);
    auto f = VEK_FN(vek_blas_qj_xsgemv);
    every_byte(p, [&](char l) { return p.run(with_length(f), l); }, real_rule, "NT", "xsgemv");
  }
  {
    const Problem<c8, c8> p(rng);
    auto f = VEK_FN(vek_blas_qj_xcgemv);
    every_byte(p, [&](char l) { return p.run(with_length(f), l); }, complex_rule, "NTC", "xcgemv");
  }
  {
    const Problem<c16, c16> p(rng);
    auto f = VEK_FN(vek_blas_qj_xzgemv);
    every_byte(p, [&](char l) { return p.run(with_length(f), l); }, complex_rule, "NTC", "xzgemv");
  }
  {
    const Problem<double, c16> p(rng);
    auto f = VEK_FN(vek_blas_qj_dzgemv);
    every_byte(p, [&](char l) { return p.run(f, l); }, real_rule, "NT", "dzgemv");
    auto g = VEK_FN(vek_blas_qj_dzgemv_pst);
    every_byte(p, [&](char l) { return p.run(g, l); }, real_rule, "NT", "dzgemv_pst");
  }
  {
    const Problem<float, c8> p(rng);
    auto f = VEK_FN(vek_blas_qj_scgemv);
    every_byte(p, [&](char l) { return p.run(f, l); }, real_rule, "NT", "scgemv");
    auto g = VEK_FN(vek_blas_qj_scgemv_pst);
    every_byte(p, [&](char l) { return p.run(g, l); }, real_rule, "NT", "scgemv_pst");
  }
}

}  // namespace
