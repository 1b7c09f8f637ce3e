// Real transforms of rank 3 and above in the complex storage, on one thread (the complex-storage
// drivers hand them here).
//
// Forward: the two-dimensional pass on every plane of dimensions 0 and 1 (one per index tuple of
// dimensions 2 .. r-1), then for each dimension I >= 2 (skipping length 1) the batched complex
// forward transforms along I over the c columns of every line. In place the real input is first
// copied into a dense stage (the whole batch when several transforms could overlap), so no output
// overwrites input still to be read; when the real and the complex layouts coincide byte for byte
// the out-of-place order runs on the array itself.
// Backward: the spectrum is copied into a dense temporary (c values along dimension 0), the
// complex backward transforms along dimensions r-1 .. 2 run there, then the two-dimensional
// backward pass takes every plane from the temporary to the output. The input is never written.
//
// Everything moves elements only; the first non-zero status ends the driver; blocks are released
// on every path.
#include "common/scratch.hpp"
#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace vek::dft::real {

constexpr int max_rank = 32;

// The chain of one descriptor: lengths, nodes, strides on both sides.
struct chain {
  int r = 0;
  dft_node* node[max_rank];
  int64_t n[max_rank];
  int64_t is[max_rank], os[max_rank];
  bool read(dft_node* q) {
    r = q->committed_rank;
    if (r > max_rank || r < 1) return false;
    dft_node* p = q;
    for (int k = 0; k < r; ++k, p = p->next) {
      if (!p) return false;
      node[k] = p, n[k] = p->length, is[k] = p->input_stride, os[k] = p->output_stride;
    }
    return true;
  }
};

// Calls f(a, b) for every index tuple of the dimensions d with skip[d] false, from `first` on, a
// and b the offsets along the two stride arrays; the first non-zero answer ends the walk.
template <class F>
int32_t for_each_tuple(const chain& ch, int first, const bool* skip, const int64_t* sa, const int64_t* sb, F f) {
  int64_t idx[max_rank] = {};
  int64_t a = 0, b = 0;
  for (;;) {
    if (const int32_t s = f(a, b)) return s;
    int k = first;
    for (; k < ch.r; ++k) {
      if (skip[k]) continue;
      if (++idx[k] < ch.n[k]) {
        a += sa[k], b += sb[k];
        break;
      }
      a -= sa[k] * (ch.n[k] - 1), b -= sb[k] * (ch.n[k] - 1);
      idx[k] = 0;
    }
    if (k == ch.r) return 0;
  }
}

// One forward transform from real strides `is` to complex strides `os`.
template <class R> int32_t forward_one(const chain& ch, unsigned char* x, unsigned char* y, const int64_t* is, const int64_t* os, void* w) {
  using F = facts<R>;
  const int64_t c = ch.n[0] / 2 + 1;
  bool skip[max_rank] = {true, true};
  if (const int32_t s = for_each_tuple(ch, 2, skip, is, os, [&](int64_t a, int64_t b) {
        return planes<R>::forward(x + a * F::rbytes, y + b * F::cbytes, &is[0], &is[1], &os[0], &os[1], ch.node[0], w);
      }))
    return s;
  for (int I = 2; I < ch.r; ++I) {
    if (ch.n[I] == 1) continue;
    bool other[max_rank] = {};
    other[0] = other[I] = true;
    dft_node* q = ch.node[I];
    if (const int32_t s = for_each_tuple(ch, 1, other, os, os, [&](int64_t b, int64_t) {
          return F::columns(y + b * F::cbytes, os[I], F::template cfn<way::forward>(q), q, c, os[0], F::column_exponent, w);
        }))
      return s;
  }
  return 0;
}

// Dense strides of a stage: element stride 1 along dimension 0 (whose rows hold `row` elements),
// then the products of the lengths.
inline void dense(const chain& ch, int64_t row, int64_t* s) {
  s[0] = 1, s[1] = row;
  for (int k = 2; k < ch.r; ++k) s[k] = s[k - 1] * ch.n[k - 1];
}

template <class R> int32_t nd_forward(dft_node* q, void* in, void* out, int64_t howmany, void* w, bool in_place) {
  using F = facts<R>;
  chain ch;
  if (!ch.read(q)) return status_unimplemented;
  if (howmany <= 0) return 0;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  const int64_t G = q->input_distance, H = q->output_distance;
  bool coincide = x == y && ch.is[0] == 1 && ch.os[0] == 1 && G == 2 * H;
  for (int k = 1; k < ch.r; ++k) coincide = coincide && ch.is[k] == 2 * ch.os[k];
  if (!in_place || coincide) {
    for (int64_t t = 0; t < howmany; ++t, x += G * F::rbytes, y += H * F::cbytes)
      if (const int32_t s = forward_one<R>(ch, x, y, ch.is, ch.os, w)) return s;
    return 0;
  }
  // Stage the real input densely (rows of n0 reals), the whole batch at once.
  int64_t st[max_rank];
  dense(ch, ch.n[0], st);
  const int64_t l = st[ch.r - 1] * ch.n[ch.r - 1];
  vek::scratch stage(static_cast<size_t>(howmany * l * F::rbytes), static_cast<size_t>(block_alignment()));
  if (!stage) return status_memory;
  auto* sp = stage.as<unsigned char>();
  bool skip[max_rank] = {true};
  for (int64_t t = 0; t < howmany; ++t)
    for_each_tuple(ch, 1, skip, ch.is, st, [&](int64_t a, int64_t b) {
      F::gather_r(ch.n[0], 1, sp + (t * l + b) * F::rbytes, 0, x + (t * G + a) * F::rbytes, ch.is[0], 0);
      return 0;
    });
  for (int64_t t = 0; t < howmany; ++t, y += H * F::cbytes)
    if (const int32_t s = forward_one<R>(ch, sp + t * l * F::rbytes, y, st, ch.os, w)) return s;
  return 0;
}

template <class R> int32_t nd_backward(dft_node* q, void* in, void* out, int64_t howmany, void* w) {
  using F = facts<R>;
  chain ch;
  if (!ch.read(q)) return status_unimplemented;
  if (howmany <= 0) return 0;
  const int64_t c = ch.n[0] / 2 + 1;
  int64_t ts[max_rank];
  dense(ch, c, ts);
  const int64_t l = ts[ch.r - 1] * ch.n[ch.r - 1];  // complex elements per transform
  // The whole batch is copied first, so the output may share the input's array.
  vek::scratch temp(static_cast<size_t>(howmany * l * F::cbytes), static_cast<size_t>(block_alignment()));
  if (!temp) return status_memory;
  auto* tp = temp.as<unsigned char>();
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  const int64_t G = q->input_distance, H = q->output_distance;
  bool skip[max_rank] = {true};
  for (int64_t t = 0; t < howmany; ++t)
    for_each_tuple(ch, 1, skip, ch.is, ts, [&](int64_t a, int64_t b) {
      F::gather_c(c, 1, tp + (t * l + b) * F::cbytes, 0, x + (t * G + a) * F::cbytes, ch.is[0], 0);
      return 0;
    });
  for (int64_t t = 0; t < howmany; ++t, y += H * F::rbytes) {
    unsigned char* T = tp + t * l * F::cbytes;
    for (int I = ch.r - 1; I >= 2; --I) {
      if (ch.n[I] == 1) continue;
      bool other[max_rank] = {};
      other[0] = other[I] = true;
      dft_node* qi = ch.node[I];
      if (const int32_t s = for_each_tuple(ch, 1, other, ts, ts, [&](int64_t b, int64_t) {
            return F::columns(T + b * F::cbytes, ts[I], F::template cfn<way::backward>(qi), qi, c, 1, F::column_exponent, w);
          }))
        return s;
    }
    bool plane_dims[max_rank] = {true, true};
    if (const int32_t s = for_each_tuple(ch, 2, plane_dims, ts, ch.os, [&](int64_t a, int64_t b) {
          return planes<R>::backward(T + a * F::cbytes, y + b * F::rbytes, &ts[0], &ts[1], &ch.os[0], &ch.os[1], ch.node[0], w);
        }))
      return s;
  }
  return 0;
}

template int32_t nd_forward<double>(dft_node*, void*, void*, int64_t, void*, bool);
template int32_t nd_forward<float>(dft_node*, void*, void*, int64_t, void*, bool);
template int32_t nd_backward<double>(dft_node*, void*, void*, int64_t, void*);
template int32_t nd_backward<float>(dft_node*, void*, void*, int64_t, void*);

}  // namespace vek::dft::real
