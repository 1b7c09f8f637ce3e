// The two-sum matrix-vector members (gemv2, gbmv2, ge_sum_mv) bit for bit against the scalar
// model of gemv2_testing.hpp: every member, every prec, the plain forms and the twins, every
// order and trans, negative increments, empty sums, and each class of alpha and beta (0, 1,
// other, -0, NaN, and the complex classes (1, -0), (0, NaN), (1, 1e-30)); NaN-filled y, matrix
// and vector where the case must not read them.
#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "gemv2_testing.hpp"

namespace {

using namespace m2;

// The scalar classes every member meets.
template <class T>
std::vector<T> scalar_cases(vt::Rng& g) {
  using mt::value_of;
  double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<T> v = {value_of<T>(0), value_of<T>(-0.0), value_of<T>(1), mt::rnd<T>(g), value_of<T>(nan)};
  if constexpr (vt::is_complex<T>) {
    v.push_back(value_of<T>(1, -0.0));
    v.push_back(value_of<T>(0, nan));
    v.push_back(value_of<T>(1, 1e-30));
    v.push_back(value_of<T>(0, 2));
  }
  return v;
}

struct shape {
  int order, trans;
  i64 m, n, kl, ku, incx, incy;
};

std::vector<shape> shapes_of(family fam) {
  std::vector<shape> s;
  if (fam == family::gbmv2) {
    for (int order : {101, 102})
      for (int trans : {111, 112, 113}) {
        s.push_back({order, trans, 5, 2, 1, 0, 1, 1});    // rows without terms
        s.push_back({order, trans, 6, 7, 2, 1, -2, 1});
        s.push_back({order, trans, 9, 5, 3, 2, 1, -1});
        s.push_back({order, trans, 1, 1, 0, 0, -1, -2});
        s.push_back({order, trans, 3, 8, 2, 6, 2, 3});
      }
  } else if (fam == family::gemv2) {
    for (int order : {101, 102, 103})
      for (int trans : {111, 112, 113, 114}) {
        s.push_back({order, trans, 3, 5, 0, 0, 1, 1});
        s.push_back({order, trans, 7, 2, 0, 0, -2, -1});
        s.push_back({order, trans, 0, 3, 0, 0, -1, 2});  // m = 0: transposed walks have empty sums
        s.push_back({order, trans, 9, 6, 0, 0, 1, -3});
      }
    // Outputs next to each other in A, enough for the column sweep's blocks and a remainder.
    s.push_back({102, 111, 131, 3, 0, 0, -1, 2});
  } else {
    for (int order : {101, 102}) {
      s.push_back({order, 0, 3, 5, 0, 0, 1, 1});
      s.push_back({order, 0, 7, 2, 0, 0, -2, -1});
      s.push_back({order, 0, 9, 6, 0, 0, 1, -3});
      s.push_back({order, 0, 1, 1, 0, 0, -1, 1});
    }
  }
  return s;
}

template <class T, class A, class X>
void check_member(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(0x5eed + mb.name.size());
  std::vector<T> scalars = scalar_cases<T>(g);
  for (const shape& sh : shapes_of(mb.fam)) {
    for (size_t ia = 0; ia < scalars.size(); ++ia)
      for (size_t ib = 0; ib < scalars.size(); ++ib) {
        problem<T, A, X> p =
            random_problem<T, A, X>(g, mb.fam, sh.order, sh.trans, sh.m, sh.n, sh.kl, sh.ku, sh.incx, sh.incy);
        p.alpha = scalars[ia];
        p.beta = scalars[ib];
        SCOPED_TRACE(testing::Message() << "order " << sh.order << " trans " << sh.trans << " m " << sh.m << " n "
                                        << sh.n << " alpha " << ia << " beta " << ib);
        auto run = [&](mt::form f, int prec, body b) {
          problem<T, A, X> q = p;
          if (f == mt::form::twin_x || f == mt::form::twin_plain) {
            if (sh.order != 102) return;
          }
          mb.call(q, f, prec);
          EXPECT_TRUE(same_values(q.y, model(mb, b, p))) << "form " << int(f) << " prec " << prec;
        };
        for (int prec : {211, 212, 213, 214}) {
          body b;
          mt::body_for<T>(prec, b);
          run(mt::form::x, prec, b);
          run(mt::form::twin_x, prec, b);
        }
        if (mb.has_plain) {
          body b = std::is_same_v<vt::real_of<T>, float> ? body::single : body::dbl;
          run(mt::form::plain, 0, b);
          run(mt::form::twin_plain, 0, b);
        }
      }
  }
}

TEST(XblasGemv2, EveryMemberMatchesTheModel) {
  pinned_mxcsr nearest;
  for_each_member([](auto mb) { check_member(mb); });
}

}  // namespace
