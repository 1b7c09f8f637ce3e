// Real packed triangular multiply and solve, vek_blas_qj_{s,d}tp{mv,sv}.
//
//   - against the reference BLAS (libblas64 by full path): products to c*n*eps*|A||x|, solves by
//     their residual, every letter in both cases (C read as T), increments 1, -1, 2, -3;
//   - bit for bit against a scalar model of the fixed orders (groups of four, singles, the block
//     tables of tri_packed_band.hpp read by the model, the single-precision descending singles,
//     the double-precision two partial sums of the lower row-form solve) on data where association
//     changes the bits, with the packed array ending at a guarded boundary, NaN on a unit diagonal
//     and sentinels between strided elements;
//   - the fixtures written out from the formulas (n = 3..7), which check the tables themselves;
//   - edge cases: n = 0 with invalid pointers, x(j) = 0 against an infinite A, a zero pivot.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/unaligned.hpp"
#include "oracles/oracles.hpp"
#include "test_tp_support.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace tpb = vek::tpb;
using tpt::incs;
using tpt::ppos;
using tpt::strided;
using tpt::tricky;

// All arguments go by pointer, in BLAS order: uplo, trans, diag, n, the packed triangle, x and its
// increment. Only x is writable, because both operations replace the vector in place.
template <class R>
using tp_fn = void(const char*, const char*, const char*, const i64*, const R*, R*, const i64*);
// The three trailing size_t values are the lengths of the character arguments, which Fortran-style
// entry points take by value after the declared list; the caller passes 1 for each.
template <class R>
using tp_ref = void(const char*, const char*, const char*, const i64*, const R*, R*, const i64*, size_t, size_t,
                    size_t);

template <class R>
constexpr char tl = sizeof(R) == 8 ? 'd' : 's';

// Builds the symbol name from the precision letter and the operation, so op = "tpmv" with R =
// double looks up vek_blas_qj_dtpmv.
template <class R>
tp_fn<R>* ours(const char* op) {
  return vt::fn<tp_fn<R>>((std::string("vek_blas_qj_") + tl<R> + op).c_str());
}
// Same lookup in the 64-bit reference library, with the Fortran trailing underscore: op = "tpsv"
// with R = float becomes stpsv_.
template <class R>
tp_ref<R>* reference(const char* op) {
  return oracle::get<tp_ref<R>>(oracle::lib::ref64, (std::string(1, tl<R>) + op + "_").c_str());
}

struct letters {
  char u, t, d;
};

// ---- the scalar model of the fixed orders ----

template <class R>
struct model {
  // The model works on a plain vector in logical order, so increments reach it only through
  // unit_stride and the address x1. Indices are 1-based, as in the BLAS formulas.
  i64 n;
  // row means the transposed operation, where x(j) is formed from column j of A as a dot product.
  // unit_stride stands for inc == 1 alone; increment -1 follows the general order.
  bool upper, row, unit, unit_stride;
  // Borrowed, not owned: the packed array has to outlive the model.
  const R* ap;
  const R* x1;  // the kernel's address of x(1): the row-form sums of a group follow its alignment
  // There is no zero for the other triangle, so callers must stay inside the stored one. Row form
  // also reads A(i, j) with j as the target, since op(A)(j, i) = A(i, j).
  R A(i64 i, i64 j) const { return ap[ppos(upper, n, i, j)]; }

  // The rows lo..hi of the four columns g..g+3 into v (unit stride): a lead-in one at a time up to
  // the 16-byte boundary of x, one partial sum per lane over whole registers, the lanes combined
  // as l1 + l2 (double) or (l1 + l3) + (l2 + l4) (single), the rest one at a time.
  void group_rows(R (&v)[4], i64 g, i64 lo, i64 hi, const std::vector<R>& x, bool subtract) const {
    // Products and solves share the same grouping of rows and differ only in the sign of the step.
    auto step = [&](R t, R p) { return subtract ? t - p : t + p; };
    constexpr i64 L = 16 / sizeof(R);
    const i64 rows = hi - lo + 1;
    // Alignment is taken from the kernel's own x at row lo, not from the model's copy, because the
    // split below depends on the real address.
    const auto u = reinterpret_cast<std::uintptr_t>(x1 + (lo - 1));
    i64 lead = rows, body = 0;
    if (u % sizeof(R) == 0) {
      // Elements up to the next 16-byte boundary: a float address with u % 16 = 4 gives p = 3, a
      // double address with u % 16 = 8 gives p = 1, an aligned one gives 0.
      const i64 p = i64((16 - u % 16) % 16 / sizeof(R));
      // Lanes are used only if two whole registers remain after the lead-in; otherwise every row
      // is taken singly. For float with p = 3 that needs 11 rows; with 13 rows the split is 3
      // lead-in, 8 in lanes, 2 at the end. An empty range also ends here, with nothing to do.
      if (rows >= p + 2 * L) {
        lead = p;
        body = (rows - p) / L * L;
      }
    }
    for (int c = 0; c < 4; ++c) {
      i64 i = lo;
      for (; i < lo + lead; ++i) v[c] = step(v[c], A(i, g + c) * x[i - 1]);
      if (body > 0) {
        // The running sum goes into the first lane and the others start at zero. When subtracting,
        // those lanes gather negated products, so the combination below is an addition in both
        // cases.
        R l[4] = {v[c], 0, 0, 0};
        for (i64 q = 0; q < body; ++q, ++i) l[q % L] = step(l[q % L], A(i, g + c) * x[i - 1]);
        v[c] = L == 2 ? l[0] + l[1] : (l[0] + l[2]) + (l[1] + l[3]);
      }
      for (; i <= hi; ++i) v[c] = step(v[c], A(i, g + c) * x[i - 1]);
    }
  }
  tpb::stride s() const { return unit_stride ? tpb::stride::unit : tpb::stride::general; }
  vek::opt::diag dg() const { return unit ? vek::opt::diag::unit : vek::opt::diag::non_unit; }
  vek::opt::uplo ul() const { return upper ? vek::opt::uplo::upper : vek::opt::uplo::lower; }

  // The groups' first indices and the singles, in processing order, from the Parts' tables.
  void order(bool solve, std::vector<i64>& groups, std::vector<i64>& singles, bool& groups_first) const {
    // Groups cover four consecutive indices and singles the n % 4 left over. For n = 10 the
    // forward order has groups 1, 5 and singles 9, 10, the backward one groups 7, 3 and singles 2,
    // 1.
    const i64 q = n / 4, r = n % 4;
    groups.clear();
    singles.clear();
    if (!solve) {
      // The product is formed in place, so the direction must leave each x(j) unmodified until it
      // has been used. Upper column form only changes rows above j and lower row form only reads
      // rows below j, hence both run forward; the other two run backward.
      groups_first = true;
      if (upper != row) {  // upper column form, lower row form: forward
        for (i64 t = 0; t < q; ++t) groups.push_back(1 + 4 * t);
        for (i64 j = 4 * q + 1; j <= n; ++j) singles.push_back(j);
      } else {
        for (i64 g = n - 3; g >= r + 1; g -= 4) groups.push_back(g);
        for (i64 j = r; j >= 1; --j) singles.push_back(j);
      }
    } else {
      // Solving runs in substitution order. Column form puts the leftover singles at the end, row
      // form at the start, so the singles sit at opposite ends of the vector in the two forms.
      groups_first = !row;
      if (upper && !row) {
        for (i64 g = n - 3; g >= r + 1; g -= 4) groups.push_back(g);
        for (i64 j = r; j >= 1; --j) singles.push_back(j);
      } else if (!upper && !row) {
        for (i64 t = 0; t < q; ++t) groups.push_back(1 + 4 * t);
        for (i64 j = 4 * q + 1; j <= n; ++j) singles.push_back(j);
      } else if (upper) {
        // Upper row form substitutes forward: for n = 10 the singles are 1, 2, then the groups 3
        // and 7.
        for (i64 j = 1; j <= r; ++j) singles.push_back(j);
        for (i64 g = r + 1; g + 3 <= n; g += 4) groups.push_back(g);
      } else {
        // Lower row form substitutes backward: for n = 10 the singles are 10, 9, then the groups 5
        // and 1.
        for (i64 j = n; j >= n - r + 1; --j) singles.push_back(j);
        for (i64 g = n - r - 3; g >= 1; g -= 4) groups.push_back(g);
      }
    }
  }

  // Replaces x by op(A) x. Each group first evaluates its 4x4 diagonal block from the table, then
  // handles the rows outside the block, and finally stores its four results; the singles follow.
  void multiply(std::vector<R>& x) const {
    auto X = [&](i64 i) -> R& { return x[i - 1]; };
    std::vector<i64> groups, singles;
    bool gf;
    order(false, groups, singles, gf);
    // The table lists, per target row, which products are added and in what order. Here it depends
    // on the diagonal kind as well as on triangle, stride and form, because the diagonal term
    // takes part in the sum.
    const tpb::block& B =
        row ? tpb::tpmv_block<tpb::form::row>(ul(), s(), dg()) : tpb::tpmv_block<tpb::form::column>(ul(), s(), dg());
    const i64 olo_u = 1;
    for (i64 g : groups) {
      // A snapshot of the four inputs: every block sum and column update of this group must use
      // the old values, not results already produced.
      R y[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
      R v[4];
      for (const auto& r : B) {
        R s = 0;
        for (int q = 0; q < r.count; ++q) {
          const auto e = r.t[q];
          // m and k are row and column offsets within the block. Row form multiplies by the x of
          // the row, column form by the x of the column.
          const R yv = y[row ? e.m : e.k];
          // A unit diagonal is never read, so the NaN the sweep stores there cannot enter the
          // model's result.
          const R t = (e.m == e.k && unit) ? yv : A(g + e.m, g + e.k) * yv;
          // The first term starts the sum instead of being added to zero, since 0 + (-0) is +0 and
          // would lose the sign bit.
          s = q == 0 ? t : s + t;
        }
        v[r.target] = s;
      }
      // Rows of the stored triangle outside the block: above it for upper, below it for lower. The
      // range is empty when the block touches that end of the matrix.
      const i64 lo = upper ? olo_u : g + 4, hi = upper ? g - 1 : n;
      if (row && unit_stride) group_rows(v, g, lo, hi, x, false);
      for (i64 i = lo; i <= hi; ++i) {
        if (!row) {
          // The four products are summed first and the old x(i) is added last, unlike the singles
          // below, which add one product to x(i).
          X(i) = (((A(i, g) * y[0] + A(i, g + 1) * y[1]) + A(i, g + 2) * y[2]) + A(i, g + 3) * y[3]) + X(i);
        } else if (!unit_stride) {
          for (int c = 0; c < 4; ++c) v[c] = v[c] + A(i, g + c) * X(i);
        }
      }
      // Stored after the outer rows are done; those loops never touch the group's own four
      // elements.
      for (int c = 0; c < 4; ++c) X(g + c) = v[c];
    }
    for (i64 j : singles) {
      const i64 lo = upper ? 1 : j + 1, hi = upper ? j - 1 : n;
      const R y = X(j);
      if (!row) {
        for (i64 i = lo; i <= hi; ++i) X(i) = X(i) + A(i, j) * y;
        // In column form the diagonal comes last, after y has updated the other rows. With a unit
        // diagonal x(j) already holds its contribution.
        if (!unit) X(j) = A(j, j) * y;
      } else {
        R t = unit ? y : A(j, j) * y;
        // Single precision with a general stride sums downwards from hi; the other combinations go
        // upwards. With three or more terms the two directions can round differently.
        if (sizeof(R) == 4 && !unit_stride)
          for (i64 i = hi; i >= lo; --i) t = t + A(i, j) * X(i);
        else
          for (i64 i = lo; i <= hi; ++i) t = t + A(i, j) * X(i);
        X(j) = t;
      }
    }
  }

  // Overwrites the right-hand side x with the solution of op(A) z = x. Column form solves an
  // element and then removes it from the remaining rows; row form first removes the known elements
  // and then divides.
  void solve(std::vector<R>& x) const {
    auto X = [&](i64 i) -> R& { return x[i - 1]; };
    // There is no test for a zero pivot: the division happens regardless and yields Inf or NaN. A
    // unit diagonal is not read.
    auto div = [&](R t, i64 j) { return unit ? t : t / A(j, j); };
    std::vector<i64> groups, singles;
    bool gf;
    order(true, groups, singles, gf);
    // No diagonal kind is needed here: the table holds only the subtractions, and the division is
    // left to div.
    const tpb::block& B =
        row ? tpb::tpsv_block<tpb::form::row>(ul(), s()) : tpb::tpsv_block<tpb::form::column>(ul(), s());
    auto group = [&](i64 g) {
      R v[4] = {X(g), X(g + 1), X(g + 2), X(g + 3)};
      auto block = [&] {
        for (const auto& r : B) {
          R s = v[r.target];
          // Both index choices refer to entries of v solved earlier in this block, so the row
          // order of the table must be a valid substitution order.
          for (int q = 0; q < r.count; ++q) s = s - A(g + r.t[q].m, g + r.t[q].k) * v[row ? r.t[q].m : r.t[q].k];
          v[r.target] = div(s, g + r.target);
          X(g + r.target) = v[r.target];
        }
      };
      if (!row) {
        // Column form needs the four solved values before it can eliminate them from the outer
        // rows, so the block goes first.
        block();
        const i64 lo = upper ? 1 : g + 4, hi = upper ? g - 1 : n;
        for (i64 i = lo; i <= hi; ++i)
          X(i) = (((X(i) - A(i, g) * v[0]) - A(i, g + 1) * v[1]) - A(i, g + 2) * v[2]) - A(i, g + 3) * v[3];
      } else {
        if (upper && unit_stride) {
          // The rows above the block are already solved; with unit stride they are subtracted in
          // lanes, like the matching product.
          group_rows(v, g, 1, g - 1, x, true);
        } else if (upper) {
          for (i64 i = 1; i < g; ++i)
            for (int c = 0; c < 4; ++c) v[c] = v[c] - A(i, g + c) * X(i);
        } else if (sizeof(R) == 8) {
          // Rows n, n-2, ... into v, rows n-1, n-3, ... into w from zero; added once a pair was
          // taken, before an odd last row.
          const i64 c = n - (g + 3);
          // With n = 11 and g = 5 there are c = 3 rows below the block: row 11 goes into v, row 10
          // into w, the two are added, and row 9 = g + 4 is subtracted last.
          for (int cc = 0; cc < 4; ++cc) {
            R w = 0;
            for (i64 p = 0; p < c / 2; ++p) {
              v[cc] = v[cc] - A(n - 2 * p, g + cc) * X(n - 2 * p);
              w = w - A(n - 2 * p - 1, g + cc) * X(n - 2 * p - 1);
            }
            // Skipped when no pair was taken, because adding a zero w would turn a -0 in v into
            // +0.
            if (c >= 2) v[cc] = v[cc] + w;
            if (c % 2 == 1) v[cc] = v[cc] - A(g + 4, g + cc) * X(g + 4);
          }
        } else {
          for (i64 i = n; i > g + 3; --i)
            for (int c = 0; c < 4; ++c) v[c] = v[c] - A(i, g + c) * X(i);
        }
        // Row form runs the block last, once the contributions of the elements solved earlier are
        // gone from v.
        block();
      }
    };
    auto single = [&](i64 j) {
      if (!row) {
        const R z = div(X(j), j);
        X(j) = z;
        const i64 lo = upper ? 1 : j + 1, hi = upper ? j - 1 : n;
        // The solved value is eliminated at once, so later singles find x(i) already reduced.
        for (i64 i = lo; i <= hi; ++i) X(i) = X(i) - A(i, j) * z;
      } else {
        R t = X(j);
        if (upper) {
          if (sizeof(R) == 4 && !unit_stride)
            for (i64 i = j - 1; i >= 1; --i) t = t - A(i, j) * X(i);
          else
            for (i64 i = 1; i < j; ++i) t = t - A(i, j) * X(i);
        } else if (sizeof(R) == 4 && n - j == 2) {
          // Reached only by the third single of n % 4 = 3, where two solved elements lie below j.
          // The second product gets its own sum started from zero; writing R(0) - p rather than -p
          // matters when p is +0, as the results are +0 and -0.
          t = (t - A(n, j) * X(n)) + (R(0) - A(n - 1, j) * X(n - 1));
        } else {
          for (i64 i = n; i > j; --i) t = t - A(i, j) * X(i);
        }
        X(j) = div(t, j);
      }
    };
    // Groups and singles may not be interleaved or swapped: the later set depends on elements
    // solved by the earlier one.
    if (gf) {
      for (i64 g : groups) group(g);
      for (i64 j : singles) single(j);
    } else {
      for (i64 j : singles) single(j);
      for (i64 g : groups) group(g);
    }
  }
};

// Runs kernel and model on the same data for each size, letter combination and increment and
// compares bits. The seed is fixed per operation, so a failure is reproducible.
template <class R>
void run_model_sweep(bool solve) {
  vt::Rng rng(solve ? 77 : 55);
  auto* f = ours<R>(solve ? "tpsv" : "tpmv");
  // The letters mix upper and lower case, and the comparisons with 'U', 'T' and 'u' below rely on
  // exactly these spellings.
  const char ul[] = {'U', 'l'}, tr[] = {'n', 'T'}, dg[] = {'N', 'u'};
  // The sizes cover each remainder modulo 4, from no group at all (n < 4) to eight groups and a
  // single (n = 33). At n = 33 the first upper row-form group has 29 rows above it, enough for
  // lead-in, lanes and tail.
  for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 33}) {
    for (char u : ul)
      for (char t : tr)
        for (char d : dg)
          for (i64 inc : incs) {
            const bool upper = u == 'U', unit = d == 'u';
            const i64 len = n * (n + 1) / 2;
            vt::Guarded<R> ap(size_t(len), 8);  // the packed array ends at the guard
            for (i64 j = 1; j <= n; ++j)
              for (i64 i = upper ? 1 : j; i <= (upper ? j : n); ++i) {
                R v = tricky<R>(rng);
                // A unit diagonal holds NaN, so a kernel that uses it in arithmetic fails the
                // comparison. A real diagonal has magnitude 1 to 2, which keeps the divisions
                // tame.
                if (i == j)
                  v = unit ? std::numeric_limits<R>::quiet_NaN() : R((rng.uniform() < 0 ? -1 : 1) * rng.uniform(1, 2));
                // Off-diagonal entries shrink by 4n, a factor of 132 at n = 33, to limit growth
                // during substitution.
                if (solve && i != j) v = v / R(4 * n);
                ap[ppos(upper, n, i, j)] = v;
              }
            std::vector<R> x0(n);
            for (auto& v : x0) v = tricky<R>(rng);
            const size_t offset = size_t(4 * ((n + (inc < 0 ? 1 : 0)) % 4));  // x at every offset within 16 bytes
            strided<R> x(n, inc, offset);
            x.set(x0);
            {
              // The inner scope ends the fence right after the kernel call, before the model reads
              // the same packed array.
              vt::ReadFence<R> fence(ap);
              f(&u, &t, &d, &n, ap.data(), x.buf.data(), &inc);
            }
            // x.at(1) supplies only an address for the alignment split; the values come from x0,
            // since the kernel has already overwritten its buffer.
            model<R> m{n, upper, t == 'T', unit, inc == 1, ap.data(), x.at(1)};
            std::vector<R> want = x0;
            if (solve)
              m.solve(want);
            else
              m.multiply(want);
            const std::vector<R> got = x.get();
            for (i64 i = 0; i < n; ++i)
              ASSERT_TRUE(vt::same_bits(got[i], want[i]))
                  << (solve ? "tpsv" : "tpmv") << ' ' << u << t << d << " n=" << n << " inc=" << inc << " i=" << i + 1
                  << ": " << vt::hex(got[i]) << " want " << vt::hex(want[i]);
            ASSERT_TRUE(x.gaps_intact());
            ASSERT_TRUE(ap.canaries_intact());
          }
  }
}

TEST(TpReal, MultiplyMatchesModelBitForBitFloat) { run_model_sweep<float>(false); }
TEST(TpReal, MultiplyMatchesModelBitForBitDouble) { run_model_sweep<double>(false); }
TEST(TpReal, SolveMatchesModelBitForBitFloat) { run_model_sweep<float>(true); }
TEST(TpReal, SolveMatchesModelBitForBitDouble) { run_model_sweep<double>(true); }

// ---- the reference BLAS ----

template <class R>
void run_reference(bool solve) {
  // Compares with the reference by error bounds instead of bits, since the two libraries may
  // associate their sums differently.
  vt::Rng rng(solve ? 101 : 202);
  auto* f = ours<R>(solve ? "tpsv" : "tpmv");
  auto* g = reference<R>(solve ? "tpsv" : "tpmv");
  const double eps = std::numeric_limits<R>::epsilon();
  for (const char* u = "UuLl"; *u; ++u)
    for (const char* t = "NnTtCc"; *t; ++t)
      for (const char* d = "NnUu"; *d; ++d)
        for (i64 n : {1, 3, 4, 6, 9, 17, 31})
          for (i64 inc : incs) {
            const bool upper = *u == 'U' || *u == 'u', unit = *d == 'U' || *d == 'u';
            // Everything other than N or n counts as transposed, as C equals T for real data.
            const bool row = !(*t == 'N' || *t == 'n');
            std::vector<R> ap(n * (n + 1) / 2);
            // The diagonal has magnitude at least 1 and the off-diagonals at most 1/n, so a row's
            // off-diagonal sum stays below 1. This dominance, which also holds for a unit
            // diagonal, keeps the solves well conditioned.
            for (i64 j = 1; j <= n; ++j)
              for (i64 i = upper ? 1 : j; i <= (upper ? j : n); ++i)
                ap[ppos(upper, n, i, j)] =
                    i == j ? R((rng.uniform() < 0 ? -1 : 1) * rng.uniform(1, 2)) : R(rng.uniform(-1, 1) / double(n));
            std::vector<R> x0(n);
            for (auto& v : x0) v = R(rng.uniform(-1, 1));
            strided<R> a(n, inc), b(n, inc);
            a.set(x0);
            b.set(x0);
            f(u, t, d, &n, ap.data(), a.buf.data(), &inc);
            // The reference gets its own copy of the vector and the three string lengths, each 1.
            g(u, t, d, &n, ap.data(), b.buf.data(), &inc, 1, 1, 1);
            ASSERT_TRUE(a.gaps_intact());
            const auto got = a.get(), ref = b.get();
            auto opA = [&](i64 i, i64 j) -> long double {  // op(A)(i, j), 1-based, 0 outside
              const i64 r = row ? j : i, c = row ? i : j;
              // The triangle test must precede the packed lookup, because ppos has no position for
              // an element that is not stored.
              if (upper ? r > c : r < c) return 0;
              if (r == c && unit) return 1;
              return ap[ppos(upper, n, r, c)];
            };
            for (i64 i = 1; i <= n; ++i) {
              long double bound = 0, resid = 0;
              if (!solve) {
                for (i64 j = 1; j <= n; ++j) bound += std::fabs(opA(i, j) * x0[j - 1]);
                // The bound scales with the sum of |op(A)||x|, not with the result, so
                // cancellation in a row does not cause a false failure.
                ASSERT_LE(std::fabs((long double)got[i - 1] - ref[i - 1]), 4 * n * eps * bound)
                    << *u << *t << *d << " n=" << n << " inc=" << inc << " i=" << i;
              } else {
                // Backward error of our solution: |op(A) x - b| <= c n eps (|op(A)||x| + |b|).
                for (i64 j = 1; j <= n; ++j) {
                  // op(A) is applied to the computed solution; subtracting the original right-hand
                  // side afterwards leaves the residual.
                  resid += opA(i, j) * got[j - 1];
                  bound += std::fabs(opA(i, j) * got[j - 1]);
                }
                resid -= x0[i - 1];
                bound += std::fabs(x0[i - 1]);
                ASSERT_LE(std::fabs(resid), 4 * n * eps * bound) << *u << *t << *d << " n=" << n << " inc=" << inc;
                // A looser forward check beside the residual. It can hold only because the matrix
                // is well conditioned; the 1 + |ref| term keeps the limit from vanishing for small
                // components.
                ASSERT_LE(std::fabs((long double)got[i - 1] - ref[i - 1]), 64 * n * eps * (1 + std::fabs(ref[i - 1])));
              }
            }
          }
}

TEST(TpReal, MultiplyAgainstReferenceFloat) { run_reference<float>(false); }
TEST(TpReal, MultiplyAgainstReferenceDouble) { run_reference<double>(false); }
TEST(TpReal, SolveAgainstReferenceFloat) { run_reference<float>(true); }
TEST(TpReal, SolveAgainstReferenceDouble) { run_reference<double>(true); }

// ---- fixtures written out from the formulas ----

template <class R>
struct fixture {
  i64 n;
  bool upper;
  std::vector<R> ap, x;
  // Fills the whole triangle, diagonal included, and the vector from one shared generator, so the
  // order in which fixtures are built determines their data.
  explicit fixture(i64 n_, bool up, vt::Rng& rng) : n(n_), upper(up), ap(n_ * (n_ + 1) / 2), x(n_) {
    for (auto& v : ap) v = tricky<R>(rng);
    for (auto& v : x) v = tricky<R>(rng);
  }
  R A(i64 i, i64 j) const { return ap[ppos(upper, n, i, j)]; }
  R x_(i64 i) const { return x[i - 1]; }
  // Works on a strided copy and leaves x untouched, so one fixture can be run repeatedly with
  // other operations and increments. The diagonal is always non-unit.
  std::vector<R> run(const char* op, char t, i64 inc) const {
    strided<R> s(n, inc);
    s.set(x);
    const char u = upper ? 'U' : 'L', d = 'N';
    ours<R>(op)(&u, &t, &d, &n, ap.data(), s.buf.data(), &inc);
    return s.get();
  }
};

// Each scope picks a size whose split into groups and singles is known, writes the expected sum
// for chosen elements by hand, and so tests the model's tables and ordering independently.
template <class R>
void multiply_fixtures() {
  vt::Rng rng(9);
  for (int rep = 0; rep < 20; ++rep) {
    {
      fixture<R> f(5, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      // n = 5 upper column form is the group 1..4 and then the single 5. With unit stride the
      // block adds the diagonal term after columns 2 to 4; column 5 comes last in both variants.
      const R unit_stride = ((((A(1, 2) * x(2) + A(1, 3) * x(3)) + A(1, 4) * x(4)) + A(1, 1) * x(1)) + A(1, 5) * x(5));
      const R general = ((((A(1, 1) * x(1) + A(1, 2) * x(2)) + A(1, 3) * x(3)) + A(1, 4) * x(4)) + A(1, 5) * x(5));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'N', 1)[0], unit_stride));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'N', 2)[0], general));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'N', -1)[0], general));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'N', 1)[4], A(5, 5) * x(5)));
      // Transposed, the group is 2..5 and the single is 1. The block starts with rows 3 and 4,
      // then the diagonal, then row 2; row 1 lies outside the block and is added last.
      const R x5 = ((((A(3, 5) * x(3) + A(4, 5) * x(4)) + A(5, 5) * x(5)) + A(2, 5) * x(2)) + A(1, 5) * x(1));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', 1)[4], x5));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', 1)[0], A(1, 1) * x(1)));
    }
    {
      fixture<R> f(6, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      // Lower column form runs backward: the group 3..6 forms the first four terms, then the
      // singles 2 and 1 add theirs.
      const R x6 =
          (((((A(6, 3) * x(3) + A(6, 4) * x(4)) + A(6, 5) * x(5)) + A(6, 6) * x(6)) + A(6, 2) * x(2)) + A(6, 1) * x(1));
      for (i64 inc : incs) EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'N', inc)[5], x6));
    }
    {
      fixture<R> f(5, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      const R x1 = ((((A(1, 1) * x(1) + A(2, 1) * x(2)) + A(3, 1) * x(3)) + A(4, 1) * x(4)) + A(5, 1) * x(5));
      for (i64 inc : incs) {
        EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', inc)[0], x1));
        EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', inc)[4], A(5, 5) * x(5)));
      }
    }
    {
      fixture<R> f(7, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      // Element 5 is the first of the singles 5, 6, 7 after the group 1..4, with two rows below
      // it, the fewest for which the direction can show.
      const R asc = (A(5, 5) * x(5) + A(6, 5) * x(6)) + A(7, 5) * x(7);
      const R desc = (A(5, 5) * x(5) + A(7, 5) * x(7)) + A(6, 5) * x(6);
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', 1)[4], asc));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', 2)[4], sizeof(R) == 4 ? desc : asc));
    }
    {
      fixture<R> f(3, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      // With n = 3 there is no group, so this isolates the upper row-form singles.
      const R asc = (A(3, 3) * x(3) + A(1, 3) * x(1)) + A(2, 3) * x(2);
      const R desc = (A(3, 3) * x(3) + A(2, 3) * x(2)) + A(1, 3) * x(1);
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', 1)[2], asc));
      EXPECT_TRUE(vt::same_bits(f.run("tpmv", 'T', 2)[2], sizeof(R) == 4 ? desc : asc));
    }
  }
}

// The expected values use the solution elements the kernel returned, so each formula checks one
// substitution step and an error in an earlier element does not spread into it.
template <class R>
void solve_fixtures() {
  vt::Rng rng(19);
  for (int rep = 0; rep < 20; ++rep) {
    {
      fixture<R> f(5, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      for (i64 inc : incs) {
        const auto z = f.run("tpsv", 'N', inc);
        auto Z = [&](i64 i) { return z[i - 1]; };
        // The group is 2..5, so this is the first row of its block: unit stride subtracts columns
        // 5, 4, 3, other strides 4, 3, 5.
        const R z2 = inc == 1 ? (((x(2) - A(2, 5) * Z(5)) - A(2, 4) * Z(4)) - A(2, 3) * Z(3)) / A(2, 2)
                              : (((x(2) - A(2, 4) * Z(4)) - A(2, 3) * Z(3)) - A(2, 5) * Z(5)) / A(2, 2);
        // Row 1 lies outside the group and has columns 2 to 5 subtracted from left to right; the
        // single then only divides.
        const R z1 = ((((x(1) - A(1, 2) * Z(2)) - A(1, 3) * Z(3)) - A(1, 4) * Z(4)) - A(1, 5) * Z(5)) / A(1, 1);
        EXPECT_TRUE(vt::same_bits(Z(2), z2)) << inc;
        EXPECT_TRUE(vt::same_bits(Z(1), z1)) << inc;
      }
    }
    {
      fixture<R> f(4, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      for (i64 inc : incs) {
        const auto z = f.run("tpsv", 'T', inc);
        auto Z = [&](i64 i) { return z[i - 1]; };
        EXPECT_TRUE(vt::same_bits(Z(4), x(4) / A(4, 4)));
        EXPECT_TRUE(vt::same_bits(Z(3), (x(3) - A(4, 3) * Z(4)) / A(3, 3)));
        EXPECT_TRUE(vt::same_bits(Z(2), ((x(2) - A(4, 2) * Z(4)) - A(3, 2) * Z(3)) / A(2, 2)));
        EXPECT_TRUE(vt::same_bits(Z(1), (((x(1) - A(4, 1) * Z(4)) - A(3, 1) * Z(3)) - A(2, 1) * Z(2)) / A(1, 1)));
      }
    }
    {
      fixture<R> f(3, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      for (i64 inc : {i64(1), i64(2)}) {
        const auto z = f.run("tpsv", 'T', inc);
        auto Z = [&](i64 i) { return z[i - 1]; };
        // Both orders use the same two products; only single precision with a general stride takes
        // row 2 before row 1.
        const R asc = ((x(3) - A(1, 3) * Z(1)) - A(2, 3) * Z(2)) / A(3, 3);
        const R desc = ((x(3) - A(2, 3) * Z(2)) - A(1, 3) * Z(1)) / A(3, 3);
        EXPECT_TRUE(vt::same_bits(Z(3), (sizeof(R) == 4 && inc == 2) ? desc : asc));
      }
    }
    {
      fixture<R> f(6, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      for (i64 inc : incs) {
        const auto z = f.run("tpsv", 'N', inc);
        auto Z = [&](i64 i) { return z[i - 1]; };
        // Group 1..4 removes its four columns first, then single 5, and the division comes last.
        const R z6 =
            (((((x(6) - A(6, 1) * Z(1)) - A(6, 2) * Z(2)) - A(6, 3) * Z(3)) - A(6, 4) * Z(4)) - A(6, 5) * Z(5)) /
            A(6, 6);
        EXPECT_TRUE(vt::same_bits(Z(6), z6));
      }
    }
    {
      // Lower row form with three rows of singles: single precision keeps two sums over the two
      // products of x(n-2).
      fixture<R> f(3, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.x_(i); };
      const auto z = f.run("tpsv", 'T', 1);
      auto Z = [&](i64 i) { return z[i - 1]; };
      const R two = ((x(1) - A(3, 1) * Z(3)) + (R(0) - A(2, 1) * Z(2))) / A(1, 1);
      const R one = ((x(1) - A(3, 1) * Z(3)) - A(2, 1) * Z(2)) / A(1, 1);
      EXPECT_TRUE(vt::same_bits(Z(1), sizeof(R) == 4 ? two : one));
    }
  }
}

// n = 4: one group and no single, every entry of the block tables written out.
template <class R>
void block_fixtures() {
  vt::Rng rng(29);
  for (int rep = 0; rep < 30; ++rep)
    for (bool upper : {true, false})
      for (char d : {'N', 'U'}) {
        fixture<R> f(4, upper, rng);
        const bool nu = d == 'N';
        auto a = [&](i64 i, i64 j) { return f.A(i, j); };
        auto y = [&](i64 i) { return f.x_(i); };
        // With a unit diagonal the stored entry is ignored, although the fixture fills it with an
        // ordinary value.
        auto D = [&](i64 k) { return nu ? a(k, k) * y(k) : y(k); };  // column form and row form alike
        // Needed beside fixture::run because the diagonal letter varies here.
        auto run = [&](const char* op, char t, i64 inc) {
          strided<R> s(4, inc);
          s.set(f.x);
          const char u = upper ? 'U' : 'L';
          const i64 n = 4;
          ours<R>(op)(&u, &t, &d, &n, f.ap.data(), s.buf.data(), &inc);
          return s.get();
        };
        for (i64 inc : incs) {
          const bool us = inc == 1;
          std::vector<R> w(4);
          if (upper) {
            // Column form, upper.
            w[0] = us ? ((a(1, 2) * y(2) + a(1, 3) * y(3)) + a(1, 4) * y(4)) + D(1)
                      : ((D(1) + a(1, 2) * y(2)) + a(1, 3) * y(3)) + a(1, 4) * y(4);
            w[1] = (D(2) + a(2, 3) * y(3)) + a(2, 4) * y(4);
            w[2] = D(3) + a(3, 4) * y(4);
            w[3] = D(4);
          } else {
            // The lower column table has a single order for both strides, with the diagonal term
            // last.
            w[3] = ((a(4, 1) * y(1) + a(4, 2) * y(2)) + a(4, 3) * y(3)) + D(4);
            w[2] = (a(3, 1) * y(1) + a(3, 2) * y(2)) + D(3);
            w[1] = a(2, 1) * y(1) + D(2);
            w[0] = D(1);
          }
          auto got = run("tpmv", 'N', inc);
          for (int i = 0; i < 4; ++i) EXPECT_TRUE(vt::same_bits(got[i], w[i])) << "tpmv N " << upper << d << inc << i;
          if (upper) {
            // Row form, upper, start values.
            w[0] = D(1);
            // The upper row table differs by stride and diagonal kind. For the fourth element,
            // unit stride with a stored diagonal adds rows 2 and 3, the diagonal, then row 1; a
            // general stride adds rows 1, 2, 3, then the diagonal.
            if (us && nu) {
              w[1] = D(2) + a(1, 2) * y(1);
              w[2] = (a(2, 3) * y(2) + D(3)) + a(1, 3) * y(1);
              w[3] = ((a(2, 4) * y(2) + a(3, 4) * y(3)) + D(4)) + a(1, 4) * y(1);
            } else if (us) {
              w[1] = D(2) + a(1, 2) * y(1);
              w[2] = (D(3) + a(2, 3) * y(2)) + a(1, 3) * y(1);
              w[3] = ((D(4) + a(2, 4) * y(2)) + a(3, 4) * y(3)) + a(1, 4) * y(1);
            } else if (nu) {
              w[1] = a(1, 2) * y(1) + D(2);
              w[2] = (a(1, 3) * y(1) + a(2, 3) * y(2)) + D(3);
              w[3] = ((a(1, 4) * y(1) + a(2, 4) * y(2)) + a(3, 4) * y(3)) + D(4);
            } else {
              w[1] = D(2) + a(1, 2) * y(1);
              w[2] = (D(3) + a(1, 3) * y(1)) + a(2, 3) * y(2);
              w[3] = ((D(4) + a(1, 4) * y(1)) + a(2, 4) * y(2)) + a(3, 4) * y(3);
            }
          } else {
            w[0] = ((D(1) + a(2, 1) * y(2)) + a(3, 1) * y(3)) + a(4, 1) * y(4);
            w[1] = (D(2) + a(3, 2) * y(3)) + a(4, 2) * y(4);
            w[2] = D(3) + a(4, 3) * y(4);
            w[3] = D(4);
          }
          got = run("tpmv", 'T', inc);
          for (int i = 0; i < 4; ++i) EXPECT_TRUE(vt::same_bits(got[i], w[i])) << "tpmv T " << upper << d << inc << i;

          // Solves: z in solve order, each used as soon as it is written.
          auto q = [&](R t, i64 k) { return nu ? t / a(k, k) : t; };
          // Indexed from 1 to match the formulas, hence z[i + 1] against got[i] below.
          R z[5];
          if (upper) {
            z[4] = q(y(4), 4);
            z[3] = q(y(3) - a(3, 4) * z[4], 3);
            // The order depends on the stride again: with unit stride the most recently solved
            // column is subtracted last.
            z[2] = us ? q((y(2) - a(2, 4) * z[4]) - a(2, 3) * z[3], 2) : q((y(2) - a(2, 3) * z[3]) - a(2, 4) * z[4], 2);
            z[1] = us ? q(((y(1) - a(1, 4) * z[4]) - a(1, 3) * z[3]) - a(1, 2) * z[2], 1)
                      : q(((y(1) - a(1, 3) * z[3]) - a(1, 2) * z[2]) - a(1, 4) * z[4], 1);
          } else {
            z[1] = q(y(1), 1);
            z[2] = q(y(2) - a(2, 1) * z[1], 2);
            z[3] = q((y(3) - a(3, 2) * z[2]) - a(3, 1) * z[1], 3);
            z[4] = q(((y(4) - a(4, 3) * z[3]) - a(4, 2) * z[2]) - a(4, 1) * z[1], 4);
          }
          got = run("tpsv", 'N', inc);
          for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(vt::same_bits(got[i], z[i + 1])) << "tpsv N " << upper << d << inc << i;
          // Row form reverses the substitution direction of each triangle, and z is rewritten
          // completely from y.
          if (upper) {
            z[1] = q(y(1), 1);
            z[2] = q(y(2) - a(1, 2) * z[1], 2);
            z[3] = q((y(3) - a(1, 3) * z[1]) - a(2, 3) * z[2], 3);
            z[4] = q(((y(4) - a(1, 4) * z[1]) - a(2, 4) * z[2]) - a(3, 4) * z[3], 4);
          } else {
            z[4] = q(y(4), 4);
            z[3] = q(y(3) - a(4, 3) * z[4], 3);
            z[2] = q((y(2) - a(4, 2) * z[4]) - a(3, 2) * z[3], 2);
            z[1] = q(((y(1) - a(4, 1) * z[4]) - a(3, 1) * z[3]) - a(2, 1) * z[2], 1);
          }
          got = run("tpsv", 'T', inc);
          for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(vt::same_bits(got[i], z[i + 1])) << "tpsv T " << upper << d << inc << i;
        }
      }
}

TEST(TpReal, BlockTablesFloat) { block_fixtures<float>(); }
TEST(TpReal, BlockTablesDouble) { block_fixtures<double>(); }
TEST(TpReal, MultiplyFixturesFloat) { multiply_fixtures<float>(); }
TEST(TpReal, MultiplyFixturesDouble) { multiply_fixtures<double>(); }
TEST(TpReal, SolveFixturesFloat) { solve_fixtures<float>(); }
TEST(TpReal, SolveFixturesDouble) { solve_fixtures<double>(); }

// ---- edge cases ----

template <class R>
void edges() {
  const i64 zero = 0, one = 1;
  // An address that must not be dereferenced: with n = 0 the call has to return before reading A
  // or touching x.
  R* bad = reinterpret_cast<R*>(std::uintptr_t(8));
  for (const char* op : {"tpmv", "tpsv"}) ours<R>(op)("U", "N", "N", &zero, bad, bad, &one);

  // x(j) = 0 still has its column applied: 0 * Inf gives NaN.
  const R inf = std::numeric_limits<R>::infinity();
  for (const char* op : {"tpmv", "tpsv"}) {
    // Upper 2x2 column form: A(1,2) = Inf, x(2) = 0.
    std::vector<R> ap = {R(1), inf, R(1)};
    for (i64 inc : incs) {
      strided<R> x(2, inc);
      x.set({R(1), R(0)});
      const i64 n = 2;
      ours<R>(op)("U", "N", "N", &n, ap.data(), x.buf.data(), &inc);
      // The product gives 1 + Inf*0 and the solve 1 - Inf*0, both NaN; skipping the column for
      // x(2) = 0 would leave 1.
      EXPECT_TRUE(std::isnan(x.get()[0])) << op << inc;
      EXPECT_TRUE(vt::same_bits(x.get()[1], R(0)));
      // Row form: A(1,2) = Inf meets x(1) = 0.
      x.set({R(0), R(1)});
      ours<R>(op)("u", "t", "n", &n, ap.data(), x.buf.data(), &inc);
      EXPECT_TRUE(std::isnan(x.get()[1])) << op << inc;
    }
  }
  // A zero pivot is divided by: a zero right-hand side gives NaN (the reference skips it).
  {
    // Lower triangle packed by columns: A(1,1) = 0 is the zero pivot, A(2,1) = 1, A(2,2) = 2.
    std::vector<R> ap = {R(0), R(1), R(2)};
    const i64 n = 2;
    for (const char* t : {"N", "T"}) {
      // Column form: z1 = 0/0; row form: z2 = 1/2, then z1 = (1/2 - 1*z2)/0 = 0/0.
      std::vector<R> x = {t[0] == 'N' ? R(0) : R(0.5), R(1)};
      ours<R>("tpsv")("L", t, "N", &n, ap.data(), x.data(), &one);
      EXPECT_TRUE(std::isnan(x[0])) << t;
    }
  }
}

TEST(TpReal, EdgeCasesFloat) { edges<float>(); }
TEST(TpReal, EdgeCasesDouble) { edges<double>(); }

}  // namespace
