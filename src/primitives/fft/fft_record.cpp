// The life cycle of the FFT record, both precisions: size queries, building in the caller's memory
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
// From complex order 17 (single 18; real records: from real order 18, single 19) the tables are
// the blocked large-order plan's (fft_large_plan.cpp), laid out by its builder from the end of the
// fixed part; its sizes enter the size queries. Single records: real orders 5 and 6 hold only the
// recombination tables.
#include <cmath>
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_large.hpp"
#include "primitives/ps_copy_zero.hpp"

extern "C" std::uint8_t* zq_zorsMalloc_8u(int len);
extern "C" void zq_zorsFree(void* block);

namespace vek::fft {
namespace {

template <class T>
T* align64(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t(63));
}
constexpr std::int64_t low6(std::int64_t x) { return x & ~std::int64_t(63); }
constexpr std::int64_t r64(std::int64_t x) { return low6(x + 63); }

enum class shape { complex, real };

bool known_flag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

struct sizes {
  std::int64_t spec, init, work;
};

// What differs between the precisions' records: kinds, order limits, the real orders served by
// real codelets alone, and the byte counts.
template <class R>
struct rules;

template <>
struct rules<double> {
  static constexpr int kind_c = kind_c_64fc, kind_cr = kind_c_64f, kind_r = kind_r_64f;
  static constexpr int limit_c = 27, limit_r = 28;
  static constexpr int real_codelets = 5;  // real orders 0..5 need no tables
  static constexpr const double* fixed() { return fft_fix_twiddle_table_64f; }
  static double scale_of(int flag, std::int64_t n) {
    return flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0 / double(n);
  }
  static sizes complex_sizes(int order) {
    const std::int64_t n = std::int64_t(1) << order;
    if (order <= 5) return {200, 0, 0};
    if (order >= large_rules<double>::first) {
      const sizes l = large(order);
      return {l.spec + 256, l.init + 2 * n + 128, l.work > 0 ? l.work + 64 : 0};
    }
    const std::int64_t spec_bytes = low6(16 * n + 79) + low6(4 * (n / 4) + 67) + 256;
    const std::int64_t init = order > 10 ? low6(8 * (n / 4) + 71) + 64 : 0;
    return {spec_bytes, init, low6(16 * n + 63) + 64};
  }
  // One recombination table.
  static std::int64_t rec_bytes(int order) {
    const std::int64_t n = std::int64_t(1) << order;
    return order < 17 ? 4 * n : low6(16 * (std::int64_t(1) << (order - 11)) + 8255);
  }
  static sizes real_sizes(int order) {
    const std::int64_t n = std::int64_t(1) << order, m = n / 2;
    if (order <= 5) return {200, 0, 0};
    if (order == 6) return {2 * rec_bytes(6) + 256, 0, 0};
    if (order - 1 >= large_rules<double>::first) {
      const sizes l = large(order - 1);
      return {l.spec + 2 * rec_bytes(order) + 256, l.init + 2 * n + 128, l.work > 0 ? l.work + 64 : 0};
    }
    const std::int64_t spec_bytes = (16 * m + 64) + (m + 64) + 2 * rec_bytes(order) + 256;
    return {spec_bytes, order > 10 ? 2 * n + 128 : 0, 16 * m + 64};
  }
  static sizes large(int order) {
    int s, i, w;
    zq_zors_getSizeTwd_Large_64f(order, &s, &i, &w);
    return {s, i, w};
  }
  static double* large_tables(fft_spec<double>* r, int order, const double* base, int b, std::int32_t* br) {
    return zq_zors_initTabTwd_Large_64f(r, order, base, b, br, nullptr);
  }
  static double* base(int order, double* dst) { return zq_zors_initTabTwdBase_64f(order, dst); }
  static double* twiddles(int order, const double* base, int b, double* dst) {
    return zq_zors_initTabTwd_L1_64f(order, base, b, dst);
  }
  static double* real_rec(int order, const double* base, int b, double* dst) {
    return zq_zors_initTabTwdRealRec_64f(order, base, b, dst);
  }
  static double* ccs_rec(int order, const double* base, int b, double* dst) {
    return zq_zors_initTabTwdCcsRec_64f(order, base, b, dst);
  }
};

template <>
struct rules<float> {
  static constexpr int kind_c = kind_c_32fc, kind_cr = kind_c_32f, kind_r = kind_r_32f;
  static constexpr int limit_c = 28, limit_r = 29;
  static constexpr int real_codelets = 4;
  static constexpr const float* fixed() { return fft_fix_twiddle_table_32f; }
  // 1/N in single precision; 1/sqrt(N) in double, rounded to float.
  static float scale_of(int flag, std::int64_t n) {
    return flag == 4 ? float(1.0 / std::sqrt(double(n))) : 1.0f / float(n);
  }
  static sizes complex_sizes(int order) {
    const std::int64_t n = std::int64_t(1) << order;
    if (order <= 5) return {200, 0, 0};
    if (order >= large_rules<float>::first) {
      const sizes l = large(order);
      return {l.spec + 256, r64(n + 4) + l.init + 64, l.work > 0 ? l.work + 64 : 0};
    }
    return {r64(8 * n + 8) + r64(n + 4) + 256, order > 10 ? r64(n + 4) + 64 : 0, 8 * n + 64};
  }
  static sizes real_sizes(int order) {
    const std::int64_t n = std::int64_t(1) << order, m = n / 2;
    if (order <= 4) return {200, 0, 0};
    if (order <= 6) return {2 * r64(2 * n) + 256, 0, 0};
    if (order - 1 >= large_rules<float>::first) {
      const sizes l = large(order - 1);
      const std::int64_t rec = (std::int64_t(1) << (order - 9)) + 8192;
      return {l.spec + 2 * rec + 256, r64(n + 4) + l.init + 64, l.work > 0 ? l.work + 64 : 0};
    }
    return {r64(8 * m + 8) + r64(m + 4) + 2 * r64(2 * n) + 256, order > 10 ? r64(n + 4) + 64 : 0, 8 * m + 64};
  }
  static sizes large(int order) {
    int s, i, w;
    zq_zors_getSizesTwd_Large_32f(order, &s, &i, &w);
    return {s, i, w};
  }
  static float* large_tables(fft_spec<float>* r, int order, const float* base, int b, std::int32_t* br) {
    return zq_zors_initTabTwd_Large_32f(r, order, base, b, br, nullptr);
  }
  static float* base(int order, float* dst) { return zq_zors_initTabTwdBase_32f(order, dst); }
  static float* twiddles(int order, const float* base, int b, float* dst) {
    return zq_zors_initTabTwd_L1_32f(order, base, b, dst);
  }
  static float* real_rec(int order, const float* base, int b, float* dst) {
    return zq_zors_initTabTwdRealRec_32f(order, base, b, dst);
  }
  static float* ccs_rec(int order, const float* base, int b, float* dst) {
    return zq_zors_initTabTwdCcsRec_32f(order, base, b, dst);
  }
};

template <class R>
constexpr int limit(shape s) {
  return s == shape::complex ? rules<R>::limit_c : rules<R>::limit_r;
}

template <class R>
int get_size(shape s, int order, int flag, int* spec_bytes, int* init_bytes, int* work_bytes) {
  if (unsigned(order) > 30u) return bad_order;
  if (!spec_bytes || !init_bytes || !work_bytes) return null_pointer;
  if (!known_flag(flag)) return bad_scale;
  if (order > limit<R>(s)) return bad_order;
  const sizes z = s == shape::complex ? rules<R>::complex_sizes(order) : rules<R>::real_sizes(order);
  *spec_bytes = int(z.spec);
  *init_bytes = int(z.init);
  *work_bytes = int(z.work);
  return ok;
}

// Steps common to both builders: checks, clearing, scale fields. Null when the build ends here
// with *status.
template <class R>
fft_spec<R>* begin(shape s, fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem, int& status) {
  status = ok;
  if (!out) return status = null_pointer, nullptr;
  if (order < 0 || order > limit<R>(s)) return status = bad_order, nullptr;
  if (!mem) return status = null_pointer, nullptr;
  fft_spec<R>* r = reinterpret_cast<fft_spec<R>*>(align64(mem));
  zq_zorsZero_8u(reinterpret_cast<std::uint8_t*>(r), fixed_bytes);
  r->order = order;
  r->pref_code = hint;
  r->owned = 0;
  const std::int64_t n = std::int64_t(1) << order;
  switch (flag) {
    case 1: r->fwd_scaled = 1, r->scale = rules<R>::scale_of(1, n); break;
    case 2: r->inv_scaled = 1, r->scale = rules<R>::scale_of(2, n); break;
    case 4: r->fwd_scaled = r->inv_scaled = 1, r->scale = rules<R>::scale_of(4, n); break;
    case 8: break;
    default: r->kind = kind_none; return status = bad_scale, nullptr;
  }
  r->kind = s == shape::complex ? rules<R>::kind_c : rules<R>::kind_r;
  return r;
}

// The base table: the fixed one up to order 10, else an own one in the init buffer. Null (and the
// record's kind cleared, so that the half-built record is not valid) when the buffer is missing.
template <class R>
const R* base_for(fft_spec<R>* r, int order, std::uint8_t* init, int& base_order) {
  if (order <= 10) {
    base_order = 10;
    return rules<R>::fixed();
  }
  if (!init) {
    r->kind = kind_none;
    return nullptr;
  }
  R* base = align64(reinterpret_cast<R*>(init));
  rules<R>::base(order, base);
  base_order = order;
  return base;
}

// The tables of a complex transform of order m at the record's end (in-cache, or the blocked
// plan's from its first order); the next free byte.
template <class R>
R* complex_tables(fft_spec<R>* r, int m, const R* base, int base_order) {
  std::int32_t* br = reinterpret_cast<std::int32_t*>(reinterpret_cast<std::uint8_t*>(r) + fixed_bytes);
  r->bitrev_table = br;
  if (m >= large_rules<R>::first) return rules<R>::large_tables(r, m, base, base_order, br);
  R* tw = reinterpret_cast<R*>(zq_zors_initTabBitRevNorm(m, br));
  r->twiddle_table = tw;
  r->work_bytes = int(2 * sizeof(R) * (std::int64_t(1) << m));
  return rules<R>::twiddles(m, base, base_order, tw);
}

template <class R>
int init_complex(fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem, std::uint8_t* init) {
  int status;
  fft_spec<R>* r = begin<R>(shape::complex, out, order, flag, hint, mem, status);
  if (!r) return status;
  if (order >= 6) {
    int base_order;
    const R* base = base_for(r, order, init, base_order);
    if (!base) return null_pointer;
    complex_tables(r, order, base, base_order);
  }
  *out = r;
  return ok;
}

template <class R>
int init_real(fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem, std::uint8_t* init) {
  int status;
  fft_spec<R>* r = begin<R>(shape::real, out, order, flag, hint, mem, status);
  if (!r) return status;
  if (order > rules<R>::real_codelets) {
    int base_order;
    const R* base = base_for(r, order, init, base_order);
    if (!base) return null_pointer;
    // Up to real order 6 the half-length transform is a codelet: no complex tables.
    R* next = order <= 6 ? reinterpret_cast<R*>(reinterpret_cast<std::uint8_t*>(r) + 192)
                         : complex_tables(r, order - 1, base, base_order);
    r->real_rec_table = next;
    R* ccs = rules<R>::real_rec(order, base, base_order, next);
    r->ccs_rec_table = ccs;
    rules<R>::ccs_rec(order, base, base_order, ccs);
  }
  *out = r;
  return ok;
}

template <class R, class GetSize, class Init>
int init_alloc(fft_spec<R>** out, int order, int flag, int hint, GetSize get_size_fn, Init init_fn) {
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
  fft_spec<R>* r = nullptr;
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

// The split record: the interleaved one with the split kind.
template <class R, class InitAlloc>
int init_alloc_split(fft_spec<R>** out, int order, int flag, int hint, InitAlloc interleaved) {
  if (!out) return null_pointer;
  fft_spec<R>* r = nullptr;
  if (const int st = interleaved(&r, order, flag, hint); st != ok) return st;
  r->kind = rules<R>::kind_cr;
  *out = r;
  return ok;
}

template <class R>
int free_spec(fft_spec<R>* r, int kind) {
  if (!r) return null_pointer;
  if (r->kind != kind) return bad_kind;
  r->kind = kind_none;
  if (r->owned == 1) zq_zorsFree(r);
  return ok;
}

template <class R>
int buf_size(const fft_spec<R>* r, int* size, int kind) {
  if (!size || !r) return null_pointer;
  if (r->kind != kind) return bad_kind;
  *size = r->work_bytes > 0 ? r->work_bytes + 64 : 0;
  return ok;
}

}  // namespace
}  // namespace vek::fft

using namespace vek::fft;

// The life-cycle entries of one precision: suffixes of the interleaved, split and real records.
#define VEK_FFT_RECORD(R, C, CR, RR)                                                                              \
  VEK_API int zq_zorsFFTGetSize_C_##C(int order, int flag, int, int* s, int* i, int* w) {                         \
    return get_size<R>(shape::complex, order, flag, s, i, w);                                                     \
  }                                                                                                               \
  VEK_API int zq_zorsFFTGetSize_R_##RR(int order, int flag, int, int* s, int* i, int* w) {                        \
    return get_size<R>(shape::real, order, flag, s, i, w);                                                        \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInit_C_##C(fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem,           \
                                   std::uint8_t* init) {                                                          \
    return init_complex<R>(out, order, flag, hint, mem, init);                                                    \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInit_R_##RR(fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem,          \
                                    std::uint8_t* init) {                                                         \
    return init_real<R>(out, order, flag, hint, mem, init);                                                       \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInitAlloc_C_##C(fft_spec<R>** out, int order, int flag, int hint) {                       \
    return init_alloc<R>(out, order, flag, hint, zq_zorsFFTGetSize_C_##C, zq_zorsFFTInit_C_##C);                  \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInitAlloc_R_##RR(fft_spec<R>** out, int order, int flag, int hint) {                      \
    return init_alloc<R>(out, order, flag, hint, zq_zorsFFTGetSize_R_##RR, zq_zorsFFTInit_R_##RR);                \
  }                                                                                                               \
  VEK_API int zq_zorsFFTInitAlloc_C_##CR(fft_spec<R>** out, int order, int flag, int hint) {                      \
    return init_alloc_split<R>(out, order, flag, hint, zq_zorsFFTInitAlloc_C_##C);                                \
  }                                                                                                               \
  VEK_API int zq_zorsFFTFree_C_##C(fft_spec<R>* r) { return free_spec(r, rules<R>::kind_c); }                     \
  VEK_API int zq_zorsFFTFree_C_##CR(fft_spec<R>* r) { return free_spec(r, rules<R>::kind_cr); }                   \
  VEK_API int zq_zorsFFTFree_R_##RR(fft_spec<R>* r) { return free_spec(r, rules<R>::kind_r); }                    \
  VEK_API int zq_zorsFFTGetBufSize_C_##C(const fft_spec<R>* r, int* size) { return buf_size(r, size, rules<R>::kind_c); } \
  VEK_API int zq_zorsFFTGetBufSize_C_##CR(const fft_spec<R>* r, int* size) {                                      \
    return buf_size(r, size, rules<R>::kind_cr);                                                                  \
  }                                                                                                               \
  VEK_API int zq_zorsFFTGetBufSize_R_##RR(const fft_spec<R>* r, int* size) { return buf_size(r, size, rules<R>::kind_r); }

VEK_FFT_RECORD(double, 64fc, 64f, 64f)
VEK_FFT_RECORD(float, 32fc, 32f, 32f)
