// The extended-precision symmetric and Hermitian matrix-vector members (symv, symv2, hemv, hemv2,
// spmv, hpmv), every C form and twin, against the literal row-at-a-time model of
// symmetric_testing.hpp bit for bit: every storage pair (and an unlisted order where the family
// reads one), increments 1, -1, -2, sizes 1 to 13, every prec and the plain forms, and the cases
// of alpha and beta. Then the checks of each family through the hook recorder, what each case
// reads (NaN in y at beta 0, NaN and infinities in A and x at alpha 0, the other triangle and the
// Hermitian diagonal's imaginary part never), and the identities: full = packed, a zero tail =
// the one-part member, head and tail swapped, one Hermitian matrix in all four storages.
#include <any>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "hook_recorder.hpp"
#include "symmetric_testing.hpp"

namespace {

using namespace st;

struct scalars_case {
  double ar, ai, br, bi;
};
const scalars_case kCases[] = {
    {1.25, -0.5, -0.75, 0.25},  // general
    {1, 0, 0, 0},               // the sum alone (two-part: alpha*S)
    {1, 0, 2, -1},              // the sum plus beta*y
    {0, 0, 2, 0.5},             // beta*y alone
    {0, 0, 0, 0},               // +0
    {2, 0.5, 0, 0},             // alpha*S alone
    {0, -0.0, 1, 1e-30},        // beta*y with a beta that is not 1
    {1, -0.0, 1, 0},            // alpha 1 with a -0 imaginary part
};

const int kPrecs[] = {211, 212, 213, 214};

// Every storage pair, the increments of steps and the sizes given; every case of kCases below
// every_case_below, the general case alone from there on.
struct sweep {
  std::vector<i64> sizes;
  i64 every_case_below;
  std::vector<std::pair<i64, i64>> steps;
  int min_count;
  bool cancelling = false;  // plant_cancelling_columns in every problem
};
const sweep kShortRows{{1, 2, 6, 13}, 13, {{1, 1}, {-2, -1}, {3, -2}}, 100};
// Rows enough for the blocks of rows run side by side in lanes (the sizes leave partial blocks
// and every block but the first has columns on both sides of it).
const sweep kLongRows{{9, 17, 35}, 18, {{1, 1}, {-3, 2}}, 100};
// The same rows with two cancelling columns: the extended sums then depend on their order too.
const sweep kCancellingRows{{17, 35}, 18, {{1, 1}, {-2, 3}}, 100, true};

// Columns c0 = 1 and c1 = n - 5 of A made equal off the rows c0 and c1 (real elements near 2^60)
// and x_c1 = -x_c0 (near 2^60): their terms cancel exactly in every other row, and what such a row
// kept of its other terms while the 2^120 term was in its sum depends on the order of its terms,
// in the extended path as well.
template <class T, class A, class X>
void plant_cancelling_columns(problem<T, A, X>& p, fam f, vt::Rng& g) {
  const double big = 0x1p60;
  const i64 c0 = 1, c1 = p.n - 5;
  for (i64 i = 0; i < p.n; ++i) {
    if (i == c0 || i == c1) continue;
    A v = value_of<A>(big * (1 + g.uniform()), 0);
    p.a[position(f, p.order, p.uplo, p.n, p.lda, i, c0).pos] = v;
    p.a[position(f, p.order, p.uplo, p.n, p.lda, i, c1).pos] = v;
  }
  double wr = big * (1 + g.uniform()), wi = big * g.uniform();
  p.x[at(p.n, p.incx, c0)] = value_of<X>(wr, wi);
  p.x[at(p.n, p.incx, c1)] = value_of<X>(-wr, -wi);
}

template <class T, class A, class X>
void check_member(const member<T, A, X>& mb, const sweep& sw = kShortRows) {
  vt::Rng g(7);
  fam f = mb.family;
  std::vector<std::pair<int, int>> pairs = {{102, 121}, {102, 122}, {101, 121}, {101, 122}};
  if (!packed(f) && f != fam::hemv) pairs.push_back({7, 121}), pairs.push_back({102, 5});
  struct incs {
    i64 x, y;
  };
  std::vector<incs> steps;
  for (auto [sx, sy] : sw.steps) steps.push_back({sx, sy});
  int count = 0;
  for (auto [order, uplo] : pairs)
    for (i64 n : sw.sizes)
      for (const auto& s : steps)
        for (const auto& sc : kCases) {
          if (n >= sw.every_case_below && &sc != &kCases[0]) continue;
          auto p = random_problem<T, A, X>(f, g, n, order, uplo, s.x, s.y);
          if (sw.cancelling) plant_cancelling_columns(p, f, g);
          p.alpha = value_of<T>(sc.ar, sc.ai);
          p.beta = value_of<T>(sc.br, sc.bi);
          auto run = [&](form fm, int prec, body b) {
            auto q = p;
            if (fm == form::twin_x || fm == form::twin_plain) {
              if (order != 102) return;
              q.order = 102;
            }
            auto expected = model(mb, q, b);
            mb.call(q, fm, prec);
            for (size_t k = 0; k < q.y.size(); ++k)
              if (!same_bits(q.y[k], expected[k])) {
                ADD_FAILURE() << mb.name << " form " << int(fm) << " prec " << prec << " order " << order << " uplo "
                              << uplo << " n " << n << " incx " << s.x << " incy " << s.y << " alpha (" << sc.ar
                              << "," << sc.ai << ") beta (" << sc.br << "," << sc.bi << ") element " << k;
                return;
              }
            ++count;
          };
          for (int prec : kPrecs) {
            body b;
            ASSERT_TRUE(body_for<T>(prec, b));
            run(form::x, prec, b);
            run(form::twin_x, prec, b);
          }
          if (mb.has_plain) {
            run(form::plain, 0, plain_body<T>());
            run(form::twin_plain, 0, plain_body<T>());
          }
        }
  EXPECT_GT(count, sw.min_count) << mb.name;
}

TEST(XblasSymmetric, EveryMemberMatchesTheRowModel) {
  int members = 0;
  auto visit = [&](const auto& mb) {
    SCOPED_TRACE(mb.name);
    check_member(mb);
    ++members;
  };
  ST_FOR_EACH_MEMBER(visit);
  EXPECT_EQ(members, 3 * 16 + 3 * 7);  // the table rows of the 120 C forms
}

// Rows enough for groups of blocks (128 real or 64 complex rows in the double path) and the
// blocks and rows after them, with the cancelling columns in different groups.
const sweep kGroupRows{{150}, 0, {{1, 1}}, 10, true};
// Under emulation one size and one pair of increments of each, and no groups (the instructions
// of the blocks, at a cost the emulation does not bear).
const sweep kLongRowsEmulated{{17}, 18, {{-3, 2}}, 30};
const sweep kCancellingRowsEmulated{{35}, 18, {{1, 1}}, 10, true};

TEST(XblasSymmetric, LongRowsMatchTheRowModel) {
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  int members = 0;
  auto visit = [&](const auto& mb) {
    SCOPED_TRACE(mb.name);
    check_member(mb, emulated ? kLongRowsEmulated : kLongRows);
    check_member(mb, emulated ? kCancellingRowsEmulated : kCancellingRows);
    if (!emulated) check_member(mb, kGroupRows);
    ++members;
  };
  ST_FOR_EACH_MEMBER(visit);
  EXPECT_EQ(members, 3 * 16 + 3 * 7);
}

// ---- checks ----

struct family_checks {
  int prec_code, order_code, uplo_code, lda_code, incx_code, incy_code;
  bool hook_keeps_x;
};
family_checks checks_of(fam f) {
  switch (f) {
    case fam::symv: return {0, 0, 0, 3, 8, 11, true};
    case fam::symv2: return {0, 0, 0, 6, 9, 12, true};
    case fam::hemv: return {12, 1, 2, 3, 8, 11, false};
    case fam::hemv2: return {0, 0, 0, 6, 9, 12, true};
    default: return {0, 1, 2, 0, 7, 10, true};
  }
}

template <class T, class A, class X>
void check_reports(xt::hook_recorder& hook, const member<T, A, X>& mb) {
  fam f = mb.family;
  family_checks c = checks_of(f);
  vt::Rng g(11);
  struct row {
    const char* what;
    std::function<void(problem<T, A, X>&)> set;
    i64 code, value;  // code 0: no report
    bool twin_ok;
  };
  auto code_or_none = [](int code) { return static_cast<i64>(code); };
  std::vector<row> rows = {
      {"n = 0 with everything bad", [](auto& p) { p.n = 0, p.order = 7, p.uplo = 9, p.lda = -5, p.incx = 0, p.incy = 0; }, 0, 0, false},
      {"n = -3", [](auto& p) { p.n = -3, p.incx = 0; }, 0, 0, true},
      {"alpha 0 beta 1 with everything bad",
       [](auto& p) {
         p.alpha = value_of<T>(-0.0, 0), p.beta = value_of<T>(1, -0.0);
         p.order = 0, p.uplo = 0, p.lda = 0, p.incx = 0, p.incy = 0;
       },
       0, 0, false},
      {"incx 0 and incy 0", [](auto& p) { p.incx = 0, p.incy = 0; }, -c.incx_code, 0, true},
      {"incy 0", [](auto& p) { p.incy = 0; }, -c.incy_code, 0, true},
  };
  if (c.order_code) {
    rows.push_back({"order 103 and uplo 7", [](auto& p) { p.order = 103, p.uplo = 7; }, -code_or_none(c.order_code), 103, false});
    rows.push_back({"order -1", [](auto& p) { p.order = -1; }, -code_or_none(c.order_code), 4294967295LL, false});
    rows.push_back({"uplo -2", [](auto& p) { p.uplo = -2, p.incx = 0; }, -code_or_none(c.uplo_code), 4294967294LL, true});
    rows.push_back({"alpha 0, beta 1+1e-30i, order 7",
                    [](auto& p) { p.alpha = value_of<T>(0, 0), p.beta = value_of<T>(1, 1e-30), p.order = 7; },
                    vt::is_complex<T> ? -code_or_none(c.order_code) : 0, vt::is_complex<T> ? 7 : 0, false});
  } else {
    rows.push_back({"order 7 and uplo 9 accepted", [](auto& p) { p.order = 7, p.uplo = 9; }, 0, 0, false});
  }
  if (c.lda_code) {
    rows.push_back({"lda = n - 1 with incx 0", [](auto& p) { p.lda = p.n - 1, p.incx = 0; }, -code_or_none(c.lda_code), 3, true});
    rows.push_back({"lda = n accepted", [](auto& p) { p.lda = p.n; }, 0, 0, true});
  }
  std::vector<int> precs = {211, 212, 213, 214};
  for (const auto& r : rows)
    for (form fm : {form::x, form::twin_x, form::plain, form::twin_plain}) {
      if ((fm == form::plain || fm == form::twin_plain) && !mb.has_plain) continue;
      if ((fm == form::twin_x || fm == form::twin_plain) && !r.twin_ok) continue;
      for (int prec : precs) {
        if ((fm == form::plain || fm == form::twin_plain) && prec != 211) continue;
        auto p = random_problem<T, A, X>(f, g, 3, 102, 121, 1, 1, 2);
        r.set(p);
        std::vector<T> before = p.y;
        hook.clear();
        mb.call(p, fm, prec);
        bool xf = fm == form::x || fm == form::twin_x;
        std::string name = "BLAS_" + mb.name + (xf && c.hook_keeps_x ? "_x" : "");
        SCOPED_TRACE(::testing::Message() << name << ": " << r.what << " form " << int(fm) << " prec " << prec);
        if (r.code == 0) {
          EXPECT_EQ(hook.count(), 0);
          if (std::string(r.what).find("accepted") == std::string::npos) EXPECT_TRUE(same_vectors(p.y, before));
        } else {
          ASSERT_EQ(hook.count(), 1);
          EXPECT_EQ(hook.last().name, name);
          EXPECT_EQ(hook.last().code, r.code);
          EXPECT_EQ(hook.last().value, r.value);
          EXPECT_EQ(hook.last().format, nullptr);
          EXPECT_TRUE(same_vectors(p.y, before)) << "y written";
        }
      }
    }
  // A prec outside 211 to 214: hemv reports it (its 32 bits) before every other test, the others
  // end the call silently, even when every other argument is bad.
  for (int prec : {0, 210, 215, -1})
    for (form fm : {form::x, form::twin_x}) {
      auto p = random_problem<T, A, X>(f, g, 3, 102, 121, 1, 1);
      p.n = 0, p.order = 7, p.uplo = 9, p.incx = 0;
      if (fm == form::x) p.alpha = value_of<T>(0, 0), p.beta = value_of<T>(1, 0);
      std::vector<T> before = p.y;
      hook.clear();
      mb.call(p, fm, prec);
      SCOPED_TRACE(::testing::Message() << mb.name << " prec " << prec);
      EXPECT_TRUE(same_vectors(p.y, before));
      if (c.prec_code) {
        ASSERT_EQ(hook.count(), 1);
        EXPECT_EQ(hook.last().name, "BLAS_" + mb.name);
        EXPECT_EQ(hook.last().code, -c.prec_code);
        EXPECT_EQ(hook.last().value, static_cast<i64>(static_cast<std::uint32_t>(prec)));
      } else {
        EXPECT_EQ(hook.count(), 0);
      }
    }
}

TEST(XblasSymmetric, ChecksOfEveryFamily) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  auto visit = [&](const auto& mb) { check_reports(hook, mb); };
  ST_FOR_EACH_MEMBER(visit);
}

// ---- what each case reads ----

template <class T, class A, class X>
void check_reads(const member<T, A, X>& mb) {
  fam f = mb.family;
  vt::Rng g(5);
  double inf = std::numeric_limits<double>::infinity();
  for (int prec : kPrecs) {
    SCOPED_TRACE(::testing::Message() << mb.name << " prec " << prec);
    // beta = 0: y unread, so a NaN there disappears.
    {
      auto p = random_problem<T, A, X>(f, g, 4, 102, 121, 1, 1);
      for (auto& v : p.y) v = nan_of<T>();
      p.alpha = value_of<T>(1.5, 0.25), p.beta = value_of<T>(0, -0.0);
      mb.call(p, form::x, prec);
      for (auto v : p.y) EXPECT_FALSE(vt::is_complex<T> ? as_cx<double>(v).re != as_cx<double>(v).re || as_cx<double>(v).im != as_cx<double>(v).im : as_cx<double>(v).re != as_cx<double>(v).re);
    }
    // alpha = 0: A and x unread, so NaN and infinities there do not reach y = beta*y.
    {
      auto p = random_problem<T, A, X>(f, g, 4, 101, 122, -1, 2);
      for (auto& v : p.a) v = value_of<A>(inf, -inf);
      for (auto& v : p.x) v = nan_of<X>();
      for (auto& v : p.tail) v = value_of<X>(inf, inf);
      p.alpha = value_of<T>(0, 0), p.beta = value_of<T>(2, 0);
      auto before = p.y;
      mb.call(p, form::x, prec);
      for (i64 k = 0; k < 4; ++k) {
        auto o = as_cx<double>(before[at(4, 2, k)]), v = as_cx<double>(p.y[at(4, 2, k)]);
        EXPECT_EQ(v.re, static_cast<vt::real_of<T>>(2 * o.re));
        if (vt::is_complex<T>) EXPECT_EQ(v.im, static_cast<vt::real_of<T>>(2 * o.im));
      }
    }
    // alpha = 0 and beta = 0: +0 in every part, nothing read.
    {
      auto p = random_problem<T, A, X>(f, g, 3, 102, 122, 1, 1);
      for (auto& v : p.y) v = nan_of<T>();
      for (auto& v : p.a) v = nan_of<A>();
      p.alpha = value_of<T>(-0.0, 0), p.beta = value_of<T>(0, -0.0);
      mb.call(p, form::x, prec);
      for (auto v : p.y) EXPECT_TRUE(same_bits(v, T{}));
    }
  }
}

TEST(XblasSymmetric, EachCaseReadsOnlyWhatItNeeds) {
  auto visit = [&](const auto& mb) { check_reads(mb); };
  ST_FOR_EACH_MEMBER(visit);
}

// ---- identities ----

std::map<std::string, std::any>& registry() {
  static std::map<std::string, std::any> r;
  return r;
}

std::string renamed(std::string name, const std::string& from, const std::string& to) {
  auto k = name.find(from);
  return name.replace(k, from.size(), to);
}

// Full = packed in every path: the full member on an lda*n array and the packed member on the
// packed copy of the same triangle give the same bits, in every storage pair, case and prec.
template <class T, class A, class X>
void full_equals_packed(const member<T, A, X>& full) {
  std::string pname = hermitian(full.family) ? renamed(full.name, "hemv", "hpmv") : renamed(full.name, "symv", "spmv");
  auto it = registry().find(pname);
  ASSERT_NE(it, registry().end()) << pname;
  const auto& pk = std::any_cast<const member<T, A, X>&>(it->second);
  vt::Rng g(21);
  for (auto [order, uplo] : {std::pair{102, 121}, {102, 122}, {101, 121}, {101, 122}})
    for (const auto& sc : kCases)
      for (int prec : kPrecs) {
        // The one member whose extended Hermitian diagonal is rounded differs there by design.
        if (prec == 214 && pk.rounded_diagonal) continue;
        auto p = random_problem<T, A, X>(full.family, g, 7, order, uplo, -1, 2);
        p.alpha = value_of<T>(sc.ar, sc.ai), p.beta = value_of<T>(sc.br, sc.bi);
        auto q = p;
        q.a.assign(7 * 8 / 2, nan_of<A>());
        for (i64 i = 0; i < 7; ++i)
          for (i64 j = 0; j <= i; ++j)
            q.a[position(pk.family, order, uplo, 7, 0, i, j).pos] = p.a[position(full.family, order, uplo, 7, p.lda, i, j).pos];
        full.call(p, form::x, prec);
        pk.call(q, form::x, prec);
        EXPECT_TRUE(same_vectors(p.y, q.y)) << full.name << " / " << pk.name << " prec " << prec << " order " << order
                                            << " uplo " << uplo << " alpha " << sc.ar;
      }
}

// A zero tail gives the one-part member (up to the sign of a zero), and head and tail swap freely.
template <class T, class A, class X>
void two_part_identities(const member<T, A, X>& two) {
  std::string oname = renamed(two.name, hermitian(two.family) ? "hemv2" : "symv2", hermitian(two.family) ? "hemv" : "symv");
  auto it = registry().find(oname);
  ASSERT_NE(it, registry().end()) << oname;
  const auto& one = std::any_cast<const member<T, A, X>&>(it->second);
  vt::Rng g(23);
  for (int prec : kPrecs) {
    auto p = random_problem<T, A, X>(two.family, g, 6, 101, 121, 2, -1);
    for (auto& v : p.tail) v = X{};
    auto q = p;
    two.call(p, form::x, prec);
    one.call(q, form::x, prec);
    for (size_t k = 0; k < p.y.size(); ++k) EXPECT_TRUE(same_up_to_zero_sign(p.y[k], q.y[k])) << two.name << " " << prec;
    auto r = random_problem<T, A, X>(two.family, g, 6, 102, 122, 1, 1);
    auto s = r;
    std::swap(s.x, s.tail);
    two.call(r, form::x, prec);
    two.call(s, form::x, prec);
    for (size_t k = 0; k < r.y.size(); ++k) EXPECT_TRUE(same_up_to_zero_sign(r.y[k], s.y[k])) << two.name << " swap " << prec;
  }
}

TEST(XblasSymmetric, Identities) {
  auto keep = [&](const auto& mb) { registry()[mb.name] = mb; };
  ST_FOR_EACH_MEMBER(keep);
  int pairs = 0, twos = 0;
  auto visit = [&](const auto& mb) {
    if (mb.family == fam::symv || mb.family == fam::hemv) full_equals_packed(mb), ++pairs;
    if (two_part(mb.family)) two_part_identities(mb), ++twos;
  };
  ST_FOR_EACH_MEMBER(visit);
  EXPECT_EQ(pairs, 16 + 7);
  EXPECT_EQ(twos, 16 + 7);
}

// One Hermitian matrix in all four storages (its conjugate stored where the triangle is the
// other one) gives one y, in every Hermitian member and path.
template <class T, class A, class X>
void one_matrix_four_storages(const member<T, A, X>& mb) {
  if constexpr (vt::is_complex<A>) {
  vt::Rng g(29);
  const i64 n = 5;
  std::vector<A> m(n * n);
  for (i64 i = 0; i < n; ++i)
    for (i64 j = 0; j <= i; ++j) {
      m[i * n + j] = rnd<A>(g);
      if (i == j) m[i * n + j].im = 0;
      m[j * n + i] = m[i * n + j];
      m[j * n + i].im = -m[i * n + j].im;
    }
  for (int prec : kPrecs) {
    std::vector<std::vector<T>> ys;
    for (auto [order, uplo] : {std::pair{102, 121}, {102, 122}, {101, 121}, {101, 122}}) {
      auto p = random_problem<T, A, X>(mb.family, g, n, order, uplo, 1, 1);
      vt::Rng h(31);
      for (i64 k = 0; k < n; ++k) {
        p.x[k] = rnd<X>(h);
        if (!p.tail.empty()) p.tail[k] = rnd<X>(h);
        p.y[k] = rnd<T>(h);
      }
      for (i64 i = 0; i < n; ++i)
        for (i64 j = 0; j < n; ++j) {
          bool stored = uplo == 121 ? i <= j : i >= j;
          if (!stored) continue;
          // The stored element of row r, column c of the array's order.
          i64 pos;
          if (packed(mb.family)) {
            pos = position(mb.family, order, uplo, n, 0, i, j).pos;
          } else {
            pos = order == 102 ? i + j * p.lda : i * p.lda + j;
          }
          p.a[pos] = m[i * n + j];
        }
      mb.call(p, form::x, prec);
      ys.push_back(p.y);
    }
    for (size_t k = 1; k < ys.size(); ++k) EXPECT_TRUE(same_vectors(ys[0], ys[k])) << mb.name << " storage " << k << " prec " << prec;
  }
  }
}

TEST(XblasSymmetric, OneHermitianMatrixInFourStorages) {
  auto visit = [&](const auto& mb) {
    if (hermitian(mb.family)) one_matrix_four_storages(mb);
  };
  ST_FOR_EACH_MEMBER(visit);
}

}  // namespace

namespace {

// y sharing memory with x: every y_i is written before row i+1 reads x, as the row order promises
// (the paired rows give way to single rows there).
TEST(XblasSymmetric, OutputSharingMemoryWithX) {
  auto mb = record_dsymv();
  auto pk = record_dspmv();
  for (const auto* m : {&mb, &pk})
    for (int prec : {212, 214}) {
      vt::Rng g(37);
      auto p = random_problem<double, double, double>(m->family, g, 6, 102, 121, 1, 1);
      p.alpha = 1.25, p.beta = -0.5;
      p.x = p.y;
      // The model row by row: row i sees x as y holds it after rows 0 .. i-1.
      std::vector<double> state = p.y;
      for (i64 i = 0; i < 6; ++i) {
        auto q = p;
        q.x = state;
        q.y = state;
        state[i] = model(*m, q, prec == 214 ? body::extra : body::dbl)[i];
      }
      // One buffer serves as x and y.
      std::vector<double> shared = p.y;
      auto f = VEK_FN(vek_xblas_qj_BLAS_dsymv_x);
      auto fp = VEK_FN(vek_xblas_qj_BLAS_dspmv_x);
      if (m == &mb)
        f(102, 121, 6, p.alpha, p.a.data(), p.lda, shared.data(), 1, p.beta, shared.data(), 1, prec);
      else
        fp(102, 121, 6, p.alpha, p.a.data(), shared.data(), 1, p.beta, shared.data(), 1, prec);
      EXPECT_TRUE(same_vectors(shared, state)) << m->name << " prec " << prec;
    }
}

}  // namespace
