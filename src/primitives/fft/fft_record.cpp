// The life cycle of the double-precision FFT record: size queries, building in the caller's memory
// or in allocated memory, the work-size query and release.
//
// Memory of a record of order n (N = 2^n), from its 64-byte-aligned address: the 136-byte fixed
// part; behind it the natural-order bit-reversal table; at the next 64-byte boundary the twiddle
// table of the in-cache kernels (16 N bytes; real records: of the half-length transform); real
// records then hold the forward and the inverse recombination tables at the next 64-byte
// boundaries (record + 192 when there are no complex tables, order 6). Orders up to 10 copy their
// sines from the core's fixed order-10 table; larger orders build a base table of their own order
// in the init buffer, needed only while building.
//
// The blocked large-order plan is not part of this build: complex orders above 16 and real orders
// above 17 are answered with -15, after the checks that come before the order limit.
#include <cmath>
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/ps_copy_zero.hpp"

extern "C" std::uint8_t* zq_zorsMalloc_8u(int len);
extern "C" void zq_zorsFree(void* block);

namespace vek::fft {
namespace {

using spec = fft_spec<double>;

template <class T>
T* align64(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t(63));
}
constexpr std::int64_t low6(std::int64_t x) { return x & ~std::int64_t(63); }

enum class shape { complex, real };
constexpr int limit(shape s) { return s == shape::complex ? 27 : 28; }
// The highest order this build's plans reach.
constexpr int built(shape s) { return s == shape::complex ? 16 : 17; }

bool known_flag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

struct sizes {
  std::int64_t spec, init, work;
};

sizes complex_sizes(int order) {
  const std::int64_t n = std::int64_t(1) << order;
  if (order <= 5) return {200, 0, 0};
  const std::int64_t spec_bytes = low6(16 * n + 79) + low6(4 * (n / 4) + 67) + 256;
  const std::int64_t init = order > 10 ? low6(8 * (n / 4) + 71) + 64 : 0;
  return {spec_bytes, init, low6(16 * n + 63) + 64};
}

// One recombination table of a real record.
std::int64_t rec_bytes(int order) {
  const std::int64_t n = std::int64_t(1) << order;
  return order < 17 ? 4 * n : low6(16 * (std::int64_t(1) << (order - 11)) + 8255);
}

sizes real_sizes(int order) {
  const std::int64_t n = std::int64_t(1) << order, m = n / 2;
  if (order <= 5) return {200, 0, 0};
  if (order == 6) return {2 * rec_bytes(6) + 256, 0, 0};
  const std::int64_t spec_bytes = (16 * m + 64) + (m + 64) + 2 * rec_bytes(order) + 256;
  return {spec_bytes, order > 10 ? 2 * n + 128 : 0, 16 * m + 64};
}

int get_size(shape s, int order, int flag, int* spec_bytes, int* init_bytes, int* work_bytes) {
  if (unsigned(order) > 30u) return bad_order;
  if (!spec_bytes || !init_bytes || !work_bytes) return null_pointer;
  if (!known_flag(flag)) return bad_scale;
  if (order > limit(s) || order > built(s)) return bad_order;
  const sizes z = s == shape::complex ? complex_sizes(order) : real_sizes(order);
  *spec_bytes = int(z.spec);
  *init_bytes = int(z.init);
  *work_bytes = int(z.work);
  return ok;
}

// Steps common to both builders: checks, clearing, scale fields. Null when the build ends here
// with *status.
spec* begin(shape s, vek_fft_spec_64f** out, int order, int flag, int hint, std::uint8_t* mem, int& status) {
  status = ok;
  if (!out) return status = null_pointer, nullptr;
  if (order < 0 || order > limit(s) || order > built(s)) return status = bad_order, nullptr;
  if (!mem) return status = null_pointer, nullptr;
  spec* r = reinterpret_cast<spec*>(align64(mem));
  zq_zorsZero_8u(reinterpret_cast<std::uint8_t*>(r), fixed_bytes);
  r->order = order;
  r->pref_code = hint;
  r->owned = 0;
  const double n = double(std::int64_t(1) << order);
  switch (flag) {
    case 1: r->fwd_scaled = 1, r->scale = 1.0 / n; break;
    case 2: r->inv_scaled = 1, r->scale = 1.0 / n; break;
    case 4: r->fwd_scaled = r->inv_scaled = 1, r->scale = 1.0 / std::sqrt(n); break;
    case 8: break;
    default: r->kind = kind_none; return status = bad_scale, nullptr;
  }
  r->kind = s == shape::complex ? kind_c_64fc : kind_r_64f;
  return r;
}

// The base table: the fixed one up to order 10, else an own one in the init buffer. Null (and the
// record's kind cleared, so that the half-built record is not valid) when the buffer is missing.
const double* base_for(spec* r, int order, std::uint8_t* init, int& base_order) {
  if (order <= 10) {
    base_order = 10;
    return fft_fix_twiddle_table_64f;
  }
  if (!init) {
    r->kind = kind_none;
    return nullptr;
  }
  double* base = align64(reinterpret_cast<double*>(init));
  zq_zors_initTabTwdBase_64f(order, base);
  base_order = order;
  return base;
}

// The in-cache tables of a complex transform of order m at the record's end; the next free byte.
double* complex_tables(spec* r, int m, const double* base, int base_order) {
  std::int32_t* br = reinterpret_cast<std::int32_t*>(reinterpret_cast<std::uint8_t*>(r) + fixed_bytes);
  r->bitrev_table = br;
  double* tw = reinterpret_cast<double*>(zq_zors_initTabBitRevNorm(m, br));
  r->twiddle_table = tw;
  r->work_bytes = int(16 * (std::int64_t(1) << m));
  return zq_zors_initTabTwd_L1_64f(m, base, base_order, tw);
}

int init_complex(vek_fft_spec_64f** out, int order, int flag, int hint, std::uint8_t* mem, std::uint8_t* init) {
  int status;
  spec* r = begin(shape::complex, out, order, flag, hint, mem, status);
  if (!r) return status;
  if (order >= 6) {
    int base_order;
    const double* base = base_for(r, order, init, base_order);
    if (!base) return null_pointer;
    complex_tables(r, order, base, base_order);
  }
  *out = r;
  return ok;
}

int init_real(vek_fft_spec_64f** out, int order, int flag, int hint, std::uint8_t* mem, std::uint8_t* init) {
  int status;
  spec* r = begin(shape::real, out, order, flag, hint, mem, status);
  if (!r) return status;
  if (order >= 6) {
    int base_order;
    const double* base = base_for(r, order, init, base_order);
    if (!base) return null_pointer;
    double* next = order == 6 ? reinterpret_cast<double*>(reinterpret_cast<std::uint8_t*>(r) + 192)
                              : complex_tables(r, order - 1, base, base_order);
    r->real_rec_table = next;
    double* ccs = zq_zors_initTabTwdRealRec_64f(order, base, base_order, next);
    r->ccs_rec_table = ccs;
    zq_zors_initTabTwdCcsRec_64f(order, base, base_order, ccs);
  }
  *out = r;
  return ok;
}

template <class GetSize, class Init>
int init_alloc(vek_fft_spec_64f** out, int order, int flag, int hint, GetSize get_size_fn, Init init_fn) {
  if (!out) return null_pointer;
  int spec_bytes, init_bytes, work_bytes;
  if (const int st = get_size_fn(order, flag, hint, &spec_bytes, &init_bytes, &work_bytes); st != ok) return st;
  std::uint8_t* mem = zq_zorsMalloc_8u(spec_bytes);
  if (!mem) return no_memory;
  std::uint8_t* init = nullptr;
  if (init_bytes > 0) {
    init = zq_zorsMalloc_8u(init_bytes);
    if (!init) {
      zq_zorsFree(mem);
      return no_memory;
    }
  }
  vek_fft_spec_64f* r = nullptr;
  const int st = init_fn(&r, order, flag, hint, mem, init);
  if (init) zq_zorsFree(init);
  if (st != ok) {
    zq_zorsFree(mem);
    return st;
  }
  r->owned = 1;
  *out = r;
  return ok;
}

int free_spec(vek_fft_spec_64f* r, int kind) {
  if (!r) return null_pointer;
  if (r->kind != kind) return bad_kind;
  r->kind = kind_none;
  if (r->owned == 1) zq_zorsFree(r);
  return ok;
}

int buf_size(const vek_fft_spec_64f* r, int* size, int kind) {
  if (!size || !r) return null_pointer;
  if (r->kind != kind) return bad_kind;
  *size = r->work_bytes > 0 ? r->work_bytes + 64 : 0;
  return ok;
}

}  // namespace
}  // namespace vek::fft

using namespace vek::fft;

VEK_API int zq_zorsFFTGetSize_C_64fc(int order, int flag, int, int* s, int* i, int* w) {
  return get_size(shape::complex, order, flag, s, i, w);
}
VEK_API int zq_zorsFFTGetSize_R_64f(int order, int flag, int, int* s, int* i, int* w) {
  return get_size(shape::real, order, flag, s, i, w);
}
VEK_API int zq_zorsFFTInit_C_64fc(vek_fft_spec_64f** out, int order, int flag, int hint, std::uint8_t* mem,
                                  std::uint8_t* init) {
  return init_complex(out, order, flag, hint, mem, init);
}
VEK_API int zq_zorsFFTInit_R_64f(vek_fft_spec_64f** out, int order, int flag, int hint, std::uint8_t* mem,
                                 std::uint8_t* init) {
  return init_real(out, order, flag, hint, mem, init);
}
VEK_API int zq_zorsFFTInitAlloc_C_64fc(vek_fft_spec_64f** out, int order, int flag, int hint) {
  return init_alloc(out, order, flag, hint, zq_zorsFFTGetSize_C_64fc, zq_zorsFFTInit_C_64fc);
}
VEK_API int zq_zorsFFTInitAlloc_R_64f(vek_fft_spec_64f** out, int order, int flag, int hint) {
  return init_alloc(out, order, flag, hint, zq_zorsFFTGetSize_R_64f, zq_zorsFFTInit_R_64f);
}
VEK_API int zq_zorsFFTInitAlloc_C_64f(vek_fft_spec_64f** out, int order, int flag, int hint) {
  if (!out) return null_pointer;
  vek_fft_spec_64f* r = nullptr;
  if (const int st = zq_zorsFFTInitAlloc_C_64fc(&r, order, flag, hint); st != ok) return st;
  r->kind = kind_c_64f;
  *out = r;
  return ok;
}
VEK_API int zq_zorsFFTFree_C_64fc(vek_fft_spec_64f* r) { return free_spec(r, kind_c_64fc); }
VEK_API int zq_zorsFFTFree_C_64f(vek_fft_spec_64f* r) { return free_spec(r, kind_c_64f); }
VEK_API int zq_zorsFFTFree_R_64f(vek_fft_spec_64f* r) { return free_spec(r, kind_r_64f); }
VEK_API int zq_zorsFFTGetBufSize_C_64fc(const vek_fft_spec_64f* r, int* size) { return buf_size(r, size, kind_c_64fc); }
VEK_API int zq_zorsFFTGetBufSize_C_64f(const vek_fft_spec_64f* r, int* size) { return buf_size(r, size, kind_c_64f); }
VEK_API int zq_zorsFFTGetBufSize_R_64f(const vek_fft_spec_64f* r, int* size) { return buf_size(r, size, kind_r_64f); }
