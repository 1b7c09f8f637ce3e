// Four-step method: a long 1-D complex transform of length N = N1 x N2 as N2 transforms of
// length N1, a twiddle multiplication, a transposition and N1 transforms of length N2, with the
// scale applied after the last pass. Set-up (commit time: split, record, twiddle table, two
// committed child nodes, transposition mode), compute (three placements-by-mode paths) and the two
// pass operations, one template over precision; the tiled twiddle-and-scatter kernel of pass 1-2
// is in twist_scatter.hpp.
//
// Twiddle table: T(i) = exp(-j pi i^2 / (2N)) for i < N1 + N2, i*i reduced modulo 4N in 64 bits,
// theta formed, cos and sin taken in double; G mirrored guard entries in front. The twiddle of
// row a, column k is w = T(a + k) conj(T(|a - k|)) = exp(-2 pi j a k / N).
// Rounding: the tiled kernel makes two successive complex products, forward
// y = (x conj(T(a - k))) T(a + k), backward y = (x conj(T(a + k))) T(a - k), never forming w; the
// in-place paths form w first, then multiply.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/scratch.hpp"
#include "common/serv.h"
#include "dft/kernel/f_dft/engine.hpp"
#include "dft/kernel/f_dft/twist_scatter.hpp"
#include "dft/kernel/node_internal.hpp"

extern "C" {
// These prototypes are written by hand with C linkage, so the linker matches them by name alone. A
// changed parameter list in the transposition routines would still link here and pass wrong
// arguments.
void vek_trans_qj_vek_zimatcopy(char, char, uint64_t, uint64_t, vek_complex16, vek_complex16*, uint64_t, uint64_t);
void vek_trans_qj_vek_zomatcopy(char, char, uint64_t, uint64_t, vek_complex16, const vek_complex16*, uint64_t,
                                vek_complex16*, uint64_t);
void vek_trans_qj_vek_cimatcopy(char, char, uint64_t, uint64_t, vek_complex8, vek_complex8*, uint64_t, uint64_t);
void vek_trans_qj_vek_comatcopy(char, char, uint64_t, uint64_t, vek_complex8, const vek_complex8*, uint64_t,
                                vek_complex8*, uint64_t);
}

namespace vek::dft {

// The record that init builds and hangs on node->backend_data_2; compute and both passes read it,
// and free_data releases it with everything it owns. init keeps len1 <= len2 and len1 * len2 equal
// to the node's length.
struct four_step_data {
  int64_t len1;
  int64_t len2;
  // Row distances, in complex elements, of the work blocks and of the mode 0 grid. They can exceed
  // len1 and len2, so a buffer must be sized with them and not with the plain lengths.
  int64_t padded_len1;
  int64_t padded_len2;
  // Owned here. For a square split both pointers name the same node, so whatever is done once per
  // child must allow for the two being equal.
  dft_node* child_len1;
  dft_node* child_len2;
  // Points at the first guard entry, not at T(0), which lies four<R>::guard elements further on.
  void* twiddles;
  // Mode 0 works through a separate grid of len1 rows. Mode -1 transposes first, then treats rows
  // where they lie. Mode 1 does the same for an in-place node, but out of place it lets pass 1-2
  // write its rows directly to the output, already transposed.
  int32_t transposition_mode;
};

namespace {

// The layout must stay two R values, real part first, because arrays of it are cast to R* for the
// tiled kernel and to the library's complex types for transposition.
template <class R> struct cx {
  R re, im;
};

// Per-precision constants and calls of the four-step method, beside those in engine<R>. A block of
// rows is 8 double or 16 single elements across, 128 bytes in both cases.
template <class R> struct four;
template <> struct four<double> {
  static constexpr int64_t guard = 4, block = 8;
  // Rounds up to a multiple of 4 and then sets the bit of value 4, giving an odd multiple of 4
  // that is never below x: 3 gives 4, 5 gives 12, 8 gives 12. Long power-of-two lengths thus do
  // not become power-of-two row distances, which would map neighbouring rows to the same cache
  // sets.
  static int64_t pad(int64_t x) { return ((x + 3) & ~int64_t{3}) | 4; }
  static int32_t create(dft_node** out, int64_t n) { return vek_dft_qj_dfti_create_dc1d(out, n); }
  // Transposes n1 runs of n2 elements into n2 runs of n1 in the same storage: the element at r + k
  // * n2 moves to k + r * n1. Both forms are packed, hence n2 and n1 as the two leading distances.
  static void imatcopy(void* data, int64_t n2, int64_t n1) {
    vek_trans_qj_vek_zimatcopy('C', 'T', n2, n1, vek_complex16{1.0, 0.0}, static_cast<vek_complex16*>(data), n2, n1);
  }
  static void omatcopy(const void* in, void* out, int64_t n2, int64_t n1) {
    vek_trans_qj_vek_zomatcopy('C', 'T', n2, n1, vek_complex16{1.0, 0.0}, static_cast<const vek_complex16*>(in), n2,
                               static_cast<vek_complex16*>(out), n1);
  }
  static void scale(int64_t n, double s, void* x) {
    const int64_t one = 1;
    vek_dft_qj_dft_zdscal(&n, &s, x, &one);
  }
  static double factor(const dft_node* n, way w) { return w == way::forward ? n->forward_scale : n->backward_scale; }
};
template <> struct four<float> {
  static constexpr int64_t guard = 8, block = 16;
  // Same rule with 8 in place of 4: 8 stays 8, while 9 and 16 both give 24.
  static int64_t pad(int64_t x) { return ((x + 7) & ~int64_t{7}) | 8; }
  static int32_t create(dft_node** out, int64_t n) { return vek_dft_qj_dfti_create_sc1d(out, n); }
  static void imatcopy(void* data, int64_t n2, int64_t n1) {
    vek_trans_qj_vek_cimatcopy('C', 'T', n2, n1, vek_complex8{1.0f, 0.0f}, static_cast<vek_complex8*>(data), n2, n1);
  }
  static void omatcopy(const void* in, void* out, int64_t n2, int64_t n1) {
    vek_trans_qj_vek_comatcopy('C', 'T', n2, n1, vek_complex8{1.0f, 0.0f}, static_cast<const vek_complex8*>(in), n2,
                               static_cast<vek_complex8*>(out), n1);
  }
  static void scale(int64_t n, float s, void* x) {
    const int64_t one = 1;
    vek_dft_qj_dft_csscal(&n, &s, x, &one);
  }
  static float factor(const dft_node* n, way w) { return w == way::forward ? n->forward_scale_f : n->backward_scale_f; }
};

// NaN counts as not one, so a NaN scale is applied and reaches the result instead of being
// skipped.
bool not_one(double s) { return s != 1.0 || std::isnan(s); }

// Ceiling of the square root: from the truncated double root upward.
uint64_t ceil_sqrt(uint64_t n) {
  // The truncated root may lie below the true one, as 3 does for n = 15, and the loop then steps
  // to 4. The bound on s keeps s * s within 64 bits.
  uint64_t s = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
  while (s < 0xffffffffULL && s * s < n) ++s;
  return s;
}

// The split of a length that is not a power of two: prime factors combined near the square root;
// 1 when none exists.
uint64_t split_factor(uint64_t n) {
  const uint64_t s = ceil_sqrt(n);
  // A 64-bit length has at most 63 prime factors, reached by powers of two, so 64 slots are
  // enough.
  uint64_t f[64];
  int k = 0;
  uint64_t m = n;
  while (m % 2 == 0 && m > 1) f[k++] = 2, m /= 2;
  while (m % 3 == 0 && m > 1) f[k++] = 3, m /= 3;
  // With 2 and 3 divided out, the other primes have the form 6k - 1 or 6k + 1, so each step tries
  // d and d + 2. The limit is taken again from the shrinking m, and what remains above 1 at the
  // end is itself prime.
  for (uint64_t d = 5; ceil_sqrt(m) >= 5 && d <= ceil_sqrt(m); d += 6) {
    while (m % d == 0) f[k++] = d, m /= d;
    while (m % (d + 2) == 0) f[k++] = d + 2, m /= d + 2;
  }
  if (m > 1) f[k++] = m;
  uint64_t g = 1, h = 1;
  // Factors are dealt from the largest down: h takes one while it is behind g, otherwise g takes
  // it if it stays within s, otherwise h does. For n = 360, s is 19 and the factors 5, 3, 3, 2, 2,
  // 2 lead to g = 10 and h = 36, so 10 is returned. A prime exceeds s and goes to h, leaving g =
  // 1, which init reads as no split.
  for (int i = k - 1; i >= 0; --i) {
    if (h < g) h *= f[i];
    else if (g * f[i] <= s) g *= f[i];
    else h *= f[i];
  }
  return g < h ? g : h;
}

// Accepts a half-built record, since init calls it on failure: null members are passed over, and a
// child shared by both lengths is destroyed once. Clearing backend_data_2 makes a second call do
// nothing.
template <class R> void free_data(dft_node* node) {
  auto* d = static_cast<four_step_data*>(node->backend_data_2);
  if (!d) return;
  if (d->child_len1) d->child_len1->destroy(d->child_len1);
  if (d->child_len2 && d->child_len2 != d->child_len1) d->child_len2->destroy(d->child_len2);
  if (d->twiddles) vek_serv_free(d->twiddles);
  vek_serv_free(d);
  node->backend_data_2 = nullptr;
}

template <class R> void setup_twiddle_table(four_step_data* d) {
  const int64_t G = four<R>::guard;
  const int64_t count = d->len1 + d->len2;
  auto* t = static_cast<cx<R>*>(vek_serv_malloc(static_cast<size_t>(count + G) * sizeof(cx<R>), 64));
  // Stored before the null check, because the function returns no status and init detects the
  // failure by looking at d->twiddles.
  d->twiddles = t;
  if (!t) return;
  const uint64_t N = static_cast<uint64_t>(d->len1 * d->len2);
  const uint64_t four_n = 4 * N;
  const double step = (2.0 * 3.14159265358979323846) / (4.0 * static_cast<double>(N));
  for (int64_t i = 0; i < count; ++i) {
    // Reducing i * i modulo 4N drops whole turns exactly, in integers, so theta stays below 2 pi
    // and cos and sin lose no accuracy to a large argument.
    const uint64_t sq = (static_cast<uint64_t>(i) * static_cast<uint64_t>(i)) % four_n;
    const double theta = step * static_cast<double>(sq);
    const cx<R> v{static_cast<R>(std::cos(theta)), static_cast<R>(-std::sin(theta))};
    t[G + i] = v;
    // T depends on i squared and is therefore even, so the entry for -i is a copy of the one for
    // i.
    if (i >= 1 && i <= G) t[G - i] = v;
  }
}

// Returns status_no_split for a prime length before anything is allocated or the node is touched.
// From the moment the record hangs on the node, each error return has to go through fail.
template <class R> int32_t init(dft_node* node, dft_node*) {
  const uint64_t n = static_cast<uint64_t>(node->length);
  const int64_t L = node->log2_length;
  uint64_t b;
  // A power of two is halved in its exponent: L = 11 gives b = 32 and the split 32 x 64. L = 1
  // gives b = 1 and ends as no split.
  if ((uint64_t{1} << L) == n) b = uint64_t{1} << (L / 2);
  else b = split_factor(n);
  if (b == 1) return status_no_split;
  const uint64_t n1 = b < n / b ? b : n / b, n2 = b < n / b ? n / b : b;
  auto* d = static_cast<four_step_data*>(vek_serv_malloc(sizeof(four_step_data), 64));
  if (!d) return status_memory;
  d->len1 = static_cast<int64_t>(n1);
  d->len2 = static_cast<int64_t>(n2);
  d->padded_len1 = four<R>::pad(d->len1);
  d->padded_len2 = four<R>::pad(d->len2);
  d->child_len1 = d->child_len2 = nullptr;
  d->twiddles = nullptr;
  int32_t mode;
  // The mere presence of DFTI_WORKSPACE_ORDER selects mode 1, whatever its value, and it wins over
  // DFTI_WORKSPACE, which in turn wins over the node's own setting. Numbers outside -1 to 1 fall
  // back to 0.
  if (std::getenv("DFTI_WORKSPACE_ORDER")) mode = 1;
  else if (const char* w = std::getenv("DFTI_WORKSPACE")) mode = env_integer(w);
  else mode = node->workspace_setting == workspace_avoid ? 1 : 0;
  if (mode < -1 || mode > 1) mode = 0;
  d->transposition_mode = mode;
  node->backend_data_2 = d;
  node->backend_data_2_free = free_data<R>;
  // Any failure gives back what the set-up made and leaves the node to its other path; the
  // chain and the head stay as the commit core left them.
  auto fail = [node](int32_t s) {
    free_data<R>(node);
    node->backend_data_2_free = nullptr;
    return s;
  };
  setup_twiddle_table<R>(d);
  if (!d->twiddles) return fail(status_memory);
  // The child is written into the record before it is committed, so if the commit fails, free_data
  // still finds and destroys it. The thread limit and the flag are set first because the commit is
  // what acts on the node.
  auto make_child = [&](int64_t len, dft_node** out) -> int32_t {
    if (int32_t s = four<R>::create(out, len)) return s;
    (*out)->thread_limit = 1;
    (*out)->flags = static_cast<uint8_t>((*out)->flags | flag_inner_node);
    return (*out)->methods->dfti_commit(*out);
  };
  if (int32_t s = make_child(d->len1, &d->child_len1)) return fail(s);
  if (n1 == n2) d->child_len2 = d->child_len1;
  else if (int32_t s = make_child(d->len2, &d->child_len2)) return fail(s);
  dft_node* children[2] = {d->child_len1, d->child_len2};
  // A child's backend_data_2 is taken to be a record of this same type. Its mode is forced to 0,
  // overriding what the environment chose when the child ran its own init.
  for (dft_node* c : children)
    if (c->backend_data_2) static_cast<four_step_data*>(c->backend_data_2)->transposition_mode = 0;
  return 0;
}

template <class R> cx<R> mul(cx<R> p, cx<R> q) { return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }
template <class R> cx<R> conj(cx<R> p) { return {p.re, -p.im}; }

// The twiddle formed first: w = T(a + k) conj(T(|a - k|)).
template <class R> cx<R> twiddle(const cx<R>* T, int64_t a, int64_t k, int64_t sign) {
  // a + k is at most len1 + len2 - 2 and so inside the table. For a = 3 and k = 5 the entries are
  // T(8) and T(2), and 64 - 4 = 60 = 4 * 3 * 5, which leaves exactly the product a * k in the
  // exponent.
  const cx<R> t = T[a + k], u = T[a - k >= 0 ? a - k : k - a];
  const cx<R> w{t.re * u.re + t.im * u.im, t.im * u.re - t.re * u.im};
  return sign == 1 ? w : conj(w);
}

// Transforms rows of length len1 and multiplies them by their twiddles. src and dst are addressed
// from the first row handled, while first_row enters the twiddle index alone, so a caller treating
// part of the rows must pass pointers already moved to its part.
template <class R>
int32_t pass_1_2(dft_node* node, int64_t len1, int64_t len2, const cx<R>* src, cx<R>* dst, kernel_1d_fn kernel,
                 int64_t rows, void* work, const four_step_data* rec, int64_t first_row, int64_t sign) {
  using E = engine<R>;
  const int64_t B = four<R>::block;
  const int64_t mode = rec->transposition_mode;
  dft_node* child = rec->child_len1;
  const cx<R>* T = static_cast<const cx<R>*>(rec->twiddles) + four<R>::guard;
  // Here the rows already lie contiguous in src, because compute transposed them. They are
  // overwritten through the const_cast and dst is not used; compute leaves it null on these paths.
  // Out of place in mode -1, src is the output array, so the caller's input is not changed.
  if (mode == -1 || (mode == 1 && node->placement == inplace)) {
    cx<R>* data = const_cast<cx<R>*>(src);
    for (int64_t r0 = 0; r0 < rows; r0 += B) {
      const int64_t b = rows - r0 < B ? rows - r0 : B;
      for (int64_t i = 0; i < b; ++i) {
        cx<R>* row = data + (r0 + i) * len1;
        if (int32_t s = kernel(row, row, child, work)) return s;
      }
      // Twiddles follow once the whole block is transformed. A failing row therefore leaves the
      // rows before it in its block transformed but not yet multiplied.
      for (int64_t i = 0; i < b; ++i) {
        cx<R>* row = data + (r0 + i) * len1;
        const int64_t a = first_row + r0 + i;
        for (int64_t k = 0; k < len1; ++k) row[k] = mul(row[k], twiddle(T, a, k, sign));
      }
    }
    return 0;
  }
  const int64_t ld1 = rec->padded_len1;
  vek::scratch block(static_cast<size_t>((rows < B ? rows : B) * ld1) * sizeof(cx<R>), 64);
  if (!block) return status_memory;
  cx<R>* buf = block.as<cx<R>>();
  int32_t first_failure = 0;
  for (int64_t r0 = 0; r0 < rows; r0 += B) {
    const int64_t b = rows - r0 < B ? rows - r0 : B;
    // Row r of this pass is column r of the input seen as len1 rows of len2 elements, hence stride
    // len2 and a distance of 1 between rows.
    E::gather(len1, b, buf, ld1, src + r0, len2, 1);
    bool failed = false;
    for (int64_t i = 0; i < b; ++i)
      if (int32_t s = kernel(buf + i * ld1, buf + i * ld1, child, work)) {
        // In mode 0 a failure does not stop the pass: the remaining rows are still processed and
        // the first status is returned at the end. Mode 1 returns at once, before the block is
        // written to dst.
        if (first_failure == 0) first_failure = s;
        failed = true;
        if (mode == 1) return s;
      }
    (void)failed;
    if (mode == 0) {
      // The kernel receives the table from its first guard entry, unlike T above, and the row
      // index doubled, while the row distances stay in complex elements. Rows of buf become
      // columns of dst, which leaves each length-len2 transform contiguous in the grid.
      twist::scatter_twist_rows<R>(b, len1, reinterpret_cast<const R*>(buf), ld1, reinterpret_cast<R*>(dst + r0),
                                   rec->padded_len2, static_cast<const R*>(rec->twiddles), 2 * (first_row + r0), sign);
    } else {
      for (int64_t k = 0; k < len1; ++k)
        for (int64_t i = 0; i < b; ++i)
          dst[(r0 + i) * len1 + k] = mul(buf[i * ld1 + k], twiddle(T, first_row + r0 + i, k, sign));
    }
  }
  return first_failure;
}

// Transforms the columns of a packed array with len1 elements per row, each gathered, transformed,
// scaled and put back in place. On failure the current block is not scattered, but earlier blocks
// have already been replaced.
template <class R>
int32_t pass_3(cx<R>* data, int64_t len1, int64_t len2, int64_t ld2, kernel_1d_fn kernel, int64_t columns, R scale,
               dft_node* child, void* work) {
  using E = engine<R>;
  const int64_t B = four<R>::block;
  vek::scratch block(static_cast<size_t>((columns < B ? columns : B) * ld2) * sizeof(cx<R>), 64);
  if (!block) return status_memory;
  cx<R>* buf = block.as<cx<R>>();
  for (int64_t k0 = 0; k0 < columns; k0 += B) {
    const int64_t b = columns - k0 < B ? columns - k0 : B;
    E::gather(len2, b, buf, ld2, data + k0, len1, 1);
    for (int64_t i = 0; i < b; ++i) {
      if (int32_t s = kernel(buf + i * ld2, buf + i * ld2, child, work)) return s;
      if (not_one(scale)) four<R>::scale(len2, scale, buf + i * ld2);
    }
    E::scatter(len2, b, buf, ld2, data + k0, len1, 1);
  }
  return 0;
}

// The child's work buffer for one pass (none when the child asks for none).
struct child_work {
  // ok turns false only when a needed allocation fails; for a child that wants no buffer, block
  // stays empty and ok remains true.
  vek::scratch block;
  bool ok = true;
  explicit child_work(const dft_node* child) {
    if (child->primitives_buffer_bytes != 0) {
      block.adopt(vek_serv_allocate(static_cast<size_t>(child->primitives_buffer_bytes), 64));
      ok = static_cast<bool>(block);
    }
  }
};

// The caller's work pointer is ignored, since each pass allocates what its child asks for. In mode
// 0 the input is read completely into the grid before any output is written, which is why the same
// path also serves in-place nodes.
template <class R, way W> int32_t compute(void* input, void* output, dft_node* node, void*) {
  using E = engine<R>;
  const auto* rec = static_cast<const four_step_data*>(node->backend_data_2);
  if (!rec) return status_internal;
  const int64_t n1 = rec->len1, n2 = rec->len2, m = rec->transposition_mode;
  const bool in_place = node->placement == inplace;
  const int64_t sign = W == way::forward ? 1 : -1;
  const R scale = four<R>::factor(node, W);
  kernel_1d_fn k1 = E::template fn<W>(rec->child_len1);
  kernel_1d_fn k2 = E::template fn<W>(rec->child_len2);
  auto* in = static_cast<cx<R>*>(input);
  auto* out = static_cast<cx<R>*>(in_place ? input : output);
  vek::scratch grid;
  const cx<R>* src = in;
  cx<R>* dst = nullptr;
  if (m == 0) {
    grid.adopt(vek_serv_allocate(static_cast<size_t>(n1 * rec->padded_len2) * sizeof(cx<R>), 64));
    if (!grid) return status_memory;
    dst = grid.as<cx<R>>();
  } else if (in_place) {
    four<R>::imatcopy(in, n2, n1);
  } else if (m == -1) {
    four<R>::omatcopy(in, out, n2, n1);
    src = out;
  } else {
    dst = out;
  }
  {
    // The inner scope ends the first child's buffer before the second child's is allocated, so the
    // two are not held together.
    child_work w(rec->child_len1);
    if (!w.ok) return status_memory;
    if (int32_t s = pass_1_2<R>(node, n1, n2, src, dst, k1, n2, w.block.get(), rec, 0, sign)) return s;
  }
  child_work w(rec->child_len2);
  if (!w.ok) return status_memory;
  if (m != 0) return pass_3<R>(out, n1, n2, rec->padded_len2, k2, n1, scale, rec->child_len2, w.block.get());
  const int64_t B = four<R>::block, ld2 = rec->padded_len2;
  cx<R>* g = grid.as<cx<R>>();
  int64_t pending = 0;
  for (int64_t k = 0; k < n1; ++k) {
    cx<R>* row = g + k * ld2;
    if (int32_t s = k2(row, row, rec->child_len2, w.block.get())) return s;
    if (not_one(scale)) four<R>::scale(n2, scale, row);
    // Finished grid rows go out B at a time as neighbouring output columns, row k landing at out[k
    // + j * n1]. With n1 = 20 and B = 8 this happens after rows 7 and 15, and the call after the
    // loop writes the last 4, starting at row 16.
    if (++pending == B) {
      E::scatter(n2, B, g + (k - B + 1) * ld2, ld2, out + (k - B + 1), n1, 1);
      pending = 0;
    }
  }
  if (pending) E::scatter(n2, pending, g + (n1 - pending) * ld2, ld2, out + (n1 - pending), n1, 1);
  return 0;
}

}  // namespace

}  // namespace vek::dft

using namespace vek::dft;

VEK_API int32_t vek_dft_qj_xz_init_data_1d_via_2d(dft_node* n, dft_node* h) { return init<double>(n, h); }
VEK_API int32_t vek_dft_qj_xc_init_data_1d_via_2d(dft_node* n, dft_node* h) { return init<float>(n, h); }
VEK_API int32_t vek_dft_qj_xz_1d_via_2d_f(void* i, void* o, dft_node* n, void* w) { return compute<double, way::forward>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xz_1d_via_2d_b(void* i, void* o, dft_node* n, void* w) { return compute<double, way::backward>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xc_1d_via_2d_f(void* i, void* o, dft_node* n, void* w) { return compute<float, way::forward>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xc_1d_via_2d_b(void* i, void* o, dft_node* n, void* w) { return compute<float, way::backward>(i, o, n, w); }

// Exports the two passes with untyped pointers. The record must be the one init made for the same
// precision, as its table is read as elements of R.
#define VEK_DFT_FOUR_STEP_PASSES(p, R)                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##_4step_1_2(dft_node* node, int64_t len1, int64_t len2, const void* src, void* dst,    \
                                             kernel_1d_fn kernel, int64_t rows, void* work, const void* record,         \
                                             int64_t first_row, int64_t sign) {                                         \
    return pass_1_2<R>(node, len1, len2, static_cast<const cx<R>*>(src), static_cast<cx<R>*>(dst), kernel, rows, work,   \
                       static_cast<const four_step_data*>(record), first_row, sign);                                    \
  }                                                                                                                      \
  VEK_API int32_t vek_dft_qj_x##p##_4step_3(void* data, int64_t len1, int64_t len2, int64_t ld2, kernel_1d_fn kernel,   \
                                           int64_t columns, R scale, dft_node* child, void* work) {                     \
    return pass_3<R>(static_cast<cx<R>*>(data), len1, len2, ld2, kernel, columns, scale, child, work);                   \
  }
VEK_DFT_FOUR_STEP_PASSES(z, double)
VEK_DFT_FOUR_STEP_PASSES(c, float)
#undef VEK_DFT_FOUR_STEP_PASSES
