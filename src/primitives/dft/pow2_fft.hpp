// The nested power-of-two FFT of a DFT record: every call that a record of length 2^k above 16,
// and through it Bluestein's convolution, makes on its `fft` member goes through this one place.
//
// The library does not hold the power-of-two FFT records yet, so the builder answers the FFT
// builder's status for an order it cannot serve (bad_order, −15): a record of such a length, and
// every Bluestein record (whose convolution length is a power of two), is refused with −15 and
// leaves nothing allocated. No record ever holds an `fft`, so the remaining operations are never
// reached; they answer the same status and touch nothing.
#pragma once

#include "primitives/dft/dft_spec.hpp"
#include "primitives/ps_common.hpp"

namespace vek::dft {

template <class R>
struct pow2_fft {
  // Builds the FFT record of 2^order points of kind k (the interleaved kind for out-of-order
  // records) into *fft with the caller's scale flag and pref_code.
  static ps::status init(kind, void** /*fft*/, int /*order*/, int /*flag*/, int /*pref_code*/) { return ps::bad_order; }
  static ps::status buffer_size(kind, const void* /*fft*/, std::int32_t* size) {
    *size = 0;
    return ps::bad_order;
  }
  static void release(kind, void* /*fft*/) {}
  // The transforms: complex (interleaved or split), real forward to Perm, real inverse from Perm
  // or CCS; each (…, fft, buffer).
  static ps::status complex(bool /*forward*/, const complex_t<R>*, complex_t<R>*, const void*, std::uint8_t*) {
    return ps::bad_order;
  }
  static ps::status split(bool /*forward*/, const R*, const R*, R*, R*, const void*, std::uint8_t*) {
    return ps::bad_order;
  }
  static ps::status real_forward(const R*, R*, const void*, std::uint8_t*) { return ps::bad_order; }
  static ps::status real_inverse(bool /*from_ccs*/, const R*, R*, const void*, std::uint8_t*) { return ps::bad_order; }
};

}  // namespace vek::dft
