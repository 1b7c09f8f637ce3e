// The Hermitian members nh (op(A) = A) and th (op(A) = conj(A), which is A^T for a Hermitian A),
// complex values only. A strict-triangle entry (c, v) of row r stands for A(r, c) = v and
// A(c, r) = conj(v); a stored diagonal entry enters with its full complex value (its imaginary
// part is not dropped). The algorithm is the mirrored product of csr_mv_symmetric.hpp:
//
//   kind  gather A(r,c)  scatter A(c,r)  diagonal
//   nh    v              conj(v)         v, or 1 for the unit members
//   th    conj(v)        v               conj(v), or 1 (a unit diagonal is never conjugated)
#pragma once

#include "spblas/kernel/default/mv/csr_mv_symmetric.hpp"

namespace vek::csr::mirrored {

// Op is trans::n (nh) or trans::t (th).
template <class T, class B, trans Op, uplo U, diag D>
void hermitian_rows(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  static_assert(is_complex_v<T>, "the Hermitian kind has complex members only");
  constexpr bool Trans = opt::transposes(Op);
  mirrored_rows<T, B, pattern<Trans, !Trans, false>, U, is_unit(D) ? diagonal::unit : diagonal::stored,
                is_unit(D) ? row_form::grouped : stored_form<B>, false>(CSR_MV_PAR_ARGS);
}

}  // namespace vek::csr::mirrored
