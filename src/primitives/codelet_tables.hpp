// The codelet tables: constant arrays of function pointers through which the FFT and DFT compute
// entries and the tiny three-dimensional backends reach the straight-line codelets. Internal to the
// library (C++ names, hidden, outside the export map), read only, fixed when the library is built;
// one constant instance per table name and precision (inline constexpr members, R = double or
// float).
//
// This header is the one place that says the order of every table:
// - FFT tables (fft_small::tables<R>, fft_tables.hpp): 6 slots, slot m the member of 2^m points.
// - DFT tables (dft_tables<R>): 16 slots, slot N - 1 the transform of length N: for N = 1, 2, 4,
//   8, 16 the FFT codelet of the same kind, direction and scaling (the entry of slot log2 N of the
//   FFT table), for the other lengths the small-length DFT codelet. The lengths 1 and 2 are the
//   same functions in the forward and the inverse tables. The members come from the member lists
//   (VEK_FFT_SMALL_MEMBERS, VEK_DFT_SMALL_MEMBERS); the scaled inverse split-complex members are
//   named zq_ownscDFTinv_N_scale_64f / _32f there, without the r, and so they stand here.
// - CDFT and RDFT: 20 slots, the first ten entries of the plain forward DFT table of their kind
//   (c or r) followed by the first ten of the plain inverse one.
//
// Calling forms, all pointers to the element type (dst may equal src):
//   c  (interleaved complex): (const complex_t<R>* src, complex_t<R>* dst[, R scale])
//   cr (split complex):       (const R* srcRe, const R* srcIm, R* dstRe, R* dstIm[, R scale])
//   r  (real, Perm spectrum): (const R* src, R* dst[, R scale])
#pragma once

#include <array>
#include <bit>
#include <utility>

#include "common/vek_types.hpp"
#include "primitives/dft_small/dft_small.h"
#include "primitives/fft_small/fft_tables.hpp"

namespace vek::codelets {

using fft_small::dir;
using fft_small::scaling;

enum class kind { c, cr, r };

// The pointer type of a table of kind K, real type R and scaling S.
template <kind K, class R, scaling S>
struct fn_of;
template <class R>
struct fn_of<kind::c, R, scaling::plain> {
  using type = void (*)(const complex_t<R>*, complex_t<R>*);
};
template <class R>
struct fn_of<kind::c, R, scaling::scaled> {
  using type = void (*)(const complex_t<R>*, complex_t<R>*, R);
};
template <class R>
struct fn_of<kind::cr, R, scaling::plain> {
  using type = void (*)(const R*, const R*, R*, R*);
};
template <class R>
struct fn_of<kind::cr, R, scaling::scaled> {
  using type = void (*)(const R*, const R*, R*, R*, R);
};
template <class R>
struct fn_of<kind::r, R, scaling::plain> {
  using type = void (*)(const R*, R*);
};
template <class R>
struct fn_of<kind::r, R, scaling::scaled> {
  using type = void (*)(const R*, R*, R);
};
template <kind K, class R, scaling S>
using fn_t = typename fn_of<K, R, S>::type;

// The interleaved FFT codelets are declared (fft_small.h) on pointers to the real type; the
// tables take every interleaved member on pointers to its complex element type, the form the DFT
// codelets and the callers use. Each is named here once more in that form, bound to the same
// symbol: the same function, the same address, and the tables stay constant expressions.
namespace element_form {
#define VEK_CODELET_ELEMENT_FORM(name, form, R, n, d, s) \
  void name VEK_DFT_SMALL_PARAMS(c, s, R, complex_t<R>) __asm__(#name);
VEK_FFT_SMALL_INTERLEAVED(VEK_CODELET_ELEMENT_FORM)
#undef VEK_CODELET_ELEMENT_FORM
}  // namespace element_form

// The FFT codelet of kind K, element R, length N (a power of two up to 16), direction D and
// scaling S: the entry of slot log2 N of its FFT table.
template <kind K, class R, int N, dir D, scaling S>
struct fft_member;
#define VEK_CODELET_FFT_C(name, form, R, n, d, s)                           \
  template <>                                                               \
  struct fft_member<kind::c, R, n, dir::d, scaling::s> {                    \
    static constexpr fn_t<kind::c, R, scaling::s> fn = &element_form::name; \
  };
VEK_FFT_SMALL_INTERLEAVED(VEK_CODELET_FFT_C)
#undef VEK_CODELET_FFT_C

template <kind K>
constexpr fft_small::form fft_form = K == kind::cr ? fft_small::form::cr : fft_small::form::r;

template <kind K, class R, int N, dir D, scaling S>
requires(K != kind::c) struct fft_member<K, R, N, D, S> {
  static constexpr fn_t<K, R, S> fn = fft_small::table_of<fft_form<K>, R, D, S>()[std::countr_zero(unsigned(N))];
};

// The interleaved FFT members of 1 and 2 points serve both directions (listed as forward).
template <class R, int N, scaling S>
requires(N <= 2) struct fft_member<kind::c, R, N, dir::inv, S> : fft_member<kind::c, R, N, dir::fwd, S> {
};

// The small-length DFT codelet of kind K, element R, length N (3, 5, 6, 7, 9 to 15), direction D
// and scaling S, from the member list.
template <kind K, class R, int N, dir D, scaling S>
struct dft_member;
#define VEK_CODELET_DFT(name, k, n, d, s, R, E)               \
  template <>                                                 \
  struct dft_member<kind::k, R, n, dir::d, scaling::s> {      \
    static constexpr fn_t<kind::k, R, scaling::s> fn = &name; \
  };
VEK_DFT_SMALL_MEMBERS(VEK_CODELET_DFT)
#undef VEK_CODELET_DFT

// The entry for length N of a DFT table.
template <kind K, class R, int N, dir D, scaling S>
constexpr fn_t<K, R, S> dft_entry() {
  if constexpr (std::has_single_bit(unsigned(N)))
    return fft_member<K, R, N, D, S>::fn;
  else
    return dft_member<K, R, N, D, S>::fn;
}

inline constexpr int dft_lengths = 16;   // slots of a DFT table: N = 1 ... 16 at N - 1
inline constexpr int pair_lengths = 10;  // lengths of each direction in CDFT and RDFT

template <kind K, class R, dir D, scaling S>
constexpr std::array<fn_t<K, R, S>, dft_lengths> dft_table() {
  return []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<fn_t<K, R, S>, dft_lengths>{dft_entry<K, R, I + 1, D, S>()...};
  }
  (std::make_integer_sequence<int, dft_lengths>{});
}

// CDFT and RDFT: forward lengths 1 ... 10 at N - 1, inverse lengths 1 ... 10 at 10 + N - 1.
template <kind K, class R>
constexpr std::array<fn_t<K, R, scaling::plain>, 2 * pair_lengths> pair_table() {
  constexpr auto fwd = dft_table<K, R, dir::fwd, scaling::plain>();
  constexpr auto inv = dft_table<K, R, dir::inv, scaling::plain>();
  std::array<fn_t<K, R, scaling::plain>, 2 * pair_lengths> t{};
  for (int i = 0; i < pair_lengths; ++i) {
    t[i] = fwd[i];
    t[pair_lengths + i] = inv[i];
  }
  return t;
}

// The FFT tables, order-indexed (fft_tables.hpp).
template <class R>
using fft_tables = fft_small::tables<R>;

// The DFT tables of one precision, length-indexed, and the two 20-entry tables.
template <class R>
struct dft_tables {
  static constexpr auto tbl_cDFTfwd_small = dft_table<kind::c, R, dir::fwd, scaling::plain>();
  static constexpr auto tbl_cDFTinv_small = dft_table<kind::c, R, dir::inv, scaling::plain>();
  static constexpr auto tbl_cDFTfwd_small_scale = dft_table<kind::c, R, dir::fwd, scaling::scaled>();
  static constexpr auto tbl_cDFTinv_small_scale = dft_table<kind::c, R, dir::inv, scaling::scaled>();
  static constexpr auto tbl_crDFTfwd_small = dft_table<kind::cr, R, dir::fwd, scaling::plain>();
  static constexpr auto tbl_crDFTinv_small = dft_table<kind::cr, R, dir::inv, scaling::plain>();
  static constexpr auto tbl_crDFTfwd_small_scale = dft_table<kind::cr, R, dir::fwd, scaling::scaled>();
  static constexpr auto tbl_crDFTinv_small_scale = dft_table<kind::cr, R, dir::inv, scaling::scaled>();
  static constexpr auto tbl_rDFTfwd_small = dft_table<kind::r, R, dir::fwd, scaling::plain>();
  static constexpr auto tbl_rDFTinv_small = dft_table<kind::r, R, dir::inv, scaling::plain>();
  static constexpr auto tbl_rDFTfwd_small_scale = dft_table<kind::r, R, dir::fwd, scaling::scaled>();
  static constexpr auto tbl_rDFTinv_small_scale = dft_table<kind::r, R, dir::inv, scaling::scaled>();
  static constexpr auto CDFT = pair_table<kind::c, R>();
  static constexpr auto RDFT = pair_table<kind::r, R>();
};

}  // namespace vek::codelets
