// The six left-side CTRMM column kernels (lln, llt, llc, lun, lut, luc) bit for bit against a
// scalar model of their stated evaluation orders, column groups and single columns alike: the
// pair orders of the update forms (lln's non-unit group order, lun's one-row and two-row paths
// chosen by the address of row 0 of a group's last column), the pair starts of the inner-product
// forms and their two-lane sums, whose split is decided by an address of A (groups) or B (single
// columns). A and B are placed 0, 8 and 4 bytes past a 16-byte boundary and both leading
// dimensions are taken even and odd, so every decision takes each of its ways; NaN fills every
// element the kernels must not read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;
using C = vek_complex8;
using kernel_t = void(VEK_CTRI_LEFT_ARGS(C));

// The kernels' arithmetic: four rounded products, then one difference and one sum; conjugation
// flips the sign of the imaginary part.
C mul(C x, C y) {
  const float rr = x.re * y.re, ii = x.im * y.im, ri = x.re * y.im, ir = x.im * y.re;
  return {rr - ii, ri + ir};
}
C add(C x, C y) { return {x.re + y.re, x.im + y.im}; }
C conj(C x) { return {x.re, -x.im}; }

// The two-lane summation: terms t[0..L) applied to s by addition, split by the decision address x
// and the minimum M.
C two_lane(C s, const std::vector<C>& t, std::uintptr_t x, i64 minimum) {
  const i64 L = static_cast<i64>(t.size());
  auto plain = [&](C v, i64 from) {
    for (i64 q = from; q < L; ++q) v = add(v, t[q]);
    return v;
  };
  if (L < minimum || x % 8 != 0) return plain(s, 0);
  const i64 h = x % 16 == 8 ? 1 : 0;
  if (L < minimum + h) return plain(s, 0);
  if (h) s = add(s, t[0]);
  C u[2] = {s, {0.0f, 0.0f}};
  const i64 v = (L - h) - ((L - h) % minimum);
  for (i64 q = 0; q < v; ++q) u[q % 2] = add(u[q % 2], t[h + q]);
  return plain(add(u[0], u[1]), h + v);
}

enum class form { lln, llt, llc, lun, lut, luc };

struct problem {
  form f;
  bool unit;
  i64 m, n, lda, ldb;
  const C* a;  // the kernel's own A and B, so that the model sees the same addresses
  const C* b;  // B on entry
};

// B' of one kernel call, column by column in the stated orders.
std::vector<C> model(const problem& p) {
  const i64 m = p.m, n = p.n;
  const bool conjugated = p.f == form::llc || p.f == form::luc;
  auto A = [&](i64 i, i64 k) { return conjugated ? conj(p.a[i + k * p.lda]) : p.a[i + k * p.lda]; };
  auto addr_a = [&](i64 i, i64 k) { return reinterpret_cast<std::uintptr_t>(p.a + i + k * p.lda); };
  std::vector<C> out(p.b, p.b + (n - 1) * p.ldb + m);
  for (i64 j = 0; j < n; ++j) {
    const bool group = j < 4 * (n / 4);
    const C* b = p.b + j * p.ldb;
    C* r = out.data() + j * p.ldb;
    auto diag_term = [&](i64 i) { return p.unit ? b[i] : mul(A(i, i), b[i]); };
    switch (p.f) {
      case form::lln:
        for (i64 i = 0; i < m; ++i) {
          C s = diag_term(i);
          if (!group || p.unit) {
            for (i64 k = i - 1; k >= 0; --k) s = add(s, mul(A(i, k), b[k]));
          } else {
            // Pairs from the bottom: (m-2, m-1), ..., row 0 alone when m is odd.
            const bool odd = m % 2 != 0;
            const bool lower_of_pair = odd ? (i % 2 == 0 && i > 0) : (i % 2 == 1);
            i64 top = i;  // first row of i's own pair (or i itself when alone)
            if (lower_of_pair) {
              s = add(s, mul(A(i, i - 1), b[i - 1]));
              top = i - 1;
            }
            for (i64 rr = top - 2; rr >= (odd ? 1 : 0); rr -= 2) {
              s = add(s, mul(A(i, rr), b[rr]));
              s = add(s, mul(A(i, rr + 1), b[rr + 1]));
            }
            if (odd && i > 0) s = add(s, mul(A(i, 0), b[0]));
          }
          r[i] = s;
        }
        break;
      case form::llt:
      case form::llc: {
        const i64 pairs = m / 2;
        for (i64 q = 0; q < pairs; ++q) {
          const i64 i = 2 * q;
          C s0 = add(diag_term(i), mul(A(i + 1, i), b[i + 1]));
          C s1 = diag_term(i + 1);
          std::vector<C> t0, t1;
          for (i64 k = i + 2; k < m; ++k) t0.push_back(mul(A(k, i), b[k])), t1.push_back(mul(A(k, i + 1), b[k]));
          const std::uintptr_t x = group ? addr_a(i + 2, i + 1) : reinterpret_cast<std::uintptr_t>(b + i + 2);
          const i64 minimum = group ? 2 : 4;
          r[i] = two_lane(s0, t0, x, minimum);
          r[i + 1] = two_lane(s1, t1, x, minimum);
        }
        if (m % 2 != 0) r[m - 1] = diag_term(m - 1);
        break;
      }
      case form::lun: {
        if (!group) {
          for (i64 i = 0; i < m; ++i) {
            C s = diag_term(i);
            for (i64 k = i + 1; k < m; ++k) s = add(s, mul(A(i, k), b[k]));
            r[i] = s;
          }
          break;
        }
        // The row path of every pair of this group, from the address of row 0 of its last column.
        const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(p.b + (4 * (j / 4) + 3) * p.ldb);
        auto one_row = [&](i64 i, i64 pair_top) {
          if (x % 8 != 0) return true;
          if (x % 16 == 0) return false;
          return i == 0 || i == pair_top - 1;
        };
        const i64 pairs = m / 2;
        for (i64 i = 0; i < m; ++i) {
          const bool in_pair = i < 2 * pairs;
          C s;
          i64 next;  // first row of the nearest pair below i
          if (in_pair && i % 2 == 0) {
            s = add(p.unit ? b[i] : mul(A(i, i), b[i]), mul(A(i, i + 1), b[i + 1]));
            next = i + 2;
          } else {
            s = diag_term(i);
            next = in_pair ? i + 1 : m;
          }
          for (i64 rr = next; rr + 1 < 2 * pairs + 1 && rr < 2 * pairs; rr += 2) {
            const C p0 = mul(A(i, rr), b[rr]), p1 = mul(A(i, rr + 1), b[rr + 1]);
            if (one_row(i, rr))
              s = add(add(p0, p1), s);
            else
              s = p.unit ? add(add(s, p1), p0) : add(add(s, p0), p1);
          }
          if (m % 2 != 0 && i < m - 1) s = add(s, mul(A(i, m - 1), b[m - 1]));
          r[i] = s;
        }
        break;
      }
      case form::lut:
      case form::luc: {
        for (i64 rr = m - 2; rr >= (m % 2 != 0 ? 1 : 0); rr -= 2) {
          C s0 = p.unit ? b[rr] : C{0.0f, 0.0f};
          C s1 = p.unit ? b[rr + 1] : C{0.0f, 0.0f};
          std::vector<C> t0, t1;
          for (i64 k = 0; k < rr; ++k) t0.push_back(mul(A(k, rr), b[k])), t1.push_back(mul(A(k, rr + 1), b[k]));
          const std::uintptr_t x = group ? addr_a(0, rr + 1) : reinterpret_cast<std::uintptr_t>(b);
          const i64 minimum = group ? 2 : 4;
          s0 = two_lane(s0, t0, x, minimum);
          s1 = two_lane(s1, t1, x, minimum);
          s1 = add(s1, mul(A(rr, rr + 1), b[rr]));
          r[rr] = p.unit ? s0 : add(mul(A(rr, rr), b[rr]), s0);
          r[rr + 1] = p.unit ? s1 : add(mul(A(rr + 1, rr + 1), b[rr + 1]), s1);
        }
        if (m % 2 != 0 && !p.unit) {
          const C d = mul(A(0, 0), b[0]);
          r[0] = group ? add(d, C{0.0f, 0.0f}) : d;
        }
        break;
      }
    }
  }
  return out;
}

struct member {
  const char* name;
  form f;
  bool lower;
};

const member members[] = {{"vek_blas_qj_ctrmm_lln", form::lln, true}, {"vek_blas_qj_ctrmm_llt", form::llt, true},
                          {"vek_blas_qj_ctrmm_llc", form::llc, true}, {"vek_blas_qj_ctrmm_lun", form::lun, false},
                          {"vek_blas_qj_ctrmm_lut", form::lut, false}, {"vek_blas_qj_ctrmm_luc", form::luc, false}};

bool same_bits(C x, C y) { return std::memcmp(&x, &y, sizeof(C)) == 0; }

TEST(CtrmmLeftKernels, EveryOrderAgainstTheModelAtEveryPlacement) {
  const bool quick = std::getenv("VEK_EMULATED") != nullptr;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  vt::Rng rng(4096);
  const std::vector<i64> orders = quick ? std::vector<i64>{1, 2, 5, 8, 11} : std::vector<i64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
  for (const member& mb : members) {
    auto* const kernel = vt::fn<kernel_t>(mb.name);
    ASSERT_NE(kernel, nullptr) << mb.name;
    for (bool unit : {false, true})
      for (i64 m : orders)
        for (i64 n : {5, 9})
          for (i64 lda_extra : {0, 1})
            for (i64 ldb_extra : {0, 1})
              for (size_t a_off : {0, 8, 4})
                for (size_t b_off : {0, 8, 4}) {
                  const i64 lda = m + lda_extra, ldb = m + ldb_extra;
                  vt::Guarded<C> a(static_cast<size_t>(lda * m), a_off), b(static_cast<size_t>(ldb * (n - 1) + m), b_off);
                  for (i64 k = 0; k < m; ++k)
                    for (i64 i = 0; i < lda; ++i) {
                      const bool read = i < m && (mb.lower ? i > k : i < k);
                      a[i + k * lda] = read || (i == k && !unit) ? C{float(rng.uniform()), float(rng.uniform())}
                                                                  : C{nan, nan};
                    }
                  for (size_t e = 0; e < b.size(); ++e) b[e] = {float(rng.uniform()), float(rng.uniform())};
                  for (i64 j = 0; j + 1 < n; ++j)
                    for (i64 i = m; i < ldb; ++i) b[i + j * ldb] = {nan, nan};  // rows past m: untouched
                  // The signs of zero: a(0,0) = 1 and b(0,j) = (-0, -0) make the lone row's bare
                  // product (+0, -0), which a column group of lut/luc turns into (+0, +0) and a
                  // single column keeps.
                  if (lda_extra == 1 && !unit) {
                    a[0] = {1.0f, 0.0f};
                    for (i64 j = 0; j < n; ++j) b[j * ldb] = {-0.0f, -0.0f};
                  }
                  const std::vector<C> before = b.values();
                  const problem p{mb.f, unit, m, n, lda, ldb, a.data(), before.data()};
                  // The model reads B at the kernel's own addresses: run it on a copy placed there.
                  std::vector<C> want;
                  {
                    vt::Guarded<C> at(b.size(), b_off);
                    at.assign(before);
                    problem q = p;
                    q.b = at.data();
                    want = model(q);
                  }
                  const char d = unit ? 'U' : 'N';
                  kernel(&d, &m, &n, a.data(), &lda, b.data(), &ldb);
                  ASSERT_TRUE(b.canaries_intact()) << mb.name;
                  for (size_t e = 0; e < want.size(); ++e)
                    ASSERT_TRUE(same_bits(b[e], want[e]))
                        << mb.name << " diag " << d << " m " << m << " n " << n << " lda " << lda << " ldb " << ldb
                        << " A+" << a_off << " B+" << b_off << " element (" << e % ldb << ", " << e / ldb << "): got ("
                        << b[e].re << ", " << b[e].im << "), model (" << want[e].re << ", " << want[e].im << ")";
                }
  }
}

}  // namespace
