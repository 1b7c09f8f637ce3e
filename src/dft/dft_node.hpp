// The DFT node and everything the DFT subsystems share: configuration values, statuses, the
// backend record, the tensor of loops, the calling forms of one-dimensional functions and compute
// entries, the service table, and the declarations of the exported entries that one subsystem
// calls in another. The stand-in core includes it too (its descriptor layer writes configuration
// fields directly, as the family's core does).
//
// Contract of a committed chain (what the commit entries of the threading layer leave and every
// engine relies on):
// - one node per committed dimension, linked through `next` from the head; node i carries the
//   length and strides of committed dimension i in `length`, `input_stride`, `output_stride`,
//   `log2_length` = floor(log2(length)), and `committed_rank` = rank - i for a complex chain (every
//   node of a real chain carries the head's rank);
// - the nodes after the head carry committed scales of exactly 1 (their one-dimensional functions
//   scale only when the scale is not 1), their own `committed_dims` of one item, the head's
//   distances and count;
// - the head carries `total_length` (product of the lengths), `half_length`, `half_total_length`
//   and `scratch_length`, and the fast pairs are null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/vek_types.hpp"

namespace vek::dft {

// Configuration values stored in the node and compared by all DFT code.
enum : int32_t {
  // The enum is unscoped with a fixed underlying type, so these names compare with and assign to
  // the int32_t fields of the node without a cast. No two settings share a number, and 0 is not
  // among them, so a zeroed field matches no setting.
  committed = 30,
  not_committed = 31,
  complex_domain = 32,
  real_domain = 33,
  single_precision = 35,
  double_precision = 36,
  complex_complex = 39,
  complex_real = 40,
  real_real = 42,
  inplace = 43,
  not_inplace = 44,
  ordered = 48,
  backward_scrambled = 49,
  workspace_allow = 51,
  workspace_avoid = 52,
  no_transpose = 53,
  ccs_format = 54,
  pack_format = 55,
  perm_format = 56,
  cce_format = 57,
  // These two pick one of a node's two scales and are not the value of a setting, which is why
  // they lie outside the run from 30 to 57.
  forward_scale_selector = 4,
  backward_scale_selector = 5,
};

// DFT statuses; 100 to 102 never leave the commit walk.
enum : int32_t {
  // Success is 0, so a plain nonzero test finds a failure. The numbers have gaps at 4, 5 and 8 and
  // must not be closed up.
  status_ok = 0,
  status_memory = 1,
  status_invalid = 2,
  status_inconsistent = 3,
  status_unimplemented = 6,
  status_internal = 7,
  status_too_long = 9,
  // The internal codes start at 100, above the largest public status, 9, so one comparison tells
  // the two groups apart.
  status_decline = 100,
  status_decline_101 = 101,
  status_no_split = 102,
};

// Flag bits of `flags`.
enum : uint8_t {
  // One bit per flag, so they combine: flag_direct_1d with flag_four_step is 5. Set and clear them
  // with masks, since a plain assignment to `flags` would drop the others.
  flag_direct_1d = 1u << 0,
  flag_direct_2d = 1u << 1,
  flag_four_step = 1u << 2,
  flag_inner_node = 1u << 3,
};

constexpr uint32_t node_magic = 0x544644;
// Stands for a stride that was not given. Zero and negative numbers stay usable as real strides.
// Compare against it before doing arithmetic: negating INT64_MIN, for instance, overflows.
constexpr int64_t unset_stride = INT64_MIN;

}  // namespace vek::dft

extern "C" {

// Declared ahead of its definition because the function types below take a node pointer while the
// node itself holds fields of those types.
struct dft_node;

// One transform of the node's length, contiguous at input and output (which may be one array);
// split storage passes addresses of {real array, imaginary array} pointer pairs.
typedef int32_t (*kernel_1d_fn)(void* input, void* output, dft_node* node, void* workspace);
// The compute entry the core calls: the node, then as many data pointers as `nioargs` (callers
// pass nulls for the others).
typedef int32_t (*compute_fn)(dft_node* node, void* a, void* b, void* c, void* d);
// The compiler checks nothing after the first argument. A function with a fixed parameter list
// must be cast back to its own type before it is called, as calling it through a variadic type is
// undefined.
typedef int32_t (*dft2d_fn)(void*, ...);
typedef void (*node_op)(dft_node* node);

// Both functions receive the record itself as `self`, so one function can serve several records
// and tell them apart.
struct dft_backend {
  int32_t (*commit)(const dft_backend* self, dft_node* node);
  int32_t (*detach)(const dft_backend* self, dft_node* node);
};

// One loop that steps through input and output together: iteration i is at i * input_stride and i
// * output_stride. Length 3 with strides 2 and 1 reads positions 0, 2, 4 and writes 0, 1, 2.
struct iotensor_item {
  int64_t length;
  int64_t input_stride;
  int64_t output_stride;
};

// Nested loops, `count` of them. Assigning one Iotensor to another copies the pointer only, so
// both would then share `items`; a separate array needs vek_dft_qj_Iotensor_copy.
struct Iotensor {
  int32_t count;
  iotensor_item* items;
};

// Tasks of the parallel-run services (slots 6 and 7).
typedef int32_t (*dft_task)(int64_t ithr, int64_t nthr, void* context);
// The arguments of `dft_task` with a token in front. The types differ, so a task of one kind
// cannot be passed to the other service by mistake.
typedef int32_t (*dft_barrier_task)(void* token, int64_t ithr, int64_t nthr, void* context);

// The service table every node points to. The core fills it before the first commit; node
// creation fills slot 5 with its own default when empty.
struct dft_services {
  // The number beside each member is its position in the table. The unused members hold their
  // places: removing one would shift every later slot for code that was built with the old layout.
  int32_t (*max_threads)(void);                                              // 0
  void* unused_1;                                                            // 1
  int32_t (*thread_count)(void);                                             // 2
  int32_t (*machine_threads)(void);                                          // 3
  void* unused_4;                                                            // 4
  // The one service that returns 64 bits; the other functions of the table return int32_t.
  int64_t (*cache_size)(void);                                               // 5
  // One context pointer is given for the whole run, so tasks have to divide the work by `ithr` and
  // `nthr` and keep their writes apart.
  int32_t (*parallel_run)(int64_t nthr, dft_task task, void* context);       // 6
  int32_t (*parallel_run_barrier)(int64_t nthr, dft_barrier_task task, void* context);  // 7
  void* unused_8;                                                            // 8
  void* unused_9;                                                            // 9
  int32_t (*single_thread)(void);                                            // 10
};

// The node points to this table and the table's functions take a node, so one of the two has to be
// declared first.
struct dft_methods;

// Configuration, commit results and chosen functions live together here, because a compute entry
// is handed nothing but the node and the data pointers. A multi-dimensional transform uses several
// of these, one per committed dimension; the contract at the top says which fields hold on the
// head alone.
struct dft_node {
  // The vek_dft_qj_compute_* entries at the end of this header have this type and can be stored
  // here directly.
  compute_fn compute_forward;
  compute_fn compute_backward;
  // The node refers to backends through pointers to const, here and in `backend_list`, so it
  // cannot change a record that other nodes may use. Data for a single node belongs in
  // `backend_data`.
  const dft_backend* owner;
  void* backend_data;
  const dft_backend* const* backend_list;
  int32_t nioargs;
  uint8_t flags;
  uint32_t magic;
  int32_t commit_status;
  // Configured and committed loops are kept in separate tensors, so a change to `dims` does not
  // reach `committed_dims` by itself.
  Iotensor dims;
  Iotensor howmany_tensor;
  int32_t rank;
  // In a complex chain of three dimensions the nodes carry 3, 2, 1, which is the number of
  // dimensions from that node to the end. In a real chain of three they carry 3, 3, 3, so this
  // field cannot tell the position there.
  int32_t committed_rank;
  Iotensor committed_dims;
  Iotensor committed_howmany;
  // Neither operation returns anything, so a failure inside them cannot be reported to the caller.
  node_op uncommit;
  node_op destroy;
  const dft_methods* methods;
  dft_services* services;
  // Room for nine characters and a terminator.
  char name[10];
  int32_t core_setting_a;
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
  int32_t core_setting_b;
  int32_t workspace_setting;
  int32_t ordering;
  int32_t transpose;
  int64_t chain_index;
  int64_t length;
  int64_t half_length;
  void* buffers[2];
  // Along a chain the scale must take effect once. With 0.25 on the head and exactly 1 on the
  // second node, a two-dimensional result is scaled by 0.25; repeating the head's value would give
  // 0.0625. The float pair below holds the scales in single precision, so both pairs have to be
  // updated together.
  double forward_scale;
  double backward_scale;
  float forward_scale_f;
  float backward_scale_f;
  double user_forward_scale;
  double user_backward_scale;
  // Rounded down: lengths 8 and 12 both give 3. The length is a power of two only if shifting 1
  // left by this count gives the length back.
  int64_t log2_length;
  int64_t input_offset;
  int64_t output_offset;
  // Distance from the start of one transform to the start of the next, as opposed to the stride
  // between elements of one transform. With a distance of 100, transform 2 starts at 200.
  int64_t input_distance;
  int64_t output_distance;
  int32_t uses_primitives;
  // For lengths 4, 6 and 5 this is 120. It is promised on the head alone, so code that has walked
  // along `next` must keep the head pointer to read it.
  int64_t total_length;
  int64_t half_total_length;
  dft_node* prev;
  dft_node* next;
  // Backward is declared before forward in these pairs. Both have the same type, so an exchange
  // compiles and shows up only as a transform in the wrong direction.
  kernel_1d_fn c1d_backward, c1d_forward;
  kernel_1d_fn z1d_backward, z1d_forward;
  // Null after a commit, so test these before calling through them.
  kernel_1d_fn c_fast_backward, c_fast_forward;
  kernel_1d_fn z_fast_backward, z_fast_forward;
  kernel_1d_fn s1d_backward, s1d_forward;
  kernel_1d_fn d1d_backward, d1d_forward;
  // Stored without a type, so the caller must cast to the exact signature before calling. The
  // complex functions have one pointer per precision, while the real ones below have one per
  // direction as well.
  void* c2d_fn;
  void* z2d_fn;
  void* s2d_forward;
  void* d2d_forward;
  void* s2d_backward;
  void* d2d_backward;
  void* s_prim_inverse;
  void* s_prim_forward;
  void* d_prim_inverse;
  void* d_prim_forward;
  int64_t scratch_length;
  // C_32fc, C_64fc, C_32f, C_64f, R_32f, R_64f, out-of-order C_32fc, out-of-order C_64fc.
  void* primitive_specs[8];
  // Sizes in bytes, unlike the length fields: 1000 double-precision complex elements take 16000
  // bytes. Convert before comparing the two.
  uint64_t primitives_buffer_bytes;
  uint64_t workspace_bytes;
  int32_t user_threads;
  int32_t threads;
  int32_t thread_limit;
  int32_t real_codelet_format;
  void* backend_data_2;
  // Takes the node and not the data, so it has to run while `backend_data_2` still holds the
  // pointer to be released.
  node_op backend_data_2_free;
  int32_t max_threads;
};

// Indices of primitive_specs.
enum { spec_c32fc = 0, spec_c64fc, spec_c32f, spec_c64f, spec_r32f, spec_r64f, spec_oo_c32fc, spec_oo_c64fc };

// The twenty node operations, in table order.
struct dft_methods {
  // Neighbouring members often share a type, like the two commits here. Exchanging them in a
  // positional initializer would compile, so an initializer has to follow this order exactly.
  int32_t (*dfti_commit)(dft_node*);
  int32_t (*dt_commit)(dft_node*);
  // The result goes through the pointer and the return value is a status. No array size is passed,
  // so the caller must provide enough room for the node's rank.
  int32_t (*get_input_strides)(dft_node*, int64_t*);
  int32_t (*get_output_strides)(dft_node*, int64_t*);
  int32_t (*set_input_strides)(dft_node*, const int64_t*);
  int32_t (*set_output_strides)(dft_node*, const int64_t*);
  int32_t (*get_lengths)(dft_node*, int64_t*);
  int32_t (*get_name)(dft_node*, char*, uint64_t);
  int32_t (*set_name)(dft_node*, const char*, uint64_t, char);
  int32_t (*get_scale)(dft_node*, double*, int32_t);
  // The selector comes before the value here but after the pointer in `get_scale`. Swapped
  // arguments still compile, since int and double convert to each other: passing (0.5, 4) would
  // arrive as selector 0 and scale 4.
  int32_t (*set_scale)(dft_node*, int32_t, double);
  int32_t (*copy_node)(dft_node*, dft_node**);
  int32_t (*get_input_distance)(dft_node*, int64_t*);
  int32_t (*get_output_distance)(dft_node*, int64_t*);
  int32_t (*get_number_of_transforms)(dft_node*, int64_t*);
  int32_t (*set_input_distance)(dft_node*, int64_t);
  int32_t (*set_output_distance)(dft_node*, int64_t);
  int32_t (*set_number_of_transforms)(dft_node*, int64_t);
  // The limit is 64 bits wide in these calls but int32_t in the node, so usable values end at
  // 2147483647.
  int32_t (*get_thread_limit)(dft_node*, int64_t*);
  int32_t (*set_thread_limit)(dft_node*, int64_t);
};

// ---- services of the core that the DFT imports ----
// The DFT service table (the core owns it; every node points at it).
dft_services* vek_serv_dft_services(void);
// A primitive of the signal-processing layer that this library does not carry, looked up by
// name; null when the core knows none.
void* vek_serv_dft_primitive(const char* name);
// The threading layer's commit and compute entries.
int32_t vek_dft_commit_node_d_c2c_1d_omp(dft_node*);
// The commit entries differ by precision (d, s), domain (c2c, r2c) and one or more dimensions (1d,
// md), which makes eight. The compiler cannot catch a wrong choice, because they share one type.
int32_t vek_dft_commit_node_d_c2c_md_omp(dft_node*);
int32_t vek_dft_commit_node_s_c2c_1d_omp(dft_node*);
int32_t vek_dft_commit_node_s_c2c_md_omp(dft_node*);
int32_t vek_dft_commit_node_d_r2c_1d_omp(dft_node*);
int32_t vek_dft_commit_node_d_r2c_md_omp(dft_node*);
int32_t vek_dft_commit_node_s_r2c_1d_omp(dft_node*);
int32_t vek_dft_commit_node_s_r2c_md_omp(dft_node*);
// These take the address of a node pointer, not the node, and so do not fit `compute_fn`. The
// `_out` forms have separate input and output, the others a single array.
int32_t vek_dft_compute_forward_z_par(dft_node** h, void* data, void* work);
int32_t vek_dft_compute_backward_z_par(dft_node** h, void* data, void* work);
int32_t vek_dft_compute_forward_z_out_par(dft_node** h, void* in, void* out, void* work);
int32_t vek_dft_compute_backward_z_out_par(dft_node** h, void* in, void* out, void* work);
int32_t vek_dft_compute_forward_c_par(dft_node** h, void* data, void* work);
int32_t vek_dft_compute_backward_c_par(dft_node** h, void* data, void* work);
int32_t vek_dft_compute_forward_c_out_par(dft_node** h, void* in, void* out, void* work);
int32_t vek_dft_compute_backward_c_out_par(dft_node** h, void* in, void* out, void* work);

// ---- node, tensors, commit (exported) ----
int32_t vek_dft_qj_dfti_create_node(dft_node** out, int32_t precision, int32_t domain, int32_t rank, const int64_t* lengths);
// The name fixes what vek_dft_qj_dfti_create_node takes as arguments: precision, then domain, then
// rank class. One-dimensional forms take the length by value, the others an array of `rank`
// lengths.
int32_t vek_dft_qj_dfti_create_dc1d(dft_node** out, int64_t length);
int32_t vek_dft_qj_dfti_create_dcmd(dft_node** out, int32_t rank, const int64_t* lengths);
int32_t vek_dft_qj_dfti_create_dr1d(dft_node** out, int64_t length);
int32_t vek_dft_qj_dfti_create_drmd(dft_node** out, int32_t rank, const int64_t* lengths);
int32_t vek_dft_qj_dfti_create_sc1d(dft_node** out, int64_t length);
int32_t vek_dft_qj_dfti_create_scmd(dft_node** out, int32_t rank, const int64_t* lengths);
int32_t vek_dft_qj_dfti_create_sr1d(dft_node** out, int64_t length);
int32_t vek_dft_qj_dfti_create_srmd(dft_node** out, int32_t rank, const int64_t* lengths);
int32_t vek_dft_qj_dfti_get_version_string(char* buffer, uint64_t size);

// The caller provides the Iotensor struct itself, here and in the calls below; these functions
// work on the one they are pointed to.
int32_t vek_dft_qj_Iotensor_create(Iotensor* t, int32_t count);
int32_t vek_dft_qj_Iotensor_destroy(Iotensor* t);
int32_t vek_dft_qj_Iotensor_copy(Iotensor* dst, const Iotensor* src, int32_t mode);
int32_t vek_dft_qj_Iotensor_is_inplace(const Iotensor* t);
// This and the next two take a tensor that is not const and may rewrite it. Copy first if the
// original loops are still needed; `join` leaves its two sources const.
int32_t vek_dft_qj_Iotensor_sort(Iotensor* t);
int32_t vek_dft_qj_Iotensor_remove1(Iotensor* t);
int32_t vek_dft_qj_Iotensor_compress(Iotensor* t);
int32_t vek_dft_qj_Iotensor_join(Iotensor* dst, const Iotensor* a, const Iotensor* b);
int32_t vek_dft_qj_Iotensor_print(const Iotensor* t, FILE* stream);

// ---- commit cores and thread rules ----
int32_t vek_dft_qj_commit_descriptor_core_d_c2c_1d(dft_node* head);
int32_t vek_dft_qj_commit_descriptor_core_d_c2c_md(dft_node* head);
int32_t vek_dft_qj_commit_descriptor_core_s_c2c_1d(dft_node* head);
int32_t vek_dft_qj_commit_descriptor_core_s_c2c_md(dft_node* head);
int32_t vek_dft_qj_threaded_mode_definition_d_c2c_1d(dft_node* node, int32_t max_threads);
int32_t vek_dft_qj_threaded_mode_definition_d_c2c_md(dft_node* node, int32_t max_threads);
int32_t vek_dft_qj_threaded_mode_definition_s_c2c_1d(dft_node* node, int32_t max_threads);
int32_t vek_dft_qj_threaded_mode_definition_s_c2c_md(dft_node* node, int32_t max_threads);
// Thread rules exist for real and complex transforms alike, while the commit cores above are
// declared for complex ones only.
int32_t vek_dft_qj_threaded_mode_definition_d_r2c_1d(dft_node* node, int32_t max_threads);
int32_t vek_dft_qj_threaded_mode_definition_d_r2c_md(dft_node* node, int32_t max_threads);
int32_t vek_dft_qj_threaded_mode_definition_s_r2c_1d(dft_node* node, int32_t max_threads);
int32_t vek_dft_qj_threaded_mode_definition_s_r2c_md(dft_node* node, int32_t max_threads);

// ---- bridge ----
int32_t vek_dft_qj_zor_can_scale(const dft_node* node, int32_t* flag_out);
int32_t vek_dft_qj_transfer_zor_vek_error(int32_t status);
// The head is passed beside the node because totals and scratch length are promised there and not
// on later nodes.
int32_t vek_dft_qj_zor_init_d_c2c(dft_node* node, dft_node* head);
int32_t vek_dft_qj_zor_init_s_c2c(dft_node* node, dft_node* head);
int32_t vek_dft_qj_zor_init_d_ri2ri(dft_node* node, dft_node* head);
int32_t vek_dft_qj_zor_init_s_ri2ri(dft_node* node, dft_node* head);
int32_t vek_dft_qj_set_codelet_cf(dft_node* node);
int32_t vek_dft_qj_set_codelet_cb(dft_node* node);
// These functions have the type `kernel_1d_fn`, so their addresses can go straight into the node's
// one-dimensional pairs. Precision is visible in the name only: 64fc and 32fc take the same void
// pointers.
int32_t vek_dft_qj_xzors_fwd_64fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_64fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_fwd_rev_64fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_rev_64fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_fwd_32fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_32fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_fwd_rev_32fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_rev_32fc(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_fwd_64f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_64f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_fwd_32f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_32f(void*, void*, dft_node*, void*);

int32_t vek_dft_qj_zor_init_d_r2c(dft_node* node, dft_node* head);
int32_t vek_dft_qj_zor_init_s_r2c(dft_node* node, dft_node* head);
int32_t vek_dft_qj_z_zor_real_init(dft_node* node, dft_node* head, int64_t chain_index);
int32_t vek_dft_qj_c_zor_real_init(dft_node* node, dft_node* head, int64_t chain_index);
int32_t vek_dft_qj_set_codelet_df(dft_node* node);
int32_t vek_dft_qj_set_codelet_db(dft_node* node);
int32_t vek_dft_qj_set_codelet_sf(dft_node* node);
int32_t vek_dft_qj_set_codelet_sb(dft_node* node);
int32_t vek_dft_qj_xzors_fwd_rtocomplex_64f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_complextor_64f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_fwd_rtocomplex_32f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xzors_inv_complextor_32f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_complex_for_real_dft_d(dft_node** q, dft_node* head);
int32_t vek_dft_qj_complex_for_real_dft_c(dft_node** q, dft_node* head);

// ---- complex engine ----
int32_t vek_dft_qj_xzforward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xzbackward(dft_node* node, void* data, int64_t howmany, void* work);
// Node first, then input and output, whereas `kernel_1d_fn` takes the node third. The two kinds
// are therefore not interchangeable.
int32_t vek_dft_qj_xzforward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xzbackward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xcforward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xcbackward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xcforward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xcbackward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
// There is no direction argument: the direction comes with the one-dimensional functions `f0` and
// `f1`, so both must be of the same direction.
int32_t vek_dft_qj_xzdft2d(void* data, const int64_t* s0, const int64_t* s1, kernel_1d_fn f0, kernel_1d_fn f1,
                           dft_node* node, void* work);
int32_t vek_dft_qj_xcdft2d(void* data, const int64_t* s0, const int64_t* s1, kernel_1d_fn f0, kernel_1d_fn f1,
                           dft_node* node, void* work);
int32_t vek_dft_qj_xzdft2d_out(void* in, void* out, const int64_t* is0, const int64_t* is1, const int64_t* os0,
                               const int64_t* os1, kernel_1d_fn f0, kernel_1d_fn f1, dft_node* node, void* work);
int32_t vek_dft_qj_xcdft2d_out(void* in, void* out, const int64_t* is0, const int64_t* is1, const int64_t* os0,
                               const int64_t* os1, kernel_1d_fn f0, kernel_1d_fn f1, dft_node* node, void* work);
// `kernel_1d_fn` works on contiguous data, so the stride, count and distance are arguments here
// and are not known to `fn`.
int32_t vek_dft_qj_xzdft1d_copy(void* data, int64_t stride, kernel_1d_fn fn, dft_node* node, int64_t count,
                                int64_t distance, int32_t e, void* work);
int32_t vek_dft_qj_xcdft1d_copy(void* data, int64_t stride, kernel_1d_fn fn, dft_node* node, int64_t count,
                                int64_t distance, int32_t e, void* work);
int32_t vek_dft_qj_xzdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                    int64_t count, int64_t idist, int64_t odist, int32_t e, void* work);
int32_t vek_dft_qj_xcdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                    int64_t count, int64_t idist, int64_t odist, int32_t e, void* work);
int32_t vek_dft_qj_xzdft_mult(dft_node* node, void* data, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xcdft_mult(dft_node* node, void* data, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xzdft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xcdft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work);

// The const marks the direction: gather reads `data` and writes `block`, scatter the reverse. Both
// take their arguments in the same order, so a scatter can mirror the gather before it. Element
// size depends on the function chosen (16 bytes for z, 8 for c and d, 4 for s), and void pointers
// hide a mismatch.
void vek_dft_qj_gather_z_z(int64_t count, int64_t rows, void* block, int64_t step, const void* data, int64_t stride, int64_t dist);
void vek_dft_qj_scatter_z_z(int64_t count, int64_t rows, const void* block, int64_t step, void* data, int64_t stride, int64_t dist);
void vek_dft_qj_gather_c_c(int64_t count, int64_t rows, void* block, int64_t step, const void* data, int64_t stride, int64_t dist);
void vek_dft_qj_scatter_c_c(int64_t count, int64_t rows, const void* block, int64_t step, void* data, int64_t stride, int64_t dist);
void vek_dft_qj_gather_d_d(int64_t count, int64_t rows, void* block, int64_t step, const void* data, int64_t stride, int64_t dist);
void vek_dft_qj_scatter_d_d(int64_t count, int64_t rows, const void* block, int64_t step, void* data, int64_t stride, int64_t dist);
void vek_dft_qj_gather_s_s(int64_t count, int64_t rows, void* block, int64_t step, const void* data, int64_t stride, int64_t dist);
void vek_dft_qj_scatter_s_s(int64_t count, int64_t rows, const void* block, int64_t step, void* data, int64_t stride, int64_t dist);

// For split storage: real and imaginary parts are separate arrays that share one step, stride and
// distance, so both must have the same layout.
void vek_dft_qj_gather_dd_dd(int64_t count, int64_t rows, double* bre, double* bim, int64_t step, const double* dre,
                             const double* dim, int64_t stride, int64_t dist);
void vek_dft_qj_scatter_dd_dd(int64_t count, int64_t rows, const double* bre, const double* bim, int64_t step,
                              double* dre, double* dim, int64_t stride, int64_t dist);
void vek_dft_qj_gather_ss_ss(int64_t count, int64_t rows, float* bre, float* bim, int64_t step, const float* dre,
                             const float* dim, int64_t stride, int64_t dist);
void vek_dft_qj_scatter_ss_ss(int64_t count, int64_t rows, const float* bre, const float* bim, int64_t step,
                              float* dre, float* dim, int64_t stride, int64_t dist);
// One real factor for both parts. There is no stride argument, unlike in the scaling functions
// below.
void vek_dft_qj_scal_dd(int64_t count, double* re, double* im, double alpha);
void vek_dft_qj_scal_ss(int64_t count, float* re, float* im, float alpha);

// Counts and increments go by address, in the Fortran manner of BLAS, so they must be int64_t
// variables and not literals.
void vek_dft_qj_dft_zcopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy);
void vek_dft_qj_dft_ccopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy);
void vek_dft_qj_dft_dcopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy);
void vek_dft_qj_dft_scopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy);
// A complex vector times a real factor: `alpha` points to one double, not to a complex pair.
void vek_dft_qj_dft_zdscal(const int64_t* n, const double* alpha, void* x, const int64_t* incx);
void vek_dft_qj_dft_csscal(const int64_t* n, const float* alpha, void* x, const int64_t* incx);
void vek_dft_qj_dft_dscal(const int64_t* n, const double* alpha, void* x, const int64_t* incx);
void vek_dft_qj_dft_sscal(const int64_t* n, const float* alpha, void* x, const int64_t* incx);

int32_t vek_dft_qj_xc_f2_1df(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xc_f2_1db(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xc_f4_1df(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xc_f4_1db(void*, void*, dft_node*, void*);

// The four functions below receive the node but not the head, so whatever they need from this
// preparation must be reachable from the node before the first of them runs.
int32_t vek_dft_qj_xz_init_data_1d_via_2d(dft_node* node, dft_node* head);
int32_t vek_dft_qj_xc_init_data_1d_via_2d(dft_node* node, dft_node* head);
int32_t vek_dft_qj_xz_1d_via_2d_f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xz_1d_via_2d_b(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xc_1d_via_2d_f(void*, void*, dft_node*, void*);
int32_t vek_dft_qj_xc_1d_via_2d_b(void*, void*, dft_node*, void*);

// Compute entries of complex descriptors.
int32_t vek_dft_qj_compute_fwd_d_c2c_1d_i(dft_node*, void*, void*, void*, void*);
// Precision, direction, rank class and placement (`i` in place, `o` not in place) give sixteen
// entries of type `compute_fn`. The number of pointers used varies: interleaved data in place
// needs one, split data in place two, and split data with a separate output four.
int32_t vek_dft_qj_compute_bwd_d_c2c_1d_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_d_c2c_1d_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_d_c2c_1d_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_d_c2c_md_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_d_c2c_md_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_d_c2c_md_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_d_c2c_md_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_s_c2c_1d_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_s_c2c_1d_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_s_c2c_1d_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_s_c2c_1d_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_s_c2c_md_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_s_c2c_md_i(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_fwd_s_c2c_md_o(dft_node*, void*, void*, void*, void*);
int32_t vek_dft_qj_compute_bwd_s_c2c_md_o(dft_node*, void*, void*, void*, void*);

}  // extern "C"
