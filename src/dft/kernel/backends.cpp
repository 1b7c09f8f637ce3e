// The eight backend lists in one ordered table, the `legacy` records that hand a node to the
// threading layer's commit, the eight create functions and the older descriptor interface.
//
// Rows of the lists that other parts of the library provide (the straight-line codelet backends,
// the tiny three-dimensional backends, the split-complex decompositions, the parallel real
// backend, Bluestein's backends) join here when they exist; a list holds only records that the
// library has.
#include <cstring>

#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"

using namespace vek::dft;

extern "C" {
// The explicit extern makes these declarations: a const object without it would be a definition of
// its own. Only the addresses of the records are used in this file, so the lists below are
// constant data and don't depend on the order in which other sources are initialised.
extern const dft_backend vek_dft_qj_bkd1_z;
extern const dft_backend vek_dft_qj_bkd1_c;
extern const dft_backend vek_dft_qj_bkd_as2s_n_m;
extern const dft_backend vek_dft_qj_bkd_as2s_1_m;
extern const dft_backend vek_dft_qj_bkd_ds2s_1_1;
extern const dft_backend vek_dft_qj_bkd_ss2s_1_1;
extern const dft_backend vek_dft_qj_bluestein_z;
extern const dft_backend vek_dft_qj_bluestein_c;
extern const dft_backend vek_dft_qj_bluestein_d;
extern const dft_backend vek_dft_qj_bluestein_s;
extern const dft_backend vek_dft_qj_bkd2_z;
extern const dft_backend vek_dft_qj_bkd2_c;
extern const dft_backend vek_dft_qj_bkd3_z;
extern const dft_backend vek_dft_qj_bkd3_c;
extern const dft_backend vek_dft_qj_tiny_3d_z2z;
extern const dft_backend vek_dft_qj_tiny_3d_c2c;
extern const dft_backend vek_dft_qj_tiny_3d_z2d;
extern const dft_backend vek_dft_qj_tiny_3d_c2s;
extern const dft_backend vek_dft_qj_par_1d_r2c_d;
extern const dft_backend vek_dft_qj_par_1d_r2c_s;
}

namespace {

// Adapts a commit function that takes only the node to the two-argument commit slot of a backend
// record. The function is a template argument, so each instantiation is a plain function pointer
// with no stored state, and its status goes back unchanged.
template <int32_t (*Commit)(dft_node*)>
int32_t legacy_commit(const dft_backend*, dft_node* node) {
  return Commit(node);
}

// The second slot, where the Bluestein records keep their release function, is null in all eight
// legacy records: code that releases a node through its record finds nothing to call here.
constexpr dft_backend legacy_dc1d = {legacy_commit<vek_dft_commit_node_d_c2c_1d_omp>, nullptr};
constexpr dft_backend legacy_dcmd = {legacy_commit<vek_dft_commit_node_d_c2c_md_omp>, nullptr};
constexpr dft_backend legacy_dr1d = {legacy_commit<vek_dft_commit_node_d_r2c_1d_omp>, nullptr};
constexpr dft_backend legacy_drmd = {legacy_commit<vek_dft_commit_node_d_r2c_md_omp>, nullptr};
constexpr dft_backend legacy_sc1d = {legacy_commit<vek_dft_commit_node_s_c2c_1d_omp>, nullptr};
constexpr dft_backend legacy_scmd = {legacy_commit<vek_dft_commit_node_s_c2c_md_omp>, nullptr};
constexpr dft_backend legacy_sr1d = {legacy_commit<vek_dft_commit_node_s_r2c_1d_omp>, nullptr};
constexpr dft_backend legacy_srmd = {legacy_commit<vek_dft_commit_node_s_r2c_md_omp>, nullptr};

// The lists, in the order each create function tries them.
const dft_backend* const list_dc1d[] = {&vek_dft_qj_bkd_as2s_n_m, &vek_dft_qj_bkd_as2s_1_m, &vek_dft_qj_bkd_ds2s_1_1,
                                        &vek_dft_qj_bkd3_z, &vek_dft_qj_bkd2_z, &vek_dft_qj_bkd1_z, &legacy_dc1d, &vek_dft_qj_bluestein_z, nullptr};
// No length travels with a list, so the closing nullptr marks its end and has to stay last when a
// row is added.
const dft_backend* const list_dcmd[] = {&vek_dft_qj_bkd_as2s_n_m, &vek_dft_qj_bkd_as2s_1_m, &vek_dft_qj_bkd_ds2s_1_1,
                                        &vek_dft_qj_tiny_3d_z2z, &legacy_dcmd, nullptr};
const dft_backend* const list_dr1d[] = {&vek_dft_qj_par_1d_r2c_d, &legacy_dr1d, &vek_dft_qj_bluestein_d, nullptr};
const dft_backend* const list_drmd[] = {&vek_dft_qj_tiny_3d_z2d, &legacy_drmd, nullptr};
// Bluestein's child node is created through this same list (or list_dc1d in double precision), but
// with a power-of-two length, which the Bluestein commit declines. The nesting therefore stops
// after one level.
const dft_backend* const list_sc1d[] = {&vek_dft_qj_bkd_as2s_n_m, &vek_dft_qj_bkd_as2s_1_m, &vek_dft_qj_bkd_ss2s_1_1,
                                        &vek_dft_qj_bkd3_c, &vek_dft_qj_bkd2_c, &vek_dft_qj_bkd1_c, &legacy_sc1d, &vek_dft_qj_bluestein_c, nullptr};
const dft_backend* const list_scmd[] = {&vek_dft_qj_bkd_as2s_n_m, &vek_dft_qj_bkd_as2s_1_m, &vek_dft_qj_bkd_ss2s_1_1,
                                        &vek_dft_qj_tiny_3d_c2c, &legacy_scmd, nullptr};
const dft_backend* const list_sr1d[] = {&vek_dft_qj_par_1d_r2c_s, &legacy_sr1d, &vek_dft_qj_bluestein_s, nullptr};
const dft_backend* const list_srmd[] = {&vek_dft_qj_tiny_3d_c2s, &legacy_srmd, nullptr};

}  // namespace

// Stamps out a rank-1 and a multi-dimensional create function. The rank-1 form rejects a null out
// and a zero length itself, then passes the address of its own parameter as the lengths array,
// which is valid only during the call. The md form hands its arguments on unchecked.
#define VEK_DFT_CREATE(name, prec, dom, list)                                                        \
  VEK_API int32_t vek_dft_qj_dfti_create_##name##1d(dft_node** out, int64_t length) {                \
    if (!out) return status_inconsistent;                                                            \
    if (length == 0) return status_invalid;                                                          \
    return create_with_list(out, prec, dom, 1, &length, list##1d);                                   \
  }                                                                                                  \
  VEK_API int32_t vek_dft_qj_dfti_create_##name##md(dft_node** out, int32_t rank, const int64_t* lengths) { \
    return create_with_list(out, prec, dom, rank, lengths, list##md);                                \
  }

// The macro pastes 1d and md onto both names: this row gives vek_dft_qj_dfti_create_dc1d over
// list_dc1d and vek_dft_qj_dfti_create_dcmd over list_dcmd.
VEK_DFT_CREATE(dc, double_precision, complex_domain, list_dc)
VEK_DFT_CREATE(dr, double_precision, real_domain, list_dr)
VEK_DFT_CREATE(sc, single_precision, complex_domain, list_sc)
VEK_DFT_CREATE(sr, single_precision, real_domain, list_sr)

// ---- the older descriptor interface: one record per dimension in one contiguous array ----

namespace {

// Record 0 doubles as the head: domain, precision, storage, placement and the two products are set
// only there, while lengths, strides, scales and links are set per dimension. All records share
// one allocation, so prev and next point inside the array and are not to be freed one by one.
struct old_record {
  // Null after creation; once set, the node is destroyed by vek_dft_qj_free_allocated_buffers.
  dft_node* attached;
  int32_t zero_word;
  uint32_t magic;
  int32_t commit_state;
  int32_t forward_domain;
  int32_t precision;
  int64_t howmany;
  int32_t complex_storage;
  int32_t real_storage;
  int32_t conjugate_even_storage;
  int32_t placement;
  int32_t packed_format;
  int64_t input_stride;
  int64_t output_stride;
  int32_t workspace;
  int32_t ordering;
  int32_t transpose;
  int64_t rank;
  int64_t index;
  int64_t length;
  int64_t half_length;
  float forward_scale_f;
  double forward_scale;
  float backward_scale_f;
  double backward_scale;
  int64_t zeroed[4];
  int64_t product;
  int64_t half_product;
  old_record* prev;
  old_record* next;
  int32_t one_a;
  int32_t one_b;
};

}  // namespace

// Writes *out only on success, so the caller's pointer is untouched by any error return. lengths
// must hold rank entries and is read only during the call.
VEK_API int32_t vek_dft_qj_create_descriptor_md(old_record** out, int32_t precision, int32_t domain, int32_t rank,
                                                const int64_t* lengths) {
  if (rank < 0) return status_invalid;
  // Rank 0 still gets one record: the defaults and the products have somewhere to live.
  const int32_t records = rank > 0 ? rank : 1;
  auto* r = static_cast<old_record*>(vek_serv_malloc(sizeof(old_record) * static_cast<size_t>(records), 16));
  if (!r) return status_memory;
  // Clearing first matters most for rank 0: the loop below doesn't run then, so length, strides
  // and scales stay zero and the links null, while both products end as 1.
  std::memset(r, 0, sizeof(old_record) * static_cast<size_t>(records));
  r[0].forward_domain = domain;
  r[0].precision = precision;
  // This test comes after the allocation, so the array has to be freed before returning, and a
  // failed allocation is reported ahead of the unsupported rank.
  if (domain == real_domain && rank > 3) {
    vek_serv_free(r);
    return status_unimplemented;
  }
  old_record& h = r[0];
  h.magic = node_magic;
  h.commit_state = not_committed;
  h.howmany = 1;
  h.complex_storage = complex_complex;
  h.real_storage = real_real;
  h.conjugate_even_storage = complex_real;
  h.placement = inplace;
  h.packed_format = ccs_format;
  h.workspace = workspace_allow;
  h.ordering = ordered;
  h.transpose = no_transpose;
  h.one_a = h.one_b = 1;
  int64_t p = 1, q = 1;
  for (int32_t i = 0; i < rank; ++i) {
    old_record& d = r[i];
    d.magic = node_magic;
    d.forward_scale_f = d.backward_scale_f = 1.0f;
    d.forward_scale = d.backward_scale = 1.0;
    // Taken before p is multiplied, so a stride is the product of the earlier lengths and
    // dimension 0 is the contiguous one. Lengths 4, 6, 5 give strides 1, 4, 24 and a product of
    // 120.
    const int64_t before = p;
    p *= lengths[i];
    // Only dimension 0 is halved, to the n/2 + 1 values of a conjugate-even result. Lengths 4, 6,
    // 5 become 3, 6, 5, so half_product is 90.
    d.half_length = i == 0 ? lengths[0] / 2 + 1 : lengths[i];
    q *= d.half_length;
    d.input_stride = d.output_stride = before;
    d.rank = rank;
    d.index = i;
    d.length = lengths[i];
    d.prev = i == 0 ? nullptr : &r[i - 1];
    d.next = i + 1 < rank ? &r[i + 1] : nullptr;
  }
  h.product = p;
  h.half_product = q;
  *out = r;
  return 0;
}

// Counts the data pointers a compute call needs: one array in place or two otherwise, doubled when
// complex data keeps real and imaginary parts apart. The result is 1, 2 or 4, and the real domain
// never doubles. Pass record 0, as the fields read here are set only there.
VEK_API int32_t vek_dft_qj_determine_nioargs(const old_record* r) {
  int32_t n = r->placement == not_inplace ? 2 : 1;
  if (r->forward_domain == complex_domain && r->complex_storage == real_real) n *= 2;
  return n;
}

// Destroys the attached node but leaves the record array allocated. Clearing the pointer makes a
// second call do nothing; the result is 0 in either case.
VEK_API int32_t vek_dft_qj_free_allocated_buffers(old_record* r) {
  if (r->attached) r->attached->destroy(r->attached);
  r->attached = nullptr;
  return 0;
}
