// The anti-symmetric members na (op(A) = A) and ca (op(A) = conj(A), which is -A^H for an
// anti-symmetric A; no sign beyond the conjugation is applied, the caller chooses alpha's). One
// strict triangle is stored: (c, v) of row r stands for A(r, c) = v and A(c, r) = -v, and the
// diagonal of A is zero, so stored diagonal entries are excluded like the other triangle. The
// algorithm is the mirrored product of csr_mv_symmetric.hpp with a subtracted mirror:
//
//   kind  gather A(r,c)  scatter A(c,r)  diagonal
//   na    v              - v             0
//   ca    conj(v)        - conj(v)       0
#pragma once

#include "spblas/kernel/default/mv/csr_mv_symmetric.hpp"

namespace vek::csr::mirrored {

template <class T, class B, entries E, uplo U>
void antisymmetric_rows(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  constexpr bool C = conjugated(E);
  mirrored_rows<T, B, pattern<C, C, true>, U, diagonal::zero, row_form::grouped, false>(CSR_MV_PAR_ARGS);
}

}  // namespace vek::csr::mirrored
