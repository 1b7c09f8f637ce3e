// Commit cores of complex descriptors and the thread-count rules of all eight engines.
//
// A core runs after the threading layer has linked the chain: it fixes the thread count, gives
// every node its 1-D pair (split primitives, the four-step method for long transforms, the
// single-precision codelets of length 2 and 4, or the primitives' DFT, ordered or out of order),
// builds the primitives' records through the bridge, keeps the largest work-buffer size of the
// chain in the head and stores the compute entries.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"
#include "dft/kernel/smallradix/tables.h"

using namespace vek::dft;

namespace {

// ---- thread-count rules ----

enum class engine_kind { d_c2c, d_r2c, s_c2c, s_r2c };
// Says which family of engines is compiled, not the actual rank: a chain handled as many can still
// have a committed rank of 1. That is why the code below tests both.
enum class rank_class { one, many };

// Bytes per element: 16 for double complex, 8 for double real and single complex, 4 for single
// real.
constexpr int64_t element_bytes(engine_kind k) {
  return k == engine_kind::d_c2c ? 16 : (k == engine_kind::d_r2c || k == engine_kind::s_c2c) ? 8 : 4;
}

// Bytes the whole batch touches, with input and output counted separately when they differ. One
// double complex transform of 1024 points out of place gives 1024 * 2 * 16 = 32768.
template <engine_kind K> double volume(const dft_node* n) {
  uint64_t v = static_cast<uint64_t>(n->total_length) * static_cast<uint64_t>(n->howmany);
  if (n->placement == not_inplace) v *= 2;
  return static_cast<double>(v * static_cast<uint64_t>(element_bytes(K)));
}

// Suggests a thread count that grows with the data volume; 0 means no suggestion. The count is
// multiplied by the rank, or by 2 for a rank-1 node that has backend_data_2 set.
template <engine_kind K> int32_t volume_formula(dft_node* n) {
  const int32_t m = n->committed_rank > 1 ? n->committed_rank : (n->backend_data_2 ? 2 : 1);
  const double v = volume<K>(n);
  // Below one byte the logarithm is not finite: no opinion.
  if (!(v > 1.0)) return 0;
  // Adding 0.5 before the cut rounds to the nearest whole number. For 65536 double complex points
  // in place, v is 1048576, the root is about 6.81, and the result is 7 threads before the
  // multiplier.
  const double t = std::sqrt(v * std::log(v) / 313600.0) + 0.5;
  return static_cast<int32_t>(t) * m;
}

// Asks for one thread when a batch as a whole is smaller than the reported cache size, or than
// 8192 bytes if no usable size is reported. A single transform gets no opinion.
template <engine_kind K> int32_t cache_test(dft_node* n) {
  if (n->howmany <= 1) return 0;
  int32_t info[8] = {};
  vek_serv_cache_info(info);
  const uint64_t cache = (info[0] > 0 && info[1] > 0) ? static_cast<uint64_t>(info[1]) : 8192u;
  return static_cast<uint64_t>(volume<K>(n)) < cache ? 1 : 0;
}

// Keeps a small single 2-D transform on one thread. 32 by 32 is 1024 points and qualifies; 64 by
// 32 reaches 2048 and does not. Totals that are not powers of two have the lower bound of 343.
int32_t small_2d_rule(dft_node* n) {
  if (n->committed_rank != 2 || n->howmany != 1) return 0;
  const uint64_t t = static_cast<uint64_t>(n->total_length);
  if (is_pow2(t)) return t < 2048 ? 1 : 0;
  return t < 343 ? 1 : 0;
}

int32_t machine_threads(const dft_node* n) {
  return n->services && n->services->machine_threads ? n->services->machine_threads() : 1;
}

// Medium multi-dimensional sizes take all machine threads instead of the volume estimate. With 8
// threads, 64 by 64 (4096 points) returns 8, while 100 by 100 lies above the 8192 bound and goes
// to the formula. A machine with one thread also falls through.
template <engine_kind K> int32_t md_formula(dft_node* n) {
  if (n->committed_rank != 1 && n->total_length >= 343) {
    const int64_t band = machine_threads(n) >= 4 ? 8192 : 32000;
    if (n->total_length < band) {
      if (machine_threads(n) >= 2) return machine_threads(n);
    }
  }
  return volume_formula<K>(n);
}

template <engine_kind K> int32_t md_cache_test(dft_node* n) {
  if (n->howmany > 1) return cache_test<K>(n);
  return (n->committed_rank > 1 && n->total_length < 343) ? 1 : 0;
}

int32_t none(dft_node*) { return 0; }

// Fixes n->threads first and then derives the two direct flags from it, so the order matters. The
// rules can only lower the count: a result of 0 is no opinion, and a larger value is ignored.
template <engine_kind K, rank_class C> int32_t threaded_mode(dft_node* n, int32_t max_threads) {
  constexpr bool complex = K == engine_kind::d_c2c || K == engine_kind::s_c2c;
  const kernel_1d_fn fast = K == engine_kind::d_c2c ? n->z_fast_forward : n->c_fast_forward;
  // A single 1-D transform gets one thread. The complex engines make an exception when a fast
  // forward kernel is present, and then the count is left to the rules.
  bool single = n->howmany == 1 && (C == rank_class::one || n->committed_rank == 1);
  if (complex) single = single && fast == nullptr;
  if (single) n->threads = 1;
  if (n->user_threads > 1) n->threads = 1;
  if (max_threads != 0) {
    using rule = int32_t (*)(dft_node*);
    // Rules are tried in order up to the null entry. The loop also ends once the count is 1, as no
    // rule could lower it further.
    const rule one_d[] = {none, volume_formula<K>, cache_test<K>, none, none, nullptr};
    const rule md[] = {small_2d_rule, md_formula<K>, md_cache_test<K>, none, none, nullptr};
    for (const rule* r = C == rank_class::one ? one_d : md; *r; ++r) {
      const int32_t s = (*r)(n);
      if (s >= 1 && s < n->threads) n->threads = s;
      if (n->threads == 1) break;
    }
  }
  // The flags are cleared as well as set, so a repeated commit with other strides or threads does
  // not keep an old shortcut.
  const bool unit = n->input_stride == 1 && n->output_stride == 1 && n->howmany == 1 && n->threads == 1 &&
                    (C == rank_class::one || n->committed_rank == 1);
  n->flags = static_cast<uint8_t>(unit ? (n->flags | flag_direct_1d) : (n->flags & ~flag_direct_1d));
  const bool two = C == rank_class::many && n->committed_rank == 2 && n->threads == 1 && n->howmany == 1;
  n->flags = static_cast<uint8_t>(two ? (n->flags | flag_direct_2d) : (n->flags & ~flag_direct_2d));
  return 0;
}

// ---- complex commit cores ----

// DFTI_WORKSPACE_ORDER: decimal, unset 32; text that is no number counts as 0 (switched off),
// and values beyond 32-bit are clamped.
int64_t workspace_order() {
  const char* v = std::getenv("DFTI_WORKSPACE_ORDER");
  return v ? env_integer(v) : 32;
}

// Holds what differs between the two precisions, so that complex_core is written once for both.
template <class R> struct core_facts;
template <> struct core_facts<double> {
  static constexpr engine_kind kind = engine_kind::d_c2c;
  static constexpr bool is_double = true;
  // These are the same limits the bridge's build enforces. If one side changes, the other must
  // follow, because complex_core uses them to see which lengths the primitives will refuse.
  static constexpr uint64_t pow2_limit = uint64_t{1} << 26, other_limit = uint64_t{1} << 24;
  static void set_pair(dft_node* q, kernel_1d_fn b, kernel_1d_fn f) { q->z1d_backward = b, q->z1d_forward = f; }
  static void clear_fast(dft_node* q) { q->z_fast_backward = q->z_fast_forward = nullptr; }
  static constexpr kernel_1d_fn split_b = vek_dft_qj_xzors_inv_64f, split_f = vek_dft_qj_xzors_fwd_64f;
  static constexpr kernel_1d_fn plain_b = vek_dft_qj_xzors_inv_64fc, plain_f = vek_dft_qj_xzors_fwd_64fc;
  static constexpr kernel_1d_fn rev_b = vek_dft_qj_xzors_inv_rev_64fc, rev_f = vek_dft_qj_xzors_fwd_rev_64fc;
  static constexpr kernel_1d_fn four_b = vek_dft_qj_xz_1d_via_2d_b, four_f = vek_dft_qj_xz_1d_via_2d_f;
  static int32_t four_init(dft_node* q, dft_node* h) { return vek_dft_qj_xz_init_data_1d_via_2d(q, h); }
  static int32_t split_init(dft_node* q, dft_node* h) { return vek_dft_qj_zor_init_d_ri2ri(q, h); }
  static int32_t c2c_init(dft_node* q, dft_node* h) { return vek_dft_qj_zor_init_d_c2c(q, h); }
  static void set_2d(dft_node* h) {
    h->z2d_fn = h->placement == inplace ? reinterpret_cast<void*>(vek_dft_qj_xzdft2d) : reinterpret_cast<void*>(vek_dft_qj_xzdft2d_out);
  }
  // The order is forward then backward in place, then forward and backward out of place.
  // complex_core indexes the table by that layout.
  static constexpr compute_fn e1[4] = {vek_dft_qj_compute_fwd_d_c2c_1d_i, vek_dft_qj_compute_bwd_d_c2c_1d_i,
                                       vek_dft_qj_compute_fwd_d_c2c_1d_o, vek_dft_qj_compute_bwd_d_c2c_1d_o};
  static constexpr compute_fn emd[4] = {vek_dft_qj_compute_fwd_d_c2c_md_i, vek_dft_qj_compute_bwd_d_c2c_md_i,
                                        vek_dft_qj_compute_fwd_d_c2c_md_o, vek_dft_qj_compute_bwd_d_c2c_md_o};
};
template <> struct core_facts<float> {
  static constexpr engine_kind kind = engine_kind::s_c2c;
  static constexpr bool is_double = false;
  static constexpr uint64_t pow2_limit = uint64_t{1} << 27, other_limit = uint64_t{1} << 25;
  static void set_pair(dft_node* q, kernel_1d_fn b, kernel_1d_fn f) { q->c1d_backward = b, q->c1d_forward = f; }
  static void clear_fast(dft_node* q) { q->c_fast_backward = q->c_fast_forward = nullptr; }
  static constexpr kernel_1d_fn split_b = vek_dft_qj_xzors_inv_32f, split_f = vek_dft_qj_xzors_fwd_32f;
  static constexpr kernel_1d_fn plain_b = vek_dft_qj_xzors_inv_32fc, plain_f = vek_dft_qj_xzors_fwd_32fc;
  static constexpr kernel_1d_fn rev_b = vek_dft_qj_xzors_inv_rev_32fc, rev_f = vek_dft_qj_xzors_fwd_rev_32fc;
  static constexpr kernel_1d_fn four_b = vek_dft_qj_xc_1d_via_2d_b, four_f = vek_dft_qj_xc_1d_via_2d_f;
  static int32_t four_init(dft_node* q, dft_node* h) { return vek_dft_qj_xc_init_data_1d_via_2d(q, h); }
  static int32_t split_init(dft_node* q, dft_node* h) { return vek_dft_qj_zor_init_s_ri2ri(q, h); }
  static int32_t c2c_init(dft_node* q, dft_node* h) { return vek_dft_qj_zor_init_s_c2c(q, h); }
  static void set_2d(dft_node* h) {
    h->c2d_fn = h->placement == inplace ? reinterpret_cast<void*>(vek_dft_qj_xcdft2d) : reinterpret_cast<void*>(vek_dft_qj_xcdft2d_out);
  }
  static constexpr compute_fn e1[4] = {vek_dft_qj_compute_fwd_s_c2c_1d_i, vek_dft_qj_compute_bwd_s_c2c_1d_i,
                                       vek_dft_qj_compute_fwd_s_c2c_1d_o, vek_dft_qj_compute_bwd_s_c2c_1d_o};
  static constexpr compute_fn emd[4] = {vek_dft_qj_compute_fwd_s_c2c_md_i, vek_dft_qj_compute_bwd_s_c2c_md_i,
                                        vek_dft_qj_compute_fwd_s_c2c_md_o, vek_dft_qj_compute_bwd_s_c2c_md_o};
};

// Gives every node the settings of the head. Length and strides are left out because they belong
// to the node's own dimension. For the head itself the copy changes nothing.
void copy_configuration(dft_node* q, const dft_node* h) {
  q->input_offset = h->input_offset;
  q->output_offset = h->output_offset;
  q->input_distance = h->input_distance;
  q->output_distance = h->output_distance;
  q->precision = h->precision;
  q->forward_domain = h->forward_domain;
  q->ordering = h->ordering;
  q->complex_storage = h->complex_storage;
  q->real_storage = h->real_storage;
  q->conjugate_even_storage = h->conjugate_even_storage;
  q->packed_format = h->packed_format;
  q->howmany = h->howmany;
  q->placement = h->placement;
  q->workspace_setting = h->workspace_setting;
  q->transpose = h->transpose;
  q->core_setting_a = h->core_setting_a;
  q->core_setting_b = h->core_setting_b;
}

template <class R, rank_class C> int32_t complex_core(dft_node* head) {
  using F = core_facts<R>;
  // Has to come first: it reads the fast kernel pointer, which clear_fast resets below, and the
  // skip test needs the final thread count.
  threaded_mode<F::kind, C>(head, head->max_threads);
  // Split storage computes only one ordered dimension: the drivers read a split rank-2 or
  // scrambled chain as nothing they could transform.
  if (head->complex_storage == real_real && (head->ordering != ordered || head->committed_rank != 1))
    return status_unimplemented;
  if (C == rank_class::many && head->committed_rank == 2) F::set_2d(head);
  // A single 1-D transform that still has several threads builds no 1-D pair or record here; only
  // the compute entries at the end are stored. With howmany 1, threaded_mode leaves that case only
  // when a fast forward kernel is present.
  const bool skip = head->howmany <= 1 && head->threads != 1 && (C == rank_class::one || head->committed_rank == 1);
  if (!skip) {
    dft_node* q = head;
    for (int32_t i = 0; q && i < head->committed_rank; ++i, q = q->next) {
      copy_configuration(q, head);
      q->chain_index = i;
      F::clear_fast(q);
      const uint64_t n = static_cast<uint64_t>(q->length);
      const int64_t L = q->log2_length;
      if (head->complex_storage == real_real) {
        q->uses_primitives = 1;
        F::set_pair(q, F::split_b, F::split_f);
        // After a failure of the primitives the bridge has already uncommitted the chain, so
        // neither q nor head may be touched before returning.
        if (int32_t s = F::split_init(q, head)) return s;
      } else {
        const kernel_1d_fn b = head->ordering == ordered ? F::plain_b : F::rev_b;
        const kernel_1d_fn f = head->ordering == ordered ? F::plain_f : F::rev_f;
        const int64_t W = workspace_order();
        const uint64_t limit = is_pow2(n) ? F::pow2_limit : F::other_limit;
        // The four-step method needs at least 65536 points and an order setting above 0. With the
        // default of 32, a length of 2^20 takes it only if workspace is to be avoided; a setting
        // of 18 selects it, since 18 <= 20. Lengths beyond the limit try it because the primitives
        // would refuse them.
        const bool try_four = head->ordering == ordered && head->complex_storage == complex_complex &&
                              head->committed_rank == 1 && head->input_stride == 1 && head->output_stride == 1 && W > 0 &&
                              L >= 16 && (n > limit || W <= L || head->workspace_setting == workspace_avoid);
        bool done = false;
        // A failed set-up is not an error here: the node goes on to the primitives below.
        if (try_four && F::four_init(q, head) == 0) {
          F::set_pair(q, F::four_b, F::four_f);
          if (head->howmany == 1) q->flags = static_cast<uint8_t>(q->flags | flag_four_step);
          done = true;
        }
        if (!done && !F::is_double && is_pow2(n) && n >= 2 && n <= 4 && head->input_stride == 1 &&
            head->output_stride == 1) {
          // The codelets need no record and no buffer.
          vek_dft_qj_set_codelet_cf(q);
          vek_dft_qj_set_codelet_cb(q);
          done = true;
        }
        if (!done) {
          q->uses_primitives = 1;
          // The default pair, which the next step may replace. The small-radix tables start at
          // length 2, so length 3 uses entry 1. Below 2 the unsigned n - 2 wraps to a huge value
          // and the adapters stay.
          F::set_pair(q, b, f);
          // Double lengths 2..64 that are not powers of two run the straight-line small-radix pair
          // of their length in place of the adapters; the primitives record and its work size are
          // still made.
          if (F::is_double && head->ordering == ordered && !is_pow2(n) && n - 2 <= 62)
            F::set_pair(q, vek_dft_qj_zsmallradix_inverse[n - 2], vek_dft_qj_zsmallradix_forward[n - 2]);
          if (int32_t s = F::c2c_init(q, head)) return s;
        }
      }
      q->commit_status = committed;
      if (q->primitives_buffer_bytes > head->workspace_bytes) head->workspace_bytes = q->primitives_buffer_bytes;
    }
  }
  // Selects the in-place or the out-of-place half of the entry table; the backward entry follows
  // the forward one.
  const int m = head->placement == inplace ? 0 : 2;
  const compute_fn* e = (C == rank_class::one || head->committed_rank == 1) ? F::e1 : F::emd;
  head->compute_forward = e[m];
  head->compute_backward = e[m + 1];
  // Number of data pointers a compute call takes: split storage needs one for each part, so 2 in
  // place and 4 out of place, against 1 and 2 otherwise.
  head->nioargs = (head->forward_domain == complex_domain && head->complex_storage == real_real)
                      ? (head->placement == inplace ? 2 : 4)
                      : (head->placement == inplace ? 1 : 2);
  // Set last, so a head whose node set-up returned early is not marked committed here.
  head->commit_status = committed;
  return 0;
}

}  // namespace

VEK_API int32_t vek_dft_qj_commit_descriptor_core_d_c2c_1d(dft_node* h) { return complex_core<double, rank_class::one>(h); }
VEK_API int32_t vek_dft_qj_commit_descriptor_core_d_c2c_md(dft_node* h) { return complex_core<double, rank_class::many>(h); }
VEK_API int32_t vek_dft_qj_commit_descriptor_core_s_c2c_1d(dft_node* h) { return complex_core<float, rank_class::one>(h); }
VEK_API int32_t vek_dft_qj_commit_descriptor_core_s_c2c_md(dft_node* h) { return complex_core<float, rank_class::many>(h); }

// Exports the thread rules under one name per precision, domain and rank class, so the real
// engines can use them although their commit cores are not built from complex_core.
#define VEK_DFT_THREAD_RULE(p, K, rk, C)                                                           \
  VEK_API int32_t vek_dft_qj_threaded_mode_definition_##p##_##rk(dft_node* n, int32_t max_threads) { \
    return threaded_mode<engine_kind::K, rank_class::C>(n, max_threads);                          \
  }
VEK_DFT_THREAD_RULE(d, d_c2c, c2c_1d, one)
VEK_DFT_THREAD_RULE(d, d_c2c, c2c_md, many)
VEK_DFT_THREAD_RULE(d, d_r2c, r2c_1d, one)
VEK_DFT_THREAD_RULE(d, d_r2c, r2c_md, many)
VEK_DFT_THREAD_RULE(s, s_c2c, c2c_1d, one)
VEK_DFT_THREAD_RULE(s, s_c2c, c2c_md, many)
VEK_DFT_THREAD_RULE(s, s_r2c, r2c_1d, one)
VEK_DFT_THREAD_RULE(s, s_r2c, r2c_md, many)
#undef VEK_DFT_THREAD_RULE
