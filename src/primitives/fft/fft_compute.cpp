// The compute entries of the power-of-two FFT, both precisions: interleaved and split complex,
// real forward into Perm (single also Pack), real inverse from Perm and CCS (single also Pack). Each checks the record (null -8, wrong
// kind -17) and the data pointers (-8), takes its work area (the caller's buffer aligned up to 64,
// or a block of its own, -9 before anything is written when none is to be had) and dispatches by
// order: the straight-line codelets up to order 5, the in-cache kernels above, the blocked
// large-order drivers from complex order 17 (single 18). Scaling: the codelets and the blocked
// drivers scale themselves; after an in-cache complex transform the output is multiplied by the
// scale; the real forward path scales the half-length spectrum before recombining (the
// recombination is linear), the real inverse paths after the complex inverse.
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_large.hpp"
#include "primitives/fft_small/fft_tables.hpp"
#include "primitives/ps_elementwise.hpp"

extern "C" std::uint8_t* zq_zorsMalloc_8u(int len);
extern "C" void zq_zorsFree(void* block);

namespace vek::fft {
namespace {

using fft_small::dir;

template <class T>
T* align64(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t(63));
}

// The kernels of one precision, by overload.
void mul_c(double s, double* p, int n) { zq_zorsMulC_64f_I(s, p, n); }
void mul_c(float s, float* p, int n) { zq_zorsMulC_32f_I(s, p, n); }
template <dir D>
void norm_c(const double* s, double* d, std::size_t n, const fft_spec<double>* r, double* w) {
  (D == dir::fwd ? zq_zors_cRadix4FwdNorm_64fc : zq_zors_cRadix4InvNorm_64fc)(s, d, n, r->twiddle_table, r->bitrev_table, w);
}
template <dir D>
void norm_c(const float* s, float* d, std::size_t n, const fft_spec<float>* r, float* w) {
  (D == dir::fwd ? zq_zors_cRadix4FwdNorm_32fc : zq_zors_cRadix4InvNorm_32fc)(s, d, n, r->twiddle_table, r->bitrev_table, w);
}
template <dir D>
void norm_cr(const double* sr, const double* si, double* dr, double* di, int n, const fft_spec<double>* r, double* w) {
  (D == dir::fwd ? zq_zors_crRadix4FwdNorm_64f : zq_zors_crRadix4InvNorm_64f)(sr, si, dr, di, n, r->twiddle_table,
                                                                              r->bitrev_table, w);
}
template <dir D>
void norm_cr(const float* sr, const float* si, float* dr, float* di, int n, const fft_spec<float>* r, float* w) {
  (D == dir::fwd ? zq_zors_crRadix4FwdNorm_32f : zq_zors_crRadix4InvNorm_32f)(sr, si, dr, di, n, r->twiddle_table,
                                                                              r->bitrev_table, w);
}
template <dir D>
void large_c(const fft_spec<double>* r, const double* s, double* d, int n, double* w) {
  (D == dir::fwd ? zq_zors_cFftFwd_Large_64fc : zq_zors_cFftInv_Large_64fc)(r, s, d, n, w);
}
template <dir D>
void large_c(const fft_spec<float>* r, const float* s, float* d, int n, float* w) {
  (D == dir::fwd ? zq_zors_cFftFwd_Large_32fc : zq_zors_cFftInv_Large_32fc)(r, s, d, n, w);
}
template <dir D>
void large_cr(const fft_spec<double>* r, const double* sr, const double* si, double* dr, double* di, int n, double* w) {
  (D == dir::fwd ? zq_zors_crFftFwd_Large_64f : zq_zors_crFftInv_Large_64f)(r, sr, si, dr, di, n, w);
}
template <dir D>
void large_cr(const fft_spec<float>* r, const float* sr, const float* si, float* dr, float* di, int n, float* w) {
  (D == dir::fwd ? zq_zors_crFftFwd_Large_32f : zq_zors_crFftInv_Large_32f)(r, sr, si, dr, di, n, w);
}
void real_recombine(double* d, int m, const fft_spec<double>* r) { zq_zors_cRealRecombine_64f(d, m, 1, r->real_rec_table); }
void real_recombine(float* d, int m, const fft_spec<float>* r) { zq_zors_cRealRecombine_32f(d, m, r->real_rec_table); }
void ccs_recombine(const double* s, double* d, int m, const fft_spec<double>* r) {
  zq_zors_cCcsRecombine_64f(s, d, m, -1, r->ccs_rec_table);
}
void ccs_recombine(const float* s, float* d, int m, const fft_spec<float>* r) {
  zq_zors_cCcsRecombine_32f(s, d, m, r->ccs_rec_table);
}

// Kinds and thresholds of a precision: the real orders served by real codelets; the complex order
// (single 17) that runs as an explicit permutation and the kernel for bit-reversed input.
template <class R>
struct entry_rules;
template <>
struct entry_rules<double> {
  static constexpr int kind_c = kind_c_64fc, kind_cr = kind_c_64f, kind_r = kind_r_64f, real_codelets = 5;
  static constexpr int permuted_order = 99;
};
template <>
struct entry_rules<float> {
  static constexpr int kind_c = kind_c_32fc, kind_cr = kind_c_32f, kind_r = kind_r_32f, real_codelets = 4;
  static constexpr int permuted_order = 17;
};

// The work area of one call: the caller's buffer, or a block released when the call ends.
template <class R>
class work_area {
 public:
  work_area(const fft_spec<R>* r, std::uint8_t* buf) {
    if (r->work_bytes <= 0) return;
    if (buf) {
      at_ = reinterpret_cast<R*>(align64(buf));
      return;
    }
    own_ = zq_zorsMalloc_8u(r->work_bytes);
    at_ = reinterpret_cast<R*>(own_);
    failed_ = !own_;
  }
  ~work_area() {
    if (own_) zq_zorsFree(own_);
  }
  work_area(const work_area&) = delete;
  work_area& operator=(const work_area&) = delete;
  bool failed() const { return failed_; }
  R* get() const { return at_; }

 private:
  R* at_ = nullptr;
  std::uint8_t* own_ = nullptr;
  bool failed_ = false;
};

template <class R>
int check(const fft_spec<R>* r, int kind) {
  if (!r) return null_pointer;
  if (r->kind != kind) return bad_kind;
  return ok;
}

template <class R, dir D>
bool scaled_in(const fft_spec<R>* r) {
  return D == dir::fwd ? r->fwd_scaled == 1 : r->inv_scaled == 1;
}

// The complex transform of order n from src into dst, interleaved, scaled as the record says for
// direction D (the real paths pass their record and half-length order).
template <class R, dir D>
void complex_path(const R* src, R* dst, int n, const fft_spec<R>* r, R* work) {
  using tables = fft_small::tables<R>;
  const bool scaled = scaled_in<R, D>(r);
  if (n <= 5) {
    if (scaled)
      (D == dir::fwd ? tables::tbl_cFFTfwd_small_scale : tables::tbl_cFFTinv_small_scale)[n](src, dst, r->scale);
    else
      (D == dir::fwd ? tables::tbl_cFFTfwd_small : tables::tbl_cFFTinv_small)[n](src, dst);
    return;
  }
  if (n >= large_rules<R>::first) return large_c<D>(r, src, dst, n, work);
  const std::size_t len = std::size_t(1) << n;
  if (n == entry_rules<R>::permuted_order) {
    if (src == dst)
      zq_zors_BitRev1_C(dst, int(len), r->bitrev_table);
    else
      zq_zors_BitRev2_C(src, dst, int(len), r->bitrev_table);
    if constexpr (sizeof(R) == 4) (D == dir::fwd ? zq_zors_cRadix4Fwd_32fc : zq_zors_cRadix4Inv_32fc)(dst, len, r->twiddle_table, work, 1);
  } else {
    norm_c<D>(src, dst, len, r, work);
  }
  if (scaled) mul_c(r->scale, dst, int(2 * len));
}

template <class R, dir D>
int c_transform(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {
  if (const int st = check(r, entry_rules<R>::kind_c); st != ok) return st;
  if (!src || !dst) return null_pointer;
  work_area<R> work(r, r->order <= 5 ? nullptr : buf);
  if (work.failed()) return no_memory;
  complex_path<R, D>(src, dst, r->order, r, work.get());
  return ok;
}

template <class R, dir D>
int cr_transform(const R* sr, const R* si, R* dr, R* di, const fft_spec<R>* r, std::uint8_t* buf) {
  using tables = fft_small::tables<R>;
  if (const int st = check(r, entry_rules<R>::kind_cr); st != ok) return st;
  if (!sr || !si || !dr || !di) return null_pointer;
  const int order = r->order;
  const bool scaled = scaled_in<R, D>(r);
  if (order <= 5) {
    if (scaled)
      (D == dir::fwd ? tables::tbl_crFFTfwd_small_scale : tables::tbl_crFFTinv_small_scale)[order](sr, si, dr, di,
                                                                                                   r->scale);
    else
      (D == dir::fwd ? tables::tbl_crFFTfwd_small : tables::tbl_crFFTinv_small)[order](sr, si, dr, di);
    return ok;
  }
  work_area<R> work(r, buf);
  if (work.failed()) return no_memory;
  if (order >= large_rules<R>::first) {
    large_cr<D>(r, sr, si, dr, di, order, work.get());
    return ok;
  }
  const int n = 1 << order;
  if (order == entry_rules<R>::permuted_order) {
    if constexpr (sizeof(R) == 4) {
      // Each array into bit-reversed order, in place where it is its own destination.
      if (sr == dr) zq_zors_BitRev1_S(dr, n, r->bitrev_table); else zq_zors_BitRev2_S(sr, dr, n, r->bitrev_table);
      if (si == di) zq_zors_BitRev1_S(di, n, r->bitrev_table); else zq_zors_BitRev2_S(si, di, n, r->bitrev_table);
      (D == dir::fwd ? zq_zors_crRadix4Fwd_32f : zq_zors_crRadix4Inv_32f)(dr, di, n, r->twiddle_table, work.get());
    }
  } else {
    norm_cr<D>(sr, si, dr, di, n, r, work.get());
  }
  if (scaled) {
    mul_c(r->scale, dr, n);
    mul_c(r->scale, di, n);
  }
  return ok;
}

enum class packed { perm, pack, ccs };

// Perm to Pack in place: keep dst[1], move dst[2 .. N-1] down by one, the kept value last.
template <class R>
void perm_to_pack(R* d, int n) {
  if (n <= 2) return;
  const R kept = d[1];
  for (int k = 1; k < n - 1; ++k) d[k] = d[k + 1];
  d[n - 1] = kept;
}
// Pack (src) to Perm (dst), descending so that src may be dst.
template <class R>
void pack_to_perm(const R* s, R* d, int n) {
  d[0] = s[0];
  if (n <= 1) return;
  const R t = s[n - 1];
  for (int k = n - 2; k >= 1; --k) d[k + 1] = s[k];
  d[1] = t;
}

template <class R, packed P>
int r_forward(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {
  using tables = fft_small::tables<R>;
  if (const int st = check(r, entry_rules<R>::kind_r); st != ok) return st;
  if (!src || !dst) return null_pointer;
  const int order = r->order;
  const int n = 1 << order;
  if (order <= entry_rules<R>::real_codelets) {
    if (r->fwd_scaled == 1)
      tables::tbl_rFFTfwd_small_scale[order](src, dst, r->scale);
    else
      tables::tbl_rFFTfwd_small[order](src, dst);
  } else {
    work_area<R> work(r, buf);
    if (work.failed()) return no_memory;
    const int m = n / 2;
    complex_path<R, dir::fwd>(src, dst, order - 1, r, work.get());
    const R re = dst[0], im = dst[1];
    dst[0] = re + im;
    dst[1] = re - im;
    real_recombine(dst, m, r);
  }
  if constexpr (P == packed::pack) perm_to_pack(dst, n);
  return ok;
}

template <class R, packed P>
int r_inverse(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {
  using tables = fft_small::tables<R>;
  if (const int st = check(r, entry_rules<R>::kind_r); st != ok) return st;
  if (!src || !dst) return null_pointer;
  const int order = r->order;
  const bool scaled = r->inv_scaled == 1;
  const int n = 1 << order;
  if (order <= entry_rules<R>::real_codelets) {
    const R* from = src;
    if constexpr (P == packed::ccs) {
      // Into Perm order in the destination, then the codelet in place.
      const R x0 = src[0], xh = n >= 2 ? src[n] : R(0);
      for (int i = 2; i < n; ++i) dst[i] = src[i];
      dst[0] = x0;
      if (n >= 2) dst[1] = xh;
      from = dst;
    } else if constexpr (P == packed::pack) {
      pack_to_perm(src, dst, n);
      from = dst;
    }
    if (scaled)
      tables::tbl_rFFTinv_small_scale[order](from, dst, r->scale);
    else
      tables::tbl_rFFTinv_small[order](from, dst);
    return ok;
  }
  work_area<R> work(r, buf);
  if (work.failed()) return no_memory;
  const int m = n / 2;
  if constexpr (P == packed::pack) {
    pack_to_perm(src, dst, n);
    const R a = dst[0], b = dst[1];
    ccs_recombine(dst, dst, m, r);
    dst[0] = a + b;
    dst[1] = a - b;
  } else {
    const R a = src[0], b = P == packed::perm ? src[1] : src[n];
    ccs_recombine(src, dst, m, r);
    dst[0] = a + b;
    dst[1] = a - b;
  }
  complex_path<R, dir::inv>(dst, dst, order - 1, r, work.get());
  return ok;
}

}  // namespace
}  // namespace vek::fft

using namespace vek::fft;

// The compute entries of one precision: interleaved and split suffixes, real suffix.
#define VEK_FFT_COMPUTE(R, C, CR)                                                                                 \
  VEK_API int zq_zorsFFTFwd_CToC_##C(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {             \
    return c_transform<R, dir::fwd>(src, dst, r, buf);                                                            \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInv_CToC_##C(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {             \
    return c_transform<R, dir::inv>(src, dst, r, buf);                                                            \
  }                                                                                                               \
  VEK_API int zq_zorsFFTFwd_CToC_##CR(const R* sr, const R* si, R* dr, R* di, const fft_spec<R>* r,              \
                                      std::uint8_t* buf) {                                                        \
    return cr_transform<R, dir::fwd>(sr, si, dr, di, r, buf);                                                     \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInv_CToC_##CR(const R* sr, const R* si, R* dr, R* di, const fft_spec<R>* r,              \
                                      std::uint8_t* buf) {                                                        \
    return cr_transform<R, dir::inv>(sr, si, dr, di, r, buf);                                                     \
  }                                                                                                               \
  VEK_API int zq_zorsFFTFwd_RToPerm_##CR(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {         \
    return r_forward<R, packed::perm>(src, dst, r, buf);                                                          \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInv_PermToR_##CR(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {         \
    return r_inverse<R, packed::perm>(src, dst, r, buf);                                                          \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInv_CCSToR_##CR(const R* src, R* dst, const fft_spec<R>* r, std::uint8_t* buf) {          \
    return r_inverse<R, packed::ccs>(src, dst, r, buf);                                                           \
  }

VEK_FFT_COMPUTE(double, 64fc, 64f)
VEK_FFT_COMPUTE(float, 32fc, 32f)
// The Pack forms belong to the single precision only.
VEK_API int zq_zorsFFTFwd_RToPack_32f(const float* src, float* dst, const fft_spec<float>* r, std::uint8_t* buf) {
  return r_forward<float, packed::pack>(src, dst, r, buf);
}
VEK_API int zq_zorsFFTInv_PackToR_32f(const float* src, float* dst, const fft_spec<float>* r, std::uint8_t* buf) {
  return r_inverse<float, packed::pack>(src, dst, r, buf);
}
