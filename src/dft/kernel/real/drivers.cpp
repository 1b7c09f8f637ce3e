// Serial drivers of real transforms: the packed-format drivers (complex-real storage; strides and
// distances in reals on both sides) and the complex-storage drivers (the spectrum side in complex
// elements, h + 1 of them per row). Both run `howmany` transforms one after another; transforms
// that lie side by side (distance 1 on both sides, rank 1, n > 1) go to the batched paths.
//
// A strided transform is gathered into aligned scratch (the packed drivers take one block per
// transform, m = n + 2 reals in CCS and n otherwise; the complex-storage drivers one block of h + 1
// complex values per call), transformed there in place and scattered back; unit strides run the
// node's 1-D function on the user's arrays. The in-place complex-storage drivers stage the whole
// batch first whenever one transform's output could overwrite another's unread input, and hand
// the case where the real and the complex layouts coincide byte for byte to the out-of-place
// driver. The first non-zero status ends the driver; a failed transform is not scattered.
//
// Rank 2 runs one two-dimensional pass per transform (the complex storage in place through a
// staging buffer, the batch copied first when transforms could overlap); the complex storage's
// higher ranks go to nd_drivers.cpp. The packed formats stop at rank 2 (the commit refuses more;
// a node of another rank reaching the packed drivers gets 6 before anything is written).
#include "common/scratch.hpp"
#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

template <class R, way W> int32_t batched(dft_node* q, void* in, void* out, kernel_1d_fn f, int64_t howmany, void* w) {
  const int32_t d = W == way::forward ? 0 : 1;
  if constexpr (sizeof(R) == 8) return vek_dft_qj_xddft_out_mult(q, in, out, f, d, howmany, w);
  else return vek_dft_qj_xsdft_out_mult(q, in, out, f, d, howmany, w);
}

// ---- packed formats ----

template <class R, way W>
int32_t packed_plane(void* in, void* out, const int64_t* a, const int64_t* b, const int64_t* c, const int64_t* d,
                     dft_node* q, void* w) {
  return W == way::forward ? planes<R>::packed_forward(in, out, a, b, c, d, q, w)
                           : planes<R>::packed_backward(in, out, a, b, c, d, q, w);
}

template <class R, way W> int32_t packed_in(dft_node* q, void* data, int64_t howmany, void* w) {
  using F = facts<R>;
  const layout l = decode<W>(q);
  const kernel_1d_fn f = F::template fn<W>(q);
  if (q->input_distance == 1 && q->committed_rank == 1 && l.n != 1) return batched<R, W>(q, data, data, f, howmany, w);
  const int64_t read = W == way::forward ? l.n : l.places, written = W == way::forward ? l.places : l.n;
  auto* x = static_cast<unsigned char*>(data);
  for (int64_t t = 0; t < howmany; ++t, x += q->input_distance * F::rbytes) {
    if (q->committed_rank == 2) {
      const int64_t* a = &q->input_stride;
      const int64_t* b = &q->next->input_stride;
      if (const int32_t s = packed_plane<R, W>(x, x, a, b, a, b, q, w)) return s;
      continue;
    }
    if (q->committed_rank != 1) return status_unimplemented;
    if (q->input_stride == 1) {
      if (const int32_t s = f(x, x, q, w)) return s;
      continue;
    }
    vek::scratch row(static_cast<size_t>(l.places * F::rbytes), static_cast<size_t>(block_alignment()));
    if (!row) return status_memory;
    F::gather_r(read, 1, row.get(), 0, x, q->input_stride, 0);
    if (const int32_t s = f(row.get(), row.get(), q, w)) return s;
    F::scatter_r(written, 1, row.get(), 0, x, q->input_stride, 0);
  }
  return 0;
}

template <class R, way W> int32_t packed_out(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  const layout l = decode<W>(q);
  const kernel_1d_fn f = F::template fn<W>(q);
  if (q->input_distance == 1 && q->output_distance == 1 && q->committed_rank == 1 && l.n != 1)
    return batched<R, W>(q, in, out, f, howmany, w);
  const int64_t read = W == way::forward ? l.n : l.places, written = W == way::forward ? l.places : l.n;
  const int64_t is = q->input_stride, os = q->output_stride;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  for (int64_t t = 0; t < howmany; ++t, x += q->input_distance * F::rbytes, y += q->output_distance * F::rbytes) {
    if (q->committed_rank == 2) {
      if (const int32_t s = packed_plane<R, W>(x, y, &q->input_stride, &q->next->input_stride, &q->output_stride,
                                               &q->next->output_stride, q, w))
        return s;
      continue;
    }
    if (q->committed_rank != 1) return status_unimplemented;
    int32_t s;
    if (os == 1 && is == 1) {
      s = f(x, y, q, w);
    } else if (os == 1 && W == way::forward) {
      // The output is the working area: no scratch.
      F::gather_r(read, 1, y, 0, x, is, 0);
      s = f(y, y, q, w);
    } else {
      vek::scratch row(static_cast<size_t>(l.places * F::rbytes), static_cast<size_t>(block_alignment()));
      if (!row) return status_memory;
      F::gather_r(read, 1, row.get(), 0, x, is, 0);
      if (os == 1) {
        s = f(row.get(), y, q, w);  // backward: the input array is not written
      } else {
        s = f(row.get(), row.get(), q, w);
        if (s == 0) F::scatter_r(written, 1, row.get(), 0, y, os, 0);
      }
    }
    if (s) return s;
  }
  return 0;
}

// ---- complex storage ----

template <class R> int32_t rows_forward(dft_node* q, void* in, void* out, kernel_1d_fn f, int64_t howmany, void* w) {
  if constexpr (sizeof(R) == 8) return vek_dft_qj_xdzdft_out_mult(q, in, out, f, howmany, w);
  else return vek_dft_qj_xscdft_out_mult(q, in, out, f, howmany, w);
}
template <class R> int32_t rows_backward(dft_node* q, void* in, void* out, kernel_1d_fn f, int64_t howmany, void* w) {
  if constexpr (sizeof(R) == 8) return vek_dft_qj_xzddft_out_mult(q, in, out, f, howmany, w);
  else return vek_dft_qj_xcsdft_out_mult(q, in, out, f, howmany, w);
}

// Rank 2, one pass per transform from the arrays as they lie.
template <class R, way W> int32_t complex_rank2(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  const int64_t ib = W == way::forward ? F::rbytes : F::cbytes, ob = W == way::forward ? F::cbytes : F::rbytes;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  dft_node* s = q->next;
  for (int64_t t = 0; t < howmany; ++t, x += q->input_distance * ib, y += q->output_distance * ob) {
    const int32_t st = W == way::forward
                           ? planes<R>::forward(x, y, &q->input_stride, &s->input_stride, &q->output_stride, &s->output_stride, q, w)
                           : planes<R>::backward(x, y, &q->input_stride, &s->input_stride, &q->output_stride, &s->output_stride, q, w);
    if (st) return st;
  }
  return 0;
}

// Forward, real input (reals) to complex output (complex elements), the arrays distinct or the
// layouts coinciding.
template <class R> int32_t complex_forward_out(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  const int64_t n = q->length, c = n / 2 + 1, is = q->input_stride, os = q->output_stride;
  const kernel_1d_fn f = F::template fn<way::forward>(q);
  if (q->input_distance == 1 && q->output_distance == 1 && q->committed_rank == 1 && n != 1)
    return rows_forward<R>(q, in, out, f, howmany, w);
  if (howmany <= 0) return 0;
  if (q->committed_rank == 2) return complex_rank2<R, way::forward>(q, in, out, howmany, w);
  if (q->committed_rank != 1) return nd_forward<R>(q, in, out, howmany, w, false);
  const bool in_place = q->placement == inplace;
  vek::scratch row;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  for (int64_t t = 0; t < howmany; ++t, x += q->input_distance * F::rbytes, y += q->output_distance * F::cbytes) {
    int32_t s;
    if (os == 1 && is == 1) {
      s = f(x, y, q, w);
    } else if (in_place && is == 1) {
      s = f(x, x, q, w);
      if (s == 0) F::scatter_c(c, 1, x, 0, y, os, 0);
    } else if (!in_place && os == 1) {
      F::gather_r(n, 1, y, 0, x, is, 0);
      s = f(y, y, q, w);
    } else {
      if (!row) {
        row.adopt(vek_serv_allocate(static_cast<size_t>(c * F::cbytes), static_cast<size_t>(block_alignment())));
        if (!row) return status_memory;
      }
      F::gather_r(n, 1, row.get(), 0, x, is, 0);
      if (os == 1) {
        s = f(row.get(), y, q, w);
      } else {
        s = f(row.get(), row.get(), q, w);
        if (s == 0) F::scatter_c(c, 1, row.get(), 0, y, os, 0);
      }
    }
    if (s) return s;
  }
  return 0;
}

// Rank 2 in place: the out-of-place driver when the layouts coincide; otherwise the rows of each
// transform go through a staging buffer (the whole batch copied first when one transform's output
// could reach another's input).
template <class R> int32_t complex_forward_in_rank2(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  dft_node* s = q->next;
  const int64_t n1 = q->length, n2 = s->length, c = n1 / 2 + 1;
  const int64_t G = q->input_distance, H = q->output_distance;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  if (x == y && q->input_stride == 1 && q->output_stride == 1 && s->input_stride == 2 * s->output_stride && G == 2 * H)
    return complex_forward_out<R>(q, in, out, howmany, w);
  if (howmany <= 0) return 0;
  vek::scratch staging(static_cast<size_t>(c * n2 * F::cbytes), static_cast<size_t>(block_alignment()));
  if (!staging) return status_memory;
  const bool whole = howmany > 1 && (x + G * F::rbytes < y + H * F::cbytes || G < 2 * H);
  vek::scratch stage;
  int64_t A = q->input_stride, B = s->input_stride, step = G * F::rbytes;
  if (whole) {
    const int64_t l = 2 * c * n2;
    stage.adopt(vek_serv_allocate(static_cast<size_t>(howmany * l * F::rbytes), static_cast<size_t>(block_alignment())));
    if (!stage) return status_memory;
    for (int64_t t = 0; t < howmany; ++t)
      F::gather_r(n1, n2, stage.as<unsigned char>() + t * l * F::rbytes, 2 * c, x + t * G * F::rbytes, A, B);
    x = stage.as<unsigned char>(), A = 1, B = 2 * c, step = l * F::rbytes;
  }
  for (int64_t t = 0; t < howmany; ++t, x += step, y += H * F::cbytes)
    if (const int32_t st = planes<R>::forward_tmp(x, y, &A, &B, &q->output_stride, &s->output_stride, staging.get(), q, w))
      return st;
  return 0;
}

template <class R> int32_t complex_forward_in(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  const int64_t n = q->length, c = n / 2 + 1, is = q->input_stride, os = q->output_stride;
  const int64_t G = q->input_distance, H = q->output_distance;
  const kernel_1d_fn f = F::template fn<way::forward>(q);
  if (q->committed_rank == 2) return complex_forward_in_rank2<R>(q, in, out, howmany, w);
  if (q->committed_rank != 1) return nd_forward<R>(q, in, out, howmany, w, true);
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  const bool staged = G == 1 || H == 1 || x + G * F::rbytes < y + H * F::cbytes || G < 2 * H;
  if (!staged) {
    if (x == y && is == 1 && os == 1 && G == 2 * H) return complex_forward_out<R>(q, in, out, howmany, w);
    if (howmany <= 0) return 0;
    vek::scratch row(static_cast<size_t>(c * F::cbytes), static_cast<size_t>(block_alignment()));
    if (!row) return status_memory;
    for (int64_t t = 0; t < howmany; ++t, x += G * F::rbytes, y += H * F::cbytes) {
      F::gather_r(n, 1, row.get(), 0, x, is, 0);
      if (const int32_t s = f(row.get(), row.get(), q, w)) return s;
      F::scatter_c(c, 1, row.get(), 0, y, os, 0);
    }
    return 0;
  }
  if (howmany <= 0) return 0;
  // Every input is read into the stage before any output is written.
  const int64_t l = 2 * c;
  vek::scratch stage(static_cast<size_t>(howmany * l * F::rbytes), static_cast<size_t>(block_alignment()));
  if (!stage) return status_memory;
  auto* st = stage.as<unsigned char>();
  for (int64_t t = 0; t < howmany; ++t) F::gather_r(n, 1, st + t * l * F::rbytes, 0, x + t * G * F::rbytes, is, 0);
  for (int64_t t = 0; t < howmany; ++t, y += H * F::cbytes) {
    unsigned char* row = st + t * l * F::rbytes;
    if (const int32_t s = f(row, row, q, w)) return s;
    F::scatter_c(c, 1, row, 0, y, os, 0);
  }
  return 0;
}

// Backward, complex input (complex elements) to real output (reals).
template <class R> int32_t complex_backward_out(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  const int64_t n = q->length, c = n / 2 + 1, is = q->input_stride, os = q->output_stride;
  const kernel_1d_fn f = F::template fn<way::backward>(q);
  if (q->input_distance == 1 && q->output_distance == 1 && q->committed_rank == 1 && n != 1)
    return rows_backward<R>(q, in, out, f, howmany, w);
  if (howmany <= 0) return 0;
  if (q->committed_rank == 2) return complex_rank2<R, way::backward>(q, in, out, howmany, w);
  if (q->committed_rank != 1) return nd_backward<R>(q, in, out, howmany, w);
  const bool in_place = q->placement == inplace;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  for (int64_t t = 0; t < howmany; ++t, x += q->input_distance * F::cbytes, y += q->output_distance * F::rbytes) {
    int32_t s;
    if (is == 1 && os == 1) {
      s = f(x, y, q, w);
    } else if (in_place && is == 1) {
      s = f(x, x, q, w);
      if (s == 0) F::scatter_r(n, 1, x, 0, y, os, 0);
    } else if (in_place && os == 1) {
      F::gather_c(c, 1, y, 0, x, is, 0);
      s = f(y, y, q, w);
    } else {
      vek::scratch row(static_cast<size_t>(c * F::cbytes), static_cast<size_t>(block_alignment()));
      if (!row) return status_memory;
      F::gather_c(c, 1, row.get(), 0, x, is, 0);
      if (os == 1) {
        s = f(row.get(), y, q, w);
      } else {
        s = f(row.get(), row.get(), q, w);
        if (s == 0) F::scatter_r(n, 1, row.get(), 0, y, os, 0);
      }
    }
    if (s) return s;
  }
  return 0;
}

// Rank 2 in place: the arrays as they lie when the layouts coincide, or for one transform that
// works through its own work array; otherwise the batch is copied first.
template <class R> int32_t complex_backward_in_rank2(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  dft_node* s = q->next;
  const int64_t n1 = q->length, n2 = s->length, c = n1 / 2 + 1;
  const int64_t G = q->input_distance, H = q->output_distance;
  const bool coincide = in == out && q->input_stride == 1 && q->output_stride == 1 &&
                        s->output_stride == 2 * s->input_stride && H == 2 * G;
  // One transform with its own work array (C other than 1) reads its input before writing.
  if (coincide || (howmany <= 1 && q->output_stride != 1)) return complex_backward_out<R>(q, in, out, howmany, w);
  const int64_t l = c * n2 * F::cbytes;
  vek::scratch stage(static_cast<size_t>(howmany * l), static_cast<size_t>(block_alignment()));
  if (!stage) return status_memory;
  auto* st = stage.as<unsigned char>();
  auto* x = static_cast<unsigned char*>(in);
  for (int64_t t = 0; t < howmany; ++t) F::gather_c(c, n2, st + t * l, c, x + t * G * F::cbytes, q->input_stride, s->input_stride);
  const int64_t A = 1, B = c;
  auto* y = static_cast<unsigned char*>(out);
  for (int64_t t = 0; t < howmany; ++t, y += H * F::rbytes)
    if (const int32_t r = planes<R>::backward(st + t * l, y, &A, &B, &q->output_stride, &s->output_stride, q, w)) return r;
  return 0;
}

// In place: the out-of-place driver when the layouts coincide (same address, unit strides, the
// real distance twice the complex one); otherwise the batch is staged, so no output overwrites an
// input still to be read.
template <class R> int32_t complex_backward_in(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  const int64_t n = q->length, c = n / 2 + 1, is = q->input_stride, os = q->output_stride;
  const int64_t G = q->input_distance, H = q->output_distance;
  if (q->committed_rank == 2) return complex_backward_in_rank2<R>(q, in, out, howmany, w);
  if (q->committed_rank != 1) return nd_backward<R>(q, in, out, howmany, w);
  if (in == out && is == 1 && os == 1 && H == 2 * G) return complex_backward_out<R>(q, in, out, howmany, w);
  if (howmany <= 0) return 0;
  const kernel_1d_fn f = F::template fn<way::backward>(q);
  const int64_t l = c * F::cbytes;
  vek::scratch stage(static_cast<size_t>(howmany * l), static_cast<size_t>(block_alignment()));
  if (!stage) return status_memory;
  auto* st = stage.as<unsigned char>();
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  for (int64_t t = 0; t < howmany; ++t) F::gather_c(c, 1, st + t * l, 0, x + t * G * F::cbytes, is, 0);
  for (int64_t t = 0; t < howmany; ++t, y += H * F::rbytes) {
    unsigned char* row = st + t * l;
    if (const int32_t s = f(row, row, q, w)) return s;
    F::scatter_r(n, 1, row, 0, y, os, 0);
  }
  return 0;
}

}  // namespace

#define VEK_REAL_PACKED_DRIVERS(p, R)                                                                              \
  VEK_API int32_t vek_dft_qj_x##p##forward(dft_node* q, void* d, int64_t h, void* w) {                             \
    return packed_in<R, way::forward>(q, d, h, w);                                                                 \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_x##p##backward(dft_node* q, void* d, int64_t h, void* w) {                            \
    return packed_in<R, way::backward>(q, d, h, w);                                                                \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_x##p##forward_out(dft_node* q, void* i, void* o, int64_t h, void* w) {                \
    return packed_out<R, way::forward>(q, i, o, h, w);                                                             \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_x##p##backward_out(dft_node* q, void* i, void* o, int64_t h, void* w) {               \
    return packed_out<R, way::backward>(q, i, o, h, w);                                                            \
  }
VEK_REAL_PACKED_DRIVERS(d, double)
VEK_REAL_PACKED_DRIVERS(s, float)
#undef VEK_REAL_PACKED_DRIVERS

#define VEK_REAL_COMPLEX_DRIVERS(fwd, bwd, R)                                                                      \
  VEK_API int32_t vek_dft_qj_x##fwd##forward(dft_node* q, void* i, void* o, int64_t h, void* w) {                  \
    return complex_forward_in<R>(q, i, o, h, w);                                                                   \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_x##fwd##forward_out(dft_node* q, void* i, void* o, int64_t h, void* w) {              \
    return complex_forward_out<R>(q, i, o, h, w);                                                                  \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_x##bwd##backward(dft_node* q, void* i, void* o, int64_t h, void* w) {                 \
    return complex_backward_in<R>(q, i, o, h, w);                                                                  \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_x##bwd##backward_out(dft_node* q, void* i, void* o, int64_t h, void* w) {             \
    return complex_backward_out<R>(q, i, o, h, w);                                                                 \
  }
VEK_REAL_COMPLEX_DRIVERS(dz, zd, double)
VEK_REAL_COMPLEX_DRIVERS(sc, cs, float)
#undef VEK_REAL_COMPLEX_DRIVERS
