// The two-sum members over many outputs that lie next to each other in their matrices (gemv2's
// column-major 'N' and row-major 'T'/'C', ge_sum_mv column-major), bit for bit against the scalar
// model of gemv2_testing.hpp: enough outputs for two whole blocks of the column sweep and a
// remainder, and enough terms for whole passes of several columns and a remainder, every member,
// every prec (212 and 214 only under emulation), the plain forms, and the classes 0, 1, other and
// NaN of alpha and beta.
#include <cstdlib>
#include <limits>
#include <vector>

#include "gemv2_testing.hpp"

namespace {

using namespace m2;

struct shape {
  int order, trans;
  i64 m, n, incx, incy;
};

std::vector<shape> wide_shapes(family fam) {
  if (fam == family::gemv2)
    return {{102, 111, 517, 9, 1, 1},
            {102, 111, 256, 4, -2, -1},
            {102, 113, 259, 7, 1, 1},
            {101, 112, 9, 261, 1, -2},
            {101, 113, 6, 263, -1, 1}};
  if (fam == family::sum_mv) return {{102, 0, 261, 9, 1, 1}, {102, 0, 256, 5, -2, -1}, {102, 0, 517, 3, 1, 1}};
  return {};
}

template <class T, class A, class X>
void check_member(const member<T, A, X>& mb) {
  std::vector<shape> shapes = wide_shapes(mb.fam);
  if (shapes.empty()) return;
  SCOPED_TRACE(mb.name);
  vt::Rng g(0x5ee9 + mb.name.size());
  double nan = std::numeric_limits<double>::quiet_NaN();
  bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  std::vector<T> scalars = {mt::value_of<T>(0), mt::value_of<T>(1), mt::rnd<T>(g), mt::value_of<T>(nan)};
  for (const shape& sh : shapes)
    for (size_t ia = 0; ia < scalars.size(); ++ia)
      for (size_t ib = 0; ib < scalars.size(); ++ib) {
        problem<T, A, X> p = random_problem<T, A, X>(g, mb.fam, sh.order, sh.trans, sh.m, sh.n, 0, 0, sh.incx, sh.incy);
        p.alpha = scalars[ia];
        p.beta = scalars[ib];
        SCOPED_TRACE(testing::Message() << "order " << sh.order << " trans " << sh.trans << " m " << sh.m << " n "
                                        << sh.n << " alpha " << ia << " beta " << ib);
        auto run = [&](mt::form f, int prec, body b) {
          problem<T, A, X> q = p;
          mb.call(q, f, prec);
          EXPECT_TRUE(same_values(q.y, model(mb, b, p))) << "form " << int(f) << " prec " << prec;
        };
        for (int prec : {211, 212, 213, 214}) {
          if (emulated && (prec == 211 || prec == 213)) continue;  // kept quick under emulation
          body b;
          mt::body_for<T>(prec, b);
          run(mt::form::x, prec, b);
        }
        if (mb.has_plain) run(mt::form::plain, 0, std::is_same_v<vt::real_of<T>, float> ? body::single : body::dbl);
      }
}

TEST(XblasGemv2, OutputsSideBySideInTheMatrixMatchTheModel) {
  pinned_mxcsr nearest;
  for_each_member([](auto mb) { check_member(mb); });
}

}  // namespace
