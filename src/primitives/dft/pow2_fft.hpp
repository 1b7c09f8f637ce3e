// The nested power-of-two FFT of a DFT record: every call that a record of length 2^k above 16,
// and through it Bluestein's convolution, makes on its `fft` member goes through this one place.
//
// The record kinds map onto the FFT's: interleaved complex (and the out-of-order record, whose
// powers of two compute in natural order) onto C_..fc, split complex onto C_..f, real onto R_..f.
// The nested record receives the caller's scale flag and pref_code, so the FFT scales by itself;
// its builder's status (−15 beyond the kind's order limit, −16, −9) is passed on unchanged, and
// *fft is written only when it succeeds. The transforms pass the FFT's status on.
#pragma once

#include <cstdint>

#include "primitives/dft/dft_spec.hpp"
#include "primitives/fft/fft.h"
#include "primitives/ps_common.hpp"

namespace vek::dft {

// The FFT entries of one precision, by name (P: 64 or 32).
template <class R>
struct fft_entries;

#define VEK_POW2_FFT_ENTRIES(R, P)                                                                                     \
  template <>                                                                                                          \
  struct fft_entries<R> {                                                                                              \
    using spec = vek::fft::fft_spec<R>;                                                                                \
    static constexpr auto init_c = zq_zorsFFTInitAlloc_C_##P##fc, init_cr = zq_zorsFFTInitAlloc_C_##P##f,              \
                          init_r = zq_zorsFFTInitAlloc_R_##P##f;                                                       \
    static constexpr auto size_c = zq_zorsFFTGetBufSize_C_##P##fc, size_cr = zq_zorsFFTGetBufSize_C_##P##f,            \
                          size_r = zq_zorsFFTGetBufSize_R_##P##f;                                                      \
    static constexpr auto free_c = zq_zorsFFTFree_C_##P##fc, free_cr = zq_zorsFFTFree_C_##P##f,                        \
                          free_r = zq_zorsFFTFree_R_##P##f;                                                            \
    static constexpr auto fwd_c = zq_zorsFFTFwd_CToC_##P##fc, inv_c = zq_zorsFFTInv_CToC_##P##fc;                      \
    static constexpr auto fwd_cr = zq_zorsFFTFwd_CToC_##P##f, inv_cr = zq_zorsFFTInv_CToC_##P##f;                      \
    static constexpr auto fwd_perm = zq_zorsFFTFwd_RToPerm_##P##f, inv_perm = zq_zorsFFTInv_PermToR_##P##f,            \
                          inv_ccs = zq_zorsFFTInv_CCSToR_##P##f;                                                       \
  };
VEK_POW2_FFT_ENTRIES(double, 64)
VEK_POW2_FFT_ENTRIES(float, 32)
#undef VEK_POW2_FFT_ENTRIES

template <class R>
struct pow2_fft {
  using E = fft_entries<R>;
  using spec = typename E::spec;

  static const spec* as_spec(const void* fft) { return static_cast<const spec*>(fft); }

  // Builds the FFT record of 2^order points of kind k (the interleaved kind for out-of-order
  // records) into *fft with the caller's scale flag and pref_code.
  static ps::status init(kind k, void** fft, int order, int flag, int pref_code) {
    spec* made = nullptr;
    const int st = k == kind::cr  ? E::init_cr(&made, order, flag, pref_code)
                   : k == kind::r ? E::init_r(&made, order, flag, pref_code)
                                  : E::init_c(&made, order, flag, pref_code);
    if (st == ps::ok) *fft = made;
    return static_cast<ps::status>(st);
  }
  static ps::status buffer_size(kind k, const void* fft, std::int32_t* size) {
    const int st = k == kind::cr  ? E::size_cr(as_spec(fft), size)
                   : k == kind::r ? E::size_r(as_spec(fft), size)
                                  : E::size_c(as_spec(fft), size);
    return static_cast<ps::status>(st);
  }
  // The FFT Free of the same kind; its status is ignored.
  static void release(kind k, void* fft) {
    auto* s = static_cast<spec*>(fft);
    if (k == kind::cr)
      E::free_cr(s);
    else if (k == kind::r)
      E::free_r(s);
    else
      E::free_c(s);
  }
  // The transforms: complex (interleaved or split), real forward to Perm, real inverse from Perm
  // or CCS; each (…, fft, buffer).
  static ps::status complex(bool forward, const complex_t<R>* src, complex_t<R>* dst, const void* fft, std::uint8_t* buf) {
    const R* s = reinterpret_cast<const R*>(src);
    R* d = reinterpret_cast<R*>(dst);
    return static_cast<ps::status>(forward ? E::fwd_c(s, d, as_spec(fft), buf) : E::inv_c(s, d, as_spec(fft), buf));
  }
  static ps::status split(bool forward, const R* sre, const R* sim, R* dre, R* dim, const void* fft, std::uint8_t* buf) {
    return static_cast<ps::status>(forward ? E::fwd_cr(sre, sim, dre, dim, as_spec(fft), buf)
                                           : E::inv_cr(sre, sim, dre, dim, as_spec(fft), buf));
  }
  static ps::status real_forward(const R* src, R* dst, const void* fft, std::uint8_t* buf) {
    return static_cast<ps::status>(E::fwd_perm(src, dst, as_spec(fft), buf));
  }
  static ps::status real_inverse(bool from_ccs, const R* src, R* dst, const void* fft, std::uint8_t* buf) {
    return static_cast<ps::status>(from_ccs ? E::inv_ccs(src, dst, as_spec(fft), buf) : E::inv_perm(src, dst, as_spec(fft), buf));
  }
};

}  // namespace vek::dft
