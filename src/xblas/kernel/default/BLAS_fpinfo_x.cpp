// Machine parameters of the three internal arithmetics: base, mantissa digits, correct
// rounding, IEEE format, minimum and maximum exponent (queries 151 to 156) for prec 211 (single),
// 212 and 213 (double) and 214 (double-double). Anything else answers 0, unreported.
#include "xblas/kernel/default/xblas_api.hpp"

namespace {
struct facts {
  vek::i64 base, digits, rounds, ieee, emin, emax;
};
constexpr facts single_facts{2, 24, 1, 1, -126, 127};
constexpr facts double_facts{2, 53, 1, 1, -1022, 1023};
constexpr facts extra_facts{2, 105, 0, 0, -1022, 1023};
}  // namespace

VEK_API vek::i64 vek_xblas_qj_BLAS_fpinfo_x(int query, int prec) {
  const facts* f = nullptr;
  switch (prec) {
    case vek::xblas::prec_single: f = &single_facts; break;
    case vek::xblas::prec_double:
    case vek::xblas::prec_indigenous: f = &double_facts; break;
    case vek::xblas::prec_extra: f = &extra_facts; break;
    default: return 0;
  }
  switch (query) {
    case 151: return f->base;
    case 152: return f->digits;
    case 153: return f->rounds;
    case 154: return f->ieee;
    case 155: return f->emin;
    case 156: return f->emax;
    default: return 0;
  }
}
