// The frame of the trigonometric transforms: the four printers, the facts of each precision, the
// report rule (which flag a code needs, which printer the selector picks) and the kernels' common
// failure path. The core's transform interface, by-address form, is declared in common/serv.h.
//
// A transform keeps its state in the caller's arrays: param_ints[0] n, [1] error print flag,
// [2] warning print flag, [5] kind, [6] status word, [7] table switch, [8] printer selector,
// [9] thread count, [10] raw-mode switch; param_reals[0] the tolerance, from [2] on the tables.
// Every kernel takes (f, handle, param_ints, tables, stat) with tables = param_reals + 2.
#ifndef VEK_PDETT_TRIG_HPP
#define VEK_PDETT_TRIG_HPP

#include <stdint.h>

#include "common/inline.hpp"
#include "common/serv.h"
#include "common/vek_types.hpp"

VEK_API void vek_pdett_qj_d_print_diagnostics_c(int64_t code, const int64_t* param_ints, const double* param_reals,
                                                const char* text);
VEK_API void vek_pdett_qj_d_print_diagnostics_f(int64_t code, const int64_t* param_ints, const double* param_reals,
                                                const char* text);
VEK_API void vek_pdett_qj_s_print_diagnostics_c(int64_t code, const int64_t* param_ints, const float* param_reals,
                                                const char* text);
VEK_API void vek_pdett_qj_s_print_diagnostics_f(int64_t code, const int64_t* param_ints, const float* param_reals,
                                                const char* text);

namespace vek::pdett {

using i64 = int64_t;

template <class R> struct precision;

template <> struct precision<double> {
  static constexpr double creation_tag = 36.0;
  static double default_tolerance(i64 n) { return static_cast<double>(n) * 1.0e-12; }
  static int32_t create(vek_dft_handle* h, const i64* domain, const i64* rank, const i64* n) {
    const double tag = creation_tag;
    return vek_dft_dfti_create_descriptor_d_1d(h, &tag, domain, rank, n);
  }
  static int32_t forward(vek_dft_handle* h, double* x) { return vek_dft_dfti_compute_forward_d(h, x); }
  static int32_t backward(vek_dft_handle* h, double* x) { return vek_dft_dfti_compute_backward_d(h, x); }
  static void print(bool c, i64 code, const i64* pi, const double* pr, const char* text) {
    (c ? vek_pdett_qj_d_print_diagnostics_c : vek_pdett_qj_d_print_diagnostics_f)(code, pi, pr, text);
  }
};

template <> struct precision<float> {
  static constexpr float creation_tag = 35.0f;
  static float default_tolerance(i64 n) { return static_cast<float>(n) * 1.0e-5f; }
  static int32_t create(vek_dft_handle* h, const i64* domain, const i64* rank, const i64* n) {
    const float tag = creation_tag;
    return vek_dft_dfti_create_descriptor_s_1d(h, &tag, domain, rank, n);
  }
  static int32_t forward(vek_dft_handle* h, float* x) { return vek_dft_dfti_compute_forward_s(h, x); }
  static int32_t backward(vek_dft_handle* h, float* x) { return vek_dft_dfti_compute_backward_s(h, x); }
  static void print(bool c, i64 code, const i64* pi, const float* pr, const char* text) {
    (c ? vek_pdett_qj_s_print_diagnostics_c : vek_pdett_qj_s_print_diagnostics_f)(code, pi, pr, text);
  }
};

// Errors are the codes 0 to 6 and 1001; every other code is a warning.
inline bool is_error_code(i64 code) { return static_cast<uint64_t>(code) <= 6 || code == 1001; }

// Prints code when the flag it needs is nonzero, through the printer the selector picks.
template <class R> void report(i64 code, const i64* pi, const R* pr, const char* text) {
  if ((is_error_code(code) ? pi[1] : pi[2]) == 0) return;
  precision<R>::print(pi[8] != 0, code, pi, pr, text);
}

// The kernels' answer to a failed DFT call: the interface's text under code 1001, -1000 in both
// the status and the status word. Answers whether the call failed.
template <class R> bool dft_failed(int32_t status, i64* pi, const R* tables, i64* stat) {
  if (status == 0) return false;
  const i64 wide = status;
  report<R>(1001, pi, tables, vek_dft_dfti_error_message_external("", 0, &wide));
  *stat = -1000;
  pi[6] = -1000;
  return true;
}

template <class R> using kernel_fn = void (*)(R* f, vek_dft_handle* handle, i64* param_ints, R* tables, i64* stat);

}  // namespace vek::pdett

// One exported kernel: its name after the prefix, its precision and the template behind it.
#define VEK_TT_KERNEL(name, R, body)                                                                 \
  VEK_API void vek_pdett_qj_##name(R* f, vek_dft_handle* handle, int64_t* param_ints, R* tables,   \
                                   int64_t* stat) {                                                  \
    vek::pdett::body<R>(f, handle, param_ints, tables, stat);                                        \
  }

// The kernels' member list: X(name, precision).
#define VEK_TT_KERNELS(X) \
  X(dptk_dft_sin, double) X(sptk_dft_sin, float) X(dptk_dft_cos, double) X(sptk_dft_cos, float) \
  X(dptk_dft_scos_f, double) X(sptk_dft_scos_f, float) X(dptk_dft_scos_b, double)               \
  X(sptk_dft_scos_b, float) X(dptk_dft_ssin_f, double) X(sptk_dft_ssin_f, float)                 \
  X(dptk_dft_ssin_b, double) X(sptk_dft_ssin_b, float) X(dptk_dft_scos2_f, double)            \
  X(sptk_dft_scos2_f, float) X(dptk_dft_scos2_b, double) X(sptk_dft_scos2_b, float)              \
  X(dptk_dft_ssin2_f, double) X(sptk_dft_ssin2_f, float) X(dptk_dft_ssin2_b, double)             \
  X(sptk_dft_ssin2_b, float)

#define VEK_TT_DECLARE(name, R) \
  VEK_API void vek_pdett_qj_##name(R* f, vek_dft_handle* handle, int64_t* param_ints, R* tables, int64_t* stat);
VEK_TT_KERNELS(VEK_TT_DECLARE)
#undef VEK_TT_DECLARE

#endif
