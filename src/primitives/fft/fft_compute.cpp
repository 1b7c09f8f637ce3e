// The double-precision compute entries of the power-of-two FFT: interleaved and split complex,
// real forward into Perm, real inverse from Perm and CCS. Each checks the record (null -8, wrong
// kind -17) and the data pointers (-8), takes its work area (the caller's buffer aligned up to 64,
// or a block of its own, -9 before anything is written when none is to be had) and dispatches by
// order: the straight-line codelets up to order 5, the in-cache kernels above. Scaling: the
// codelets scale themselves; after an in-cache complex transform the output is multiplied by the
// scale; the real forward path scales the half-length spectrum before recombining (the
// recombination is linear), the real inverse paths after the complex inverse.
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft_small/fft_tables.hpp"
#include "primitives/ps_elementwise.hpp"

extern "C" std::uint8_t* zq_zorsMalloc_8u(int len);
extern "C" void zq_zorsFree(void* block);

namespace vek::fft {
namespace {

using spec = fft_spec<double>;
using tables = fft_small::tables<double>;
using fft_small::dir;

template <class T>
T* align64(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t(63));
}

// The work area of one call: the caller's buffer, or a block released when the call ends.
class work_area {
 public:
  work_area(const spec* r, std::uint8_t* buf) {
    if (r->work_bytes <= 0) return;
    if (buf) {
      at_ = reinterpret_cast<double*>(align64(buf));
      return;
    }
    own_ = zq_zorsMalloc_8u(r->work_bytes);
    at_ = reinterpret_cast<double*>(own_);
    failed_ = !own_;
  }
  ~work_area() {
    if (own_) zq_zorsFree(own_);
  }
  work_area(const work_area&) = delete;
  work_area& operator=(const work_area&) = delete;
  bool failed() const { return failed_; }
  double* get() const { return at_; }

 private:
  double* at_ = nullptr;
  std::uint8_t* own_ = nullptr;
  bool failed_ = false;
};

int check(const spec* r, int kind) {
  if (!r) return null_pointer;
  if (r->kind != kind) return bad_kind;
  return ok;
}

template <dir D>
int c_transform(const double* src, double* dst, const spec* r, std::uint8_t* buf) {
  if (const int st = check(r, kind_c_64fc); st != ok) return st;
  if (!src || !dst) return null_pointer;
  const int order = r->order;
  const bool scaled = D == dir::fwd ? r->fwd_scaled == 1 : r->inv_scaled == 1;
  if (order <= 5) {
    if (scaled)
      (D == dir::fwd ? tables::tbl_cFFTfwd_small_scale : tables::tbl_cFFTinv_small_scale)[order](src, dst, r->scale);
    else
      (D == dir::fwd ? tables::tbl_cFFTfwd_small : tables::tbl_cFFTinv_small)[order](src, dst);
    return ok;
  }
  work_area work(r, buf);
  if (work.failed()) return no_memory;
  const std::size_t n = std::size_t(1) << order;
  if constexpr (D == dir::fwd)
    zq_zors_cRadix4FwdNorm_64fc(src, dst, n, r->twiddle_table, r->bitrev_table, work.get());
  else
    zq_zors_cRadix4InvNorm_64fc(src, dst, n, r->twiddle_table, r->bitrev_table, work.get());
  if (scaled) zq_zorsMulC_64f_I(r->scale, dst, int(2 * n));
  return ok;
}

template <dir D>
int cr_transform(const double* sr, const double* si, double* dr, double* di, const spec* r, std::uint8_t* buf) {
  if (const int st = check(r, kind_c_64f); st != ok) return st;
  if (!sr || !si || !dr || !di) return null_pointer;
  const int order = r->order;
  const bool scaled = D == dir::fwd ? r->fwd_scaled == 1 : r->inv_scaled == 1;
  if (order <= 5) {
    if (scaled)
      (D == dir::fwd ? tables::tbl_crFFTfwd_small_scale : tables::tbl_crFFTinv_small_scale)[order](sr, si, dr, di,
                                                                                                   r->scale);
    else
      (D == dir::fwd ? tables::tbl_crFFTfwd_small : tables::tbl_crFFTinv_small)[order](sr, si, dr, di);
    return ok;
  }
  work_area work(r, buf);
  if (work.failed()) return no_memory;
  const int n = 1 << order;
  if constexpr (D == dir::fwd)
    zq_zors_crRadix4FwdNorm_64f(sr, si, dr, di, n, r->twiddle_table, r->bitrev_table, work.get());
  else
    zq_zors_crRadix4InvNorm_64f(sr, si, dr, di, n, r->twiddle_table, r->bitrev_table, work.get());
  if (scaled) {
    zq_zorsMulC_64f_I(r->scale, dr, n);
    zq_zorsMulC_64f_I(r->scale, di, n);
  }
  return ok;
}

int r_forward(const double* src, double* dst, const spec* r, std::uint8_t* buf) {
  if (const int st = check(r, kind_r_64f); st != ok) return st;
  if (!src || !dst) return null_pointer;
  const int order = r->order;
  const bool scaled = r->fwd_scaled == 1;
  if (order <= 5) {
    if (scaled)
      tables::tbl_rFFTfwd_small_scale[order](src, dst, r->scale);
    else
      tables::tbl_rFFTfwd_small[order](src, dst);
    return ok;
  }
  work_area work(r, buf);
  if (work.failed()) return no_memory;
  const int m = 1 << (order - 1);
  if (order == 6) {
    if (scaled)
      tables::tbl_cFFTfwd_small_scale[5](src, dst, r->scale);
    else
      tables::tbl_cFFTfwd_small[5](src, dst);
  } else {
    zq_zors_cRadix4FwdNorm_64fc(src, dst, std::size_t(m), r->twiddle_table, r->bitrev_table, work.get());
    if (scaled) zq_zorsMulC_64f_I(r->scale, dst, 2 * m);
  }
  const double re = dst[0], im = dst[1];
  dst[0] = re + im;
  dst[1] = re - im;
  zq_zors_cRealRecombine_64f(dst, m, 1, r->real_rec_table);
  return ok;
}

enum class packed { perm, ccs };

template <packed P>
int r_inverse(const double* src, double* dst, const spec* r, std::uint8_t* buf) {
  if (const int st = check(r, kind_r_64f); st != ok) return st;
  if (!src || !dst) return null_pointer;
  const int order = r->order;
  const bool scaled = r->inv_scaled == 1;
  const int n = 1 << order;
  if (order <= 5) {
    const double* from = src;
    if constexpr (P == packed::ccs) {
      // Into Perm order in the destination, then the codelet in place.
      const double x0 = src[0], xh = n >= 2 ? src[n] : 0.0;
      for (int i = 2; i < n; ++i) dst[i] = src[i];
      dst[0] = x0;
      if (n >= 2) dst[1] = xh;
      from = dst;
    }
    if (scaled)
      tables::tbl_rFFTinv_small_scale[order](from, dst, r->scale);
    else
      tables::tbl_rFFTinv_small[order](from, dst);
    return ok;
  }
  work_area work(r, buf);
  if (work.failed()) return no_memory;
  const int m = n / 2;
  const double a = src[0], b = P == packed::perm ? src[1] : src[n];
  zq_zors_cCcsRecombine_64f(src, dst, m, -1, r->ccs_rec_table);
  dst[0] = a + b;
  dst[1] = a - b;
  if (order == 6) {
    if (scaled)
      tables::tbl_cFFTinv_small_scale[5](dst, dst, r->scale);
    else
      tables::tbl_cFFTinv_small[5](dst, dst);
  } else {
    zq_zors_cRadix4InvNorm_64fc(dst, dst, std::size_t(m), r->twiddle_table, r->bitrev_table, work.get());
    if (scaled) zq_zorsMulC_64f_I(r->scale, dst, n);
  }
  return ok;
}

}  // namespace
}  // namespace vek::fft

using namespace vek::fft;

VEK_API int zq_zorsFFTFwd_CToC_64fc(const double* src, double* dst, const vek_fft_spec_64f* r, std::uint8_t* buf) {
  return c_transform<dir::fwd>(src, dst, r, buf);
}
VEK_API int zq_zorsFFTInv_CToC_64fc(const double* src, double* dst, const vek_fft_spec_64f* r, std::uint8_t* buf) {
  return c_transform<dir::inv>(src, dst, r, buf);
}
VEK_API int zq_zorsFFTFwd_CToC_64f(const double* sr, const double* si, double* dr, double* di, const vek_fft_spec_64f* r,
                                   std::uint8_t* buf) {
  return cr_transform<dir::fwd>(sr, si, dr, di, r, buf);
}
VEK_API int zq_zorsFFTInv_CToC_64f(const double* sr, const double* si, double* dr, double* di, const vek_fft_spec_64f* r,
                                   std::uint8_t* buf) {
  return cr_transform<dir::inv>(sr, si, dr, di, r, buf);
}
VEK_API int zq_zorsFFTFwd_RToPerm_64f(const double* src, double* dst, const vek_fft_spec_64f* r, std::uint8_t* buf) {
  return r_forward(src, dst, r, buf);
}
VEK_API int zq_zorsFFTInv_PermToR_64f(const double* src, double* dst, const vek_fft_spec_64f* r, std::uint8_t* buf) {
  return r_inverse<packed::perm>(src, dst, r, buf);
}
VEK_API int zq_zorsFFTInv_CCSToR_64f(const double* src, double* dst, const vek_fft_spec_64f* r, std::uint8_t* buf) {
  return r_inverse<packed::ccs>(src, dst, r, buf);
}
