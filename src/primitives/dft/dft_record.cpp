// The DFT records of the signal-processing primitives: the six builders, work-size queries and
// releases, the twenty transforms, and the out-of-order record's ten operations.
//
// Method by length (dft_plan.hpp holds the rules): N ≤ 16 the codelet tables;
// a power of two the nested FFT (pow2_fft.hpp); a factorisation the prime-factor plan; the direct
// DFT up to 90 points (single 50); Bluestein's method up to 2^25 − 1 (single 2^26 − 1); else −6.
// The real kind of even N runs a complex transform of N/2 points and the recombination; of odd N,
// the real kernels (with a prime-factor plan, the engine's real-input drivers). Kernels never scale: a transform multiplies its output by `scale` in a
// separate pass afterwards when the direction's flag is set (the codelets take the scale
// themselves, and the FFT scales by itself).
//
// The interleaved complex and real operations (transforms and GetBufSize) round the record
// address up to a multiple of 64; the split-complex and out-of-order operations and every Free
// use it as given. A transform uses the caller's buffer from its first 64-byte boundary, or
// allocates `work_size` bytes and releases them on every path.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "primitives/codelet_tables.hpp"
#include "primitives/dft/dft_calls.hpp"
#include "primitives/dft/dft_plan.hpp"
#include "primitives/dft/pow2_fft.hpp"
#include "primitives/ps_common.hpp"

namespace vek::dft {
namespace {

using ps::status;
template <class R>
using cx = complex_t<R>;
using u8 = std::uint8_t;

template <class R>
using tables = vek::codelets::dft_tables<R>;

// Adding 63 and clearing the low six bits moves 0x1001 to 0x1040 and leaves 0x1040 where it is.
// Null stays null, because 0 + 63 is cleared back to 0; the transforms rely on this when they test
// the record for null after rounding.
template <class P>
P* align64(P* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<P*>((a + 63) & ~std::uintptr_t(63));
}

// The kind of the nested FFT of a record kind.
constexpr kind fft_kind(kind k) { return k == kind::outord ? kind::c : k; }

// Whether an operation of kind K reads the record at the next 64-byte boundary.
constexpr bool rounds_record(kind k) { return k == kind::c || k == kind::r; }

// Gives null for null, so callers may test the result instead of the argument. A record already on
// a 64-byte boundary is returned unchanged.
template <class R, kind K>
const dft_spec<R>* record_of(const void* p) {
  if constexpr (rounds_record(K)) p = align64(p);
  return static_cast<const dft_spec<R>*>(p);
}

// The release sequence of a record, also the builders' clean-up of a partly built one.
template <class R, kind K>
void release(dft_spec<R>* rec) {
  // Every pointer is tested before it is released. That works on a half-built record because
  // init_alloc zeroes the whole record before anything is planned.
  if (rec->fft) pow2_fft<R>::release(fft_kind(K), rec->fft);
  for (void* p : {rec->direct_table, rec->fwd_rec_table, rec->inv_rec_table, static_cast<void*>(rec->chirp),
                  static_cast<void*>(rec->chirp_spectrum), static_cast<void*>(rec->index_table)})
    if (p) zq_zorsFree(p);
  // The convolution's transform is a record of its own and goes back through its own release, not
  // through the plain memory release used for the tables.
  if (rec->conv_dft) calls<R>::free_c(rec->conv_dft);
  // Stage tables are looked at only with a prime-factor plan; a failed factorisation may have left
  // radices in stages[] without any plan behind them.
  if (rec->prime_factor == 1) {
    void* last = nullptr;
    // last_pair is the stage count minus 2, so last_pair + 1 is the index of the last stage: with
    // 3 stages last_pair is 1 and s runs over 0, 1, 2.
    for (int s = 0; s <= rec->last_pair + 1 && s < max_stages; ++s) {
      dft_stage& st = rec->stages[s];
      if (st.twiddle_table) zq_zorsFree(st.twiddle_table);
      // Neighbouring stages may hold the same direct table. Comparing with the table released last
      // frees it once; this relies on stages that share a table not being separated by a stage
      // with a different one.
      if (st.direct_table && st.direct_table != last) {
        zq_zorsFree(st.direct_table);
        last = st.direct_table;
      }
    }
  }
  rec->kind = 0;
  // The record goes last, because the steps above read their pointers out of it.
  zq_zorsFree(rec);
}

// Maps the flag to the record's scaling: 8 scales nothing, 4 scales both directions by 1/√n, 1
// only the forward and 2 only the inverse by 1/n. For n = 100 that is 0.1 each way, or 0.01 one
// way, so a forward and inverse pair comes to 1/n in total. Any other value, 0 included, gives
// bad_flag. With flag 8 the scale stays 0 from the zeroed record, and scaled() keeps it from being
// used.
template <class R>
status set_scale(dft_spec<R>* rec, int flag, int n) {
  switch (flag) {
    case 8: return ps::ok;
    case 4:
      rec->forward_scaled = rec->inverse_scaled = 1;
      // The root and the quotient are taken in double and only the result is narrowed to R.
      rec->scale = static_cast<R>(1.0 / std::sqrt(static_cast<double>(n)));
      return ps::ok;
    case 1:
    case 2:
      (flag == 1 ? rec->forward_scaled : rec->inverse_scaled) = 1;
      // Here the division is done in R itself, so in single precision n is rounded to float first.
      rec->scale = R(1) / static_cast<R>(n);
      return ps::ok;
    default: return ps::bad_flag;
  }
}

// Plans the complex transform of n points (the record's length, or half an even real length)
// from the base table of base_length entries.
template <class R, factoring F>
status plan_complex(dft_spec<R>* rec, int n, const void* base, int base_length) {
  constexpr precision_rules rules = rules_of<R>;
  // Tries the methods in order of preference. In double precision n = 100 factorises into 4, 5, 5;
  // the prime 17 does not and takes the direct method; the prime 97 is past 90 points and takes
  // Bluestein's.
  if (const int stages = factorise<R, F>(rec->stages, n)) {
    rec->last_pair = stages - 2;
    // Set before pfa_plan allocates, so that if it fails half-way release() still walks the stages
    // and frees what they hold.
    rec->prime_factor = 1;
    return calls<R>::pfa_plan(rec, n, base, base_length);
  }
  if (n <= rules.direct_max) {
    rec->direct_table = calls<R>::direct_table(n, base, base_length);
    if (!rec->direct_table) return ps::no_memory;
    // One complex value per point, plus 64 bytes because rounding the caller's buffer up to a
    // boundary can use up to 63 of them. For n = 17 in double precision this is 17 · 16 + 64 = 336
    // bytes.
    rec->work_size = n * static_cast<int>(sizeof(cx<R>)) + 64;
    return ps::ok;
  }
  if (n <= rules.bluestein_max) return calls<R>::conv_setup(rec, n, base, base_length);
  return ps::bad_size;
}

template <class R>
status plan_odd_real(dft_spec<R>* rec, int n, const void* base) {
  constexpr precision_rules rules = rules_of<R>;
  // The count is used only as a yes or no: plan_complex factorises again by the same rule and
  // fills in the stages itself.
  if (factorise<R, factoring::ordinary>(rec->stages, n)) {
    // Has to be set before plan_complex, which goes straight on to build the plan from the record.
    rec->real_plan = 1;  // the real kernels' twiddle rows
    return plan_complex<R, factoring::ordinary>(rec, n, base, n);
  }
  if (n <= rules.direct_max) {
    rec->direct_table = calls<R>::direct_table(n, base, n);
    if (!rec->direct_table) return ps::no_memory;
    // The direct method for real data needs n reals rather than n complex values: 17 · 8 + 64 =
    // 200 bytes for 17 doubles.
    rec->work_size = n * static_cast<int>(sizeof(R)) + 64;
    return ps::ok;
  }
  if (n <= rules.bluestein_max) return calls<R>::conv_setup(rec, n, base, n);
  return ps::bad_size;
}

// Steps after the base table: the plan of each kind.
template <class R, kind K>
status plan(dft_spec<R>* rec, int n, const void* base) {
  if constexpr (K == kind::r) {
    // An odd length cannot be halved, so it gets a plan for all n points and no recombination
    // tables.
    if (n % 2) return plan_odd_real(rec, n, base);
    // A failure from here on simply returns: init_alloc releases the record together with the
    // tables already stored in it.
    rec->fwd_rec_table = calls<R>::fwd_rec_table(n, base);
    if (!rec->fwd_rec_table) return ps::no_memory;
    rec->inv_rec_table = calls<R>::inv_rec_table(n, base);
    if (!rec->inv_rec_table) return ps::no_memory;
    const int m = n / 2;
    // half_length uses the unscaled codelets for such a half, so no plan is made and work_size
    // stays 0. Example: n = 20 needs only the two recombination tables and the 10-point codelet.
    if (m <= 16) return ps::ok;
    // The plan is for m points but the base table was made for n, so both numbers are passed: for
    // n = 200 a 100-point plan reads a table made for 200.
    return plan_complex<R, factoring::ordinary>(rec, m, base, n);
  } else if constexpr (K == kind::outord) {
    // Shorter lengths, below 5000 in double and 2000 in single precision, get an ordinary plan and
    // run through the ordinary drivers.
    if (n >= rules_of<R>.outord_min) {
      // The flag stays set even when the factorisation fails and Bluestein's method takes over,
      // which is why complex_transform tests prime_factor along with it.
      rec->out_of_order = 1;
      return plan_complex<R, factoring::out_of_order>(rec, n, base, n);
    }
    return plan_complex<R, factoring::ordinary>(rec, n, base, n);
  } else {
    return plan_complex<R, factoring::ordinary>(rec, n, base, n);
  }
}

// Builds a record and stores it in *out only on success; on failure *out is left untouched and
// whatever was built is released. Lengths up to 16 are finished after the scale is set, since the
// codelets need neither tables nor work memory.
template <class R, kind K>
status init_alloc(void** out, int n, int flag, int pref_code) {
  if (!out) return ps::null_pointer;
  if (n <= 0) return ps::bad_size;
  auto* rec = reinterpret_cast<dft_spec<R>*>(zq_zorsMalloc_8u(sizeof(dft_spec<R>)));
  if (!rec) return ps::no_memory;
  // Zeroing is what lets release() tell tables that exist from those never made, and what makes
  // work_size 0 and each flag off by default.
  zq_zorsZero_8u(reinterpret_cast<u8*>(rec), sizeof(dft_spec<R>));
  rec->kind = kind_value<R>(K);
  rec->length = n;
  rec->pref_code = pref_code;
  // Runs ahead of the length branches, so a bad flag is rejected for codelet lengths too and no
  // table is built for it.
  status st = set_scale(rec, flag, n);
  if (st == ps::ok && n > 16) {
    // Powers of two are taken out before the length limit is tested, so the limit does not apply
    // to them: 2^26 is one above the double limit of 67108863 and still goes to the FFT, whose
    // init gives the verdict. The FFT gets the exponent, 10 for n = 1024, and the scaling flag,
    // because it scales by itself.
    if (std::has_single_bit(static_cast<unsigned>(n))) {
      rec->uses_fft = 1;
      st = pow2_fft<R>::init(fft_kind(K), &rec->fft, std::countr_zero(static_cast<unsigned>(n)), flag, pref_code);
      if (st == ps::ok) pow2_fft<R>::buffer_size(fft_kind(K), rec->fft, &rec->work_size);
    } else if (n > rules_of<R>.length_limit) {
      st = ps::bad_size;
    } else {
      void* base = calls<R>::base(n);
      if (!base) {
        st = ps::no_memory;
      } else {
        st = plan<R, K>(rec, n, base);
        // The base table serves planning only and is released whether the plan succeeded or not,
        // so nothing kept in the record may point into it.
        zq_zorsFree(base);
      }
    }
  }
  if (st != ps::ok) {
    // The one clean-up for all failures after the allocation, from a bad flag to a plan that ran
    // out of memory.
    release<R, K>(rec);
    return st;
  }
  *out = rec;
  return ps::ok;
}

// Reports the work size in bytes, already including the alignment reserve where this code computes
// it. Zero means that the transform needs no buffer, as for lengths up to 16.
template <class R, kind K>
status buffer_size(const void* rec_v, std::int32_t* size) {
  if (!size || !rec_v) return ps::null_pointer;
  const dft_spec<R>* rec = record_of<R, K>(rec_v);
  if (rec->kind != kind_value<R>(K)) return ps::bad_record;
  *size = rec->work_size;
  return ps::ok;
}

// Unlike the interleaved transforms this takes the address without rounding, because the memory
// release needs the very pointer that the builder handed out.
template <class R, kind K>
status free_record(void* rec_v) {
  if (!rec_v) return ps::null_pointer;
  auto* rec = static_cast<dft_spec<R>*>(rec_v);
  if (rec->kind != kind_value<R>(K)) return ps::bad_record;
  release<R, K>(rec);
  return ps::ok;
}

// The work buffer of one transform: the caller's from its first 64-byte boundary, or an own one.
class work_buffer {
 public:
  status acquire(std::int32_t size, u8* caller) {
    // No work memory is needed: get() stays null and the call still succeeds, with the caller's
    // buffer ignored.
    if (size <= 0) return ps::ok;
    if (caller) {
      // own_ stays null on this path, so the destructor leaves the caller's memory alone.
      p_ = align64(caller);
      return ps::ok;
    }
    own_ = zq_zorsMalloc_8u(size);
    if (!own_) return ps::no_memory;
    p_ = own_;
    return ps::ok;
  }
  u8* get() const { return p_; }
  ~work_buffer() {
    if (own_) zq_zorsFree(own_);
  }

 private:
  // Set only for memory allocated here; null tells the destructor that there is nothing to
  // release.
  u8* own_ = nullptr;
  u8* p_ = nullptr;
};

enum class dir { fwd, inv };

template <class R, dir D>
bool scaled(const dft_spec<R>* rec) {
  return (D == dir::fwd ? rec->forward_scaled : rec->inverse_scaled) != 0;
}
// The sign by which the direct and convolution kernels, shared by both directions, tell forward
// (1) from inverse (-1).
constexpr int direction(dir d) { return d == dir::fwd ? 1 : -1; }

// Scales in place. The count is in reals, so n complex values need 2n.
template <class R>
void scale_reals(const dft_spec<R>* rec, R* p, int count) {
  calls<R>::scale(rec->scale, p, count);
}

// Interleaved complex data: the codelet, the direct DFT, Bluestein or the out-of-order drivers.
template <class R, kind K, dir D>
status complex_transform(const cx<R>* src, cx<R>* dst, const void* rec_v, u8* buf) {
  const dft_spec<R>* rec = record_of<R, K>(rec_v);
  // Testing after the rounding is enough, since align64 keeps null as null.
  if (!rec) return ps::null_pointer;
  if (rec->kind != kind_value<R>(K)) return ps::bad_record;
  if (!src || !dst) return ps::null_pointer;
  const int n = rec->length;
  // The codelet tables start at length 1, so length n sits at index n - 1 and 16 at index 15. This
  // path returns before any work memory is acquired.
  if (n <= 16) {
    if (scaled<R, D>(rec))
      (D == dir::fwd ? tables<R>::tbl_cDFTfwd_small_scale : tables<R>::tbl_cDFTinv_small_scale)[n - 1](src, dst,
                                                                                                       rec->scale);
    else
      (D == dir::fwd ? tables<R>::tbl_cDFTfwd_small : tables<R>::tbl_cDFTinv_small)[n - 1](src, dst);
    return ps::ok;
  }
  work_buffer work;
  status st = work.acquire(rec->work_size, buf);
  if (st != ps::ok) return st;
  // Returns without the scaling pass below: the FFT received the flag when it was built, and a
  // second pass would scale twice.
  if (rec->uses_fft) return pow2_fft<R>::complex(D == dir::fwd, src, dst, rec->fft, work.get());
  if (rec->prime_factor == 1 && rec->out_of_order == 1 && K == kind::outord) {
    (D == dir::fwd ? calls<R>::outord_fwd : calls<R>::outord_inv)(rec, src, dst, work.get());
  } else if (rec->prime_factor == 1) {
    (D == dir::fwd ? calls<R>::pfa_fwd : calls<R>::pfa_inv)(rec, src, dst, work.get());
  } else if (n <= rules_of<R>.direct_max) {
    // Reached only when the factorisation failed. A short length that factorises, such as 60, has
    // prime_factor set and was handled above; the tests have to follow the order of plan_complex,
    // because each method finds only its own tables in the record.
    calls<R>::c_direct(src, dst, n, direction(D), rec->direct_table, work.get());
  } else {
    // The only method in this chain that reports a status. On failure the function leaves before
    // scaling, and the work buffer is still released by its destructor.
    st = calls<R>::c_conv(rec, src, dst, n, direction(D), work.get());
    if (st != ps::ok) return st;
  }
  if (scaled<R, D>(rec)) scale_reals(rec, reinterpret_cast<R*>(dst), 2 * n);
  return ps::ok;
}

// The split-complex counterpart of complex_transform, with the same order of methods. Real and
// imaginary parts lie in four separate arrays of n reals, and all four pointers must be non-null.
template <class R, dir D>
status split_transform(const R* sre, const R* sim, R* dre, R* dim, const void* rec_v, u8* buf) {
  const dft_spec<R>* rec = record_of<R, kind::cr>(rec_v);
  if (!rec) return ps::null_pointer;
  if (rec->kind != kind_value<R>(kind::cr)) return ps::bad_record;
  if (!sre || !sim || !dre || !dim) return ps::null_pointer;
  const int n = rec->length;
  if (n <= 16) {
    if (scaled<R, D>(rec))
      (D == dir::fwd ? tables<R>::tbl_crDFTfwd_small_scale
                     : tables<R>::tbl_crDFTinv_small_scale)[n - 1](sre, sim, dre, dim, rec->scale);
    else
      (D == dir::fwd ? tables<R>::tbl_crDFTfwd_small : tables<R>::tbl_crDFTinv_small)[n - 1](sre, sim, dre, dim);
    return ps::ok;
  }
  work_buffer work;
  status st = work.acquire(rec->work_size, buf);
  if (st != ps::ok) return st;
  if (rec->uses_fft) return pow2_fft<R>::split(D == dir::fwd, sre, sim, dre, dim, rec->fft, work.get());
  if (rec->prime_factor == 1) {
    (D == dir::fwd ? calls<R>::pfa_split_fwd : calls<R>::pfa_split_inv)(rec, sre, sim, dre, dim, work.get());
  } else if (n <= rules_of<R>.direct_max) {
    calls<R>::cr_direct(sre, sim, dre, dim, n, direction(D), rec->direct_table, work.get());
  } else {
    st = calls<R>::cr_conv(rec, sre, sim, dre, dim, direction(D), work.get());
    if (st != ps::ok) return st;
  }
  // Two passes of n reals each, since the two parts need not be adjacent in memory.
  if (scaled<R, D>(rec)) {
    scale_reals(rec, dre, n);
    scale_reals(rec, dim, n);
  }
  return ps::ok;
}

// The unscaled complex transform of m points (half an even real length), in the record's plan.
template <class R, dir D>
status half_length(const dft_spec<R>* rec, const cx<R>* src, cx<R>* dst, int m, u8* work) {
  // Uses the unscaled codelets even when the record scales, because the factor belongs to the full
  // length n and is applied by the caller. There is no FFT branch: if m were a power of two, n =
  // 2m would be one too and would have gone to the FFT earlier.
  if (m <= 16) {
    (D == dir::fwd ? tables<R>::tbl_cDFTfwd_small : tables<R>::tbl_cDFTinv_small)[m - 1](src, dst);
    return ps::ok;
  }
  if (rec->prime_factor == 1) {
    (D == dir::fwd ? calls<R>::pfa_fwd : calls<R>::pfa_inv)(rec, src, dst, work);
    return ps::ok;
  }
  if (m <= rules_of<R>.direct_max) {
    calls<R>::c_direct(src, dst, m, direction(D), rec->direct_table, work);
    return ps::ok;
  }
  return calls<R>::c_conv(rec, src, dst, m, direction(D), work);
}

// Orders of a real signal's spectrum. For n = 4 with X_1 = (r, i): perm is X_0, X_2, r, i; pack is
// X_0, r, i, X_2; ccs is X_0, 0, r, i, X_2, 0. For odd n there is no middle value, so perm and
// pack agree, and ccs only adds the zero after X_0.
enum class layout { perm, pack, ccs };

// Perm in dst to the operation's layout.
template <class R, layout L>
void from_perm(R* d, int n) {
  if constexpr (L == layout::pack) {
    // Moves the value X_{n/2} from position 1 to the end. It is saved first because the shift
    // overwrites it; for n = 2 it is already last.
    if (n % 2 == 0 && n > 2) {
      const R t = d[1];
      std::memmove(d + 1, d + 2, sizeof(R) * (n - 2));
      d[n - 1] = t;
    }
  } else if constexpr (L == layout::ccs) {
    // The pairs from position 2 on already lie where ccs wants them, so only X_{n/2} moves, and it
    // has to be copied before position 1 is cleared. The result takes n + 2 reals, so dst must
    // have room for two more than n.
    if (n % 2 == 0) {
      d[n] = d[1];
      d[n + 1] = R(0);
      d[1] = R(0);
    } else {
      // Source and destination overlap, hence memmove. The result takes n + 1 reals.
      std::memmove(d + 2, d + 1, sizeof(R) * (n - 1));
      d[1] = R(0);
    }
  }
}

// Each method leaves the spectrum in perm order in dst, and from_perm then rearranges it there, so
// the layout matters only at the end.
template <class R, layout L>
status real_forward(const R* src, R* dst, const void* rec_v, u8* buf) {
  const dft_spec<R>* rec = record_of<R, kind::r>(rec_v);
  if (!rec) return ps::null_pointer;
  if (rec->kind != kind_value<R>(kind::r)) return ps::bad_record;
  if (!src || !dst) return ps::null_pointer;
  const int n = rec->length;
  if (n <= 16) {
    if (rec->forward_scaled)
      tables<R>::tbl_rDFTfwd_small_scale[n - 1](src, dst, rec->scale);
    else
      tables<R>::tbl_rDFTfwd_small[n - 1](src, dst);
    from_perm<R, L>(dst, n);
    return ps::ok;
  }
  work_buffer work;
  status st = work.acquire(rec->work_size, buf);
  if (st != ps::ok) return st;
  if (rec->uses_fft) {
    // Scaled by the FFT itself, so this branch goes directly to the layout step.
    st = pow2_fft<R>::real_forward(src, dst, rec->fft, work.get());
  } else if (n % 2) {
    if (rec->prime_factor == 1) {
      calls<R>::pfa_real_fwd(rec, src, dst, work.get());
    } else if (n <= rules_of<R>.direct_max)
      calls<R>::r_fwd_direct(src, dst, n, rec->direct_table, work.get());
    else
      st = calls<R>::r_fwd_conv(rec, src, dst, work.get());
    if (st == ps::ok && rec->forward_scaled) scale_reals(rec, dst, n);
  } else {
    const int m = n / 2;
    // Reads the n reals as m complex values, even-indexed samples as real parts and odd-indexed
    // ones as imaginary parts. No copy is needed.
    st = half_length<R, dir::fwd>(rec, reinterpret_cast<const cx<R>*>(src), reinterpret_cast<cx<R>*>(dst), m,
                                  work.get());
    if (st == ps::ok) {
      calls<R>::fwd_recombine(dst, m, rec->fwd_rec_table);
      if (rec->forward_scaled) scale_reals(rec, dst, n);
    }
  }
  // Skipped after a failure, when dst holds no finished spectrum to rearrange.
  if (st == ps::ok) from_perm<R, L>(dst, n);
  return st;
}

template <class R, layout L>
status real_inverse(const R* src, R* dst, const void* rec_v, u8* buf) {
  const dft_spec<R>* rec = record_of<R, kind::r>(rec_v);
  if (!rec) return ps::null_pointer;
  if (rec->kind != kind_value<R>(kind::r)) return ps::bad_record;
  if (!src || !dst) return ps::null_pointer;
  const int n = rec->length;
  // Points at src until one of the conversions below has written a perm copy into dst.
  const R* data = src;  // the spectrum in Perm
  // Longer even lengths are left out: the FFT accepts ccs directly, and the recombination path
  // below picks up X_0 and X_{n/2} itself.
  if (L == layout::ccs && (n <= 16 || n % 2)) {
    dst[0] = src[0];
    if (n % 2) {
      // Closes the gap left by the zero at position 1; in place the ranges overlap, so memcpy
      // would not do.
      std::memmove(dst + 1, src + 2, sizeof(R) * (n - 1));
    } else {
      // Only the middle value moves; in place it replaces the zero at position 1 and the pairs
      // already lie right.
      dst[1] = src[n];
      if (dst != src) std::memcpy(dst + 2, src + 2, sizeof(R) * (n - 2));
    }
    data = dst;
  }
  if (L == layout::pack) {
    dst[0] = src[0];
    if (n % 2) {
      if (dst != src) std::memcpy(dst + 1, src + 1, sizeof(R) * (n - 1));
    } else if (n > 1) {
      // Saved before the shift, which in place overwrites the last position: X_0, r, i, X_2
      // becomes X_0, X_2, r, i.
      const R t = src[n - 1];
      std::memmove(dst + 2, src + 1, sizeof(R) * (n - 2));
      dst[1] = t;
    }
    data = dst;
  }
  if (n <= 16) {
    if (rec->inverse_scaled)
      tables<R>::tbl_rDFTinv_small_scale[n - 1](data, dst, rec->scale);
    else
      tables<R>::tbl_rDFTinv_small[n - 1](data, dst);
    return ps::ok;
  }
  work_buffer work;
  status st = work.acquire(rec->work_size, buf);
  if (st != ps::ok) return st;
  if (rec->uses_fft)
    return pow2_fft<R>::real_inverse(L == layout::ccs, L == layout::ccs ? src : data, dst, rec->fft, work.get());
  if (n % 2) {
    if (rec->prime_factor == 1) {
      calls<R>::pfa_real_inv(rec, data, dst, work.get());
    } else if (n <= rules_of<R>.direct_max)
      calls<R>::r_inv_direct(data, dst, n, rec->direct_table, work.get());
    else
      st = calls<R>::r_inv_conv(rec, data, dst, work.get());
  } else {
    const int m = n / 2;
    if (L == layout::ccs) {
      // Read X_0 and X_{N/2} first: in place, the recombination overwrites src[0].
      const R x0 = src[0], xm = src[n];
      // The pairs lie at the same positions in ccs and perm, so the kernel can read src as it is.
      // Only its first two outputs, formed from src[0] and src[1], are wrong for ccs, and the next
      // two lines replace them.
      calls<R>::inv_recombine(src, dst, m, rec->inv_rec_table);
      dst[0] = x0 + xm;
      dst[1] = x0 - xm;
    } else {
      calls<R>::inv_recombine(data, dst, m, rec->inv_rec_table);
    }
    // Runs in place on dst, which now holds the recombined values.
    st = half_length<R, dir::inv>(rec, reinterpret_cast<const cx<R>*>(dst), reinterpret_cast<cx<R>*>(dst), m,
                                  work.get());
  }
  // The recombination doubles and the m-point inverse adds a factor m, so the result is n times
  // the signal: for n = 100, 2 · 50 = 100, which a scale of 1/n brings back to 1.
  if (st == ps::ok && rec->inverse_scaled) scale_reals(rec, dst, n);
  return st;
}

}  // namespace
}  // namespace vek::dft

using namespace vek::dft;
using vek::dft::dir;
using vek_u8 = std::uint8_t;

// Builders, queries and releases: one line per kind and precision.
#define VEK_DFT_RECORD_OPS(T, R, K)                                            \
  VEK_API int zq_zorsDFTInitAlloc_##T(void** out, int n, int flag, int pref) { \
    return init_alloc<R, kind::K>(out, n, flag, pref);                         \
  }                                                                            \
  VEK_API int zq_zorsDFTGetBufSize_##T(const void* record, int* size) {        \
    return buffer_size<R, kind::K>(record, size);                              \
  }                                                                            \
  VEK_API int zq_zorsDFTFree_##T(void* record) { return free_record<R, kind::K>(record); }
// T is the suffix of the public name; R and K choose the element type and the record kind. Each
// line defines a builder, a size query and a release that agree on the kind, so a record is
// checked against the kind it was built with.
VEK_DFT_RECORD_OPS(C_64fc, double, c)
VEK_DFT_RECORD_OPS(C_64f, double, cr)
VEK_DFT_RECORD_OPS(R_64f, double, r)
VEK_DFT_RECORD_OPS(C_32fc, float, c)
VEK_DFT_RECORD_OPS(C_32f, float, cr)
VEK_DFT_RECORD_OPS(R_32f, float, r)
#undef VEK_DFT_RECORD_OPS

VEK_API int zq_zorsDFTOutOrdInitAlloc_C_64fc(void** out, int n, int flag, int pref) {
  return init_alloc<double, kind::outord>(out, n, flag, pref);
}
VEK_API int zq_zorsDFTOutOrdInitAlloc_C_32fc(void** out, int n, int flag, int pref) {
  return init_alloc<float, kind::outord>(out, n, flag, pref);
}
// The record address is used as given here, because rounds_record is false for this kind.
VEK_API int zq_zorsDFTOutOrdGetBufSize_C_64fc(const void* record, int* size) {
  return buffer_size<double, kind::outord>(record, size);
}
VEK_API int zq_zorsDFTOutOrdGetBufSize_C_32fc(const void* record, int* size) {
  return buffer_size<float, kind::outord>(record, size);
}
VEK_API int zq_zorsDFTOutOrdFree_C_64fc(void* record) { return free_record<double, kind::outord>(record); }
VEK_API int zq_zorsDFTOutOrdFree_C_32fc(void* record) { return free_record<float, kind::outord>(record); }

// The complex transforms: interleaved and out-of-order by kind, split by its own family.
#define VEK_DFT_COMPLEX(name, R, K, D)                                                                      \
  VEK_API int name(const vek::complex_t<R>* src, vek::complex_t<R>* dst, const void* record, vek_u8* buf) { \
    return complex_transform<R, kind::K, dir::D>(src, dst, record, buf);                                    \
  }
// The out-of-order lines use the same function as the interleaved ones; the kind alone decides
// which record is accepted, whether its address is rounded and whether the out-of-order drivers
// can be chosen.
VEK_DFT_COMPLEX(zq_zorsDFTFwd_CToC_64fc, double, c, fwd)
VEK_DFT_COMPLEX(zq_zorsDFTInv_CToC_64fc, double, c, inv)
VEK_DFT_COMPLEX(zq_zorsDFTFwd_CToC_32fc, float, c, fwd)
VEK_DFT_COMPLEX(zq_zorsDFTInv_CToC_32fc, float, c, inv)
VEK_DFT_COMPLEX(zq_zorsDFTOutOrdFwd_CToC_64fc, double, outord, fwd)
VEK_DFT_COMPLEX(zq_zorsDFTOutOrdInv_CToC_64fc, double, outord, inv)
VEK_DFT_COMPLEX(zq_zorsDFTOutOrdFwd_CToC_32fc, float, outord, fwd)
VEK_DFT_COMPLEX(zq_zorsDFTOutOrdInv_CToC_32fc, float, outord, inv)
#undef VEK_DFT_COMPLEX

#define VEK_DFT_SPLIT(name, R, D)                                                                         \
  VEK_API int name(const R* srcRe, const R* srcIm, R* dstRe, R* dstIm, const void* record, vek_u8* buf) { \
    return split_transform<R, dir::D>(srcRe, srcIm, dstRe, dstIm, record, buf);                           \
  }
VEK_DFT_SPLIT(zq_zorsDFTFwd_CToC_64f, double, fwd)
VEK_DFT_SPLIT(zq_zorsDFTInv_CToC_64f, double, inv)
VEK_DFT_SPLIT(zq_zorsDFTFwd_CToC_32f, float, fwd)
VEK_DFT_SPLIT(zq_zorsDFTInv_CToC_32f, float, inv)
#undef VEK_DFT_SPLIT

#define VEK_DFT_REAL(name, R, F, L)                                         \
  VEK_API int name(const R* src, R* dst, const void* record, vek_u8* buf) { \
    return F<R, layout::L>(src, dst, record, buf);                          \
  }
VEK_DFT_REAL(zq_zorsDFTFwd_RToPerm_64f, double, real_forward, perm)
VEK_DFT_REAL(zq_zorsDFTFwd_RToPack_64f, double, real_forward, pack)
VEK_DFT_REAL(zq_zorsDFTFwd_RToCCS_64f, double, real_forward, ccs)
VEK_DFT_REAL(zq_zorsDFTInv_PermToR_64f, double, real_inverse, perm)
VEK_DFT_REAL(zq_zorsDFTInv_PackToR_64f, double, real_inverse, pack)
VEK_DFT_REAL(zq_zorsDFTInv_CCSToR_64f, double, real_inverse, ccs)
VEK_DFT_REAL(zq_zorsDFTFwd_RToPerm_32f, float, real_forward, perm)
VEK_DFT_REAL(zq_zorsDFTFwd_RToPack_32f, float, real_forward, pack)
VEK_DFT_REAL(zq_zorsDFTFwd_RToCCS_32f, float, real_forward, ccs)
VEK_DFT_REAL(zq_zorsDFTInv_PermToR_32f, float, real_inverse, perm)
VEK_DFT_REAL(zq_zorsDFTInv_PackToR_32f, float, real_inverse, pack)
VEK_DFT_REAL(zq_zorsDFTInv_CCSToR_32f, float, real_inverse, ccs)
#undef VEK_DFT_REAL
