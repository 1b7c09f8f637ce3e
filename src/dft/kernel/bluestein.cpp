// Bluestein backends of the 1-D node: a length n that is not a power of two as a cyclic
// convolution of length M (the smallest power of two not below 2n - 1) through two transforms of
// a child node of length M. One template over precision and domain (complex records _z, _c; real
// records _d, _s, whose conjugate-even side is the n/2 + 1 complex values of the CCS layout).
//
// Chirp c_j = exp(-i pi k_j / n), k_j = j^2 mod 2n by the running recurrence; the chirp spectrum
// is (1/M) DFT_M(conj chirp), each part divided by M. Every product is a full complex product
// (ac - bd) + i(ad + bc) in the record's precision. The element-wise steps run as tasks of the
// service table's parallel run; each task writes only its own range, so any task count gives the
// same bits.
#include <cstring>

#include "common/scratch.hpp"
#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"

using namespace vek::dft;

namespace {

template <class R> struct cx {
  R re, im;
};
template <class R> cx<R> mul(cx<R> a, cx<R> b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
template <class R> cx<R> conj(cx<R> a) { return {a.re, -a.im}; }

struct bluestein_data {
  int64_t n;
  dft_node* child;
  int64_t conv_length;
  void* chirp;
  void* chirp_spectrum;
};

struct task_args {
  void* destination;
  void* scratch;
  const void* source;
  dft_node* node;
};

enum class domain { complex, real };

// The range [start, start + count) of task t among T over C elements in blocks of B.
void task_range(int64_t t, int64_t T, int64_t C, int64_t B, int64_t* start, int64_t* count) {
  if (T <= 1) {
    *start = 0, *count = C;
    return;
  }
  const int64_t q = (C - 1) / B, blocks = q + 1, per = q / T + 1;
  *start = t * per * B;
  const int64_t last = blocks / per;
  const int64_t mine = t < last ? per : (t == last ? blocks - per * last : 0);
  int64_t c = mine * B;
  if (C % B != 0 && C < *start + c) c = c - B + C % B;
  *count = c < 0 ? 0 : c;
}

enum class step { prod1, memset, prod_inplace, prod2, conj1, prod_inplace_conj, conj2 };

template <class R, domain D, step S> int32_t task(int64_t t, int64_t T, void* ctx) {
  const auto* a = static_cast<const task_args*>(ctx);
  const auto* b = static_cast<const bluestein_data*>(a->node->backend_data);
  const int64_t n = b->n, M = b->conv_length, B = sizeof(R) == 8 ? 4 : 8;
  const auto* chirp = static_cast<const cx<R>*>(b->chirp);
  const auto* spec = static_cast<const cx<R>*>(b->chirp_spectrum);
  auto* scratch = static_cast<cx<R>*>(a->scratch);
  int64_t C = n, shift = 0;
  if (S == step::memset) C = M - n, shift = n;
  if (S == step::prod_inplace || S == step::prod_inplace_conj) C = M;
  if (S == step::prod2 && D == domain::real) C = n / 2 + 1;
  int64_t start, count;
  task_range(t, T, C, B, &start, &count);
  for (int64_t j = start + shift; j < start + shift + count; ++j) {
    if constexpr (S == step::prod1) {
      if constexpr (D == domain::complex) scratch[j] = mul(static_cast<const cx<R>*>(a->source)[j], chirp[j]);
      else {
        const R x = static_cast<const R*>(a->source)[j];
        scratch[j] = {x * chirp[j].re, x * chirp[j].im};
      }
    } else if constexpr (S == step::memset) {
      scratch[j] = {R(0), R(0)};
    } else if constexpr (S == step::prod_inplace) {
      scratch[j] = mul(scratch[j], spec[j]);
    } else if constexpr (S == step::prod_inplace_conj) {
      scratch[j] = mul(scratch[j], conj(spec[j]));
    } else if constexpr (S == step::prod2) {
      static_cast<cx<R>*>(a->destination)[j] = mul(scratch[j], chirp[j]);
    } else if constexpr (S == step::conj1) {
      if constexpr (D == domain::complex) scratch[j] = mul(static_cast<const cx<R>*>(a->source)[j], conj(chirp[j]));
      else {
        const auto* src = static_cast<const cx<R>*>(a->source);
        const cx<R> v = j <= n / 2 ? src[j] : conj(src[n - j]);
        scratch[j] = mul(v, conj(chirp[j]));
      }
    } else {
      const cx<R> y = mul(scratch[j], conj(chirp[j]));
      if constexpr (D == domain::complex) static_cast<cx<R>*>(a->destination)[j] = y;
      else static_cast<R*>(a->destination)[j] = y.re;
    }
  }
  return 0;
}

template <class R> int32_t child_create(dft_node** out, int64_t m) {
  return sizeof(R) == 8 ? vek_dft_qj_dfti_create_dc1d(out, m) : vek_dft_qj_dfti_create_sc1d(out, m);
}

void release(dft_node* node) {
  auto* b = static_cast<bluestein_data*>(node->backend_data);
  if (!b) return;
  if (b->child) b->child->destroy(b->child);
  if (b->chirp) vek_serv_free(b->chirp);
  vek_serv_free(b);
  node->backend_data = nullptr;
}

template <class R, domain D> int32_t compute(dft_node* node, void* in, void* out, bool forward) {
  const auto* b = static_cast<const bluestein_data*>(node->backend_data);
  dft_services* sv = node->services;
  const int64_t T = sv && sv->thread_count ? sv->thread_count() : 1;
  void* dest = node->placement == inplace ? in : out;
  vek::scratch scratch(static_cast<size_t>(b->conv_length) * sizeof(cx<R>), 4096);
  if (!scratch) return status_memory;
  task_args args{dest, scratch.get(), in, node};
  auto run = [&](dft_task f) {
    if (sv && sv->parallel_run) sv->parallel_run(T, f, &args);
    else f(0, 1, &args);
  };
  run(forward ? task<R, D, step::prod1> : task<R, D, step::conj1>);
  run(task<R, D, step::memset>);
  dft_node* child = b->child;
  if (int32_t s = child->compute_forward(child, scratch.get(), nullptr, nullptr, nullptr)) return s;
  run(forward ? task<R, D, step::prod_inplace> : task<R, D, step::prod_inplace_conj>);
  if (int32_t s = child->compute_backward(child, scratch.get(), nullptr, nullptr, nullptr)) return s;
  run(forward ? task<R, D, step::prod2> : task<R, D, step::conj2>);
  return 0;
}
template <class R, domain D> int32_t forward(dft_node* n, void* a, void* b, void*, void*) { return compute<R, D>(n, a, b, true); }
template <class R, domain D> int32_t inverse(dft_node* n, void* a, void* b, void*, void*) { return compute<R, D>(n, a, b, false); }

template <class R, domain D> int32_t commit(const dft_backend* self, dft_node* node) {
  const Iotensor& d = node->committed_dims;
  const uint64_t n = d.count > 0 ? static_cast<uint64_t>(d.items[0].length) : 0;
  if (node->complex_storage != complex_complex || node->precision != (sizeof(R) == 8 ? double_precision : single_precision) ||
      node->ordering != ordered || node->howmany != 1 || !(node->user_forward_scale == 1.0) ||
      !(node->user_backward_scale == 1.0) || node->committed_rank != 1 || d.items[0].input_stride != 1 ||
      d.items[0].output_stride != 1 || (n & (n - 1)) == 0)
    return status_decline;
  // The tasks address the arrays from their first element and write n/2 + 1 complex values on
  // the conjugate-even side: offsets, and real layouts of n reals, are not for these records.
  if (node->input_offset != 0 || node->output_offset != 0) return status_decline;
  if (D == domain::real && !(node->conjugate_even_storage == complex_complex || node->packed_format == ccs_format))
    return status_decline;
  if (node->owner != self || node->backend_data) node->uncommit(node);
  node->owner = self;
  auto* b = static_cast<bluestein_data*>(vek_serv_malloc(sizeof(bluestein_data), 64));
  if (!b) return status_memory;
  std::memset(b, 0, sizeof *b);
  node->backend_data = b;
  b->n = node->length;
  int64_t M = 1;
  while (M < 2 * b->n - 1) M <<= 1;
  b->conv_length = M;
  auto fail = [node](int32_t s) {
    release(node);
    return s;
  };
  if (int32_t s = child_create<R>(&b->child, M)) {
    b->child = nullptr;
    return fail(s);
  }
  if (int32_t s = b->child->methods->dfti_commit(b->child)) return fail(s);
  b->chirp = vek_serv_malloc(static_cast<size_t>(2 * M) * sizeof(cx<R>), 4096);
  if (!b->chirp) return fail(status_memory);
  auto* chirp = static_cast<cx<R>*>(b->chirp);
  auto* spec = chirp + M;
  b->chirp_spectrum = spec;
  const int64_t nn = b->n;
  chirp[0] = {R(1), R(0)};
  int64_t k = 1;
  for (int64_t j = 1; j < nn; ++j) {
    if constexpr (sizeof(R) == 8) {
      const double theta = (static_cast<double>(k) / static_cast<double>(nn)) * 3.141592653589793;
      vek_serv_libm_sincos(theta, &chirp[j].im, &chirp[j].re);
    } else {
      const float q = static_cast<float>(k) / static_cast<float>(nn);
      const float theta = static_cast<float>(static_cast<double>(q) * 3.141592653589793);
      vek_serv_libm_sincosf(theta, &chirp[j].im, &chirp[j].re);
    }
    k = (k + 2 * j + 1) % (2 * nn);
  }
  for (int64_t j = 1; j < nn; ++j) chirp[M - j] = chirp[j];
  for (int64_t j = nn; j <= M - nn; ++j) chirp[j] = {R(0), R(0)};
  std::memcpy(spec, chirp, static_cast<size_t>(M) * sizeof(cx<R>));
  if (int32_t s = b->child->compute_forward(b->child, spec, nullptr, nullptr, nullptr)) return fail(s);
  for (int64_t j = 0; j < M; ++j) spec[j] = {static_cast<R>(spec[j].re / static_cast<R>(M)), static_cast<R>(spec[j].im / static_cast<R>(M))};
  for (int64_t j = 0; j < M; ++j) chirp[j].im = -chirp[j].im;
  node->compute_forward = forward<R, D>;
  node->compute_backward = inverse<R, D>;
  node->commit_status = committed;
  node->nioargs = node->placement == inplace ? 1 : 2;
  return 0;
}

int32_t detach(const dft_backend* self, dft_node* node) {
  if (node->owner != self) return status_internal;
  node->compute_forward = node->compute_backward = nullptr;
  node->commit_status = not_committed;
  release(node);
  return 0;
}

}  // namespace

VEK_API const dft_backend vek_dft_qj_bluestein_z = {commit<double, domain::complex>, detach};
VEK_API const dft_backend vek_dft_qj_bluestein_c = {commit<float, domain::complex>, detach};
VEK_API const dft_backend vek_dft_qj_bluestein_d = {commit<double, domain::real>, detach};
VEK_API const dft_backend vek_dft_qj_bluestein_s = {commit<float, domain::real>, detach};
