// The specification record of the arbitrary-length DFT of the signal-processing primitives, shared
// by the record's builders and transforms, the out-of-order record (the same struct with its own
// kind), the prime-factor engine (which fills the stages) and the DFT bridge (which reads `kind`
// and `length`).
//
// One layout per precision: R is the real type (double or float) of `scale` and of every table the
// record points to. Every integer is a signed 32-bit int. The record lives at the first byte of a
// 64-byte-aligned block from zq_zorsMalloc_8u, cleared before any field is written; it owns every
// table and nested record it points to, and is read-only once its builder has returned.
#pragma once

#include <cstdint>

#include "common/vek_types.hpp"

namespace vek::dft {

// One stage of a prime-factor plan. `radix` is written by the record's builders; the other fields
// by the plan builder.
struct dft_stage {
  std::int32_t radix;
  std::int32_t remaining_length;  // the length left after this stage
  std::int32_t earlier_product;   // the product of the radices of the earlier stages
  std::int32_t block_count;       // blocks of the iterative part of the walk
  void* direct_table;             // the direct table of an odd radix above 13; shared by equal neighbours
  void* twiddle_table;            // the stage's twiddle factors
};

inline constexpr int max_stages = 20;

template <class R>
struct dft_spec {
  std::int32_t kind;
  std::int32_t length;           // complex points, or real samples of the real kind
  std::int32_t forward_scaled;   // 1: forward results times `scale`
  std::int32_t inverse_scaled;   // 1: inverse results times `scale`
  R scale;                       // 1/N or 1/sqrt(N); 0 when neither direction is scaled
  std::int32_t pref_code;        // stored, never read
  std::int32_t work_size;        // bytes of work buffer, 64 bytes of slack included; 0 = none
  std::int32_t uses_fft;         // a power of two above 16: `fft` does the work
  std::int32_t out_of_order;     // an out-of-order plan leaves the result digit-reversed
  std::int32_t real_plan;        // a real record of odd length planned for the real kernels
  std::int32_t conv_length;      // M of Bluestein's method
  void* direct_table;            // the direct table of the planned complex length
  void* fwd_rec_table;           // real kind of even N: the forward recombination table
  void* inv_rec_table;           // real kind of even N: the inverse recombination table
  complex_t<R>* chirp;           // Bluestein: the chirp
  complex_t<R>* chirp_spectrum;  // Bluestein: 1/M times the transformed zero-padded conjugate chirp
  void* fft;                     // the nested power-of-two FFT record
  dft_spec* conv_dft;            // Bluestein: the nested interleaved complex record of length M
  std::int32_t prime_factor;     // 1: the prime-factor plan in `stages` is used
  std::int32_t last_pair;        // the index of the second-to-last stage
  std::int32_t* index_table;     // the prime-factor plan's index table
  dft_stage stages[max_stages];
};

// The out-of-order record is the same struct; only its kind differs.
template <class R>
using dft_outord_spec = dft_spec<R>;

// The record kinds.
enum class kind : int { c, cr, r, outord };

template <class R>
constexpr std::int32_t kind_value(kind k) {
  if constexpr (sizeof(R) == 8) {
    switch (k) {
      case kind::c: return 16;
      case kind::cr: return 17;
      case kind::r: return 18;
      case kind::outord: return 1129136459;  // 0x434D414B
    }
  } else {
    switch (k) {
      case kind::c: return 13;
      case kind::cr: return 14;
      case kind::r: return 15;
      case kind::outord: return 1129136458;  // 0x434D414A
    }
  }
  return 0;
}

}  // namespace vek::dft
