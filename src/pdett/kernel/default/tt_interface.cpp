// The staged interface of the trigonometric transforms: init, commit, forward, backward and free,
// one template per routine over the precision, each exported a second time under the
// double-underscore name that passes every argument on unchanged.
//
// Commit checks the state, length and kind, resets a negative tolerance (kinds 0, 2, 3) and a
// negative thread count, checks the boundary entries of f against the tolerance (raw-mode switch
// 0), computes the kind's tables into param_reals[2..] and creates and commits a real 1-D
// descriptor of length n in the Perm layout (table switch nonzero). Tables (from param_reals[2]):
// kind 0 sin(i pi/n); kinds 1 to 5 the pairs cos, sin(i pi/n); kinds 2 and 3 then the half-angle
// sines sin((2i-1) pi/(2n)); kinds 4 and 5 the quarter-angle sines sin((2i-1) pi/(4n)) and the
// half-angle sines. Each value comes from its exact angle in a wider precision, rounded once (the
// angles were once formed in the routine's precision, those of kinds 2 to 5 as running sums, one
// addition per entry: in single precision their error grew like n eps, about 3e-3 rad at
// n = 65536, and a cosine near pi/2 lost its relative accuracy in both precisions). Forward scales
// by 1/n (one factor, computed once), backward by 0.5, when the raw-mode switch is 0. No
// allocation; the 20-character text of the boundary warnings is the only buffer.
#include <cmath>
#include <cstdio>

#include "pdett/kernel/default/trig.hpp"

namespace vek::pdett {
namespace {

template <class R> struct kernels {
  kernel_fn<R> forward, backward;
};

template <class R> kernels<R> kind_kernels(i64 kind);

#define VEK_TT_PAIR(R, p, fwd, bwd) kernels<R>{vek_pdett_qj_##p##ptk_dft_##fwd, vek_pdett_qj_##p##ptk_dft_##bwd}
#define VEK_TT_TABLE(R, p)                                                                              \
  template <> kernels<R> kind_kernels<R>(i64 kind) {                                                    \
    switch (kind) {                                                                                     \
      case 0: return VEK_TT_PAIR(R, p, sin, sin);                                                          \
      case 1: return VEK_TT_PAIR(R, p, cos, cos);                                                          \
      case 2: return VEK_TT_PAIR(R, p, scos_f, scos_b);                                                    \
      case 3: return VEK_TT_PAIR(R, p, ssin_f, ssin_b);                                                    \
      case 4: return VEK_TT_PAIR(R, p, scos2_f, scos2_b);                                                  \
      case 5: return VEK_TT_PAIR(R, p, ssin2_f, ssin2_b);                                                  \
      default: return kernels<R>{nullptr, nullptr};                                                     \
    }                                                                                                   \
  }
VEK_TT_TABLE(double, d)
VEK_TT_TABLE(float, s)
#undef VEK_TT_TABLE
#undef VEK_TT_PAIR

// The tables are evaluated in a wider precision (double for the single routines, the x87 long
// double for the double ones) and rounded once, each angle formed from its integers as
// pi * num / den and reduced to [0, pi/4] by the symmetries of sine and cosine first, so that a
// small value (a cosine near pi/2) keeps its relative accuracy: every entry is the correctly
// rounded sine or cosine of its exact angle, or within one ulp of it.
template <class R> struct wider;
template <> struct wider<float> {
  using type = double;
  static double sin(double a) { return std::sin(a); }
  static double cos(double a) { return std::cos(a); }
};
template <> struct wider<double> {
  using type = long double;
  static long double sin(long double a) { return sinl(a); }
  static long double cos(long double a) { return cosl(a); }
};

// sin(pi num / den) for 0 <= num <= den.
template <class R> R sin_pi(i64 num, i64 den) {
  using W = typename wider<R>::type;
  const W pi = 3.14159265358979323846264338327950288L;
  if (2 * num > den) num = den - num;            // sin(pi - a) = sin a
  if (4 * num <= den) return static_cast<R>(wider<R>::sin(pi * static_cast<W>(num) / static_cast<W>(den)));
  // cos(pi/2 - a), the angle pi (den - 2 num) / (2 den)
  return static_cast<R>(wider<R>::cos(pi * static_cast<W>(den - 2 * num) / static_cast<W>(2 * den)));
}

// cos(pi num / den) = sin(pi (den - 2 num) / (2 den)) for 0 <= num <= den / 2.
template <class R> R cos_pi(i64 num, i64 den) { return sin_pi<R>(den - 2 * num, 2 * den); }

template <class R> void fill_tables(i64 kind, i64 n, R* pr) {
  const i64 half = n / 2;
  if (kind == 0) {
    for (i64 i = 1; i <= half; ++i) pr[1 + i] = sin_pi<R>(i, n);
    return;
  }
  for (i64 i = 1; i <= half; ++i) {
    pr[2 * i] = cos_pi<R>(i, n);
    pr[2 * i + 1] = sin_pi<R>(i, n);
  }
  if (kind == 1) return;
  if (kind <= 3) {
    for (i64 i = 1; i <= half; ++i) pr[n + 1 + i] = sin_pi<R>(2 * i - 1, 2 * n);
    return;
  }
  for (i64 i = 1; i <= n; ++i) pr[n + 1 + i] = sin_pi<R>(2 * i - 1, 4 * n);
  for (i64 i = 1; i <= half; ++i) pr[2 * n + 1 + i] = sin_pi<R>(2 * i - 1, 2 * n);
}

template <class R> void fail(i64 code, i64 value, i64* pi, const R* pr, i64* stat) {
  report<R>(code, pi, pr, "");
  *stat = value;
  pi[6] = value;
}

template <class R> void init(const i64* n, const i64* kind, i64* pi, R* pr, i64* stat) {
  pi[0] = *n;
  pi[1] = 1;
  pi[2] = 1;
  pi[5] = *kind;
  pi[6] = 0;
  pi[7] = 1;
  pi[8] = 1;
  pi[9] = 1;
  pi[10] = 0;
  pr[0] = precision<R>::default_tolerance(pi[0]);
  *stat = 0;
}

// Warns with code when |v| is above the tolerance (a NaN is not); answers whether it warned.
template <class R> bool boundary_warning(i64 code, R v, i64* pi, const R* pr) {
  const R magnitude = std::fabs(v);
  if (!(magnitude > pr[0])) return false;
  char text[20];
  std::snprintf(text, sizeof text, "%e", static_cast<double>(magnitude));
  report<R>(code, pi, pr, text);
  return true;
}

template <class R> void commit(const R* f, vek_dft_handle* handle, i64* pi, R* pr, i64* stat) {
  if (pi[6] != 0) return fail<R>(0, -10000, pi, pr, stat);
  const i64 n = pi[0];
  if (n <= 1) return fail<R>(1, -100, pi, pr, stat);
  const i64 kind = pi[5];
  if (static_cast<uint64_t>(kind) > 5) return fail<R>(3, -100, pi, pr, stat);
  bool boundary = false, reset = false;
  if (kind == 0 || kind == 2 || kind == 3) {
    if (pr[0] < R(0)) {
      report<R>(300, pi, pr, "");
      pr[0] = precision<R>::default_tolerance(n);
      reset = true;
    }
  }
  if (pi[10] == 0) {
    if (kind == 0) {
      boundary |= boundary_warning<R>(302, f[0], pi, pr);
      boundary |= boundary_warning<R>(303, f[n], pi, pr);
    } else if (kind == 2) {
      boundary |= boundary_warning<R>(307, f[n], pi, pr);
    } else if (kind == 3) {
      boundary |= boundary_warning<R>(309, f[0], pi, pr);
    }
  }
  if (pi[7] != 0) fill_tables<R>(kind, n, pr);
  if (pi[9] < 0) {
    report<R>(308, pi, pr, "");
    pi[9] = 1;
    reset = true;
  }
  if (pi[7] != 0) {
    const i64 domain = 33, rank = 1, length = n;
    const i64 perm_parameter = 21, perm_value = 56, threads_parameter = 26;
    i64 last = length;  // the integer the error text is given: the last one passed by address
    int32_t status = precision<R>::create(handle, &domain, &rank, &length);
    if (status == 0) {
      last = perm_parameter;
      status = vek_dft_dfti_set_value_intval(handle, &perm_parameter, &perm_value);
    }
    if (status == 0 && pi[9] > 1) {
      last = threads_parameter;
      status = vek_dft_dfti_set_value_intval(handle, &threads_parameter, &pi[9]);
    }
    if (status == 0) status = vek_dft_dfti_commit_descriptor_external(handle);
    if (status != 0) {
      const i64 wide = status;
      report<R>(1001, pi, pr, vek_dft_dfti_error_message_external("", last, &wide));
      *stat = -1000;
      pi[6] = -1000;
      return;
    }
  }
  *stat = (boundary ? 1 : 0) + (reset ? 10 : 0);
  pi[6] = *stat;
}

enum class direction { forward, backward };

template <direction D, class R> void compute(R* f, vek_dft_handle* handle, i64* pi, R* pr, i64* stat) {
  if (pi[6] != 0) return fail<R>(5, -10000, pi, pr, stat);
  const i64 kind = pi[5];
  const kernels<R> k = static_cast<uint64_t>(kind) <= 5 ? kind_kernels<R>(kind) : kernels<R>{nullptr, nullptr};
  const kernel_fn<R> kernel = D == direction::forward ? k.forward : k.backward;
  if (!kernel) return fail<R>(3, -100, pi, pr, stat);
  const bool raw = pi[10] != 0;
  kernel(kind == 3 && !raw ? f + 1 : f, handle, pi, pr + 2, stat);
  if (*stat != 0) {
    pi[6] = *stat;
    return;
  }
  const i64 n = pi[0];
  if (D == direction::forward) {
    if (n == 0) return fail<R>(6, -10000, pi, pr, stat);
    if (!raw) {
      const R scale = R(1) / static_cast<R>(n);
      const i64 count = kind <= 3 ? (n >= 0 ? n + 1 : 0) : (n > 0 ? n : 0);
      for (i64 i = 0; i < count; ++i) f[i] = f[i] * scale;
    }
  } else if (!raw) {
    const R half = R(0.5);
    if (kind == 0) {
      for (i64 i = 1; i < n; ++i) f[i] = f[i] * half;
    } else {
      const i64 count = kind <= 3 ? (n >= 0 ? n + 1 : 0) : (n > 0 ? n : 0);
      for (i64 i = 0; i < count; ++i) f[i] = f[i] * half;
    }
  }
  *stat = 0;
  pi[6] = 0;
}

void release(vek_dft_handle* handle, i64* pi, i64* stat) {
  *stat = -99999;
  pi[6] = -99999;
  const int32_t status = vek_dft_dfti_free_descriptor_external(handle);
  if (status == 0) {
    *stat = 0;
    pi[6] = 0;
    return;
  }
  const i64 wide = status;
  const double scratch = 0.0;  // the printer reads no real for code 1001
  report<double>(1001, pi, &scratch, vek_dft_dfti_error_message_external("", 0, &wide));
  *stat = -1000;
  pi[6] = -1000;
}

}  // namespace
}  // namespace vek::pdett

// Each routine and its double-underscore twin, which passes control on with the arguments as given.
#define VEK_TT_ENTRY(name, params, call)      \
  VEK_API void vek_pdett_qj_##name params { call; } \
  VEK_API void vek_pdett_qj__##name params { call; }

using vek::pdett::direction;
VEK_TT_ENTRY(d_init_trig_transform, (const int64_t* n, const int64_t* kind, int64_t* pi, double* pr, int64_t* stat),
             vek::pdett::init<double>(n, kind, pi, pr, stat))
VEK_TT_ENTRY(s_init_trig_transform, (const int64_t* n, const int64_t* kind, int64_t* pi, float* pr, int64_t* stat),
             vek::pdett::init<float>(n, kind, pi, pr, stat))
VEK_TT_ENTRY(d_commit_trig_transform,
             (const double* f, vek_dft_handle* handle, int64_t* pi, double* pr, int64_t* stat),
             vek::pdett::commit<double>(f, handle, pi, pr, stat))
VEK_TT_ENTRY(s_commit_trig_transform, (const float* f, vek_dft_handle* handle, int64_t* pi, float* pr, int64_t* stat),
             vek::pdett::commit<float>(f, handle, pi, pr, stat))
VEK_TT_ENTRY(d_forward_trig_transform, (double* f, vek_dft_handle* handle, int64_t* pi, double* pr, int64_t* stat),
             (vek::pdett::compute<direction::forward, double>(f, handle, pi, pr, stat)))
VEK_TT_ENTRY(s_forward_trig_transform, (float* f, vek_dft_handle* handle, int64_t* pi, float* pr, int64_t* stat),
             (vek::pdett::compute<direction::forward, float>(f, handle, pi, pr, stat)))
VEK_TT_ENTRY(d_backward_trig_transform, (double* f, vek_dft_handle* handle, int64_t* pi, double* pr, int64_t* stat),
             (vek::pdett::compute<direction::backward, double>(f, handle, pi, pr, stat)))
VEK_TT_ENTRY(s_backward_trig_transform, (float* f, vek_dft_handle* handle, int64_t* pi, float* pr, int64_t* stat),
             (vek::pdett::compute<direction::backward, float>(f, handle, pi, pr, stat)))
VEK_TT_ENTRY(free_trig_transform, (vek_dft_handle* handle, int64_t* pi, int64_t* stat),
             vek::pdett::release(handle, pi, stat))
