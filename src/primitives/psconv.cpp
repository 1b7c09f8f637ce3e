// Linear convolution of two real sequences, dst[k] = sum over i of src1[i] * src2[k - i] for
// k = 0 .. M - 1, M = len1 + len2 - 1, in single and double precision and in 16-bit integers with
// a scale factor.
//
// Methods. The direct method accumulates products into the zeroed destination, chunk by chunk of
// 4096 elements of the longer sequence, so that the accumulator window stays in cache. The FFT
// method runs on the power-of-two real FFT (inverse scaled by 1/N), its record built in the
// caller's buffer on each call: one transform of each whole sequence while l < 3s, else
// overlap-save blocks of K = N - s + 1 outputs; the spectra are multiplied in the Perm layout. An
// order past the FFT's real limit answers the FFT's -15. The choice: direct for hint 1, or hint 0 with
// M < 512 or a shorter length below 64; otherwise FFT.
//
// Sizes. M and every byte count are formed in 64 bits; a work size, a buffer layout or an
// allocation above INT_MAX bytes answers -6 (with size 0 from the query) instead of wrapping.
//
// Order of the sums (value only, not promised bit for bit): the accumulating kernel takes the
// shorter sequence eight taps per pass (then four, then one); each output of a pass receives the
// pass's products summed as a balanced tree, ((a[i]b[j] + a[i-1]b[j+1]) + (a[i-2]b[j+2] +
// a[i-3]b[j+3])) + (...), added to what it holds. The 16-bit convolution sums in single precision and narrows
// with rounding to nearest, ties to even, and the caller's scale factor.
//
// Memory: the caller-buffer entries need a buffer (64 bytes for the direct method) and use none
// of it on the direct path; zq_zorsConv_* take theirs from zq_zorsMalloc_8u and free it on every
// path; zq_zorsConv_16s_Sfs takes its floats from zq_zorsMalloc_32f.
#include <climits>
#include <cstdint>
#include <cstring>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "primitives/ps_common.hpp"
#include "primitives/ps_conv.hpp"
#include "primitives/ps_convert.hpp"
#include "primitives/ps_elementwise.hpp"
#include "primitives/fft/fft.h"

namespace vek::ps {
namespace {

constexpr int code_32f = 13, code_64f = 19;
constexpr int chunk = 4096;  // elements of the longer sequence per pass of the direct method

enum class method { direct, fft };

// The two lengths ordered: l the longer (the first when equal), s the shorter, M in 64 bits.
struct lengths {
  i64 l, s, m;
  bool swapped;
  lengths(int len1, int len2)
      : l(len1 >= len2 ? len1 : len2), s(len1 >= len2 ? len2 : len1), m(i64{len1} + len2 - 1), swapped(len1 < len2) {}
};

// Hint 0 automatic, 1 direct, 2 FFT (checked by the caller).
method choose(unsigned hint, const lengths& n) {
  if (hint == 1) return method::direct;
  if (hint == 2) return method::fft;
  return n.m < 512 || n.s < 64 ? method::direct : method::fft;
}

constexpr i64 up64(i64 bytes) { return (bytes + 63) / 64 * 64; }

int ceil_log2(i64 v) {
  int order = 0;
  while ((i64{1} << order) < v) ++order;
  return order;
}

// FFT order: one transform of each whole sequence while l < 3s, otherwise overlap-save blocks of
// twice the power of two that holds 2s.
int fft_order(const lengths& n) { return n.l < 3 * n.s ? ceil_log2(n.m) : ceil_log2(2 * n.s) + 1; }

// The power-of-two real FFT of one precision: size query, build in caller memory and transforms,
// all with scale flag 2 (the inverse scaled by 1/N) and hint 0.
template <class R>
struct real_fft;
template <>
struct real_fft<double> {
  using spec = vek_fft_spec_64f;
  static status sizes(int o, int* a, int* b, int* c) { return zq_zorsFFTGetSize_R_64f(o, 2, 0, a, b, c); }
  static status init(spec** r, int o, std::uint8_t* mem, std::uint8_t* scratch) {
    return zq_zorsFFTInit_R_64f(r, o, 2, 0, mem, scratch);
  }
  static status fwd(double* x, const spec* r, std::uint8_t* w) { return zq_zorsFFTFwd_RToPerm_64f(x, x, r, w); }
  static status inv(double* x, const spec* r, std::uint8_t* w) { return zq_zorsFFTInv_PermToR_64f(x, x, r, w); }
  static void mul(const double* a, double* b, int n) { zq_zorsMulPerm_64f(a, b, b, n); }
};
template <>
struct real_fft<float> {
  using spec = vek_fft_spec_32f;
  static status sizes(int o, int* a, int* b, int* c) { return zq_zorsFFTGetSize_R_32f(o, 2, 0, a, b, c); }
  static status init(spec** r, int o, std::uint8_t* mem, std::uint8_t* scratch) {
    return zq_zorsFFTInit_R_32f(r, o, 2, 0, mem, scratch);
  }
  static status fwd(float* x, const spec* r, std::uint8_t* w) { return zq_zorsFFTFwd_RToPerm_32f(x, x, r, w); }
  static status inv(float* x, const spec* r, std::uint8_t* w) { return zq_zorsFFTInv_PermToR_32f(x, x, r, w); }
  static void mul(const float* a, float* b, int n) { zq_zorsMulPerm_32f(a, b, b, n); }
};

template <class R>
status fft_sizes(int order, i64& record, i64& init, i64& work) {
  int a = 0, b = 0, c = 0;
  record = init = work = 0;
  if (const status st = real_fft<R>::sizes(order, &a, &b, &c); st != ok) return st;
  record = a, init = b, work = c;
  return ok;
}

// The FFT method on a built record r with work buffer w and two arrays of N elements.
// put(array, first, count) writes count elements of the sequence (longer or shorter) from element
// first into the array and zeros it up to N; take(array, first, count) delivers count outputs
// from the array to dst[first] onward.
template <class R, class PutLong, class PutShort, class Take>
status fft_method(const lengths& n, int order, const typename real_fft<R>::spec* r, std::uint8_t* w, R* first,
                  R* second, PutLong put_long, PutShort put_short, Take take) {
  using F = real_fft<R>;
  const i64 len = i64{1} << order;
  if (n.l < 3 * n.s) {
    put_long(first, 0, n.l);
    put_short(second, n.s);
    if (const status st = F::fwd(first, r, w); st < 0) return st;
    if (const status st = F::fwd(second, r, w); st < 0) return st;
    F::mul(first, second, int(len));
    const status st = F::inv(second, r, w);
    if (st < 0) return st;
    take(second, 0, n.m);
    return st;
  }
  put_short(first, n.s);
  if (const status st = F::fwd(first, r, w); st < 0) return st;
  const i64 k = len - n.s + 1;
  status st = ok;
  for (i64 j = 0; j * k < n.m; ++j) {
    const i64 at = j * k, o = j == 0 ? 0 : n.s - 1;
    const i64 count = k + o < n.l - at + o ? k + o : n.l - at + o;
    put_long(second, at - o, count);
    if (st = F::fwd(second, r, w); st < 0) return st;
    F::mul(first, second, int(len));
    if (st = F::inv(second, r, w); st < 0) return st;
    take(second + o, at, k < n.m - at ? k : n.m - at);
  }
  return st;
}

// Work bytes of the FFT method: the three FFT areas and the two data arrays of N elements, each
// rounded up to 64 bytes, plus 64 bytes of slack; -6 above INT_MAX.
template <class R>
status fft_buffer_bytes(const lengths& n, i64& total) {
  total = 0;
  const int order = fft_order(n);
  i64 a, b, c;
  if (const status st = fft_sizes<R>(order, a, b, c); st != ok) return st;
  const i64 bytes = up64(a) + up64(b) + up64(c) + up64(2 * (i64{1} << order) * i64(sizeof(R))) + 64;
  if (bytes > INT_MAX) return bad_size;
  total = bytes;
  return ok;
}

// ---- the accumulating kernel ----

VEK_INLINE float plus(float a, float b) { return a + b; }
VEK_INLINE double plus(double a, double b) { return a + b; }
VEK_INLINE sse::f4 plus(sse::f4 a, sse::f4 b) { return sse::add(a, b); }
VEK_INLINE sse::d2 plus(sse::d2 a, sse::d2 b) { return sse::add(a, b); }

// p[First] + ... + p[First + N - 1] as a balanced tree: (p0 + p1) + (p2 + p3), and so on.
template <int N, int First = 0, class V>
VEK_INLINE V tree_sum(const V* p) {
  if constexpr (N == 1)
    return p[First];
  else
    return plus(tree_sum<N / 2, First>(p), tree_sum<N / 2, First + N / 2>(p));
}

// One pass of T taps b[0 .. T-1] over a: out[i] += sum over t of a[i - t] * b[t], for every
// i < la + T - 1, the terms of an output summed as a tree and then added to it. Where some a[i - t]
// lies outside a (the first and the last T - 1 outputs) only the products that exist are summed.
// The outputs whose terms all exist are taken vector-wide once out + i is 16-byte aligned.
template <int T, class R>
VEK_INLINE void pass(const R* a, i64 la, const R* b, R* out) {
  using V = sse::reg<R>;
  constexpr int lanes = sse::lanes<R>;
  const auto edge = [&](i64 i) VEK_INLINE_LAMBDA {
    R p[T];
    static_for<T>([&](auto t) VEK_INLINE_LAMBDA { p[t] = i - t >= 0 && i - t < la ? a[i - t] * b[t] : R(0); });
    out[i] += tree_sum<T>(p);
  };
  const auto inner = [&](i64 i) VEK_INLINE_LAMBDA {
    R p[T];
    static_for<T>([&](auto t) VEK_INLINE_LAMBDA { p[t] = a[i - t] * b[t]; });
    out[i] += tree_sum<T>(p);
  };
  V bv[T];
  static_for<T>([&](auto t) VEK_INLINE_LAMBDA { bv[t] = sse::splat(b[t]); });
  i64 i = 0;
  for (; i < T - 1 && i < la; ++i) edge(i);
  for (; i < la && reinterpret_cast<std::uintptr_t>(out + i) % 16 != 0; ++i) inner(i);
  for (; i + lanes <= la; i += lanes) {
    V p[T];
    static_for<T>([&](auto t) VEK_INLINE_LAMBDA { p[t] = sse::mul(sse::loadu(a + i - t), bv[t]); });
    sse::store(out + i, sse::add(sse::load(out + i), tree_sum<T>(p)));
  }
  for (; i < la; ++i) inner(i);
  for (; i < la + T - 1; ++i) edge(i);
}

// Outputs held in registers over a group of G taps: for the interior outputs of the group (those
// whose G terms all exist) blocks of W vectors are summed tap by tap and added to the destination
// once. The taps are taken by phase (t = p, p + 4, p + 8, ... for p = 0 .. 3): moving from tap t to
// t + 4 shifts every vector's operand by one whole vector, so each step loads one new vector of a
// and reuses the others from registers (the slot of logical vector v at step m is (v - m) mod W).
template <class R>
struct group_shape;
template <>
struct group_shape<float> {
  static constexpr int taps = 32, vectors = 6;
};
template <>
struct group_shape<double> {
  static constexpr int taps = 32, vectors = 6;
};

// Ends one step of the W chains: the compiler may not start the next step of any chain before
// every chain has finished this one, so the W independent additions stay interleaved (run one
// chain after the other, they wait on the latency of each addition) and the window stays in
// registers. Costs no instruction.
template <class V>
VEK_INLINE void step_barrier(V (&acc)[6], V (&win)[6]) {
  asm("" : "+x"(acc[0]), "+x"(acc[1]), "+x"(acc[2]), "+x"(acc[3]), "+x"(acc[4]), "+x"(acc[5]), "+x"(win[0]),
      "+x"(win[1]), "+x"(win[2]), "+x"(win[3]), "+x"(win[4]), "+x"(win[5]));
}

// out[i] += sum over t < G of a[i - t] * b[t] for every i < la + G - 1.
template <class R>
void tap_group(const R* a, i64 la, const R* b, R* out) {
  using V = sse::reg<R>;
  constexpr int lanes = sse::lanes<R>, G = group_shape<R>::taps, W = group_shape<R>::vectors;
  constexpr int phases = lanes, steps = G / phases;  // a shift of one vector is `lanes` taps
  // The outputs whose terms do not all exist, and those after the last whole block: one by one.
  const auto single = [&](i64 i) VEK_INLINE_LAMBDA {
    R s = 0;
    const i64 t_lo = i - la + 1 > 0 ? i - la + 1 : 0, t_hi = i < G - 1 ? i : G - 1;
    for (i64 t = t_lo; t <= t_hi; ++t) s += a[i - t] * b[t];
    out[i] += s;
  };
  V bs[G];
  static_for<G>([&](auto t) VEK_INLINE_LAMBDA { bs[t] = sse::splat(b[t]); });
  i64 i = 0;
  for (; i < G - 1; ++i) single(i);
  for (; i + W * lanes <= la; i += W * lanes) {
    V acc[W], win[W];
    static_for<W>([&](auto v) VEK_INLINE_LAMBDA { acc[v] = sse::zero<R>(); });
    static_for<phases>([&](auto p) VEK_INLINE_LAMBDA {
      static_for<W>([&](auto v) VEK_INLINE_LAMBDA { win[v] = sse::loadu(a + i + v * lanes - p); });
      static_for<steps>([&](auto m) VEK_INLINE_LAMBDA {
        if constexpr (m > 0) win[(W - m % W) % W] = sse::loadu(a + i - p - m * lanes);
        const V bt = bs[p + m * phases];
        static_for<W>([&](auto v) VEK_INLINE_LAMBDA {
          constexpr int slot = ((v - m) % W + W) % W;
          acc[v] = sse::add(acc[v], sse::mul(win[slot], bt));
        });
        step_barrier(acc, win);
      });
    });
    static_for<W>([&](auto v) VEK_INLINE_LAMBDA {
      R* o = out + i + v * lanes;
      sse::storeu(o, sse::add(sse::loadu(o), acc[v]));
    });
  }
  for (; i < la + G - 1; ++i) single(i);
}

// acc[i + j] += a[i] * b[j], i < la, j < lb. A longer a takes the taps of b in register-held
// groups of G; what remains, and a short a, eight taps per pass over a, then four, then one. acc + j
// keeps its alignment from pass to pass, since four elements of either type are a multiple of 16
// bytes.
template <class R>
void accumulate(const R* a, i64 la, const R* b, i64 lb, R* acc) {
  if (la < 8 || reinterpret_cast<std::uintptr_t>(acc) % sizeof(R) != 0) {
    for (i64 j = 0; j < lb; ++j)
      for (i64 i = 0; i < la; ++i) acc[i + j] += a[i] * b[j];
    return;
  }
  constexpr int G = group_shape<R>::taps;
  i64 j = 0;
  if (la >= 8 * G)
    for (; j + G <= lb; j += G) tap_group(a, la, b + j, acc + j);
  for (; j + 8 <= lb; j += 8) pass<8>(a, la, b + j, acc + j);
  for (; j + 4 <= lb; j += 4) pass<4>(a, la, b + j, acc + j);
  for (; j < lb; ++j) pass<1>(a, la, b + j, acc + j);
}

// ---- the direct method ----

// dst (M elements) := longer (*) shorter, in chunks of the longer sequence. Before each chunk the
// c outputs after the s - 1 pending ones are zeroed; the pending ones keep their partial sums.
template <class R>
void direct(const R* longer, i64 l, const R* shorter, i64 s, R* dst) {
  if (l < chunk) {
    std::memset(dst, 0, static_cast<std::size_t>(l + s - 1) * sizeof(R));
    accumulate(longer, l, shorter, s, dst);
    return;
  }
  std::memset(dst, 0, static_cast<std::size_t>(s - 1) * sizeof(R));
  for (i64 start = 0; start < l; start += chunk) {
    const i64 c = l - start < chunk ? l - start : chunk;
    std::memset(dst + start + s - 1, 0, static_cast<std::size_t>(c) * sizeof(R));
    accumulate(longer + start, c, shorter, s, dst + start);
  }
}

template <class R>
constexpr int code_of() {
  return sizeof(R) == 4 ? code_32f : code_64f;
}

template <class R>
status convolve(const R* src1, int len1, const R* src2, int len2, R* dst, int hint, std::uint8_t* buffer) {
  if (!src1 || !src2 || !dst || !buffer) return null_pointer;
  if (len1 < 1 || len2 < 1) return bad_size;
  if (static_cast<unsigned>(hint) > 2) return bad_code;
  const lengths n(len1, len2);
  const R* longer = n.swapped ? src2 : src1;
  const R* shorter = n.swapped ? src1 : src2;
  if (choose(static_cast<unsigned>(hint), n) == method::direct) {
    direct(longer, n.l, shorter, n.s, dst);
    return ok;
  }
  // The FFT method: the record, its scratch, the FFT's work buffer and the two arrays, each at
  // a multiple of 64 bytes from the buffer's start.
  i64 bytes;
  if (const status st = fft_buffer_bytes<R>(n, bytes); st != ok) return st;
  const int order = fft_order(n);
  i64 a, b, c;
  fft_sizes<R>(order, a, b, c);
  std::uint8_t* scratch = buffer + up64(a);
  std::uint8_t* work = scratch + up64(b);
  // The arrays at the next 64-byte boundary: the buffer may have any alignment, and the 64 bytes
  // of slack in its size leave room for that.
  R* first = reinterpret_cast<R*>((reinterpret_cast<std::uintptr_t>(work + up64(c)) + 63) & ~std::uintptr_t(63));
  R* second = first + (i64{1} << order);
  typename real_fft<R>::spec* r = nullptr;
  if (const status st = real_fft<R>::init(&r, order, buffer, b > 0 ? scratch : nullptr); st != ok) return st;
  const i64 len = i64{1} << order;
  const auto put = [len](R* to, const R* from, i64 count) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(R));
    std::memset(to + count, 0, static_cast<std::size_t>(len - count) * sizeof(R));
  };
  return fft_method<R>(
      n, order, r, c > 0 ? work : nullptr, first, second,
      [&](R* to, i64 at, i64 count) { put(to, longer + at, count); }, [&](R* to, i64 count) { put(to, shorter, count); },
      [dst](const R* from, i64 at, i64 count) {
        std::memcpy(dst + at, from, static_cast<std::size_t>(count) * sizeof(R));
      });
}

status buffer_size(int data_type, int hint, int len1, int len2, int* size) {
  if (!size) return null_pointer;
  if (len1 < 1 || len2 < 1) return bad_size;
  if (static_cast<unsigned>(hint) > 2) return bad_code;
  if (data_type != code_32f && data_type != code_64f) {
    *size = 0;
    return bad_code;
  }
  const lengths n(len1, len2);
  if (choose(static_cast<unsigned>(hint), n) == method::direct) {
    *size = 64;
    return ok;
  }
  i64 bytes;
  const status st = data_type == code_32f ? fft_buffer_bytes<float>(n, bytes) : fft_buffer_bytes<double>(n, bytes);
  *size = static_cast<int>(bytes);  // 0 on failure
  return st;
}

// The query, a block from the allocator, the caller-buffer entry, the block freed. The block is
// passed on untested: a failed allocation comes back as -8 from the buffer check.
template <class R>
status conv_allocating(const R* src1, int len1, const R* src2, int len2, R* dst) {
  int size = 0;
  if (const status st = buffer_size(code_of<R>(), 0, len1, len2, &size); st != ok) return st;
  std::uint8_t* block = zq_zorsMalloc_8u(size);
  const status st = convolve(src1, len1, src2, len2, dst, 0, block);
  zq_zorsFree(block);
  return st;
}

constexpr i64 round4(i64 v) { return (v + 3) / 4 * 4; }

// 16-bit convolution, direct method: an accumulator of M floats, the widened shorter sequence and
// one widened chunk of the longer; outputs are narrowed as soon as they are final.
status conv_16s(const s16* src1, int len1, const s16* src2, int len2, s16* dst, int sf) {
  if (!src1 || !src2 || !dst) return null_pointer;
  if (len1 < 1 || len2 < 1) return bad_size;
  const lengths n(len1, len2);
  const s16* longer = n.swapped ? src2 : src1;
  const s16* shorter = n.swapped ? src1 : src2;
  if (choose(0, n) == method::fft) {
    // The record and floats from the allocators: the two arrays of N, then the FFT's work buffer.
    const int order = fft_order(n);
    vek_fft_spec_32f* r = nullptr;
    if (const status st = zq_zorsFFTInitAlloc_R_32f(&r, order, 2, 0); st < 0) return st;
    int work_bytes = 0;
    if (const status st = zq_zorsFFTGetBufSize_R_32f(r, &work_bytes); st != ok) {
      zq_zorsFFTFree_R_32f(r);
      return st;
    }
    const i64 len = i64{1} << order;
    const i64 floats = (i64{work_bytes} + 3) / 4 + 2 * len + (n.l < 3 * n.s ? 0 : 1);
    float* block = floats * 4 > INT_MAX ? nullptr : zq_zorsMalloc_32f(static_cast<int>(floats));
    if (!block) {
      zq_zorsFFTFree_R_32f(r);
      return no_memory;
    }
    float* first = block;
    float* second = block + len;
    std::uint8_t* work = work_bytes > 0 ? reinterpret_cast<std::uint8_t*>(block + 2 * len) : nullptr;
    const auto put = [len](float* to, const s16* from, i64 count) {
      zq_zorsConvert_16s32f(from, to, static_cast<int>(count));
      std::memset(to + count, 0, static_cast<std::size_t>(len - count) * sizeof(float));
    };
    const status st = fft_method<float>(
        n, order, r, work, first, second, [&](float* to, i64 at, i64 count) { put(to, longer + at, count); },
        [&](float* to, i64 count) { put(to, shorter, count); },
        [dst, sf](const float* from, i64 at, i64 count) {
          zq_zorsConvert_32f16s_Sfs(from, dst + at, static_cast<int>(count), 1, sf);
        });
    zq_zorsFree(block);
    zq_zorsFFTFree_R_32f(r);
    return st;
  }
  const i64 first = n.l < chunk ? n.l : chunk;
  const i64 floats = round4(n.m) + round4(n.s) + round4(first);
  if (floats * 4 > INT_MAX) return bad_size;
  float* work = zq_zorsMalloc_32f(static_cast<int>(floats));
  if (!work) return no_memory;
  float* acc = work;
  float* wide_short = acc + round4(n.m);
  float* wide_chunk = wide_short + round4(n.s);
  zq_zorsConvert_16s32f(shorter, wide_short, static_cast<int>(n.s));
  if (n.l < chunk) {
    std::memset(acc, 0, static_cast<std::size_t>(n.m) * sizeof(float));
    zq_zorsConvert_16s32f(longer, wide_chunk, static_cast<int>(n.l));
    accumulate(wide_chunk, n.l, wide_short, n.s, acc);
    zq_zorsConvert_32f16s_Sfs(acc, dst, static_cast<int>(n.m), 1, sf);
  } else {
    std::memset(acc, 0, static_cast<std::size_t>(n.s - 1) * sizeof(float));
    for (i64 start = 0; start < n.l; start += chunk) {
      const i64 c = n.l - start < chunk ? n.l - start : chunk;
      std::memset(acc + start + n.s - 1, 0, static_cast<std::size_t>(c) * sizeof(float));
      zq_zorsConvert_16s32f(longer + start, wide_chunk, static_cast<int>(c));
      accumulate(wide_chunk, c, wide_short, n.s, acc + start);
      zq_zorsConvert_32f16s_Sfs(acc + start, dst + start, static_cast<int>(c), 1, sf);
    }
    if (n.s > 1) zq_zorsConvert_32f16s_Sfs(acc + n.l, dst + n.l, static_cast<int>(n.s - 1), 1, sf);
  }
  zq_zorsFree(work);
  return ok;
}

// ---- the cyclic kernels ----

// dst[k] = sum over j of x[j] * h[(k - j) mod N], the products of each output added in the order
// of j.
template <int N, class X, class H, class Acc>
VEK_INLINE void cyclic(const X* x, const H* h, Acc* out) {
  for (int k = 0; k < N; ++k) {
    Acc s{};
    for (int j = 0; j < N; ++j) s = s + Acc(x[j]) * Acc(h[(k - j + N) % N]);
    out[k] = s;
  }
}

// 16-bit products summed exactly, scaled by 2^-sf (an arithmetic shift, no rounding) and
// saturated: no step wraps.
s16 saturate_scaled(i64 sum, int sf) {
  i64 r;
  if (sf >= 0) {
    r = sum >> (sf < 63 ? sf : 63);
  } else if (-sf > 20) {
    r = sum == 0 ? 0 : sum > 0 ? 32767 : -32768;  // any nonzero sum leaves the range
  } else {
    r = sum * (i64{1} << -sf);
  }
  return static_cast<s16>(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

}  // namespace
}  // namespace vek::ps

using namespace vek::ps;

VEK_API status zq_zorsConvolveGetBufferSize(int data_type, int hint, int len1, int len2, int* size) {
  return buffer_size(data_type, hint, len1, len2, size);
}

#define VEK_CONV_FAMILY(tag, R)                                                                                   \
  VEK_API status zq_zorsConvolve_##tag(const R* src1, int len1, const R* src2, int len2, R* dst, int hint,       \
                                       std::uint8_t* buffer) {                                                    \
    return convolve(src1, len1, src2, len2, dst, hint, buffer);                                                   \
  }                                                                                                               \
  VEK_API status zq_zorsConv_##tag(const R* src1, int len1, const R* src2, int len2, R* dst) {                    \
    return conv_allocating(src1, len1, src2, len2, dst);                                                          \
  }                                                                                                               \
  VEK_API void zq_ownConv_##tag(const R* a, int len_a, const R* b, int len_b, R* acc) {                           \
    accumulate(a, len_a, b, len_b, acc);                                                                          \
  }

VEK_CONV_FAMILY(32f, float)
VEK_CONV_FAMILY(64f, double)

VEK_API status zq_zorsConv_16s_Sfs(const std::int16_t* src1, int len1, const std::int16_t* src2, int len2,
                                   std::int16_t* dst, int sf) {
  return conv_16s(src1, len1, src2, len2, dst, sf);
}

VEK_API void zq_ownConvCyclic8x8_32f(const float* x, const float* h, float* dst) { cyclic<8>(x, h, dst); }

VEK_API void zq_ownConvCyclic4x4_32f32fc(const float* x, const vek_complex8* h, vek_complex8* dst) {
  for (int k = 0; k < 4; ++k) {
    float re = 0, im = 0;
    for (int j = 0; j < 4; ++j) {
      re = re + x[j] * h[(k - j + 4) % 4].re;
      im = im + x[j] * h[(k - j + 4) % 4].im;
    }
    dst[k] = {re, im};
  }
}

VEK_API void zq_ownConvCyclic8x8_16s_Sfs(const std::int16_t* x, const std::int16_t* h, std::int16_t* dst, int sf) {
  vek::i64 sums[8];
  cyclic<8>(x, h, sums);
  for (int k = 0; k < 8; ++k) dst[k] = saturate_scaled(sums[k], sf);
}
