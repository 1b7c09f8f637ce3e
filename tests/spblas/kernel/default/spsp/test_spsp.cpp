// Sparse-sparse products by rows, sums, products into dense results, the dense block update and
// the scalar helpers, both integer builds and four value types: bit for bit against literal
// scalar models of each traversal order on random values (rows in any order, repeated columns),
// the two builds against each other, the request protocol's identities, every allocation refused
// in turn (-1, C untouched, nothing live), capacities exact and one short with guarded arrays,
// and the edge cases. New scratch blocks are filled with garbage throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vek_test.hpp"

namespace {

using vt::i64;
using c8 = vek_complex8;
using z16 = vek_complex16;

// ---------------------------------------------------------------------------------------------
// Builds, value types, names
// ---------------------------------------------------------------------------------------------
template <class T> constexpr char letter = vt::value<T>::letter;

// The width of the index type alone picks the build: 8-byte indices go to the plain prefix, 4-byte
// ones to the lp64 prefix. Each typed test therefore reaches its build through I, with no separate
// switch.
template <class I> std::string prefix() { return sizeof(I) == 8 ? "vek_spblas_qj_" : "vek_spblas_lp64_qj_"; }

// Builds the exported name as prefix, value-type letter, routine, and looks it up by that string
// at run time. F is supplied by hand and nothing compares it with the routine behind the name, so
// an alias below that drifts from the kernel's argument list still compiles and goes wrong only
// when called.
template <class T, class I, class F> F* entry(const char* routine) {
  const std::string name = prefix<I>() + letter<T> + routine;
  return vt::fn<F>(name.c_str());
}

// Scalars travel by pointer like the arrays, so most arguments share the type const I* and the
// compiler can't notice two that are swapped. The order is first row, last row, columns of B,
// request, an unused slot, A, B, C, capacity, position offset, another unused slot, info.
template <class T, class I>
using mcsr_fn = void(const I*, const I*, const I*, const I*, const I*, const T*, const I*, const I*, const T*,
                     const I*, const I*, T*, I*, I*, const I*, const I*, const I*, I*);
// A's values and columns are not const here, nor are B's columns: a sort request may reorder them
// in place, which SumEdgeCases checks on A. The row pointers and beta stay const.
template <class T, class I>
using add_fn = void(const I*, const I*, const I*, const I*, T*, I*, const I*, const T*, T*, I*, const I*, T*, I*, I*,
                    const I*, I*);
// Shared by csrmultd_ker and csrmultd_ker_t, but the second and third scalars mean different
// things: the first and last row for ker, the row and column counts of A for ker_t.
template <class T, class I>
using dense_fn = void(const I*, const I*, const I*, const I*, const T*, const I*, const I*, const T*, const I*,
                      const I*, T*, const I*);
// The three scalars after the shape are request, sort and strip width, and the split count stands
// just before info. tr_fn has no sort argument and add_tr_fn takes its width after the capacity,
// so the argument lists of the strip routines can't be exchanged.
template <class T, class I>
using trom_fn = void(const I*, const I*, const I*, const I*, const I*, const I*, const I*, const T*, const I*,
                     const I*, const T*, const I*, const I*, T*, I*, I*, const I*, I*, I*);
template <class T, class I>
using add_tr_fn = void(const I*, const I*, const I*, const I*, const I*, T*, I*, const I*, const T*, T*, I*, const I*,
                       T*, I*, I*, const I*, const I*, I*);
// No value type appears in the signature, yet the routine is exported once per value type, so the
// lookup still needs T for the letter in the name.
template <class I>
using gloc_fn = void(const I*, const I*, const I*, const I*, const I*, const I*, I*, I*, I*, I*, const I*);
template <class T, class I>
using tr_fn = void(const I*, const I*, const I*, const I*, const I*, const I*, const T*, const I*, const I*, const T*,
                   const I*, const I*, T*, I*, I*, const I*, I*);
template <class T, class I>
using matcopy_fn = void(const I*, const I*, T*, const I*, const T*, const I*, const T*);

// Scratch blocks hold garbage while a test runs.
struct GarbageScratch : ::testing::Environment {
  // With a nonzero fill, a kernel that reads a scratch array before initialising it works on
  // garbage and misses the bitwise comparison, where memory that happened to be zero would have
  // hidden the mistake.
  void SetUp() override { vek_core_test_fill_allocations(0xC3); }
  void TearDown() override { vek_core_test_fill_allocations(0); }
};
// Registration has to happen before the tests are started, so it is done by the initialiser of a
// namespace-scope variable. GoogleTest takes ownership of the environment object, so nothing here
// may delete it.
const auto* garbage_env = ::testing::AddGlobalTestEnvironment(new GarbageScratch);

// ---------------------------------------------------------------------------------------------
// The models' arithmetic, written out: products (ar*br - ai*bi, ar*bi + ai*br), sums part by part.
// ---------------------------------------------------------------------------------------------
template <class T> T m_mul(T a, T b) {
  // The order of the operations is part of the expected result, because the comparisons are bit
  // for bit. For example (1, -2) * (3, 0) gives 1*3 - (-2)*0 = 3 and 1*0 + (-2)*3 = -6, the entry
  // that DenseEdgeCases expects.
  if constexpr (vt::is_complex<T>) return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  else return a * b;
}
template <class T> T m_add(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re + b.re, a.im + b.im};
  else return a + b;
}
template <class T> T m_conj(T a) {
  if constexpr (vt::is_complex<T>) return T{a.re, -a.im};
  else return a;
}
template <class T> bool same(const T& a, const T& b) { return vt::same_bits(a, b); }

// A one-based CSR matrix.
template <class T, class I> struct csr {
  i64 rows = 0, cols = 0;
  std::vector<T> v;
  // c and v run in parallel, and p has rows + 1 slots starting at 1. Row r, counted from 0,
  // occupies the elements p[r] - 1 up to but excluding p[r + 1] - 1. With p = {1, 3, 3, 4} the
  // first row holds elements 0 and 1, the second is empty and the third holds element 2.
  std::vector<I> c, p;
};

template <class T> T random_value(vt::Rng& rng) {
  T x{};
  rng.fill(&x, 1, -2.0, 2.0);
  return x;
}

// Random rows of up to max_len entries, columns in any order, repeats when `repeats`, sorted
// ascending without repeats when `sorted`.
template <class T, class I>
csr<T, I> random_csr(vt::Rng& rng, i64 rows, i64 cols, i64 max_len, bool repeats, bool sorted = false) {
  csr<T, I> a;
  a.rows = rows;
  a.cols = cols;
  a.p.push_back(1);
  for (i64 r = 0; r < rows; ++r) {
    // The modulus is max_len + 1, so lengths run from 0 to max_len and empty rows turn up among
    // the others. With max_len 3 the possible lengths are 0, 1, 2 and 3.
    const i64 len = static_cast<i64>(rng.engine()() % static_cast<std::uint64_t>(max_len + 1));
    std::vector<I> row;
    // The test on cols keeps the modulus below from being zero: a matrix without columns simply
    // gets empty rows.
    for (i64 t = 0; t < len && cols > 0; ++t) {
      I col = static_cast<I>(1 + rng.engine()() % static_cast<std::uint64_t>(cols));
      bool seen = false;
      for (I x : row) seen |= x == col;
      // A repeated column is dropped and not drawn again, so without repeats a row can end up
      // shorter than len. This also keeps the loop finite when len is larger than the number of
      // columns.
      if (seen && !repeats) continue;
      row.push_back(col);
    }
    // Sorting comes before the values are drawn, so no values have to be moved along with the
    // columns. Sorting doesn't remove repeats: with both flags set, as in
    // DenseStripProductMatchesModel, equal columns stay and stand next to each other.
    if (sorted) std::sort(row.begin(), row.end());
    for (I col : row) {
      a.c.push_back(col);
      a.v.push_back(random_value<T>(rng));
    }
    a.p.push_back(static_cast<I>(a.c.size() + 1));
  }
  return a;
}

// ---------------------------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------------------------
// Product by rows: row i of C lists its columns in the order first reached; the first
// contribution stores a*b, later ones add it (c + a*b).
template <class T, class I> csr<T, I> model_product(const csr<T, I>& a, const csr<T, I>& b) {
  csr<T, I> c;
  c.rows = a.rows;
  c.cols = b.cols;
  c.p.push_back(1);
  for (i64 i = 0; i < a.rows; ++i) {
    // The search below begins here, so a column is merged only with entries of the same row.
    // Without this bound, a column already present in an earlier row of C would swallow the
    // contribution.
    const size_t start = c.c.size();
    for (I pa = a.p[i]; pa < a.p[i + 1]; ++pa) {
      // j is a one-based column of A and at the same time the one-based number of the row of B to
      // add. That row lies between b.p[j - 1] and b.p[j], which is why the two subscripts differ
      // from those used for A, whose row i counts from 0.
      const i64 j = a.c[pa - 1];
      for (I pb = b.p[j - 1]; pb < b.p[j]; ++pb) {
        const I l = b.c[pb - 1];
        const T prod = m_mul(a.v[pa - 1], b.v[pb - 1]);
        size_t at = start;
        while (at < c.c.size() && c.c[at] != l) ++at;
        if (at < c.c.size()) c.v[at] = m_add(c.v[at], prod);
        else {
          c.c.push_back(l);
          // The first product is stored as it is and not added to a zero. The difference shows in
          // the bits: a product of -0 stays -0 here, while 0 + (-0) would give +0. The dense
          // models further down do start from zero, because their kernels accumulate into cleared
          // slots.
          c.v.push_back(prod);
        }
      }
    }
    c.p.push_back(static_cast<I>(c.c.size() + 1));
  }
  return c;
}

// Sum by merge: beta*b first, then + a where the columns meet; remainders copied (B's times beta).
template <class T, class I> csr<T, I> model_sum(const csr<T, I>& a, T beta, const csr<T, I>& b) {
  csr<T, I> c;
  c.rows = a.rows;
  c.cols = a.cols;
  c.p.push_back(1);
  for (i64 r = 0; r < a.rows; ++r) {
    I i = a.p[r], k = b.p[r];
    // Two cursors move through the rows and the smaller column goes out first, so the result is
    // ascending only if both inputs are. Equal columns advance both cursors and yield one entry.
    // An entry whose sum is exactly zero is kept, so the structure of C doesn't depend on the
    // values.
    while (i < a.p[r + 1] && k < b.p[r + 1]) {
      const I ca = a.c[i - 1], cb = b.c[k - 1];
      if (ca < cb) {
        c.c.push_back(ca);
        c.v.push_back(a.v[i - 1]);
        ++i;
      } else if (cb < ca) {
        c.c.push_back(cb);
        c.v.push_back(m_mul(beta, b.v[k - 1]));
        ++k;
      } else {
        c.c.push_back(cb);
        c.v.push_back(m_add(m_mul(beta, b.v[k - 1]), a.v[i - 1]));
        ++i;
        ++k;
      }
    }
    for (; i < a.p[r + 1]; ++i) {
      c.c.push_back(a.c[i - 1]);
      c.v.push_back(a.v[i - 1]);
    }
    for (; k < b.p[r + 1]; ++k) {
      c.c.push_back(b.c[k - 1]);
      c.v.push_back(m_mul(beta, b.v[k - 1]));
    }
    c.p.push_back(static_cast<I>(c.c.size() + 1));
  }
  return c;
}

// v and c may be longer than the matrix: the callers often allocate one spare element, and just
// the first want.c.size() entries are compared. p must match in length too. A failed ASSERT leaves
// this helper but not the calling test, which carries on with its next statement.
template <class T, class I> void expect_same_csr(const csr<T, I>& want, const std::vector<T>& v, const std::vector<I>& c,
                                                 const std::vector<I>& p, const std::string& what) {
  ASSERT_EQ(p, want.p) << what;
  const size_t n = want.c.size();
  for (size_t e = 0; e < n; ++e) {
    ASSERT_EQ(c[e], want.c[e]) << what << " entry " << e;
    ASSERT_TRUE(same(v[e], want.v[e])) << what << " entry " << e << ": " << vt::hex(v[e]) << " vs " << vt::hex(want.v[e]);
  }
}

// ---------------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------------
template <class T, class I> struct product_call {
  const csr<T, I>& a;
  const csr<T, I>& b;
  // 77 is neither success nor an error the tests expect, so a kernel that forgets to write info
  // fails the check for 0. The value stays in the object between calls: a check after several
  // calls sees what the last writer left.
  I info = 77;
  // The range first..last is one-based and inclusive, and cp is the pointer array of the whole
  // matrix. Request 0 is the single pass, 1 counts each row into its own slot, and other values
  // fill from finished pointers. In the count and fill calls the capacity is null.
  void operator()(i64 first, i64 last, i64 request, T* cv, I* cc, I* cp, const I* capacity, i64 offset) {
    const I f = static_cast<I>(first), l = static_cast<I>(last), k = static_cast<I>(b.cols), rq = static_cast<I>(request),
            off = static_cast<I>(offset), unused = 0;
    entry<T, I, mcsr_fn<T, I>>("mcsr_notr")(&f, &l, &k, &rq, &unused, a.v.data(), a.c.data(), a.p.data(), b.v.data(),
                                            b.c.data(), b.p.data(), cv, cc, cp, capacity, &off, &unused, &info);
  }
};

template <class T, class I> struct sum_call {
  // A and B are held by non-const reference because a sorting call rearranges the caller's matrix.
  // A test that needs the original order afterwards must start from a fresh copy, as SumEdgeCases
  // does with its make lambda.
  csr<T, I>& a;
  csr<T, I>& b;
  T beta;
  I info = 77;
  // Rows first..last; the pointer arrays from the range's first row on (C's from c_slot0).
  void operator()(i64 first, i64 last, i64 request, i64 sort, T* cv, I* cc, I* cp_from_range, const I* capacity) {
    const I f = static_cast<I>(first), l = static_cast<I>(last), rq = static_cast<I>(request), s = static_cast<I>(sort);
    // Unlike the product, this kernel takes pointer arrays that begin at the range's first row, so
    // A's and B's are moved on by first - 1 here. The caller must move C's pointer array itself:
    // for rows cut + 1 to m it passes counts.data() + cut.
    entry<T, I, add_fn<T, I>>("mcsradd_notr")(&f, &l, &rq, &s, a.v.data(), a.c.data(), a.p.data() + (first - 1), &beta,
                                              b.v.data(), b.c.data(), b.p.data() + (first - 1), cv, cc, cp_from_range,
                                              capacity, &info);
  }
};

// ---------------------------------------------------------------------------------------------
// Typed suite over (value type, build)
// ---------------------------------------------------------------------------------------------
template <class P> class Spsp : public ::testing::Test {};
// A typed suite takes one type parameter per instance, so the value type and the index type are
// packed into one. The type has no members of its own and is not instantiated as an object.
template <class T, class I> struct pair_of {
  using value = T;
  using index = I;
};
using Pairs = ::testing::Types<pair_of<float, std::int64_t>, pair_of<double, std::int64_t>, pair_of<c8, std::int64_t>,
                               pair_of<z16, std::int64_t>, pair_of<float, std::int32_t>, pair_of<double, std::int32_t>,
                               pair_of<c8, std::int32_t>, pair_of<z16, std::int32_t>>;
TYPED_TEST_SUITE(Spsp, Pairs);

// Random products against the model, bit for bit, by the single pass, by count + prefix sums +
// fill on disjoint ranges, and by ranges of the single pass chained through position_offset.
TYPED_TEST(Spsp, ProductMatchesTraversalModel) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(91);
  for (auto [m, n, k, len] : {std::array<i64, 4>{1, 1, 1, 3}, {9, 6, 7, 5}, {57, 40, 63, 9}, {300, 120, 90, 6}}) {
    const auto a = random_csr<T, I>(rng, m, n, len, true);
    const auto b = random_csr<T, I>(rng, n, k, len, true);
    const auto want = model_product(a, b);
    const i64 nnz = static_cast<i64>(want.c.size());
    product_call<T, I> call{a, b};
    // The spare element keeps the arrays non-empty when the product has no entries, which the 1 by
    // 1 shape can produce. The capacity passed is still exactly nnz, so the single pass is tested
    // at a perfect fit.
    std::vector<T> cv(nnz + 1);
    std::vector<I> cc(nnz + 1), cp(m + 1, -9);
    const I cap = static_cast<I>(nnz);
    call(1, m, 0, cv.data(), cc.data(), cp.data(), &cap, 0);
    ASSERT_EQ(call.info, 0);
    expect_same_csr(want, cv, cc, cp, "single pass");

    std::vector<I> counts(m + 1, -9);
    const i64 cut = m / 3;
    // The upper range is counted first, so a count that relied on rows below it having been done
    // would show up. Row r writes its count to slot r. For m = 1 the cut is 0, which makes the
    // other call an empty range.
    call(cut + 1, m, 1, nullptr, nullptr, counts.data(), nullptr, 0);
    call(1, cut, 1, nullptr, nullptr, counts.data(), nullptr, 0);
    EXPECT_EQ(call.info, 0);
    counts[0] = 1;
    // Turns counts into one-based row starts in place. Counts of 2, 0 and 3 in slots 1 to 3, with
    // slot 0 set to 1, become 1, 3, 3, 6. Slot 0 must be set first, because every later slot
    // builds on it.
    for (i64 r = 1; r <= m; ++r) counts[r] = static_cast<I>(counts[r] + counts[r - 1]);
    ASSERT_EQ(counts, want.p);
    std::vector<T> fv(nnz + 1);
    std::vector<I> fc(nnz + 1);
    // The fill finds each row's place from the pointers alone, so the ranges can run in any order,
    // here again the upper one first. No capacity is given, because the counting pass has already
    // fixed the size.
    call(cut + 1, m, 2, fv.data(), fc.data(), counts.data(), nullptr, 0);
    call(1, cut, 7, fv.data(), fc.data(), counts.data(), nullptr, 0);  // any other request fills
    expect_same_csr(want, fv, fc, counts, "count and fill");

    std::vector<T> rv(nnz + 1);
    std::vector<I> rc(nnz + 1), rp(m + 1, -9);
    call(1, cut, 0, rv.data(), rc.data(), rp.data(), &cap, 0);
    // The offset is the number of entries stored so far: if rp[cut] is 8, seven are in place and
    // the next goes to element 7. The order of the two calls matters, since rp[cut] is written by
    // the first. With cut = 0 the empty first range still writes its start slot, so rp[0] is 1 and
    // the offset 0.
    call(cut + 1, m, 0, rv.data(), rc.data(), rp.data(), &cap, rp[cut] - 1);
    expect_same_csr(want, rv, rc, rp, "ranges of the single pass");
  }
}

// Both builds give the same bits.
TYPED_TEST(Spsp, BuildsAgree) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  // One instance covers both builds, because the 32-bit run also makes the 64-bit call. For 64-bit
  // index types the body is empty and the test passes at once.
  if constexpr (sizeof(I) == 4) {
    vt::Rng rng(5);
    const auto a = random_csr<T, I>(rng, 40, 30, 8, true);
    const auto b = random_csr<T, I>(rng, 30, 50, 8, true);
    // Widens the same matrix instead of drawing a second one: the values are copied and the index
    // arrays are converted element by element. The initialisers follow the member order rows,
    // cols, v, c, p.
    csr<T, i64> a64{a.rows, a.cols, a.v, {a.c.begin(), a.c.end()}, {a.p.begin(), a.p.end()}};
    csr<T, i64> b64{b.rows, b.cols, b.v, {b.c.begin(), b.c.end()}, {b.p.begin(), b.p.end()}};
    const i64 nnz = static_cast<i64>(model_product(a, b).c.size());
    std::vector<T> v32(nnz), v64(nnz);
    std::vector<I> c32(nnz), p32(41);
    std::vector<i64> c64(nnz), p64(41);
    const I cap32 = static_cast<I>(nnz);
    const i64 cap64 = nnz;
    product_call<T, I> c1{a, b};
    product_call<T, i64> c2{a64, b64};
    c1(1, 40, 0, v32.data(), c32.data(), p32.data(), &cap32, 0);
    c2(1, 40, 0, v64.data(), c64.data(), p64.data(), &cap64, 0);
    for (i64 e = 0; e < nnz; ++e) {
      ASSERT_TRUE(same(v32[e], v64[e]));
      ASSERT_EQ(i64{c32[e]}, c64[e]);
    }
  }
}

// The single pass against a capacity: exact succeeds; one short reports the row of the last
// entry, stores nothing past the capacity, leaves that row's end slot; a null capacity is 0.
TYPED_TEST(Spsp, ProductCapacity) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(17);
  const auto a = random_csr<T, I>(rng, 30, 20, 5, false);
  const auto b = random_csr<T, I>(rng, 20, 25, 5, false);
  const auto want = model_product(a, b);
  const i64 nnz = static_cast<i64>(want.c.size());
  // With at least two entries, nnz - 1 is a capacity above zero, so the one-short case stays
  // distinct from the case of capacity 0 in the loop below.
  ASSERT_GT(nnz, 1);
  i64 last_row = 0;
  for (i64 r = 1; r <= 30; ++r)
    if (want.p[r] > want.p[r - 1]) last_row = r;
  i64 first_row = 0;
  // This scan runs downwards, so the last assignment leaves the smallest row that has an entry,
  // while the upward scan above leaves the largest. These are the two rows where the single pass
  // must stop: the first when there is no room at all, the last when one entry is lacking.
  for (i64 r = 30; r >= 1; --r)
    if (want.p[r] > want.p[r - 1]) first_row = r;
  for (i64 cap_v : {nnz, nnz - 1, i64{0}}) {
    // The guarded arrays are exactly as long as the capacity, so a store one element past it lands
    // on a canary. With capacity 0 every store would.
    vt::Guarded<T> cv(static_cast<size_t>(cap_v));
    vt::Guarded<I> cc(static_cast<size_t>(cap_v));
    std::vector<I> cp(31, -9);
    const I cap = static_cast<I>(cap_v);
    product_call<T, I> call{a, b};
    call(1, 30, 0, cv.data(), cc.data(), cp.data(), cap_v == 0 ? nullptr : &cap, 0);
    EXPECT_TRUE(cv.canaries_intact() && cc.canaries_intact()) << cap_v;
    if (cap_v == nnz) {
      EXPECT_EQ(call.info, 0);
      EXPECT_EQ(cp, want.p);
    } else {
      const i64 row = cap_v == 0 ? first_row : last_row;
      EXPECT_EQ(call.info, row) << cap_v;
      // The rows before the failing one are complete and have their pointers. The failing row's
      // end slot keeps -9, so a caller must not read it after an error.
      for (i64 r = 0; r < row; ++r) EXPECT_EQ(cp[r], want.p[r]);
      EXPECT_EQ(cp[row], -9);
    }
  }
}

// A refused marker: -1, C untouched, nothing live, in every request; a marker whose byte count
// does not fit asks for nothing and reports -1.
TYPED_TEST(Spsp, ProductRefusedMarker) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(3);
  const auto a = random_csr<T, I>(rng, 5, 5, 3, false);
  const auto b = random_csr<T, I>(rng, 5, 5, 3, false);
  for (i64 request : {0, 1, 2}) {
    std::vector<T> cv(40, T{});
    std::vector<I> cc(40, -3), cp(6, -5);
    const I cap = 40;
    product_call<T, I> call{a, b};
    // The first argument says which allocation from now on is refused, here the next one, and the
    // call with 0 below switches this off. Switching it off before the checks keeps the refusal
    // from reaching later allocations.
    vek_core_test_fail_allocation(1, 0);
    call(1, 5, request, cv.data(), cc.data(), cp.data(), &cap, 0);
    vek_core_test_fail_allocation(0, 0);
    EXPECT_EQ(call.info, -1);
    // Even the start slot must stay at -5, so the marker has to be obtained before anything is
    // written. For request 2 these values are useless as row starts, which is one more reason why
    // the fill must not begin before the marker exists.
    EXPECT_EQ(cp, std::vector<I>(6, -5));
    EXPECT_EQ(cc, std::vector<I>(40, -3));
  }
  if constexpr (sizeof(I) == 8) {
    csr<T, I> wide_b = b;
    // Only the column count is inflated; the entries of B stay within its first five columns. The
    // value is 2^61 - 1, so a marker of one 8-byte index per column would need 2^64 - 8 bytes,
    // more than a signed 64-bit count can hold.
    wide_b.cols = std::numeric_limits<I>::max() / 4;
    product_call<T, I> call{a, wide_b};
    const i64 before = vek_core_test_allocations();
    std::vector<I> cp(6, -5);
    call(1, 5, 1, nullptr, nullptr, cp.data(), nullptr, 0);
    EXPECT_EQ(call.info, -1);
    // An unchanged counter shows that the size was rejected before any request was made. Without
    // this check, an allocator that refused a huge block would give the same -1.
    EXPECT_EQ(vek_core_test_allocations(), before);
  }
}

// The sum against its merge model: random sorted rows, every beta, the three requests.
TYPED_TEST(Spsp, SumMatchesMergeModel) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::Rng rng(23);
  for (auto [m, n, len] : {std::array<i64, 3>{1, 1, 1}, {12, 9, 6}, {80, 60, 12}}) {
    auto a = random_csr<T, I>(rng, m, n, len, false, true);
    auto b = random_csr<T, I>(rng, m, n, len, false, true);
    const T beta = random_value<T>(rng);
    const auto want = model_sum(a, beta, b);
    const i64 nnz = static_cast<i64>(want.c.size());
    sum_call<T, I> call{a, b, beta};
    std::vector<T> cv(nnz + 1);
    std::vector<I> cc(nnz + 1), cp(m + 1, -9);
    const I cap = static_cast<I>(nnz);
    call(1, m, 0, 0, cv.data(), cc.data(), cp.data(), &cap);
    ASSERT_EQ(call.info, 0);
    expect_same_csr(want, cv, cc, cp, "single pass");
    std::vector<I> counts(m + 1, -9);
    const i64 cut = m / 2;
    call(1, cut, 1, 0, nullptr, nullptr, counts.data(), nullptr);
    // The second range starts its pointer array at counts[cut], the slot where the first range has
    // just stored the count of row cut. Counting must therefore leave the range's own slot 0
    // alone, and that is why slot 0 of the whole array is set by hand below.
    call(cut + 1, m, 1, 0, nullptr, nullptr, counts.data() + cut, nullptr);
    counts[0] = 1;
    for (i64 r = 1; r <= m; ++r) counts[r] = static_cast<I>(counts[r] + counts[r - 1]);
    ASSERT_EQ(counts, want.p);
    std::vector<T> fv(nnz + 1);
    std::vector<I> fc(nnz + 1);
    call(cut + 1, m, 2, 0, fv.data(), fc.data(), counts.data() + cut, nullptr);
    call(1, cut, 2, 0, fv.data(), fc.data(), counts.data(), nullptr);
    expect_same_csr(want, fv, fc, counts, "count and fill");
    // A single pass on the second range alone: its own pointer array, slot 0 set to 1.
    std::vector<I> own(m - cut + 1, -9);
    std::vector<T> ov(nnz + 1);
    std::vector<I> oc(nnz + 1);
    call(cut + 1, m, 0, 0, ov.data(), oc.data(), own.data(), &cap);
    EXPECT_EQ(own[0], 1);
    // A range that runs by itself numbers its entries from 1, so the entries of the rows before
    // the cut are taken off. If want.p[cut] is 6 and want.p[cut + 1] is 9, own[1] must be 9 - 6 +
    // 1 = 4.
    for (i64 l = 1; l <= m - cut; ++l) EXPECT_EQ(own[l], want.p[cut + l] - want.p[cut] + 1);
  }
}

// The edge cases of the sum: capacity exact and one short with guarded arrays, sort requests,
// beta 0, cancelling sums, an empty range, an undefined request.
TYPED_TEST(Spsp, SumEdgeCases) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  const T two = vt::make<T>(2, 0), m_one = vt::make<T>(-1, 0), zero = vt::make<T>(0, 0);
  // Row 1: A holds columns 3 then 1, B column 1. Row 2 empty in both. Row 3: A column 2 (2), B column 2 (2).
  auto make = [&] {
    // Each block gets new matrices, because a sorting call changes A. The first row of A is
    // deliberately out of order, with columns 3 and 1 and values 5 and 7, so sorted and unsorted
    // calls give different structures.
    csr<T, I> a{3, 3, {vt::make<T>(5, 0), vt::make<T>(7, 0), two}, {3, 1, 2}, {1, 3, 3, 4}};
    csr<T, I> b{3, 3, {vt::make<T>(4, 0), two}, {1, 2}, {1, 2, 2, 3}};
    return std::pair{a, b};
  };
  {
    auto [a, b] = make();
    sum_call<T, I> call{a, b, m_one};
    std::vector<T> cv(4);
    std::vector<I> cc(4), cp(4, -9);
    const I cap = 4;
    call(1, 3, 0, 0, cv.data(), cc.data(), cp.data(), &cap);
    EXPECT_EQ(call.info, 0);
    // The merge compares 3 with 1 and takes B's column 1 first. B is then used up, so A's 3 and 1
    // follow as the remainder and column 1 appears twice in the row. This makes four entries,
    // where the sorted call below needs three.
    EXPECT_EQ(cc, (std::vector<I>{1, 3, 1, 2}));  // unsorted A: column 1 from B, 3, 1 from A
    EXPECT_EQ(cp, (std::vector<I>{1, 4, 4, 5}));
    EXPECT_TRUE(same(cv[3], m_add(m_mul(m_one, two), two)));  // cancels to an exact zero, kept
  }
  {
    auto [a, b] = make();
    sum_call<T, I> call{a, b, m_one};
    std::vector<T> cv(3);
    std::vector<I> cc(3), cp(4, -9);
    const I cap = 3;
    call(1, 3, 0, 1, cv.data(), cc.data(), cp.data(), &cap);
    EXPECT_EQ(call.info, 0);
    EXPECT_EQ(cc, (std::vector<I>{1, 3, 2}));
    EXPECT_EQ(a.c, (std::vector<I>{1, 3, 2}));  // A's row left sorted
    // Checks that A's values moved with their columns: after sorting, column 1 carries 7 and the
    // entry is -1*4 + 7 = 3. Had only the columns been exchanged, it would be -4 + 5 = 1.
    EXPECT_TRUE(same(cv[0], m_add(m_mul(m_one, vt::make<T>(4, 0)), vt::make<T>(7, 0))));
  }
  for (i64 cap_v : {i64{3}, i64{2}, i64{0}}) {
    auto [a, b] = make();
    sum_call<T, I> call{a, b, zero};
    vt::Guarded<T> cv(static_cast<size_t>(cap_v));
    vt::Guarded<I> cc(static_cast<size_t>(cap_v));
    std::vector<I> cp(4, -9);
    const I cap = static_cast<I>(cap_v);
    call(1, 3, 0, 1, cv.data(), cc.data(), cp.data(), &cap);
    EXPECT_TRUE(cv.canaries_intact() && cc.canaries_intact());
    if (cap_v == 3) {
      EXPECT_EQ(call.info, 0);
      EXPECT_TRUE(same(cv[2], m_add(m_mul(zero, two), two)));  // beta 0 keeps B's column
    } else {
      // With room for two entries, row 1 takes both, row 2 is empty and the single entry of row 3
      // doesn't fit, so info is 3. With no room at all, row 1 fails already.
      EXPECT_EQ(call.info, cap_v == 2 ? 3 : 1);
      EXPECT_EQ(cp[cap_v == 2 ? 3 : 1], -9);
    }
  }
  {
    auto [a, b] = make();
    sum_call<T, I> call{a, b, m_one};
    std::vector<I> cp(4, -9);
    call(2, 1, 0, 3, nullptr, nullptr, cp.data(), nullptr);
    EXPECT_EQ(call.info, 0);
    EXPECT_EQ(cp, (std::vector<I>{1, -9, -9, -9}));
    call.info = 77;
    // cp still holds the result of the empty range above, so the comparison below shows that this
    // request leaves even slot 0 as it was. Only info is set, from 77 to 0. The null output arrays
    // are acceptable because nothing is stored in them.
    call(1, 3, 5, 3, nullptr, nullptr, cp.data(), nullptr);
    EXPECT_EQ(call.info, 0);
    EXPECT_EQ(cp, (std::vector<I>{1, -9, -9, -9}));
    EXPECT_EQ(a.c, (std::vector<I>{3, 1, 2}));  // request 5 sorts nothing
  }
}

// The product edge cases: the worked row, position_offset 10, an empty range, cancelling products.
TYPED_TEST(Spsp, ProductEdgeCases) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  csr<T, I> a{2, 2, {vt::make<T>(1, 0), vt::make<T>(2, 0)}, {1, 2}, {1, 3, 3}};
  csr<T, I> b{2, 3, {vt::make<T>(4, 0), vt::make<T>(5, 0), vt::make<T>(-2, 0)}, {3, 1, 3}, {1, 3, 4}};
  product_call<T, I> call{a, b};
  std::vector<T> cv(12);
  std::vector<I> cc(12), cp(3, -9);
  const I cap = 12;
  // The capacity is measured from the start of the arrays and not from the offset: ten skipped
  // places and two entries make exactly 12. Column 3 comes first, since it leads the first row of
  // B reached, and its sum 1*4 + 2*(-2) = 0 is kept. The pointers count the skipped places too,
  // hence 11, 13, 13.
  call(1, 2, 0, cv.data(), cc.data(), cp.data(), &cap, 10);
  EXPECT_EQ(call.info, 0);
  EXPECT_EQ(cp, (std::vector<I>{11, 13, 13}));
  EXPECT_EQ(cc[10], 3);
  EXPECT_EQ(cc[11], 1);
  EXPECT_TRUE(same(cv[10], vt::make<T>(0, 0)));  // 4 + 2*(-2) cancels, the entry stays
  EXPECT_TRUE(same(cv[11], vt::make<T>(5, 0)));
  std::vector<I> ep(3, -9);
  // The empty range starts at row 2, so slot 1 receives offset + 1 = 5 and its neighbours keep -9.
  // This start slot is what lets ranges be chained even when one of them has no rows.
  call(2, 1, 0, cv.data(), cc.data(), ep.data(), &cap, 4);
  EXPECT_EQ(call.info, 0);
  EXPECT_EQ(ep, (std::vector<I>{-9, 5, -9}));  // only the range's start slot
}

// Products into a dense result against the model: clearing, the loop order, conjugation, ranges.
TYPED_TEST(Spsp, DenseProductsMatchModel) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::Rng rng(77);
  const i64 m = 23, n = 17, k = 19, ld = 26;
  const auto a = random_csr<T, I>(rng, m, n, 6, true);
  const auto b = random_csr<T, I>(rng, n, k, 6, true);
  const auto bt = random_csr<T, I>(rng, m, k, 6, true);
  // NaN marks the elements that the kernel must clear and those it must leave. An element that was
  // added to without being cleared stays NaN, and a cleared element outside the range loses it.
  // Both show in the comparison over all ld * k elements, including the three padding rows below
  // row 23.
  const T nan_v = vt::make<T>(std::numeric_limits<double>::quiet_NaN(), 0);
  for (i64 flag : {0, 1, -3}) {
    const bool conj = flag != 0;
    std::vector<T> want(ld * k, nan_v), got(ld * k, nan_v);
    // Clearing covers rows 2 to m - 1 of every column before any product is added, so rows without
    // entries become zero too. Rows 1 and m lie outside the range and keep their NaN.
    for (i64 l = 0; l < k; ++l)
      for (i64 r = 2; r <= m - 1; ++r) want[(r - 1) + l * ld] = T{};
    for (i64 r = 2; r <= m - 1; ++r)
      for (I pa = a.p[r - 1]; pa < a.p[r]; ++pa) {
        const i64 j = a.c[pa - 1];
        for (I pb = b.p[j - 1]; pb < b.p[j]; ++pb) {
          T& e = want[(r - 1) + (b.c[pb - 1] - 1) * ld];
          e = m_add(e, m_mul(conj ? m_conj(a.v[pa - 1]) : a.v[pa - 1], b.v[pb - 1]));
        }
      }
    const I fl = static_cast<I>(flag), first = 2, last = static_cast<I>(m - 1), kk = static_cast<I>(k),
            ldc = static_cast<I>(ld);
    auto ker = entry<T, I, dense_fn<T, I>>("csrmultd_ker");
    ker(&fl, &first, &last, &kk, a.v.data(), a.c.data(), a.p.data(), b.v.data(), b.c.data(), b.p.data(), got.data(), &ldc);
    for (i64 e = 0; e < ld * k; ++e) ASSERT_TRUE(same(got[e], want[e])) << "ker flag " << flag << " element " << e;

    std::vector<T> want_t(ld * k, nan_v), got_t(ld * k, nan_v);
    for (i64 l = 0; l < k; ++l)
      for (i64 r = 1; r <= n; ++r) want_t[(r - 1) + l * ld] = T{};
    for (i64 i = 1; i <= m; ++i)
      for (I pa = a.p[i - 1]; pa < a.p[i]; ++pa)
        for (I pb = bt.p[i - 1]; pb < bt.p[i]; ++pb) {
          // A is not transposed explicitly: each of its rows i is paired with row i of the other
          // matrix, and the column of A becomes the row of the result. B must therefore have m
          // rows here, which is why bt is used and not b.
          T& e = want_t[(a.c[pa - 1] - 1) + (bt.c[pb - 1] - 1) * ld];
          e = m_add(e, m_mul(conj ? m_conj(a.v[pa - 1]) : a.v[pa - 1], bt.v[pb - 1]));
        }
    const I mm = static_cast<I>(m), nn = static_cast<I>(n);
    entry<T, I, dense_fn<T, I>>("csrmultd_ker_t")(&fl, &mm, &nn, &kk, a.v.data(), a.c.data(), a.p.data(), bt.v.data(),
                                                  bt.c.data(), bt.p.data(), got_t.data(), &ldc);
    for (i64 e = 0; e < ld * k; ++e) ASSERT_TRUE(same(got_t[e], want_t[e])) << "ker_t flag " << flag << " element " << e;
  }
}

// Dense edge cases: an empty range touches nothing, k = 0 adds to what c holds, the worked
// conjugated entry.
TYPED_TEST(Spsp, DenseEdgeCases) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  csr<T, I> a{1, 1, {vt::make<T>(1, 2)}, {1}, {1, 2}};
  csr<T, I> b{1, 1, {vt::make<T>(3, 0)}, {1}, {1, 2}};
  const I one = 1, zero_i = 0, ld = 1;
  auto ker = entry<T, I, dense_fn<T, I>>("csrmultd_ker");
  auto ker_t = entry<T, I, dense_fn<T, I>>("csrmultd_ker_t");
  T c = vt::make<T>(100, 0);
  ker(&one, &one, &zero_i, &one, a.v.data(), a.c.data(), a.p.data(), b.v.data(), b.c.data(), b.p.data(), &c, &ld);
  EXPECT_TRUE(same(c, vt::make<T>(100, 0)));
  // With k = 0 the clearing loop has no columns to visit, but the products are still added: (1, 2)
  // * 3 on top of 100 gives (103, 6). Callers can't use k = 0 to mean that nothing happens. The
  // next call has k = 1, clears first and conjugates, which leaves (3, -6).
  ker(&zero_i, &one, &one, &zero_i, a.v.data(), a.c.data(), a.p.data(), b.v.data(), b.c.data(), b.p.data(), &c, &ld);
  EXPECT_TRUE(same(c, vt::make<T>(103, 6)));
  ker(&one, &one, &one, &one, a.v.data(), a.c.data(), a.p.data(), b.v.data(), b.c.data(), b.p.data(), &c, &ld);
  EXPECT_TRUE(same(c, vt::is_complex<T> ? vt::make<T>(3, -6) : vt::make<T>(3, 0)));
  c = vt::make<T>(100, 0);
  ker_t(&zero_i, &one, &zero_i, &one, a.v.data(), a.c.data(), a.p.data(), b.v.data(), b.c.data(), b.p.data(), &c, &ld);
  EXPECT_TRUE(same(c, vt::make<T>(103, 6)));  // n = 0: nothing cleared
}

// matcopy: alpha zero copies without reading target (NaN there), (0, 1) rotates, NaN counts as
// nonzero, m or n zero touches nothing.
TYPED_TEST(Spsp, Matcopy) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  auto mc = entry<T, I, matcopy_fn<T, I>>("matcopy");
  const double nan_d = std::numeric_limits<double>::quiet_NaN();
  const T t0 = vt::make<T>(nan_d, 1), s0 = vt::make<T>(2, 3);
  const I one = 1, zero_i = 0;
  std::vector<T> alphas = {vt::make<T>(0, 0), vt::make<T>(-0.0, 0), vt::make<T>(nan_d, 0), vt::make<T>(2, 0)};
  if constexpr (vt::is_complex<T>) alphas.push_back(vt::make<T>(0, 1));
  for (const T& alpha : alphas) {
    for (const T& t_in : {t0, vt::make<T>(5, -1)}) {
      T t = t_in;
      mc(&one, &one, &t, &one, &s0, &one, &alpha);
      const bool zero = vt::re(alpha) == 0 && vt::im(alpha) == 0;
      // A zero alpha must bypass the formula, since 0 * NaN would carry the target's NaN into the
      // result. For the rotation with alpha (0, 1), a target of (5, -1) becomes (1, 5), and adding
      // (2, 3) gives (3, 8).
      const T want = zero ? s0 : m_add(m_mul(alpha, t_in), s0);
      EXPECT_TRUE(same(t, want)) << vt::hex(alpha) << ": " << vt::hex(t) << " vs " << vt::hex(want);
    }
  }
  T t = t0;
  mc(&zero_i, &one, &t, &one, &s0, &one, &alphas[0]);
  mc(&one, &zero_i, &t, &one, &s0, &one, &alphas[0]);
  EXPECT_TRUE(same(t, t0));
}

// ones, neones, zerocheck on signed zeros and NaNs.
TYPED_TEST(Spsp, ScalarHelpers) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  using R = vt::real_of<T>;
  auto ones = entry<T, I, void(T*)>("ones");
  auto neones = entry<T, I, void(T*)>("neones");
  auto zerocheck = entry<T, I, void(const T*, I*)>("zerocheck");
  // A nonzero imaginary part beforehand shows that ones overwrites both parts and doesn't merely
  // set the real one.
  T x = vt::make<T>(7, 7);
  ones(&x);
  EXPECT_TRUE(same(x, vt::make<T>(1, 0)));
  const R nan_r = std::numeric_limits<R>::quiet_NaN();
  struct row {
    T in;
    I flag;
  };
  const std::vector<row> table = {{vt::make<T>(0, 0), 0},          {vt::make<T>(-0.0, 0), 0},
                                  {vt::make<T>(nan_r, 0), 1},      {vt::make<T>(-0.0, -0.0), 0},
                                  {vt::make<T>(3, 0), 1},          {vt::make<T>(0, vt::is_complex<T> ? nan_r : 0), vt::is_complex<T> ? 1 : 0},
                                  {vt::make<T>(0, vt::is_complex<T> ? 1 : 0), vt::is_complex<T> ? 1 : 0}};
  for (const row& r : table) {
    I flag = 9;
    zerocheck(&r.in, &flag);
    EXPECT_EQ(flag, r.flag) << vt::hex(r.in);
    T y = r.in;
    neones(&y);
    T back = y;
    neones(&back);
    EXPECT_TRUE(same(back, r.in));
    // The sign must change for zeros and NaNs as well, so neones has to flip signs rather than
    // subtract from zero: 0 - 0 is +0 and would leave the sign of +0 unchanged. Applying it twice
    // must restore the exact bits.
    EXPECT_NE(std::signbit(vt::re(y)), std::signbit(vt::re(r.in)));
    if constexpr (vt::is_complex<T>) EXPECT_NE(std::signbit(vt::im(y)), std::signbit(vt::im(r.in)));
  }
}

// op(A)^T as a CSR matrix whose row r lists, in ascending order, the rows of A holding column r.
template <class T, class I> csr<T, I> model_transpose(const csr<T, I>& a, bool conj) {
  csr<T, I> t;
  t.rows = a.cols;
  t.cols = a.rows;
  t.p.push_back(1);
  // Scans the whole of A once for each column. That is slow but needs no sorting, since rows of A
  // are visited in ascending order and are listed that way. model_sum depends on this order when
  // it is given a transpose.
  for (i64 r = 1; r <= a.cols; ++r) {
    for (i64 i = 1; i <= a.rows; ++i)
      for (I p = a.p[i - 1]; p < a.p[i]; ++p)
        if (a.c[p - 1] == r) {
          t.c.push_back(static_cast<I>(i));
          t.v.push_back(conj ? m_conj(a.v[p - 1]) : a.v[p - 1]);
        }
    t.p.push_back(static_cast<I>(t.c.size() + 1));
  }
  return t;
}

// Sorts every row of c by column (no column repeats within a row).
template <class T, class I> void sort_rows(csr<T, I>& c) {
  for (i64 r = 0; r < c.rows; ++r) {
    std::vector<std::pair<I, T>> row;
    for (I p = c.p[r]; p < c.p[r + 1]; ++p) row.push_back({c.c[p - 1], c.v[p - 1]});
    // The comparison looks at the columns alone, so the values need no ordering, which the complex
    // types would lack. Keeping column and value in one pair is what makes them move together.
    std::stable_sort(row.begin(), row.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t e = 0; e < row.size(); ++e) {
      c.c[c.p[r] - 1 + e] = row[e].first;
      c.v[c.p[r] - 1 + e] = row[e].second;
    }
  }
}

template <class T, class I> struct trom_call {
  const csr<T, I>& a;
  const csr<T, I>& b;
  I info = 77;
  // split is a separate member because most calls leave it at 1. The tall shape below sets 4 to
  // reach the counted form of the single pass.
  I split = 1;
  void operator()(i64 conj, i64 request, i64 sort, i64 width, T* cv, I* cc, I* cp, const I* capacity) {
    const I cf = static_cast<I>(conj), m = static_cast<I>(a.rows), n = static_cast<I>(a.cols),
            k = static_cast<I>(b.cols), rq = static_cast<I>(request), s = static_cast<I>(sort),
            w = static_cast<I>(width);
    entry<T, I, trom_fn<T, I>>("multcsr_trom")(&cf, &m, &n, &k, &rq, &s, &w, a.v.data(), a.c.data(), a.p.data(),
                                               b.v.data(), b.c.data(), b.p.data(), cv, cc, cp, capacity, &split, &info);
  }
};

// The strip product against the product by rows of the explicit transpose, bit for bit, for strip
// widths 1, n - 1, n, n + 1 and 3n, the three requests, sorted and unsorted, both conjugations;
// and the counted single pass of many rows.
TYPED_TEST(Spsp, StripProductMatchesModel) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(404);
  for (auto [m, n, k, split] : {std::array<i64, 4>{31, 10, 17, 1}, {8001, 9, 6, 4}}) {
    const auto a = random_csr<T, I>(rng, m, n, 4, false, true);
    const auto b = random_csr<T, I>(rng, m, k, 4, true);
    for (i64 conj : {0, 1, 2}) {
      // A conjugation flag of 1 conjugates, while 0 and 2 leave the values alone. This differs
      // from csrmultd_ker, where any nonzero flag conjugates. For real types the three cases
      // expect the same matrix.
      const auto at = model_transpose(a, vt::is_complex<T> && conj == 1);
      const auto unsorted = model_product(at, b);
      auto sorted = unsorted;
      sort_rows(sorted);
      const i64 nnz = static_cast<i64>(unsorted.c.size());
      for (i64 width : {i64{1}, n - 1, n, n + 1, 3 * n}) {
        for (i64 sort : {i64{-1}, i64{2}}) {
          const auto& want = sort == 2 ? sorted : unsorted;
          trom_call<T, I> call{a, b};
          call.split = static_cast<I>(split);
          std::vector<T> cv(nnz + 1);
          std::vector<I> cc(nnz + 1), cp(n + 1, -9);
          const I cap = static_cast<I>(nnz);
          call(conj, 0, sort, width, cv.data(), cc.data(), cp.data(), &cap);
          ASSERT_EQ(call.info, 0) << width;
          expect_same_csr(want, cv, cc, cp, "strip single pass width " + std::to_string(width));
          std::vector<I> counts(n + 1, -9);
          call(conj, 1, sort, width, nullptr, nullptr, counts.data(), nullptr);
          // The count request of this kernel delivers finished row pointers, with slot 0 already
          // 1. A prefix sum by the caller, as needed for mcsr_notr and mcsradd_tr, would spoil
          // them.
          ASSERT_EQ(counts, want.p);
          std::vector<T> fv(nnz + 1);
          std::vector<I> fc(nnz + 1);
          call(conj, 2, sort, width, fv.data(), fc.data(), counts.data(), nullptr);
          expect_same_csr(want, fv, fc, counts, "strip count and fill width " + std::to_string(width));
        }
      }
      if (conj != 0) continue;
      // One entry short, one strip: the row within the strip of the last entry, nothing stored past
      // the capacity, the strip not sorted.
      i64 last_row = 0;
      for (i64 r = 1; r <= n; ++r)
        if (unsorted.p[r] > unsorted.p[r - 1]) last_row = r;
      vt::Guarded<T> cv(static_cast<size_t>(nnz - 1));
      vt::Guarded<I> cc(static_cast<size_t>(nnz - 1));
      std::vector<I> cp(n + 1, -9);
      const I cap = static_cast<I>(nnz - 1);
      trom_call<T, I> call{a, b};
      call.split = static_cast<I>(split);
      call(0, 0, 0, n, cv.data(), cc.data(), cp.data(), &cap);
      // info gives the row within its strip. With a single strip of width n that is the row of the
      // matrix, but in the call with strips of one row below the same shortage reports 1, so info
      // alone doesn't tell which strip failed.
      EXPECT_EQ(call.info, last_row);
      EXPECT_TRUE(cv.canaries_intact() && cc.canaries_intact());
      for (i64 r = 0; r < last_row; ++r) EXPECT_EQ(cp[r], unsorted.p[r]);
      // Strips of one row: the strip of the last entry fails at its row 1 (the counted form of
      // the single pass when m > 8000 and split_count >= 4), its fill never passing the capacity.
      vt::Guarded<T> sv(static_cast<size_t>(nnz - 1));
      vt::Guarded<I> sc(static_cast<size_t>(nnz - 1));
      std::vector<I> sp(n + 1, -9);
      trom_call<T, I> narrow{a, b};
      narrow.split = static_cast<I>(split);
      narrow(0, 0, 0, 1, sv.data(), sc.data(), sp.data(), &cap);
      EXPECT_EQ(narrow.info, 1);
      EXPECT_TRUE(sv.canaries_intact() && sc.canaries_intact());
      for (i64 r = 0; r < last_row; ++r) EXPECT_EQ(sp[r], unsorted.p[r]);
    }
  }
}

// Each allocation of the strip product refused in turn: -1 (the integer arrays and the marker) or
// -3 (a strip's values), nothing live afterwards; the row pointers untouched when a leading array
// is refused.
TYPED_TEST(Spsp, StripProductRefusals) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(8);
  const auto a = random_csr<T, I>(rng, 12, 6, 4, false, true);
  const auto b = random_csr<T, I>(rng, 12, 5, 4, false);
  const i64 nnz = static_cast<i64>(model_product(model_transpose(a, false), b).c.size());
  const i64 before = vek_core_test_allocations();
  {
    trom_call<T, I> call{a, b};
    std::vector<T> cv(nnz);
    std::vector<I> cc(nnz), cp(7);
    const I cap = static_cast<I>(nnz);
    call(0, 0, 0, 3, cv.data(), cc.data(), cp.data(), &cap);
    ASSERT_EQ(call.info, 0);
  }
  // A first successful run measures how many allocations the call makes. The loop then repeats it
  // with the same arguments and refuses each one in turn, so the width and shape of the two calls
  // must stay equal.
  const i64 total = vek_core_test_allocations() - before;
  ASSERT_GE(total, 4);
  for (i64 nth = 1; nth <= total; ++nth) {
    trom_call<T, I> call{a, b};
    std::vector<T> cv(nnz);
    std::vector<I> cc(nnz), cp(7, -9);
    const I cap = static_cast<I>(nnz);
    const i64 start = vek_core_test_allocations();
    vek_core_test_fail_allocation(static_cast<int>(nth), 0);
    call(0, 0, 0, 3, cv.data(), cc.data(), cp.data(), &cap);
    vek_core_test_fail_allocation(0, 0);
    // Order: cursor, counts, strip pointers, then per strip columns, values, marker.
    const i64 per_strip = nth <= 3 ? 0 : (nth - 4) % 3;
    const I want = nth > 3 && per_strip == 1 ? -3 : -1;
    EXPECT_EQ(call.info, want) << "allocation " << nth;
    // The counter includes the refused request, so a difference of exactly nth means that the
    // kernel gave up at once and asked for nothing more.
    EXPECT_EQ(vek_core_test_allocations() - start, nth) << "allocation " << nth;
    if (nth <= 3) EXPECT_EQ(cp, std::vector<I>(7, -9));
  }
}

template <class T, class I> struct sum_tr_call {
  csr<T, I>& a;
  csr<T, I>& b;
  T beta;
  I info = 77;
  void operator()(i64 conj, i64 request, i64 sort, i64 width, T* cv, I* cc, I* cp, const I* capacity) {
    const I cf = static_cast<I>(conj), m = static_cast<I>(a.rows), n = static_cast<I>(a.cols),
            rq = static_cast<I>(request), s = static_cast<I>(sort), w = static_cast<I>(width);
    entry<T, I, add_tr_fn<T, I>>("mcsradd_tr")(&cf, &m, &n, &rq, &s, a.v.data(), a.c.data(), a.p.data(), &beta,
                                               b.v.data(), b.c.data(), b.p.data(), cv, cc, cp, capacity, &w, &info);
  }
};

// The transposed sum against the merge model on the explicit (conjugate) transpose, bit for bit,
// for several strip widths and the three requests; one entry short; every allocation refused.
TYPED_TEST(Spsp, TransposedSumMatchesModel) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(66);
  const i64 m = 23, n = 17;
  auto a = random_csr<T, I>(rng, m, n, 5, false, true);
  auto b = random_csr<T, I>(rng, n, m, 5, false, true);
  const T beta = random_value<T>(rng);
  for (i64 conj : {0, 1}) {
    // B has the shape n by m, so its transpose matches A. Conjugation is applied while
    // transposing, and beta multiplies the conjugated value afterwards, the order that the bits of
    // the kernel must follow.
    const auto want = model_sum(a, beta, model_transpose(b, vt::is_complex<T> && conj != 0));
    const i64 nnz = static_cast<i64>(want.c.size());
    for (i64 width : {i64{1}, i64{4}, m - 1, m, m + 1}) {
      sum_tr_call<T, I> call{a, b, beta};
      std::vector<T> cv(nnz);
      std::vector<I> cc(nnz), cp(m + 1, -9);
      const I cap = static_cast<I>(nnz);
      call(conj, 0, 0, width, cv.data(), cc.data(), cp.data(), &cap);
      ASSERT_EQ(call.info, 0);
      expect_same_csr(want, cv, cc, cp, "transposed sum width " + std::to_string(width));
      std::vector<I> counts(m + 1, -9);
      call(conj, 1, 0, width, nullptr, nullptr, counts.data(), nullptr);
      // Counting leaves plain row counts, as mcsradd_notr does, so the caller sets slot 0 and sums
      // them before the fill may use them.
      counts[0] = 1;
      for (i64 r = 1; r <= m; ++r) counts[r] = static_cast<I>(counts[r] + counts[r - 1]);
      ASSERT_EQ(counts, want.p);
      std::vector<T> fv(nnz);
      std::vector<I> fc(nnz);
      call(conj, 2, 0, width, fv.data(), fc.data(), counts.data(), nullptr);
      expect_same_csr(want, fv, fc, counts, "transposed sum count and fill");
    }
    i64 last_row = 0;
    for (i64 r = 1; r <= m; ++r)
      if (want.p[r] > want.p[r - 1]) last_row = r;
    vt::Guarded<T> cv(static_cast<size_t>(nnz - 1));
    vt::Guarded<I> cc(static_cast<size_t>(nnz - 1));
    std::vector<I> cp(m + 1, -9);
    const I cap = static_cast<I>(nnz - 1);
    sum_tr_call<T, I> call{a, b, beta};
    call(conj, 0, 0, 5, cv.data(), cc.data(), cp.data(), &cap);
    // info names the row of the whole matrix although the strips are five rows wide. The strip
    // product multcsr_trom counts within the strip instead, so the two results can't be read the
    // same way.
    EXPECT_EQ(call.info, last_row);
    EXPECT_TRUE(cv.canaries_intact() && cc.canaries_intact());
    EXPECT_EQ(cp[last_row], -9);
  }
  for (i64 request : {0, 1}) {
    // A counting call is expected to take three arrays and a full one four. Every refusal gives -1
    // with the pointers untouched, so all arrays must be in hand before the first write to C.
    const i64 arrays = request == 1 ? 3 : 4;
    for (i64 nth = 1; nth <= arrays; ++nth) {
      sum_tr_call<T, I> call{a, b, beta};
      std::vector<T> cv(4);
      std::vector<I> cc(4, -3), cp(m + 1, -9);
      const I cap = 4;
      vek_core_test_fail_allocation(static_cast<int>(nth), 0);
      call(0, request, 0, 4, cv.data(), cc.data(), cp.data(), &cap);
      vek_core_test_fail_allocation(0, 0);
      EXPECT_EQ(call.info, -1) << nth;
      EXPECT_EQ(cp, std::vector<I>(m + 1, -9));
    }
  }
}

// The placement: a row of B with columns 2 and 5, strips of width 2: column 2 in the first strip,
// column 5 in the third, each once; rows only leaves the positions untouched.
TYPED_TEST(Spsp, StripPlacement) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  const std::vector<I> cols = {2, 5}, ptrs = {1, 3};
  auto gloc = entry<T, I, gloc_fn<I>>("mcsradd_gloc");
  std::vector<I> cursor = {1}, rows(2, -1), pos(2, -1), counts(2, -1);
  const I zero = 0, one = 1, n = 1, width = 2;
  for (i64 first : {1, 3, 5}) {
    const I f = static_cast<I>(first);
    // The cursor array is passed on from call to call and remembers how far the row has been read,
    // starting at position 1. The strips must therefore be visited in ascending order. Column 2
    // moves the cursor to 2, the strip of columns 3 and 4 leaves it there, and column 5 moves it
    // to 3, past the end of the row.
    gloc(&zero, &n, &f, &width, cols.data(), ptrs.data(), cursor.data(), rows.data(), pos.data(), counts.data(), &width);
    if (first == 1) {
      EXPECT_EQ(counts, (std::vector<I>{0, 1}));
      EXPECT_EQ(rows[1], 1);
      EXPECT_EQ(pos[1], 1);
      EXPECT_EQ(cursor[0], 2);
    } else if (first == 3) {
      EXPECT_EQ(counts, (std::vector<I>{0, 0}));
    } else {
      EXPECT_EQ(counts, (std::vector<I>{1, 0}));
      EXPECT_EQ(pos[0], 2);
      EXPECT_EQ(cursor[0], 3);
    }
  }
  std::vector<I> c2 = {1}, p2(2, -1), r2(2, -1), n2(2, -1);
  const I f = 1;
  gloc(&one, &n, &f, &width, cols.data(), ptrs.data(), c2.data(), r2.data(), p2.data(), n2.data(), &width);
  EXPECT_EQ(p2, (std::vector<I>{-1, -1}));
  EXPECT_EQ(r2[1], 1);
}

template <class T, class I> struct tr_call {
  const csr<T, I>& a;
  const csr<T, I>& b;
  I info = 77;
  void operator()(i64 conj, i64 request, i64 width, T* cv, I* cc, I* cp, const I* capacity) {
    const I cf = static_cast<I>(conj), m = static_cast<I>(a.rows), n = static_cast<I>(a.cols),
            k = static_cast<I>(b.cols), rq = static_cast<I>(request), w = static_cast<I>(width);
    entry<T, I, tr_fn<T, I>>("multcsr_tr")(&cf, &m, &n, &k, &rq, &w, a.v.data(), a.c.data(), a.p.data(), b.v.data(),
                                           b.c.data(), b.p.data(), cv, cc, cp, capacity, &info);
  }
};

// The dense-strip product against a dense model of its accumulation order (slots from zero,
// rows i ascending, A's entries then B's in position order), zero slots dropped; the count against
// the reached slots; capacity one short (q + 1); refusals; the worked cancelling entry.
TYPED_TEST(Spsp, DenseStripProductMatchesModel) {
  using T = typename TypeParam::value;
  using I = typename TypeParam::index;
  vt::NoLeakedBlocks leaks;
  vt::Rng rng(103);
  const i64 m = 29, n = 13, k = 11;
  const auto a = random_csr<T, I>(rng, m, n, 5, true, true);
  const auto b = random_csr<T, I>(rng, m, k, 5, true);
  for (i64 conj : {0, 1}) {
    std::vector<T> dense(n * k, T{});
    std::vector<int> reached(n * k, 0);
    for (i64 i = 1; i <= m; ++i)
      for (I pa = a.p[i - 1]; pa < a.p[i]; ++pa)
        for (I pb = b.p[i - 1]; pb < b.p[i]; ++pb) {
          // The slots are laid out row by row: the column of A picks the row and the column of B
          // the place within it. An entry in columns 3 of A and 2 of B goes to (3 - 1) * 11 + 1 =
          // 23.
          const i64 at = (a.c[pa - 1] - 1) * k + (b.c[pb - 1] - 1);
          const T av = vt::is_complex<T> && conj ? m_conj(a.v[pa - 1]) : a.v[pa - 1];
          dense[at] = m_add(dense[at], m_mul(av, b.v[pb - 1]));
          reached[at] = 1;
        }
    csr<T, I> want;
    std::vector<I> counted = {1};
    want.p.push_back(1);
    for (i64 r = 0; r < n; ++r) {
      I cnt = 0;
      for (i64 l = 0; l < k; ++l) {
        cnt = static_cast<I>(cnt + reached[r * k + l]);
        const T v = dense[r * k + l];
        // A slot whose sum is zero is left out of the filled matrix, yet the line above has
        // already counted it as reached. The count is thus an upper bound for the fill, and the
        // two sets of row pointers may differ.
        if (vt::re(v) == 0 && vt::im(v) == 0) continue;
        want.c.push_back(static_cast<I>(l + 1));
        want.v.push_back(v);
      }
      counted.push_back(static_cast<I>(counted.back() + cnt));
      want.p.push_back(static_cast<I>(want.c.size() + 1));
    }
    const i64 nnz = static_cast<i64>(want.c.size());
    for (i64 width : {i64{1}, i64{4}, n, n + 5}) {
      for (i64 request : {0, 2}) {
        tr_call<T, I> call{a, b};
        std::vector<T> cv(nnz);
        std::vector<I> cc(nnz), cp(n + 1, -9);
        const I cap = static_cast<I>(nnz);
        // cp still holds -9 when request 2 is made, so this kernel doesn't read row starts from a
        // counting pass: it writes the pointers anew in both requests. Because zeros are dropped,
        // counted pointers could not serve as final ones anyway.
        call(conj, request, width, cv.data(), cc.data(), cp.data(), &cap);
        ASSERT_EQ(call.info, 0);
        expect_same_csr(want, cv, cc, cp, "dense strip width " + std::to_string(width));
      }
      for (i64 request : {1, 3, -1}) {
        tr_call<T, I> call{a, b};
        std::vector<I> cp(n + 1, -9);
        call(conj, request, width, nullptr, nullptr, cp.data(), nullptr);
        EXPECT_EQ(cp, counted);
      }
    }
    i64 last_row = 0;
    for (i64 r = 1; r <= n; ++r)
      if (want.p[r] > want.p[r - 1]) last_row = r;
    vt::Guarded<T> cv(static_cast<size_t>(nnz - 1));
    vt::Guarded<I> cc(static_cast<size_t>(nnz - 1));
    std::vector<I> cp(n + 1, -9);
    const I cap = static_cast<I>(nnz - 1);
    tr_call<T, I> call{a, b};
    call(conj, 0, 3, cv.data(), cc.data(), cp.data(), &cap);
    // This kernel reports one more than the row that didn't fit, where the others report the row
    // itself. If the last entry lies in row 13, info is 14, while the end slot of row 13 still
    // keeps its -9.
    EXPECT_EQ(call.info, last_row + 1);
    EXPECT_TRUE(cv.canaries_intact() && cc.canaries_intact());
    EXPECT_EQ(cp[last_row], -9);
  }
  for (i64 request : {0, 1}) {
    for (int nth : {1, 2}) {
      tr_call<T, I> call{a, b};
      std::vector<T> cv(4);
      std::vector<I> cc(4), cp(n + 1, -9);
      const I cap = 4;
      vek_core_test_fail_allocation(nth, 0);
      call(0, request, 4, cv.data(), cc.data(), cp.data(), &cap);
      vek_core_test_fail_allocation(0, 0);
      EXPECT_EQ(call.info, -1);
      EXPECT_EQ(cp, std::vector<I>(n + 1, -9));
    }
  }
  // A: (1, 1) = 1, (2, 1) = 1; B: (1, 1) = 1, (2, 1) = -1. Counted one entry, filled none.
  csr<T, I> a2{2, 1, {vt::make<T>(1, 0), vt::make<T>(1, 0)}, {1, 1}, {1, 2, 3}};
  csr<T, I> b2{2, 1, {vt::make<T>(1, 0), vt::make<T>(-1, 0)}, {1, 1}, {1, 2, 3}};
  tr_call<T, I> call{a2, b2};
  std::vector<I> cp(2, -9);
  call(0, 1, 1, nullptr, nullptr, cp.data(), nullptr);
  EXPECT_EQ(cp, (std::vector<I>{1, 2}));
  T cv1{};
  I cc1 = -3;
  // The sum 1*1 + 1*(-1) is zero, so the fill stores nothing, leaves cc1 at -3 and rewrites cp
  // from {1, 2} to {1, 1}. Callers must take the number of entries from the pointers after the
  // fill and not from the count.
  call(0, 2, 1, &cv1, &cc1, cp.data(), nullptr);
  EXPECT_EQ(cp, (std::vector<I>{1, 1}));
  EXPECT_EQ(cc1, -3);
}

}  // namespace
