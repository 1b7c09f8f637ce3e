// Products of two spectra of real signals in the packed layouts.
//
// Perm (zq_zorsMulPerm_*): position 0 real; for even len position 1 real too and (len-2)/2 complex
// pairs from position 2, for odd len (len-1)/2 pairs from position 1. The real positions are one
// rounded product each, the first operand first; the pairs are the complex products of
// ps_products.hpp (first operand a, second b: ar*br - ai*bi, ai*br + ar*bi).
//
// Pack with the in-place operand conjugated (zq_zorsMulPackConj_32f_I): srcDst[0] = src[0] *
// srcDst[0]; for even len srcDst[len-1] = srcDst[len-1] * src[len-1]; the pairs at (1, 2), (3, 4),
// ... become s * conj(d) = (sr*dr + si*di, si*dr - sr*di), the conjugate taken of srcDst, not of
// src (the correlation relies on this orientation).
//
// The out-of-place entries hand an aliased call to the in-place one before any check: dst equal to
// src2 multiplies src1 into it, dst equal to src1 multiplies src2 into it.
#include "common/unaligned.hpp"
#include "primitives/ps_products.hpp"

namespace vek::ps {
namespace {

// Number of leading real positions of a Perm spectrum of len values.
VEK_INLINE int perm_reals(int len) { return len % 2 == 0 && len > 1 ? 2 : 1; }

template <class R>
VEK_INLINE void real_product(const R* a, const R* b, R* d) {
  vek::store(d, vek::load(a) * vek::load(b));
}

template <class R>
VEK_INLINE const complex_t<R>* pairs(const R* p) {
  return reinterpret_cast<const complex_t<R>*>(p);
}
template <class R>
VEK_INLINE complex_t<R>* pairs(R* p) {
  return reinterpret_cast<complex_t<R>*>(p);
}

// d = a * b in the Perm layout; d may be b.
template <class R>
void perm_product(const R* a, const R* b, R* d, int len) {
  const int r = perm_reals(len);
  for (int i = 0; i < r; ++i) real_product(a + i, b + i, d + i);
  const i64 m = (len - r) / 2;
  if (m > 0) complex_products<second::plain, R>(pairs(a + r), pairs(b + r), pairs(d + r), m, pair_rules);
}

template <class R>
status perm_in_place(const R* src, R* src_dst, int len) {
  if (const status st = check_args(len, src, src_dst); st != ok) return st;
  perm_product(src, src_dst, src_dst, len);
  return ok;
}

template <class R>
status perm_out_of_place(const R* src1, const R* src2, R* dst, int len) {
  if (src2 == dst) return perm_in_place(src1, dst, len);
  if (src1 == dst) return perm_in_place(src2, dst, len);
  if (const status st = check_args(len, src1, src2, dst); st != ok) return st;
  perm_product(src1, src2, dst, len);
  return ok;
}

status pack_conj_in_place(const float* src, float* src_dst, int len) {
  if (const status st = check_args(len, src, src_dst); st != ok) return st;
  real_product(src, src_dst, src_dst);
  if (len % 2 == 0 && len > 1) real_product(src_dst + len - 1, src + len - 1, src_dst + len - 1);
  const i64 m = (len - 1) / 2;
  if (m > 0) complex_products<second::conjugated, float>(pairs(src + 1), pairs(src_dst + 1), pairs(src_dst + 1), m, pair_rules);
  return ok;
}

}  // namespace
}  // namespace vek::ps

VEK_API int zq_zorsMulPerm_32f(const float* src1, const float* src2, float* dst, int len) {
  return vek::ps::perm_out_of_place(src1, src2, dst, len);
}
VEK_API int zq_zorsMulPerm_64f(const double* src1, const double* src2, double* dst, int len) {
  return vek::ps::perm_out_of_place(src1, src2, dst, len);
}
VEK_API int zq_zorsMulPerm_32f_I(const float* src, float* srcDst, int len) {
  return vek::ps::perm_in_place(src, srcDst, len);
}
VEK_API int zq_zorsMulPerm_64f_I(const double* src, double* srcDst, int len) {
  return vek::ps::perm_in_place(src, srcDst, len);
}
VEK_API int zq_zorsMulPackConj_32f_I(const float* src, float* srcDst, int len) {
  return vek::ps::pack_conj_in_place(src, srcDst, len);
}
