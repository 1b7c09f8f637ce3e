// Complex packed triangular multiply and solve, vek_blas_qj_{c,z}tp{mv,sv}.
//
//   - against the reference BLAS (libblas64 by full path): products to c*n*eps*|A||x|, solves by
//     their residual, every letter in both cases, increments 1, -1, 2, -3;
//   - bit for bit against a scalar model (plain float, double, long double arithmetic written here)
//     that reads the block tables of tri_packed_band.hpp: the single-complex column pairs of the
//     general stride and row sums from zero of the unit stride, the double-complex lower blocks and
//     general-stride singles, the two running values of the double-complex lower transpose; NaN
//     on a unit diagonal, sentinels between strided elements, ap ending at a guarded boundary;
//   - the fixtures written out from the formulas (n = 5, 6, 7), and at n = 4 every entry of the
//     complex multiply's own block tables, which the model reads too;
//   - the quotients: (1e-30, 0) in single complex and (1e200, 1e200) in double complex stay
//     finite; a zero pivot gives (NaN, NaN); n = 0 with invalid pointers; x(j) = 0 against Inf.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "oracles/oracles.hpp"
#include "test_tp_support.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace tpb = vek::tpb;
using namespace tpt;

// Arguments all go by pointer, in the BLAS order uplo, trans, diag, n, ap, x, incx. Our entry
// points take no string lengths, unlike the reference type below.
template <class C>
using tp_fn = void(const char*, const char*, const char*, const i64*, const C*, C*, const i64*);
// The three trailing size_t are the hidden lengths that the Fortran convention adds for the three
// character arguments; run_reference passes 1 for each.
template <class C>
using tp_ref = void(const char*, const char*, const char*, const i64*, const C*, C*, const i64*, size_t, size_t,
                    size_t);

// Two 4-byte parts make 8 bytes. The whole test picks precision-specific paths through this flag,
// so C must be one of the two complex types.
template <class C>
constexpr bool single = sizeof(C) == 8;
template <class C>
constexpr char tl = single<C> ? 'c' : 'z';

// For example, op "tpmv" in single complex looks up vek_blas_qj_ctpmv. The temporary string lives
// until the end of the full expression, so its c_str() is valid during the lookup.
template <class C>
tp_fn<C>* ours(const char* op) {
  return vt::fn<tp_fn<C>>((std::string("vek_blas_qj_") + tl<C> + op).c_str());
}
template <class C>
tp_ref<C>* reference(const char* op) {
  return oracle::get<tp_ref<C>>(oracle::lib::ref64, (std::string(1, tl<C>) + op + "_").c_str());
}

// ---- the model ----

template <class C>
struct model {
  i64 n;
  // row means op is a transpose. The callers also set conj for 'N', which is harmless because conj
  // is consulted just on row paths; keep that so when adding a use of it.
  bool upper, row, conj, unit, unit_stride;
  const C* ap;
  const C* x1;  // the kernel's address of x(1): the single-complex row sums follow its alignment
  C A(i64 i, i64 j) const { return ap[ppos(upper, n, i, j)]; }

  // Single complex, unit stride: the rows lo..hi of the columns g..g+3 into v, a lead-in of at
  // most one row to the 16-byte boundary of x, then two partial values per column (the value over
  // the first row of every pair, zero over the second), added first + second, the rest one by one.
  void cgroup(C (&v)[4], i64 g, i64 lo, i64 hi, const std::vector<C>& x, bool subtract) const {
    auto step = [&](C t, C p) { return subtract ? csub(t, p) : cadd(t, p); };
    const i64 rows = hi - lo + 1;
    // Address of x(lo), used for its alignment alone; the values come from the vector x, since the
    // kernel has already overwritten its own buffer.
    const auto u = reinterpret_cast<std::uintptr_t>(x1 + (lo - 1));
    const i64 lead = u % 16 == 0 ? 0 : 1;
    // With 6 rows and an address of 8 mod 16, lead is 1, the paired body takes 4 rows and the tail
    // loop takes the last. With an address off the 8-byte grid, or fewer than lead + 4 rows, the
    // plain loop does everything. An empty range (hi = lo - 1) leaves v unchanged.
    const bool lanes = u % 8 == 0 && rows >= lead + 4;
    for (int c = 0; c < 4; ++c) {
      i64 i = lo;
      if (lanes) {
        for (; i < lo + lead; ++i) v[c] = step(v[c], P(i, g + c, x[i - 1]));
        // The first partial value continues from v[c] while the second starts at zero, so when
        // subtracting the second holds a negated sum. That is why the two are joined with cadd in
        // both modes.
        C pv[2] = {v[c], C{}};
        const i64 body = (hi + 1 - i) / 2 * 2;
        for (i64 q = 0; q < body; ++q, ++i) pv[q % 2] = step(pv[q % 2], P(i, g + c, x[i - 1]));
        v[c] = cadd(pv[0], pv[1]);
      }
      for (; i <= hi; ++i) v[c] = step(v[c], P(i, g + c, x[i - 1]));
    }
  }
  // i and j are positions in the stored triangle, not in op(A): the row form is expressed by which
  // element of x multiplies the entry, and just the conjugation is applied here.
  C opA(i64 i, i64 j) const { return (row && conj) ? cconj(A(i, j)) : A(i, j); }
  C P(i64 i, i64 j, C v) const { return cmul(opA(i, j), v); }
  vek::opt::uplo ul() const { return upper ? vek::opt::uplo::upper : vek::opt::uplo::lower; }
  tpb::stride st() const { return unit_stride ? tpb::stride::unit : tpb::stride::general; }
  vek::opt::diag dg() const { return unit ? vek::opt::diag::unit : vek::opt::diag::non_unit; }

  // Splits 1..n into groups of four and n % 4 singles and puts both in dependency order. With n =
  // 6, an upper column multiply takes group 1..4, then 5 and 6; an upper column solve takes group
  // 3..6, then 2 and 1; an upper row solve takes 1 and 2, then group 3..6.
  void order(bool solve, std::vector<i64>& groups, std::vector<i64>& singles, bool& groups_first) const {
    const i64 q = n / 4, r = n % 4;
    groups.clear();
    singles.clear();
    // A multiply must visit columns so that each x(j) is still an entry value when it is read; a
    // solve must visit them so that what it reads is already solved. The two directions are
    // therefore opposite for the same triangle and form.
    const bool fwd = solve ? (upper == row) : (upper != row);
    groups_first = solve ? !row : true;
    // The leftover columns sit at whichever end is reached last, or first for a row solve, so that
    // groups and singles together still form one monotone sweep.
    const bool singles_low = solve ? upper : !fwd;
    const i64 g0 = singles_low ? r + 1 : 1, s0 = singles_low ? 1 : 4 * q + 1;
    for (i64 t = 0; t < q; ++t) groups.push_back(g0 + 4 * t);
    for (i64 j = s0; j < s0 + r; ++j) singles.push_back(j);
    if (!fwd) {
      std::reverse(groups.begin(), groups.end());
      std::reverse(singles.begin(), singles.end());
    }
  }

  // Two cases have their own tables: double-complex lower columns and single-complex upper rows,
  // both at unit stride. The rest share the generic templates. Conjugation selects a different
  // table just for the non-unit single-complex rows, because the order of additions differs there.
  const tpb::block& mv_block() const {
    if (!row) {
      if (!single<C> && !upper && unit_stride)
        return unit ? tpb::ztpmv_col_lower_unit_stride_unit : tpb::ztpmv_col_lower_unit_stride_non_unit;
      return tpb::tpmv_block<tpb::form::column>(ul(), st(), dg());
    }
    if (single<C> && upper && unit_stride)
      return unit ? tpb::ctpmv_row_upper_unit_stride_unit
                  : (conj ? tpb::ctpmv_row_upper_unit_stride_c_non_unit : tpb::ctpmv_row_upper_unit_stride_t_non_unit);
    return tpb::tpmv_block<tpb::form::row>(ul(), st(), dg());
  }

  // Works in place on x in logical order, so stride affects the choice of path but not the
  // indexing. Each group saves its four entry values, forms the 4x4 triangle from the block table,
  // and handles the rows outside the group separately.
  void multiply(std::vector<C>& x) const {
    auto X = [&](i64 i) -> C& { return x[i - 1]; };
    std::vector<i64> groups, singles;
    bool gf;
    order(false, groups, singles, gf);
    const bool down = single<C> && row && upper && !unit_stride;
    for (i64 g : groups) {
      // Entry values of the group. They must be copied first, since results overwrite x while
      // later products still need the old values.
      C y[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
      const i64 lo = upper ? 1 : g + 4, hi = upper ? g - 1 : n;
      // Columns go two at a time here, without a block table. Both products of a row are added
      // together before they reach x(i), giving x + (p + p) instead of (x + p) + p. For the second
      // pair, the rows above j include g and g + 1, which the first pair has just written.
      if (single<C> && !row && upper && !unit_stride) {
        for (int h = 0; h < 4; h += 2) {
          const i64 j = g + h;
          for (i64 i = 1; i < j; ++i) X(i) = cadd(X(i), cadd(P(i, j, y[h]), P(i, j + 1, y[h + 1])));
          X(j) = cadd(unit ? y[h] : P(j, j, y[h]), P(j, j + 1, y[h + 1]));
          // With a unit diagonal x(j + 1) already holds its result: the loop above stops before
          // row j, so the entry value is still there.
          if (!unit) X(j + 1) = P(j + 1, j + 1, y[h + 1]);
        }
        continue;
      }
      C s[4] = {};
      // These sums start from zero and enter the block through the table entries with a negative
      // m, so they have to be ready before the table is walked.
      if (single<C> && row && upper && unit_stride) cgroup(s, g, lo, hi, x, false);
      C v[4];
      for (const auto& r : mv_block()) {
        auto t = [&](int q) {
          const auto e = r.t[q];
          // A negative m stands for the outside row sum of this target, not for a matrix entry.
          if (e.m < 0) return s[r.target];
          // The row form multiplies A(m, k) by x(m), the column form by x(k). On a unit diagonal
          // the value is used directly and ap is not read, which matters because the sweep stores
          // NaN there.
          const C yv = y[row ? e.m : e.k];
          return (e.m == e.k && unit) ? yv : P(g + e.m, g + e.k, yv);
        };
        C acc;
        int q;
        // Pairs evaluates (t0 + t1) + (t2 + t3) and then chains the remaining terms; the other
        // shape chains from t0. The grouping decides the rounding, so it must follow the table
        // exactly.
        if (r.how == tpb::shape::pairs) {
          acc = cadd(cadd(t(0), t(1)), cadd(t(2), t(3)));
          q = 4;
        } else {
          acc = t(0);
          q = 1;
        }
        for (; q < r.count; ++q) acc = cadd(acc, t(q));
        v[r.target] = acc;
      }
      // Column form: the four products of an outside row are summed in column order and the sum is
      // added to x(i) once. Adding them to x(i) one by one would round differently.
      if (!row) {
        for (i64 i = lo; i <= hi; ++i)
          X(i) = cadd(X(i), cadd(cadd(cadd(P(i, g, y[0]), P(i, g + 1, y[1])), P(i, g + 2, y[2])), P(i, g + 3, y[3])));
      } else if (single<C> && unit_stride) {
        // For the upper triangle these rows are already inside v by way of s, so adding them again
        // would count them twice; just the lower triangle accumulates here, after the block.
        if (!upper) cgroup(v, g, lo, hi, x, false);
      } else {
        if (down)
          for (i64 i = hi; i >= lo; --i)
            for (int c = 0; c < 4; ++c) v[c] = cadd(v[c], P(i, g + c, X(i)));
        else
          for (i64 i = lo; i <= hi; ++i)
            for (int c = 0; c < 4; ++c) v[c] = cadd(v[c], P(i, g + c, X(i)));
      }
      for (int c = 0; c < 4; ++c) X(g + c) = v[c];
    }
    // A leftover column uses its entry value w throughout. The column form updates the other rows
    // and then scales x(j); the row form starts from the diagonal term and adds the others to it.
    for (i64 j : singles) {
      const i64 lo = upper ? 1 : j + 1, hi = upper ? j - 1 : n;
      const C w = X(j);
      if (!row) {
        for (i64 i = lo; i <= hi; ++i) X(i) = cadd(X(i), P(i, j, w));
        if (!unit) X(j) = P(j, j, w);
      } else {
        C t = unit ? w : P(j, j, w);
        if (down)
          for (i64 i = hi; i >= lo; --i) t = cadd(t, P(i, j, X(i)));
        else
          for (i64 i = lo; i <= hi; ++i) t = cadd(t, P(i, j, X(i)));
        X(j) = t;
      }
    }
  }

  // Substitution in place on x. The column form solves a block and then removes it from the
  // remaining rows; the row form first removes the solved unknowns and then solves the block.
  void solve(std::vector<C>& x) const {
    auto X = [&](i64 i) -> C& { return x[i - 1]; };
    // The divisor goes through opA, so it is conjugated for a conjugate transpose. A unit diagonal
    // skips both the division and the read of ap.
    auto q = [&](C t, i64 j) { return unit ? t : cdiv(t, opA(j, j)); };
    std::vector<i64> groups, singles;
    bool gf;
    order(true, groups, singles, gf);
    // Clearing groups as well makes gf irrelevant. An upper column solve with n = 5 then runs 5,
    // 4, 3, 2, 1, where the blocked order would be group 2..5 followed by 1.
    if (!single<C> && !unit_stride) {
      // Every unknown a single, in solve order.
      singles.clear();
      groups.clear();
      const bool fwd = upper == row;
      for (i64 j = 1; j <= n; ++j) singles.push_back(fwd ? j : n + 1 - j);
    }
    const tpb::block& B =
        row ? tpb::tpsv_block<tpb::form::row>(ul(), st()) : tpb::tpsv_block<tpb::form::column>(ul(), st());
    auto group = [&](i64 g) {
      C v[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
      auto block = [&] {
        // The table rows must come in solve order: each finished unknown is put back into v, and
        // later rows read it from there, not the right-hand side.
        for (const auto& r : B) {
          C s = v[r.target];
          for (int k = 0; k < r.count; ++k) s = csub(s, P(g + r.t[k].m, g + r.t[k].k, v[row ? r.t[k].m : r.t[k].k]));
          v[r.target] = q(s, g + r.target);
          X(g + r.target) = v[r.target];
        }
      };
      if (!row) {
        block();
        for (i64 i = upper ? 1 : g + 4; i <= (upper ? g - 1 : n); ++i)
          for (int c = 0; c < 4; ++c) X(i) = csub(X(i), P(i, g + c, v[c]));
      } else {
        // All three branches remove already solved unknowns from v but in different orders: two
        // partial sums, rows upward from 1, or rows downward from n. The row order is part of the
        // expected bits.
        if (upper && single<C> && unit_stride)
          cgroup(v, g, 1, g - 1, x, true);
        else if (upper)
          for (i64 i = 1; i < g; ++i)
            for (int c = 0; c < 4; ++c) v[c] = csub(v[c], P(i, g + c, X(i)));
        else
          for (i64 i = n; i > g + 3; --i)
            for (int c = 0; c < 4; ++c) v[c] = csub(v[c], P(i, g + c, X(i)));
        block();
      }
    };
    auto one = [&](i64 j) {
      if (!row) {
        X(j) = q(X(j), j);
        for (i64 i = upper ? 1 : j + 1; i <= (upper ? j - 1 : n); ++i) X(i) = csub(X(i), P(i, j, X(j)));
      } else {
        C t = X(j);
        // The middle branch applies to the third leftover unknown of a double-complex lower plain
        // transpose at unit stride. It keeps two running values, (t - p(n)) + (0 - p(n-1)).
        // Singles lie at most two rows from n here, and with fewer than two products both ways of
        // summing agree.
        if (upper)
          for (i64 i = 1; i < j; ++i) t = csub(t, P(i, j, X(i)));
        else if (!single<C> && !conj && unit_stride && n - j == 2)
          t = cadd(csub(t, P(n, j, X(n))), csub(C{}, P(n - 1, j, X(n - 1))));
        else
          for (i64 i = n; i > j; --i) t = csub(t, P(i, j, X(i)));
        X(j) = q(t, j);
      }
    };
    if (gf) {
      for (i64 g : groups) group(g);
      for (i64 j : singles) one(j);
    } else {
      for (i64 j : singles) one(j);
      for (i64 g : groups) group(g);
    }
  }
};


// Compares each result with the model bit for bit over sizes with every remainder modulo 4. The
// letters mix cases, and 'x' is modelled like 'C': anything other than 'N' or 't' in this list
// sets both row and conj.
template <class C>
void run_model_sweep(bool solve) {
  vt::Rng rng(solve ? 7 : 3);
  auto* f = ours<C>(solve ? "tpsv" : "tpmv");
  const part<C> nan = std::numeric_limits<part<C>>::quiet_NaN();
  for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 17, 22})
    for (char u : {'U', 'l'})
      for (char t : {'N', 't', 'C', 'x'})
        for (char d : {'n', 'U'})
          for (i64 inc : incs) {
            const bool upper = u == 'U', unit = d == 'U';
            vt::Guarded<C> ap(size_t(n * (n + 1) / 2), 16);
            for (i64 j = 1; j <= n; ++j)
              for (i64 i = upper ? 1 : j; i <= (upper ? j : n); ++i) {
                C v = tricky<C>(rng);
                // For solves the off-diagonal entries are divided by 4n, 88 at n = 22, to limit
                // growth through the substitution, with pivots whose real part is drawn between 1
                // and 2.
                if (solve && i != j) v = C{v.re / part<C>(4 * n), v.im / part<C>(4 * n)};
                // NaN on a unit diagonal turns any use of the stored diagonal into a visible
                // mismatch.
                if (i == j) v = unit ? C{nan, nan} : C{part<C>(rng.uniform(1, 2)), part<C>(rng.uniform(-1, 1))};
                ap[ppos(upper, n, i, j)] = v;
              }
            std::vector<C> x0(n);
            for (auto& v : x0) v = tricky<C>(rng);
            // For n = 5 the offset is 4, and 8 for 'x'. The variation is needed to reach the
            // different lead-in cases of cgroup.
            const size_t offset = size_t(4 * ((n + (t == 'x' ? 1 : 0)) % 4));  // x at every offset within 16 bytes
            strided<C> x(n, inc, offset);
            x.set(x0);
            {
              // The inner scope ends the fence right after the call, so the model's own reads of
              // ap take place outside it.
              vt::ReadFence<C> fence(ap);
              f(&u, &t, &d, &n, ap.data(), x.buf.data(), &inc);
            }
            // The model gets the address of x(1) after the call, but does not read through it; it
            // computes on a copy of x0.
            model<C> m{n, upper, t != 'N', t != 't', unit, inc == 1, ap.data(), x.at(1)};
            auto want = x0;
            if (solve)
              m.solve(want);
            else
              m.multiply(want);
            const auto got = x.get();
            for (i64 i = 0; i < n; ++i)
              ASSERT_TRUE(same(got[i], want[i]))
                  << (solve ? "tpsv " : "tpmv ") << u << t << d << " n=" << n << " inc=" << inc << " i=" << i + 1
                  << ": " << vt::hex(got[i]) << " want " << vt::hex(want[i]);
            ASSERT_TRUE(x.gaps_intact());
            ASSERT_TRUE(ap.canaries_intact());
          }
}

TEST(TpComplex, MultiplyMatchesModelBitForBitSingle) { run_model_sweep<vek_complex8>(false); }
TEST(TpComplex, MultiplyMatchesModelBitForBitDouble) { run_model_sweep<vek_complex16>(false); }
TEST(TpComplex, SolveMatchesModelBitForBitSingle) { run_model_sweep<vek_complex8>(true); }
TEST(TpComplex, SolveMatchesModelBitForBitDouble) { run_model_sweep<vek_complex16>(true); }

// Accuracy check on well-conditioned random data, independent of the order of additions.
// Multiplies are compared with the reference result, solves by putting the computed solution back
// into op(A)*x in long double.
template <class C>
void run_reference(bool solve) {
  vt::Rng rng(solve ? 31 : 37);
  auto* f = ours<C>(solve ? "tpsv" : "tpmv");
  auto* g = reference<C>(solve ? "tpsv" : "tpmv");
  const double eps = std::numeric_limits<part<C>>::epsilon();
  using W = std::complex<long double>;
  for (const char* u = "UuLl"; *u; ++u)
    for (const char* t = "NnTtCc"; *t; ++t)
      for (const char* d = "NnUu"; *d; ++d)
        for (i64 n : {1, 4, 7, 18})
          for (i64 inc : incs) {
            const bool upper = *u == 'U' || *u == 'u', unit = *d == 'U' || *d == 'u';
            const bool row = !(*t == 'N' || *t == 'n'), cj = *t == 'C' || *t == 'c';
            std::vector<C> ap(n * (n + 1) / 2);
            // Off-diagonal parts are scaled by 1/n and the diagonal has a real part between 1 and
            // 2, so no pivot is near zero.
            for (i64 j = 1; j <= n; ++j)
              for (i64 i = upper ? 1 : j; i <= (upper ? j : n); ++i)
                ap[ppos(upper, n, i, j)] = i == j
                    ? C{part<C>(rng.uniform(1, 2)), part<C>(rng.uniform(-1, 1))}
                    : C{part<C>(rng.uniform(-1, 1) / double(n)), part<C>(rng.uniform(-1, 1) / double(n))};
            std::vector<C> x0(n);
            for (auto& v : x0) v = C{part<C>(rng.uniform(-1, 1)), part<C>(rng.uniform(-1, 1))};
            strided<C> a(n, inc), b(n, inc);
            a.set(x0);
            b.set(x0);
            f(u, t, d, &n, ap.data(), a.buf.data(), &inc);
            g(u, t, d, &n, ap.data(), b.buf.data(), &inc, 1, 1, 1);
            ASSERT_TRUE(a.gaps_intact());
            const auto got = a.get(), ref = b.get();
            // Entry (i, j) of op(A) itself, so the indices are swapped for a transpose; this
            // differs from model::opA, which takes storage positions. The other triangle reads as
            // 0 and a unit diagonal as 1, without touching ap.
            auto opA = [&](i64 i, i64 j) -> W {
              const i64 r = row ? j : i, c = row ? i : j;
              if (upper ? r > c : r < c) return 0;
              if (r == c && unit) return 1;
              const C v = ap[ppos(upper, n, r, c)];
              return W(v.re, cj ? -v.im : v.im);
            };
            for (i64 i = 1; i <= n; ++i) {
              long double bound = 0;
              W resid = 0;
              // A solve is checked with the computed solution, a multiply with its input. In both
              // cases bound becomes row i of |op(A)||v|, which scales the tolerance.
              const auto& v = solve ? got : x0;
              for (i64 j = 1; j <= n; ++j) {
                resid += opA(i, j) * W(v[j - 1].re, v[j - 1].im);
                bound += std::abs(opA(i, j)) * std::abs(W(v[j - 1].re, v[j - 1].im));
              }
              if (solve) {
                resid -= W(x0[i - 1].re, x0[i - 1].im);
                bound += std::abs(W(x0[i - 1].re, x0[i - 1].im));
                // At n = 18 in single complex the factor 8*n*eps is about 1.7e-5, relative to the
                // accumulated magnitudes and not to the result, so cancellation does not cause
                // false failures.
                ASSERT_LE(std::abs(resid), 8 * n * eps * bound) << *u << *t << *d << n << ' ' << inc;
              } else {
                ASSERT_LE(std::abs(W(got[i - 1].re, got[i - 1].im) - W(ref[i - 1].re, ref[i - 1].im)),
                          8 * n * eps * bound)
                    << *u << *t << *d << n << ' ' << inc;
              }
            }
          }
}

TEST(TpComplex, MultiplyAgainstReferenceSingle) { run_reference<vek_complex8>(false); }
TEST(TpComplex, MultiplyAgainstReferenceDouble) { run_reference<vek_complex16>(false); }
TEST(TpComplex, SolveAgainstReferenceSingle) { run_reference<vek_complex8>(true); }
TEST(TpComplex, SolveAgainstReferenceDouble) { run_reference<vek_complex16>(true); }

// ---- fixtures written out from the formulas ----

template <class C>
struct fx {
  i64 n;
  bool upper;
  std::vector<C> ap, x;
  fx(i64 n_, bool up, vt::Rng& rng) : n(n_), upper(up), ap(n_ * (n_ + 1) / 2), x(n_) {
    for (auto& v : ap) v = tricky<C>(rng);
    for (auto& v : x) v = tricky<C>(rng);
  }
  C A(i64 i, i64 j) const { return ap[ppos(upper, n, i, j)]; }
  // For the column form pass k = j, for the row form k = i.
  C P(i64 i, i64 j, i64 k) const { return cmul(A(i, j), x[k - 1]); }  // A(i,j)*x(k), entry values
  // Runs on a strided copy with a non-unit diagonal, so x keeps its entry values and one fixture
  // can serve several calls.
  std::vector<C> run(const char* op, char t, i64 inc) const {
    strided<C> s(n, inc);
    s.set(x);
    const char u = upper ? 'U' : 'L', d = 'N';
    ours<C>(op)(&u, &t, &d, &n, ap.data(), s.buf.data(), &inc);
    return s.get();
  }
};

template <class C>
void fixtures() {
  vt::Rng rng(41);
  auto add = [](C a, C b) { return cadd(a, b); };
  for (int rep = 0; rep < 20; ++rep) {
    {
      // n = 6, upper columns: group 1..4 first, then 5 and 6. In row 1 the diagonal product joins
      // after the three others of its group, except in the single-complex general stride, where
      // columns are added in pairs.
      fx<C> f(6, true, rng);
      auto p = [&](i64 i, i64 j) { return f.P(i, j, j); };
      const C g1 = add(add(add(add(add(p(1, 2), p(1, 3)), p(1, 4)), p(1, 1)), p(1, 5)), p(1, 6));
      const C pairs = add(add(add(add(p(1, 3), p(1, 4)), add(p(1, 1), p(1, 2))), p(1, 5)), p(1, 6));
      EXPECT_TRUE(same(f.run("tpmv", 'N', 1)[0], g1));
      if (single<C>) EXPECT_TRUE(same(f.run("tpmv", 'N', 2)[0], pairs));
    }
    {
      // n = 6, lower columns: group 3..6 first, then 2 and 1. Row 6 shows the difference between
      // the tables: double complex at unit stride adds column 3 after the diagonal, the generic
      // table before it.
      fx<C> f(6, false, rng);
      auto p = [&](i64 i, i64 j) { return f.P(i, j, j); };
      const C gen = add(add(add(add(add(p(6, 3), p(6, 4)), p(6, 5)), p(6, 6)), p(6, 2)), p(6, 1));
      const C zus = add(add(add(add(add(p(6, 4), p(6, 5)), p(6, 6)), p(6, 3)), p(6, 2)), p(6, 1));
      EXPECT_TRUE(same(f.run("tpmv", 'N', 2)[5], gen));
      EXPECT_TRUE(same(f.run("tpmv", 'N', 1)[5], single<C> ? gen : zus));
    }
    {
      // n = 5, upper transpose: group 2..5, then the single 1. Element 5 takes its block terms
      // first and row 1 last; element 1 has nothing above it and is one bare product.
      fx<C> f(5, true, rng);
      auto p = [&](i64 i, i64 j) { return f.P(i, j, i); };  // row form: A(i,5)*x(i)
      const C c_us = add(add(p(2, 5), p(4, 5)), add(p(3, 5), p(5, 5)));
      const C c1 = add(c_us, p(1, 5));
      const C z1 = add(add(add(add(p(3, 5), p(4, 5)), p(5, 5)), p(2, 5)), p(1, 5));
      const C z2 = add(add(add(add(p(2, 5), p(3, 5)), p(4, 5)), p(5, 5)), p(1, 5));
      EXPECT_TRUE(same(f.run("tpmv", 'T', 1)[4], single<C> ? c1 : z1));
      if (!single<C>) EXPECT_TRUE(same(f.run("tpmv", 'T', 2)[4], z2));
      EXPECT_TRUE(same(f.run("tpmv", 'T', 1)[0], p(1, 1)));
    }
    {
      // n = 7, lower transposes: the singles 7, 6, 5 come before group 1..4, so x(5) depends on
      // exactly two solved values. They are taken from the kernel's own output, which isolates the
      // order of this one step.
      fx<C> f(7, false, rng);
      for (char t : {'T', 'C'})
        for (i64 inc : {i64(1), i64(2)}) {
          const auto y = f.run("tpsv", t, inc);
          auto op = [&](i64 i, i64 j) { return t == 'C' ? cconj(f.A(i, j)) : f.A(i, j); };
          const C x5 = f.x[4];
          const C two = cadd(csub(x5, cmul(op(7, 5), y[6])), csub(C{}, cmul(op(6, 5), y[5])));
          const C one = csub(csub(x5, cmul(op(7, 5), y[6])), cmul(op(6, 5), y[5]));
          // The conjugate transpose, the general stride and single complex all use one running
          // value.
          const bool two_sums = !single<C> && t == 'T' && inc == 1;
          EXPECT_TRUE(same(y[4], cdiv(two_sums ? two : one, op(5, 5)))) << t << inc;
        }
    }
    {
      // Solving x(1) last subtracts columns 2..5. Blocked paths do so in ascending order; the
      // double-complex general stride goes one unknown at a time from the end, so 7 - c yields 5,
      // 4, 3, 2.
      fx<C> f(5, true, rng);
      for (i64 inc : {i64(1), i64(2)}) {
        const auto y = f.run("tpsv", 'N', inc);
        auto Y = [&](i64 i) { return y[i - 1]; };
        auto A = [&](i64 i, i64 j) { return f.A(i, j); };
        C t = f.x[0];
        const bool ascending = single<C> || inc == 1;
        for (i64 c = 2; c <= 5; ++c) {
          const i64 j = ascending ? c : 7 - c;
          t = csub(t, cmul(A(1, j), Y(j)));
        }
        EXPECT_TRUE(same(Y(1), cdiv(t, A(1, 1)))) << inc;
      }
    }
  }
}

TEST(TpComplex, FixturesSingle) { fixtures<vek_complex8>(); }
TEST(TpComplex, FixturesDouble) { fixtures<vek_complex16>(); }

// n = 4, unit stride: one group and no single, every entry of the complex multiply's own block
// tables written out (the double-complex lower column form, both diagonals; the single-complex
// upper row form of the transpose and of the conjugate transpose, its row sums from zero over the
// no rows above the group). The model above reads the same tables, so a wrong entry shows only
// here.
template <class C>
void block_tables() {
  vt::Rng rng(43);
  for (int rep = 0; rep < 100; ++rep)
    for (char d : {'N', 'U'}) {
      const bool nu = d == 'N';
      auto run = [&](const fx<C>& f, char t) {
        strided<C> s(4, 1);
        s.set(f.x);
        const char u = f.upper ? 'U' : 'L';
        const i64 n = 4, inc = 1;
        ours<C>("tpmv")(&u, &t, &d, &n, f.ap.data(), s.buf.data(), &inc);
        return s.get();
      };
      auto y = [](const fx<C>& f, i64 i) { return f.x[i - 1]; };
      if constexpr (!single<C>) {
        const fx<C> f(4, false, rng);
        auto P = [&](i64 i, i64 j) { return cmul(f.A(i, j), y(f, j)); };  // column form: A(i,j)*x(j)
        auto D = [&](i64 k) { return nu ? P(k, k) : y(f, k); };
        // In the last row the diagonal term comes before column 1 when it is a product, but at the
        // very end when the diagonal is unit, hence the two formulas.
        C w[4];
        w[3] =
            nu ? cadd(cadd(cadd(P(4, 2), P(4, 3)), D(4)), P(4, 1)) : cadd(cadd(cadd(P(4, 2), P(4, 3)), P(4, 1)), D(4));
        w[2] = cadd(cadd(P(3, 1), P(3, 2)), D(3));
        w[1] = cadd(P(2, 1), D(2));
        w[0] = D(1);
        const auto got = run(f, 'N');
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(got[i], w[i])) << "ztpmv L N " << d << " " << i;
      } else {
        const fx<C> f(4, true, rng);
        for (char t : {'T', 'C'}) {
          auto P = [&](i64 i, i64 j) {  // row form: op(A(i,j))*x(i)
            return cmul(t == 'C' ? cconj(f.A(i, j)) : f.A(i, j), y(f, i));
          };
          auto D = [&](i64 k) { return nu ? P(k, k) : y(f, k); };
          // The zero is kept in the sums on purpose: adding +0 to -0 gives +0, so leaving it out
          // could change a sign bit.
          const C s{};
          C w[4];
          w[0] = cadd(s, D(1));
          if (nu) {
            w[1] = cadd(cadd(D(2), s), P(1, 2));
            // The plain transpose groups the four terms in pairs while the conjugate transpose
            // chains them, so the two need separate tables and separate expectations.
            w[3] = t == 'T' ? cadd(cadd(cadd(P(1, 4), P(3, 4)), cadd(P(2, 4), D(4))), s)
                            : cadd(cadd(cadd(cadd(P(2, 4), P(3, 4)), D(4)), P(1, 4)), s);
          } else {
            w[1] = cadd(cadd(s, D(2)), P(1, 2));
            w[3] = cadd(cadd(cadd(cadd(D(4), P(2, 4)), P(3, 4)), P(1, 4)), s);
          }
          w[2] = cadd(cadd(cadd(P(2, 3), D(3)), s), P(1, 3));
          const auto got = run(f, t);
          for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(got[i], w[i])) << "ctpmv U " << t << " " << d << " " << i;
        }
      }
    }
}

TEST(TpComplex, BlockTablesSingle) { block_tables<vek_complex8>(); }
TEST(TpComplex, BlockTablesDouble) { block_tables<vek_complex16>(); }

// ---- quotients and edge cases ----

template <class C>
void edges() {
  const i64 zero = 0, one = 1;
  // An address that is not mapped in practice: with n = 0 the call must return before it reads ap
  // or x.
  C* bad = reinterpret_cast<C*>(std::uintptr_t(8));
  for (const char* op : {"tpmv", "tpsv"}) ours<C>(op)("U", "N", "N", &zero, bad, bad, &one);

  // The quotient stays finite where a plain formula in the element type would not.
  {
    // The squared modulus 1e-60 underflows to zero in float, and 1e400 overflows double, so a
    // textbook quotient computed in the element type would fail on these pivots.
    const part<C> big = single<C> ? part<C>(1e-30) : part<C>(1e200);
    const C dd = single<C> ? C{big, 0} : C{big, big};
    for (const char* t : {"N", "T", "C"}) {
      std::vector<C> ap = {dd};
      std::vector<C> x = {C{1, 0}};
      const i64 n = 1;
      ours<C>("tpsv")("U", t, "N", &n, ap.data(), x.data(), &one);
      EXPECT_TRUE(std::isfinite(x[0].re) && std::isfinite(x[0].im)) << t;
      EXPECT_TRUE(same(x[0], cdiv(C{1, 0}, t[0] == 'C' ? cconj(dd) : dd))) << t;
      // The tolerance is 1e-6 relative, enough for float rounding of a value near 1e30.
      if (single<C>) EXPECT_NEAR(x[0].re, 1e30, 1e24);
    }
  }
  // A zero pivot gives (NaN, NaN).
  for (const char* t : {"N", "T", "C"}) {
    std::vector<C> ap = {C{0, 0}};
    std::vector<C> x = {C{1, 2}};
    const i64 n = 1;
    ours<C>("tpsv")("L", t, "N", &n, ap.data(), x.data(), &one);
    EXPECT_TRUE(std::isnan(x[0].re) && std::isnan(x[0].im)) << t;
  }
  // x(j) = 0 still has its column applied.
  const part<C> inf = std::numeric_limits<part<C>>::infinity();
  for (const char* op : {"tpmv", "tpsv"})
    for (i64 inc : incs) {
      // Packed upper order is A(1,1), A(1,2), A(2,2), so the Inf multiplies x(2) = 0 and makes
      // x(1) NaN. A kernel that skipped zero elements of x would return 1 instead.
      std::vector<C> ap = {C{1, 0}, C{inf, 0}, C{1, 0}};
      strided<C> x(2, inc);
      x.set({C{1, 0}, C{0, 0}});
      const i64 n = 2;
      ours<C>(op)("U", "N", "N", &n, ap.data(), x.buf.data(), &inc);
      EXPECT_TRUE(std::isnan(x.get()[0].re)) << op << inc;
    }
}

TEST(TpComplex, EdgesSingle) { edges<vek_complex8>(); }
TEST(TpComplex, EdgesDouble) { edges<vek_complex16>(); }

}  // namespace
