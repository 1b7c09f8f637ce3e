// The backend records of the parallel large one-dimensional real transform, first in each
// precision's real one-dimensional list, and the tasks that compute a node they take.
//
// A taken node keeps its private record in `backend_data`: the split n = n1 * n2, the half
// twiddles exp(-i*pi*j/n1), the chirp table (entry n2 + k holds exp(-i*pi*k*k/(2n)) for
// -n2 < k < n2 + n1) and the primitives' real transforms of length n2 (one per direction) and
// complex transform of length n1, all unscaled.
//
// The forward transform runs on all the node's threads (at most 256), which meet at the spin
// barrier: the input read as an n2 x n1 matrix is transposed into n1 rows, each row gets its real
// transform in the Perm layout, the h = n2/2 pairs of the rows are transposed into h columns of
// n1 values, each column is twiddled by two chirp entries and transformed (rows k and h - k
// together, their halves interlaced so that D(k, p) = X_(k + h*p)), and D transposed is the Perm
// layout of the whole transform; CCS and CCE then move X_(n/2) from place 1 to place n. The
// backward transform runs the same steps in reverse with the conjugate twiddles. When the
// matrices are square and the arrays 64-byte aligned, in-place blocked transpositions replace the
// out-of-place ones. Each step of a thread writes only its own rows, columns or block rows, so the
// result depends neither on the thread count nor on the path.
//
// Failures: every thread takes its buffers first and records its status; after the first barrier
// all threads see every status and, when one failed, all leave together without touching the
// data (answer 1). A failing primitive transform is recorded as 7 and the thread goes on, so it
// passes every barrier; the answer is the lowest thread's non-zero status, and no scaling runs
// after a failure.
#include "dft/kernel/real/par_1d.hpp"

#include <cstring>

#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/prim.hpp"
#include "dft/kernel/real/par_1d_barrier.hpp"

// The bridge's accessors of the primitives' real transforms (bridge.cpp defines them).
namespace vek::dft::prim {
init_fn zq_zorsDFTInitAlloc_R_64f();
init_fn zq_zorsDFTInitAlloc_R_32f();
size_fn zq_zorsDFTGetBufSize_R_64f();
size_fn zq_zorsDFTGetBufSize_R_32f();
free_fn zq_zorsDFTFree_R_64f();
free_fn zq_zorsDFTFree_R_32f();
real_fn zq_zorsDFTFwd_RToPerm_64f();
real_fn zq_zorsDFTInv_PermToR_64f();
real_fn zq_zorsDFTFwd_RToPerm_32f();
real_fn zq_zorsDFTInv_PermToR_32f();
}  // namespace vek::dft::prim

extern "C" {
void vek_trans_qj_vek_domatcopy(char, char, uint64_t, uint64_t, double, const double*, uint64_t, double*, uint64_t);
void vek_trans_qj_vek_somatcopy(char, char, uint64_t, uint64_t, float, const float*, uint64_t, float*, uint64_t);
void vek_trans_qj_vek_zomatcopy(char, char, uint64_t, uint64_t, vek_complex16, const vek_complex16*, uint64_t,
                                vek_complex16*, uint64_t);
void vek_trans_qj_vek_comatcopy(char, char, uint64_t, uint64_t, vek_complex8, const vek_complex8*, uint64_t,
                                vek_complex8*, uint64_t);
}

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

namespace prim = vek::dft::prim;

template <class R> using cplx = vek::complex_t<R>;

// ---- the primitives and transpositions of one precision ----
template <class F, class... A> int32_t call(F f, A... a) { return f ? f(a...) : -17; }

template <class R> struct ops {
  static constexpr bool single = sizeof(R) == 4;
  static int32_t real_init(void** spec, uint64_t n, int32_t* bytes) {
    int32_t s = call(single ? prim::zq_zorsDFTInitAlloc_R_32f() : prim::zq_zorsDFTInitAlloc_R_64f(), spec,
                     static_cast<int32_t>(n), 8, 0);
    if (s != 0) return s;
    *bytes = 0;
    return call(single ? prim::zq_zorsDFTGetBufSize_R_32f() : prim::zq_zorsDFTGetBufSize_R_64f(),
                static_cast<const void*>(*spec), bytes);
  }
  static void real_free(void* spec) { call(single ? prim::zq_zorsDFTFree_R_32f() : prim::zq_zorsDFTFree_R_64f(), spec); }
  // One row of n2 reals in place.
  static int32_t real_run(bool forward, R* row, const void* spec, void* work) {
    prim::real_fn f = single ? (forward ? prim::zq_zorsDFTFwd_RToPerm_32f() : prim::zq_zorsDFTInv_PermToR_32f())
                             : (forward ? prim::zq_zorsDFTFwd_RToPerm_64f() : prim::zq_zorsDFTInv_PermToR_64f());
    return call(f, static_cast<const void*>(row), static_cast<void*>(row), spec, work);
  }
  // One row of n1 complex values in place.
  static int32_t complex_run(bool forward, cplx<R>* row, const void* spec, void* work) {
    return prim::single_run(single, forward, row, row, spec, work);
  }
  // b (cols x rows, leading dimension ldb) = transpose of a (rows x cols, leading dimension lda).
  static void transpose_real(uint64_t rows, uint64_t cols, const R* a, uint64_t lda, R* b, uint64_t ldb) {
    if constexpr (single) vek_trans_qj_vek_somatcopy('R', 'T', rows, cols, 1.0f, a, lda, b, ldb);
    else vek_trans_qj_vek_domatcopy('R', 'T', rows, cols, 1.0, a, lda, b, ldb);
  }
  static void transpose_complex(uint64_t rows, uint64_t cols, const cplx<R>* a, uint64_t lda, cplx<R>* b,
                                uint64_t ldb) {
    if constexpr (single) vek_trans_qj_vek_comatcopy('R', 'T', rows, cols, vek_complex8{1.0f, 0.0f}, a, lda, b, ldb);
    else vek_trans_qj_vek_zomatcopy('R', 'T', rows, cols, vek_complex16{1.0, 0.0}, a, lda, b, ldb);
  }
};

// ---- the private record ----
template <class R> struct par_1d_data {
  int32_t saved_packed_format;  // the layout of the conjugate-even side: CCS, Perm or CCE
  int32_t saved_placement;
  uint64_t n1, n2;
  cplx<R>* half_twiddles;
  cplx<R>* chirp;  // table start; its centre is entry n2
  void* row_spec_forward;
  void* row_spec_backward;
  void* column_spec;
  int32_t column_work_bytes;
  int32_t row_work_bytes_forward;
  int32_t row_work_bytes_backward;
};

template <class R> void release_record(dft_node* node) {
  auto* d = static_cast<par_1d_data<R>*>(node->backend_data);
  if (!d) return;
  if (d->half_twiddles) vek_serv_free(d->half_twiddles);
  d->half_twiddles = nullptr;
  if (d->chirp) vek_serv_free(d->chirp);
  d->chirp = nullptr;
  if (d->row_spec_forward) ops<R>::real_free(d->row_spec_forward);
  d->row_spec_forward = nullptr;
  if (d->row_spec_backward) ops<R>::real_free(d->row_spec_backward);
  d->row_spec_backward = nullptr;
  if (d->column_spec) prim::single_free(ops<R>::single, d->column_spec);
  d->column_spec = nullptr;
  vek_serv_free(d);
  node->backend_data = nullptr;
}

template <class R> int32_t build_record(dft_node* node) {
  using C = cplx<R>;
  auto* d = static_cast<par_1d_data<R>*>(vek_serv_malloc(sizeof(par_1d_data<R>), 256));
  if (!d) return status_memory;
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  node->backend_data = d;
  // Complex storage of the conjugate-even side is the CCS layout whatever packed_format says.
  d->saved_packed_format = node->conjugate_even_storage == complex_complex ? ccs_format : node->packed_format;
  d->saved_placement = node->placement;
  const uint64_t n = static_cast<uint64_t>(node->committed_dims.items[0].length);
  const par_1d_split s = par_1d_factor(n);
  d->n1 = s.n1, d->n2 = s.n2;
  auto fail = [node](int32_t status) {
    release_record<R>(node);
    return status;
  };
  d->half_twiddles = static_cast<C*>(vek_serv_malloc(d->n1 * sizeof(C), 256));
  if (!d->half_twiddles) return fail(status_memory);
  for (uint64_t j = 0; j < d->n1; ++j) {
    const double a = M_PI * static_cast<double>(j) / static_cast<double>(d->n1);
    d->half_twiddles[j] = C{static_cast<R>(std::cos(a)), static_cast<R>(-std::sin(a))};
  }
  const uint64_t entries = 2 * d->n2 + d->n1 + 1;
  d->chirp = static_cast<C*>(vek_serv_malloc(entries * sizeof(C), 256));
  if (!d->chirp) return fail(status_memory);
  C* c = d->chirp + d->n2;
  d->chirp[0] = C{R(0), R(0)};  // never read
  d->chirp[entries - 1] = C{R(0), R(0)};
  c[0] = C{R(1), R(0)};
  for (uint64_t k = 1; k < d->n2 + d->n1; ++k) {
    R e[2];
    par_1d_chirp_entry<R>(k, n, e);
    c[k] = C{e[0], e[1]};
    if (k < d->n2) c[-static_cast<int64_t>(k)] = c[k];
  }
  if (int32_t st = ops<R>::real_init(&d->row_spec_forward, d->n2, &d->row_work_bytes_forward))
    return fail(vek_dft_qj_transfer_zor_vek_error(st));
  if (int32_t st = ops<R>::real_init(&d->row_spec_backward, d->n2, &d->row_work_bytes_backward))
    return fail(vek_dft_qj_transfer_zor_vek_error(st));
  if (int32_t st = prim::single_init(ops<R>::single, &d->column_spec, static_cast<int32_t>(d->n1), 8,
                                     &d->column_work_bytes))
    return fail(vek_dft_qj_transfer_zor_vek_error(st));
  return 0;
}

// ---- shares ----
struct share {
  uint64_t first, count;
};

// count items in contiguous blocks; the first count mod nthr threads take one more.
share share_of(uint64_t count, uint64_t nthr, uint64_t t) {
  const uint64_t q = count / nthr, r = count % nthr;
  return t < r ? share{t * (q + 1), q + 1} : share{t * q + r, q};
}

// The forward pairs: the extra pairs go to the last threads (thread 0 also does rows 0 and h/2).
share pairs_forward(uint64_t pairs, uint64_t nthr, uint64_t t) {
  const uint64_t o = pairs / nthr, e = pairs % nthr;
  return t < nthr - e ? share{t * o, o} : share{t * o + (t - nthr + e), o + 1};
}

// ---- one run ----
template <class R> struct task_context {
  dft_node* node;
  const par_1d_data<R>* d;
  R* input;
  R* output;
  cplx<R>* scratch;  // (h + 1) * n1 complex values
  // Per thread: whether it took its buffers (written before the first barrier only, read by all
  // after it), then the status of its transforms (written by the thread alone).
  int32_t buffers[par_1d_max_threads];
  int32_t status[par_1d_max_threads];
};

bool aligned64(const void* p) { return reinterpret_cast<uintptr_t>(p) % 64 == 0; }

// The buffers of one thread: the primitives' work area (on the stack up to 8192 bytes) and two
// rows of n1 complex values.
template <class R> struct thread_buffers {
  alignas(128) unsigned char stack_work[8192];
  void* heap_work = nullptr;
  void* rows = nullptr;
  void* work = nullptr;
  cplx<R>* a = nullptr;
  cplx<R>* b = nullptr;

  bool take(uint64_t work_bytes, uint64_t n1) {
    if (work_bytes <= sizeof stack_work) work = stack_work;
    else work = heap_work = vek_serv_allocate(work_bytes, 128);
    rows = vek_serv_allocate(2 * n1 * sizeof(cplx<R>), 128);
    a = static_cast<cplx<R>*>(rows);
    b = a + n1;
    return work && rows;
  }
  ~thread_buffers() {
    if (heap_work) vek_serv_deallocate(heap_work);
    if (rows) vek_serv_deallocate(rows);
  }
};

// Keeps the first non-zero status of a thread; a failing primitive counts as an internal error.
struct first_status {
  int32_t& slot;
  void note(int32_t primitive_status) {
    if (primitive_status != 0 && slot == 0) slot = status_internal;
  }
};

// Twiddle, column transform and reorder of this thread's rows of the h x n1 source into the
// destination (which may be the source: every row is read before it is written).
template <class R>
void step345(const par_1d_data<R>& d, uint64_t nthr, uint64_t t, thread_buffers<R>& buf, first_status& st,
             const cplx<R>* src, cplx<R>* dst) {
  using C = cplx<R>;
  const uint64_t n1 = d.n1, h = d.n2 / 2;
  const C* chirp = d.chirp + d.n2;
  C* a = buf.a;
  C* b = buf.b;
  auto fwd = [&](C* row) { st.note(ops<R>::complex_run(true, row, d.column_spec, buf.work)); };
  if (t == 0) {
    for (uint64_t j = 0; j < n1; ++j) {
      a[j] = C{src[j].re, R(0)};
      b[j] = vek::mul(d.half_twiddles[j], src[j].im);
    }
    fwd(a);
    fwd(b);
    for (uint64_t m = 0; m < n1 / 2; ++m) dst[2 * m] = a[m], dst[2 * m + 1] = b[m];
    if (n1 % 2 != 0) dst[n1 - 1] = vek::conj(a[(n1 + 1) / 2]);
    dst[0].im = n1 % 2 == 0 ? a[n1 / 2].re : b[(n1 - 1) / 2].re;
    if (h % 2 == 0) {
      const uint64_t v = h / 2;
      par_1d_twiddle_row(a, src + v * n1, chirp + v, chirp - v, n1);
      fwd(a);
      par_1d_interlace(dst + v * n1, a, a, n1);
    }
  }
  const share p = pairs_forward((h - 1) / 2, nthr, t);
  for (uint64_t k = p.first + 1; k <= p.first + p.count; ++k) {
    const uint64_t l = h - k;
    par_1d_twiddle_row(a, src + k * n1, chirp + k, chirp - k, n1);
    fwd(a);
    par_1d_twiddle_row(b, src + l * n1, chirp + l, chirp - l, n1);
    fwd(b);
    par_1d_interlace(dst + k * n1, a, b, n1);
    par_1d_interlace(dst + l * n1, b, a, n1);
  }
}

// The inverse of step345 with the conjugate twiddles.
template <class R>
void step345_inv(const par_1d_data<R>& d, uint64_t nthr, uint64_t t, thread_buffers<R>& buf, first_status& st,
                 cplx<R>* dst, const cplx<R>* src) {
  using C = cplx<R>;
  const uint64_t n1 = d.n1, h = d.n2 / 2;
  const C* chirp = d.chirp + d.n2;
  C* a = buf.a;
  C* b = buf.b;
  auto inv = [&](C* row) { st.note(ops<R>::complex_run(false, row, d.column_spec, buf.work)); };
  const share p = share_of((h - 1) / 2, nthr, t);
  for (uint64_t k = p.first + 1; k <= p.first + p.count; ++k) {
    const uint64_t l = h - k;
    par_1d_deinterlace(src + k * n1, a, b, n1);
    par_1d_deinterlace(src + l * n1, b, a, n1);
    inv(a);
    par_1d_twiddle_row(dst + k * n1, a, chirp - k, chirp + k, n1);
    inv(b);
    par_1d_twiddle_row(dst + l * n1, b, chirp - l, chirp + l, n1);
  }
  if (t != 0) return;
  if (h % 2 == 0) {
    const uint64_t v = h / 2;
    par_1d_deinterlace(src + v * n1, a, a, n1);
    inv(a);
    par_1d_twiddle_row(dst + v * n1, a, chirp - v, chirp + v, n1);
  }
  a[0] = C{src[0].re, R(0)};
  b[0] = src[1];
  if (n1 % 2 == 0) {
    a[n1 / 2] = C{src[0].im, R(0)};
  } else {
    const uint64_t c = (n1 - 1) / 2;
    b[c] = C{src[0].im, R(0)};
  }
  for (uint64_t m = 1; 2 * m < n1; ++m) a[m] = src[2 * m], a[n1 - m] = vek::conj(src[2 * m]);
  for (uint64_t m = 0; m < n1 / 2; ++m) b[m] = src[2 * m + 1], b[n1 - 1 - m] = vek::conj(src[2 * m + 1]);
  inv(a);
  inv(b);
  for (uint64_t j = 0; j < n1; ++j) dst[j] = C{a[j].re, vek::mul_conj(d.half_twiddles[j], b[j]).re};
}

// Takes the buffers, publishes the status and passes the first barrier; true when every thread
// has its buffers (the same answer on every thread).
template <class R>
bool start(task_context<R>& x, thread_buffers<R>& buf, uint64_t work_bytes, int64_t* counters, int64_t t,
           int64_t nthr) {
  x.buffers[t] = buf.take(work_bytes, x.d->n1) ? 0 : status_memory;
  par_1d_barrier(counters, t, nthr);
  for (int64_t i = 0; i < nthr; ++i)
    if (x.buffers[i] != 0) return false;
  return true;
}

template <class R> bool square_path(const par_1d_data<R>& d, const void* array, const void* scratch, int64_t nthr) {
  constexpr uint64_t B = 64 / (2 * sizeof(R));
  return d.n1 == d.n2 / 2 && aligned64(array) && aligned64(scratch) && d.n1 % B == 0 &&
         (d.n1 / B) % static_cast<uint64_t>(nthr) == 0;
}

template <class R> int32_t forward_task(void* token, int64_t ithr, int64_t nthr, void* context) {
  using C = cplx<R>;
  auto& x = *static_cast<task_context<R>*>(context);
  auto* counters = static_cast<int64_t*>(token);
  const par_1d_data<R>& d = *x.d;
  thread_buffers<R> buf;
  const uint64_t work_bytes = static_cast<uint64_t>(
      d.column_work_bytes > d.row_work_bytes_forward ? d.column_work_bytes : d.row_work_bytes_forward);
  if (!start(x, buf, work_bytes, counters, ithr, nthr)) return 0;
  first_status st{x.status[ithr]};
  const uint64_t n1 = d.n1, n2 = d.n2, h = n2 / 2, n = n1 * n2;
  const uint64_t T = static_cast<uint64_t>(nthr), t = static_cast<uint64_t>(ithr);
  const share rows = share_of(n1, T, t);
  const R* in = x.input;
  R* out = x.output;
  C* outc = reinterpret_cast<C*>(out);
  C* sc = x.scratch;
  R* sr = reinterpret_cast<R*>(sc);
  auto row_transforms = [&](R* w) {
    for (uint64_t j = rows.first; j < rows.first + rows.count; ++j)
      st.note(ops<R>::real_run(true, w + j * n2, d.row_spec_forward, buf.work));
  };
  if (square_path(d, out, sc, nthr)) {
    R* w = d.saved_placement == inplace ? sr : out;
    ops<R>::transpose_real(n2, rows.count, in + rows.first, n1, w + rows.first * n2, n2);
    row_transforms(w);
    par_1d_barrier(counters, ithr, nthr);
    par_1d_transpose_square<R>(n1, w, nthr, ithr);
    par_1d_barrier(counters, ithr, nthr);
    step345(d, T, t, buf, st, reinterpret_cast<C*>(w), outc);
    par_1d_barrier(counters, ithr, nthr);
    par_1d_transpose_square<R>(n1, out, nthr, ithr);
  } else {
    ops<R>::transpose_real(n2, rows.count, in + rows.first, n1, sr + rows.first * n2, n2);
    row_transforms(sr);
    par_1d_barrier(counters, ithr, nthr);
    ops<R>::transpose_complex(rows.count, h, sc + rows.first * h, h, outc + rows.first, n1);
    par_1d_barrier(counters, ithr, nthr);
    step345(d, T, t, buf, st, outc, sc);
    par_1d_barrier(counters, ithr, nthr);
    ops<R>::transpose_complex(h, rows.count, sc + rows.first, n1, outc + rows.first * h, h);
  }
  // Element 0 of the result is in thread 0's share on both paths; places n and n + 1 lie beyond
  // the matrix.
  if (ithr == 0 && d.saved_packed_format != perm_format) {
    out[n] = out[1];
    out[n + 1] = R(0);
    out[1] = R(0);
  }
  return 0;
}

template <class R> int32_t backward_task(void* token, int64_t ithr, int64_t nthr, void* context) {
  using C = cplx<R>;
  auto& x = *static_cast<task_context<R>*>(context);
  auto* counters = static_cast<int64_t*>(token);
  const par_1d_data<R>& d = *x.d;
  thread_buffers<R> buf;
  const uint64_t work_bytes = static_cast<uint64_t>(
      d.column_work_bytes > d.row_work_bytes_backward ? d.column_work_bytes : d.row_work_bytes_backward);
  if (!start(x, buf, work_bytes, counters, ithr, nthr)) return 0;
  first_status st{x.status[ithr]};
  const uint64_t n1 = d.n1, n2 = d.n2, h = n2 / 2, n = n1 * n2;
  const uint64_t T = static_cast<uint64_t>(nthr), t = static_cast<uint64_t>(ithr);
  const share rows = share_of(n1, T, t);
  R* in = x.input;
  C* inc = reinterpret_cast<C*>(in);
  R* out = x.output;
  C* outc = reinterpret_cast<C*>(out);
  C* sc = x.scratch;
  R* sr = reinterpret_cast<R*>(sc);
  const bool ccs = d.saved_packed_format != perm_format;
  if (d.saved_placement == inplace && square_path(d, in, sc, nthr)) {
    // X_(n/2) moves to place 1, inside the diagonal block of thread 0.
    if (ithr == 0 && ccs) in[1] = in[n];
    par_1d_transpose_square<R>(n1, in, nthr, ithr);
    par_1d_barrier(counters, ithr, nthr);
    step345_inv(d, T, t, buf, st, sc, inc);
    par_1d_barrier(counters, ithr, nthr);
    par_1d_transpose_square<R>(n1, sr, nthr, ithr);
  } else {
    ops<R>::transpose_complex(rows.count, h, inc + rows.first * h, h, sc + rows.first, n1);
    if (ithr == 0 && ccs) sc[0].im = in[n];
    par_1d_barrier(counters, ithr, nthr);
    step345_inv(d, T, t, buf, st, outc, sc);
    par_1d_barrier(counters, ithr, nthr);
    ops<R>::transpose_complex(h, rows.count, outc + rows.first, n1, sc + rows.first * h, h);
  }
  par_1d_barrier(counters, ithr, nthr);
  for (uint64_t j = rows.first; j < rows.first + rows.count; ++j)
    st.note(ops<R>::real_run(false, sr + j * n2, d.row_spec_backward, buf.work));
  ops<R>::transpose_real(rows.count, n2, sr + rows.first * n2, n2, out + rows.first, n1);
  return 0;
}

// The scale tasks: the forward result holds n + 1 reals when it is CCS (X_(n/2) at place n),
// else n; the backward result n. Each thread its contiguous share, in double precision.
template <class R, bool Forward> int32_t scale_task(int64_t ithr, int64_t nthr, void* context) {
  auto& x = *static_cast<task_context<R>*>(context);
  const par_1d_data<R>& d = *x.d;
  const uint64_t n = d.n1 * d.n2;
  const uint64_t count = Forward && d.saved_packed_format != perm_format ? n + 1 : n;
  const double factor = Forward ? x.node->forward_scale : x.node->backward_scale;
  const share s = share_of(count, static_cast<uint64_t>(nthr), static_cast<uint64_t>(ithr));
  R* out = x.output;
  for (uint64_t i = s.first; i < s.first + s.count; ++i) out[i] = static_cast<R>(static_cast<double>(out[i]) * factor);
  return 0;
}

template <class R, bool Forward> int32_t compute(dft_node* node, void* a, void* b, void*, void*) {
  const auto* d = static_cast<const par_1d_data<R>*>(node->backend_data);
  const uint64_t n1 = d->n1, h = d->n2 / 2;
  void* block = vek_serv_allocate((h + 1) * n1 * sizeof(cplx<R>), 256);
  if (!block) return status_memory;
  task_context<R> x{};
  x.node = node;
  x.d = d;
  x.input = static_cast<R*>(a);
  x.output = d->saved_placement == inplace ? static_cast<R*>(a) : static_cast<R*>(b);
  x.scratch = static_cast<cplx<R>*>(block);
  dft_services* sv = node->services;
  int64_t T = node->threads < 1 ? 1 : node->threads;
  if (T > par_1d_max_threads) T = par_1d_max_threads;
  dft_barrier_task task = Forward ? forward_task<R> : backward_task<R>;
  if (T > 1 && sv && sv->parallel_run_barrier) {
    sv->parallel_run_barrier(T, task, &x);
  } else {
    T = 1;
    int64_t counter[8] = {};
    task(counter, 0, 1, &x);
  }
  int32_t answer = 0;
  for (int64_t t = 0; t < T && answer == 0; ++t) answer = x.buffers[t];
  for (int64_t t = 0; t < T && answer == 0; ++t) answer = x.status[t];
  const double factor = Forward ? node->forward_scale : node->backward_scale;
  if (answer == 0 && (factor != 1.0 || std::isnan(factor))) {
    if (sv && sv->parallel_run) sv->parallel_run(T, scale_task<R, Forward>, &x);
    else scale_task<R, Forward>(0, 1, &x);
  }
  vek_serv_deallocate(block);
  return answer;
}

template <class R> int32_t commit(const dft_backend* self, dft_node* node) {
  const int32_t answer = par_1d_acceptance<R>(*node);
  if (answer != 0) return answer;
  if (node->owner != self) node->uncommit(node);
  node->owner = self;
  if (node->backend_data) node->uncommit(node);
  if (int32_t s = build_record<R>(node)) {
    release_record<R>(node);
    return s;
  }
  node->compute_backward = compute<R, false>;
  node->compute_forward = compute<R, true>;
  node->commit_status = committed;
  node->nioargs = node->placement == inplace ? 1 : 2;
  return 0;
}

template <class R> int32_t detach(const dft_backend* self, dft_node* node) {
  if (node->owner != self) return status_internal;
  node->compute_backward = nullptr;
  node->compute_forward = nullptr;
  node->commit_status = not_committed;
  release_record<R>(node);
  return 0;
}

}  // namespace

VEK_API const dft_backend vek_dft_qj_par_1d_r2c_d = {commit<double>, detach<double>};
VEK_API const dft_backend vek_dft_qj_par_1d_r2c_s = {commit<float>, detach<float>};
