// The FFT codelet tables: constant arrays of six function pointers, slot k (the order) holding the
// member of 2^k points of one form, precision, direction and scaling; the lengths 1 and 2 sit in the
// forward and the inverse tables alike. Made from the member lists, internal to the library, read
// only: tables<R>::tbl_cFFTfwd_small, ..., tbl_rFFTinv_small_scale for R = double and float.
#pragma once

#include <array>

#include "primitives/fft_small/fft_core.hpp"
#include "primitives/fft_small/fft_small.h"

namespace vek::fft_small {

enum class form { c, cr, r };

// The member of form F, element R, length N, direction D and scaling S (lengths 1 and 2 are
// listed as forward).
template <form F, class R, int N, dir D, scaling S>
struct member_fn;
#define VEK_FFT_SMALL_SLOT(name, fo, R, n, d, s)                          \
  template <>                                                             \
  struct member_fn<form::fo, R, n, dir::d, scaling::s> {                  \
    static constexpr auto* fn = &name;                                    \
  };
VEK_FFT_SMALL_MEMBERS(VEK_FFT_SMALL_SLOT)
#undef VEK_FFT_SMALL_SLOT

template <form F, class R, dir D, scaling S>
constexpr auto table_of() {
  using P = decltype(member_fn<F, R, 1, dir::fwd, S>::fn);
  return std::array<P, 6>{member_fn<F, R, 1, dir::fwd, S>::fn, member_fn<F, R, 2, dir::fwd, S>::fn,
                          member_fn<F, R, 4, D, S>::fn,        member_fn<F, R, 8, D, S>::fn,
                          member_fn<F, R, 16, D, S>::fn,       member_fn<F, R, 32, D, S>::fn};
}

template <class R>
struct tables {
  static constexpr auto tbl_cFFTfwd_small = table_of<form::c, R, dir::fwd, scaling::plain>();
  static constexpr auto tbl_cFFTinv_small = table_of<form::c, R, dir::inv, scaling::plain>();
  static constexpr auto tbl_crFFTfwd_small = table_of<form::cr, R, dir::fwd, scaling::plain>();
  static constexpr auto tbl_crFFTinv_small = table_of<form::cr, R, dir::inv, scaling::plain>();
  static constexpr auto tbl_rFFTfwd_small = table_of<form::r, R, dir::fwd, scaling::plain>();
  static constexpr auto tbl_rFFTinv_small = table_of<form::r, R, dir::inv, scaling::plain>();
  static constexpr auto tbl_cFFTfwd_small_scale = table_of<form::c, R, dir::fwd, scaling::scaled>();
  static constexpr auto tbl_cFFTinv_small_scale = table_of<form::c, R, dir::inv, scaling::scaled>();
  static constexpr auto tbl_crFFTfwd_small_scale = table_of<form::cr, R, dir::fwd, scaling::scaled>();
  static constexpr auto tbl_crFFTinv_small_scale = table_of<form::cr, R, dir::inv, scaling::scaled>();
  static constexpr auto tbl_rFFTfwd_small_scale = table_of<form::r, R, dir::fwd, scaling::scaled>();
  static constexpr auto tbl_rFFTinv_small_scale = table_of<form::r, R, dir::inv, scaling::scaled>();
};

}  // namespace vek::fft_small
