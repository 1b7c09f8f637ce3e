// The six left-side CTRMM column kernels (lln, llt, llc, lun, lut, luc) bit for bit against a
// scalar model of their stated evaluation orders, column groups and single columns alike: the
// pair orders of the update forms (lln's non-unit group order, lun's one-row and two-row paths
// chosen by the address of row 0 of a group's last column), the pair starts of the inner-product
// forms and their two-lane sums, whose split is decided by an address of A (groups) or B (single
// columns). A and B are placed 0, 8 and 4 bytes past a 16-byte boundary and both leading
// dimensions are taken even and odd, so every decision takes each of its ways; NaN fills every
// element the kernels must not read.
#include "ctr_left_model.hpp"

namespace {

using namespace ctr_left_model;

enum class form { lln, llt, llc, lun, lut, luc };

// B' of one kernel call of form f, column by column in the stated orders.
std::vector<C> model(form f, const call& p) {
  const i64 m = p.m, n = p.n;
  const bool conjugated = f == form::llc || f == form::luc;
  auto A = [&](i64 i, i64 k) { return conjugated ? conj(p.a[i + k * p.lda]) : p.a[i + k * p.lda]; };
  auto addr_a = [&](i64 i, i64 k) { return reinterpret_cast<std::uintptr_t>(p.a + i + k * p.lda); };
  std::vector<C> out(p.b, p.b + (n - 1) * p.ldb + m);
  for (i64 j = 0; j < n; ++j) {
    const bool group = j < 4 * (n / 4);
    const C* b = p.b + j * p.ldb;
    C* r = out.data() + j * p.ldb;
    auto diag_term = [&](i64 i) { return p.unit ? b[i] : mul(A(i, i), b[i]); };
    switch (f) {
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

TEST(CtrmmLeftKernels, EveryOrderAgainstTheModelAtEveryPlacement) {
  for (const member& mb : members)
    sweep(mb.name, mb.lower, false, [&](const call& c) { return model(mb.f, c); });
}

}  // namespace
