// The six left-side CTRSM column kernels (lln, llt, llc, lun, lut, luc) bit for bit against a
// scalar model of their stated evaluation orders: the update forms subtract in increasing (lln)
// or decreasing (lun) k, except lun's unit-diagonal column groups, whose rows take a pair's two
// terms by the one-row or two-row path the address of row 0 of the group's last column decides;
// the inner-product forms subtract by the two-lane summation with the decision addresses and
// minima of their tables, single columns of 6 to 11 rows by the straight-line partial sums; every
// division the widened quotient. A and B are placed 0, 8 and 4 bytes past a 16-byte boundary and
// both leading dimensions are taken even and odd; NaN fills every element the kernels must not read.
#include "ctr_left_model.hpp"

namespace {

using namespace ctr_left_model;

enum class form { lln, llt, llc, lun, lut, luc };

// Step 1 of a pair in a straight-line single column: terms t subtracted from s one at a time when
// fewer than four, else alternately into two partial values from +0, added to s last.
C straight_line(C s, const std::vector<C>& t) {
  if (t.size() < 4) {
    for (const C& v : t) s = sub(s, v);
    return s;
  }
  C u[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  for (size_t q = 0; q < t.size(); ++q) u[q % 2] = sub(u[q % 2], t[q]);
  return add(add(u[0], u[1]), s);
}

std::vector<C> model(form f, const call& p) {
  const i64 m = p.m, n = p.n;
  const bool conjugated = f == form::llc || f == form::luc;
  auto A = [&](i64 i, i64 k) { return conjugated ? conj(p.a[i + k * p.lda]) : p.a[i + k * p.lda]; };
  auto addr = [](const C* e) { return reinterpret_cast<std::uintptr_t>(e); };
  std::vector<C> out(p.b, p.b + (n - 1) * p.ldb + m);
  const bool straight = m / 2 >= 3 && m / 2 <= 5;
  for (i64 j = 0; j < n; ++j) {
    const bool group = j < 4 * (n / 4);
    const C* bj = p.b + j * p.ldb;      // the column on entry
    const C* last = p.b + (group ? 4 * (j / 4) + 3 : j) * p.ldb;  // the column whose addresses decide
    C* x = out.data() + j * p.ldb;     // solved in place
    auto solve = [&](C s, i64 i) { return p.unit ? s : divide(s, A(i, i)); };
    switch (f) {
      case form::lln:
        for (i64 i = 0; i < m; ++i) {
          C s = bj[i];
          for (i64 k = 0; k < i; ++k) s = sub(s, mul(A(i, k), x[k]));
          x[i] = solve(s, i);
        }
        break;
      case form::lun: {
        if (!group || !p.unit) {
          for (i64 i = m - 1; i >= 0; --i) {
            C s = bj[i];
            for (i64 k = m - 1; k > i; --k) s = sub(s, mul(A(i, k), x[k]));
            x[i] = solve(s, i);
          }
          break;
        }
        // Unit diagonal in a column group: pairs (p-1, p) from the bottom; rows above a pair take
        // its terms by the row path, row p-1 then its own term, row 0 of an odd m last.
        const std::uintptr_t X = addr(last);
        const i64 h = X % 16 == 8 ? 1 : 0;
        std::vector<C> s(bj, bj + m);
        for (i64 pp = m - 1; pp >= 1 + (m % 2); pp -= 2) {
          x[pp] = s[pp];
          s[pp - 1] = sub(s[pp - 1], mul(A(pp - 1, pp), x[pp]));
          x[pp - 1] = s[pp - 1];
          const i64 L = pp - 1;
          for (i64 k = 0; k < L; ++k) {
            bool two_row = false;
            if (X % 8 == 0 && L >= 2 + h) two_row = k >= h && k < h + ((L - h) / 2) * 2;
            if (two_row)
              s[k] = sub(sub(s[k], mul(A(k, pp - 1), x[pp - 1])), mul(A(k, pp), x[pp]));
            else
              s[k] = sub(sub(s[k], mul(A(k, pp), x[pp])), mul(A(k, pp - 1), x[pp - 1]));
          }
        }
        if (m % 2 != 0) x[0] = s[0];
        break;
      }
      case form::llt:
      case form::llc: {
        // Pairs (i-1, i) from the bottom, row 0 of an odd m last.
        for (i64 i = m - 1; i >= 1 + (m % 2); i -= 2) {
          std::vector<C> t1, t0;
          for (i64 k = i + 1; k < m; ++k) t1.push_back(mul(A(k, i), x[k])), t0.push_back(mul(A(k, i - 1), x[k]));
          C s1, s0;
          if (!group && straight) {
            s1 = straight_line(bj[i], t1), s0 = straight_line(bj[i - 1], t0);
          } else {
            const std::uintptr_t X = addr(last + i + 1);
            s1 = two_lane(bj[i], t1, X, 2, true), s0 = two_lane(bj[i - 1], t0, X, 2, true);
          }
          x[i] = solve(s1, i);
          s0 = sub(s0, mul(A(i, i - 1), x[i]));
          x[i - 1] = solve(s0, i - 1);
        }
        if (m % 2 != 0) {
          std::vector<C> t;
          for (i64 k = 1; k < m; ++k) t.push_back(mul(A(k, 0), x[k]));
          x[0] = solve(two_lane(bj[0], t, addr(last + 1), group ? 2 : 8, true), 0);
        }
        break;
      }
      case form::lut:
      case form::luc: {
        // Pairs (i, i+1) from the top, row m-1 of an odd m last.
        const std::uintptr_t X = addr(last);
        for (i64 i = 0; i + 1 < m; i += 2) {
          std::vector<C> t0, t1;
          for (i64 k = 0; k < i; ++k) t0.push_back(mul(A(k, i), x[k])), t1.push_back(mul(A(k, i + 1), x[k]));
          C s0, s1;
          if (!group && straight)
            s0 = straight_line(bj[i], t0), s1 = straight_line(bj[i + 1], t1);
          else
            s0 = two_lane(bj[i], t0, X, 2, true), s1 = two_lane(bj[i + 1], t1, X, 2, true);
          x[i] = solve(s0, i);
          s1 = sub(s1, mul(A(i, i + 1), x[i]));
          x[i + 1] = solve(s1, i + 1);
        }
        if (m % 2 != 0) {
          std::vector<C> t;
          for (i64 k = 0; k < m - 1; ++k) t.push_back(mul(A(k, m - 1), x[k]));
          x[m - 1] = solve(two_lane(bj[m - 1], t, X, group ? 2 : 8, true), m - 1);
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

const member members[] = {{"vek_blas_qj_ctrsm_lln", form::lln, true}, {"vek_blas_qj_ctrsm_llt", form::llt, true},
                          {"vek_blas_qj_ctrsm_llc", form::llc, true}, {"vek_blas_qj_ctrsm_lun", form::lun, false},
                          {"vek_blas_qj_ctrsm_lut", form::lut, false}, {"vek_blas_qj_ctrsm_luc", form::luc, false}};

TEST(CtrsmLeftKernels, EveryOrderAgainstTheModelAtEveryPlacement) {
  for (const member& mb : members)
    sweep(mb.name, mb.lower, true, [&](const call& c) { return model(mb.f, c); });
}

}  // namespace
