// The members of the trsv family: for every kernel of one diagonal block its options and the way
// it takes x. The drivers pick their kernels from this table, and the tests read it too.
//
// Vector conventions: a first-element kernel is handed the address of x_1 (element k at
// x[(k-1)*incx] whatever the sign of incx); a strided kernel the lowest address of its vector
// (element k at x[(k-n)*incx] for incx < 0). The transposed upper kernels (ut?, uc?) are strided,
// every other kernel is first-element.
#pragma once

#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace vek::trsv {

enum class x_convention : std::uint8_t { first_element, strided };

constexpr x_convention convention_of(opt::uplo u, opt::trans o) {
  return u == opt::uplo::upper && o != opt::trans::n ? x_convention::strided : x_convention::first_element;
}

// The address at which the kernel of convention conv is handed the vector whose x_1 lies at x1.
template <class T>
constexpr const void* handed_address(x_convention conv, const T* x1, i64 n, i64 incx) {
  return conv == x_convention::strided && incx < 0
             ? static_cast<const void*>(reinterpret_cast<const char*>(x1) + (n - 1) * incx * i64(sizeof(T)))
             : static_cast<const void*>(x1);
}

// The three letters of a member's name: uplo (l, u), op (n, t, c), diag (n, u).
struct member {
  char uplo, op, diag;
  opt::uplo u;
  opt::trans o;
  opt::diag d;
  x_convention conv;
};

constexpr member make_member(char u, char o, char d) {
  opt::uplo uu = u == 'u' ? opt::uplo::upper : opt::uplo::lower;
  opt::trans oo = o == 'n' ? opt::trans::n : o == 't' ? opt::trans::t : opt::trans::c;
  return member{u, o, d, uu, oo, d == 'u' ? opt::diag::unit : opt::diag::non_unit, convention_of(uu, oo)};
}

// Real members (8 per type) and complex members (12 per type), in the order l/u, n/t(/c), n/u.
inline constexpr member real_members[] = {
    make_member('l', 'n', 'n'), make_member('l', 'n', 'u'), make_member('l', 't', 'n'), make_member('l', 't', 'u'),
    make_member('u', 'n', 'n'), make_member('u', 'n', 'u'), make_member('u', 't', 'n'), make_member('u', 't', 'u'),
};
inline constexpr member complex_members[] = {
    make_member('l', 'n', 'n'), make_member('l', 'n', 'u'), make_member('l', 't', 'n'), make_member('l', 't', 'u'),
    make_member('l', 'c', 'n'), make_member('l', 'c', 'u'), make_member('u', 'n', 'n'), make_member('u', 'n', 'u'),
    make_member('u', 't', 'n'), make_member('u', 't', 'u'), make_member('u', 'c', 'n'), make_member('u', 'c', 'u'),
};

// Order of a full diagonal block of the drivers.
inline constexpr i64 block = 32;

}  // namespace vek::trsv
