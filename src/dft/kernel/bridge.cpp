// Bridge to the arbitrary-length DFT of the signal-processing primitives: the scale mapping, the
// spec builders, the codelet selectors, the adapters of the one-dimensional slots and the status
// map. This is the one source file that names the primitives' DFT operations. They are declared
// weak: when the primitives are part of the library the link binds them; when they are not, the
// core is asked for an operation of that name, and with no answer the builders report the
// primitives' failure (status 7) and nothing is built.
//
// The adapters run the primitive, then scale the output in place (once per part, also when the
// primitive failed) when the node's factor of the direction is not exactly 1.
#include <cmath>

#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"
#include "dft/kernel/prim.hpp"

using namespace vek::dft;

// The primitives' operations, as the primitives export them.
#define VEK_DFT_PRIMITIVES(X)                                                                              \
  X(zq_zorsDFTInitAlloc_C_64fc, prim::init_fn)                                                            \
  X(zq_zorsDFTInitAlloc_C_32fc, prim::init_fn)                                                            \
  X(zq_zorsDFTInitAlloc_C_64f, prim::init_fn)                                                             \
  X(zq_zorsDFTInitAlloc_C_32f, prim::init_fn)                                                             \
  X(zq_zorsDFTOutOrdInitAlloc_C_64fc, prim::init_fn)                                                      \
  X(zq_zorsDFTOutOrdInitAlloc_C_32fc, prim::init_fn)                                                      \
  X(zq_zorsDFTGetBufSize_C_64fc, prim::size_fn)                                                           \
  X(zq_zorsDFTGetBufSize_C_32fc, prim::size_fn)                                                           \
  X(zq_zorsDFTGetBufSize_C_64f, prim::size_fn)                                                            \
  X(zq_zorsDFTGetBufSize_C_32f, prim::size_fn)                                                            \
  X(zq_zorsDFTOutOrdGetBufSize_C_64fc, prim::size_fn)                                                     \
  X(zq_zorsDFTOutOrdGetBufSize_C_32fc, prim::size_fn)                                                     \
  X(zq_zorsDFTFree_C_64fc, prim::free_fn)                                                                 \
  X(zq_zorsDFTFree_C_32fc, prim::free_fn)                                                                 \
  X(zq_zorsDFTFree_C_64f, prim::free_fn)                                                                  \
  X(zq_zorsDFTFree_C_32f, prim::free_fn)                                                                  \
  X(zq_zorsDFTFree_R_64f, prim::free_fn)                                                                  \
  X(zq_zorsDFTFree_R_32f, prim::free_fn)                                                                  \
  X(zq_zorsDFTOutOrdFree_C_64fc, prim::free_fn)                                                           \
  X(zq_zorsDFTOutOrdFree_C_32fc, prim::free_fn)                                                           \
  X(zq_zorsDFTFwd_CToC_64fc, prim::cc_fn)                                                                 \
  X(zq_zorsDFTInv_CToC_64fc, prim::cc_fn)                                                                 \
  X(zq_zorsDFTFwd_CToC_32fc, prim::cc_fn)                                                                 \
  X(zq_zorsDFTInv_CToC_32fc, prim::cc_fn)                                                                 \
  X(zq_zorsDFTOutOrdFwd_CToC_64fc, prim::cc_fn)                                                           \
  X(zq_zorsDFTOutOrdInv_CToC_64fc, prim::cc_fn)                                                           \
  X(zq_zorsDFTOutOrdFwd_CToC_32fc, prim::cc_fn)                                                           \
  X(zq_zorsDFTOutOrdInv_CToC_32fc, prim::cc_fn)                                                           \
  X(zq_zorsDFTInitAlloc_R_64f, prim::init_fn)                                                             \
  X(zq_zorsDFTInitAlloc_R_32f, prim::init_fn)                                                             \
  X(zq_zorsDFTGetBufSize_R_64f, prim::size_fn)                                                            \
  X(zq_zorsDFTGetBufSize_R_32f, prim::size_fn)                                                            \
  X(zq_zorsDFTFwd_RToCCS_64f, prim::real_fn)                                                              \
  X(zq_zorsDFTFwd_RToPack_64f, prim::real_fn)                                                             \
  X(zq_zorsDFTFwd_RToPerm_64f, prim::real_fn)                                                             \
  X(zq_zorsDFTInv_CCSToR_64f, prim::real_fn)                                                              \
  X(zq_zorsDFTInv_PermToR_64f, prim::real_fn)                                                             \
  X(zq_zorsDFTFwd_RToCCS_32f, prim::real_fn)                                                              \
  X(zq_zorsDFTFwd_RToPack_32f, prim::real_fn)                                                             \
  X(zq_zorsDFTFwd_RToPerm_32f, prim::real_fn)                                                             \
  X(zq_zorsDFTInv_CCSToR_32f, prim::real_fn)                                                              \
  X(zq_zorsDFTInv_PermToR_32f, prim::real_fn)                                                             \
  X(zq_zorsDFTFwd_CToC_64f, prim::split_fn<double>)                                                       \
  X(zq_zorsDFTInv_CToC_64f, prim::split_fn<double>)                                                       \
  X(zq_zorsDFTFwd_CToC_32f, prim::split_fn<float>)                                                        \
  X(zq_zorsDFTInv_CToC_32f, prim::split_fn<float>)

namespace vek::dft::prim {
// Strips the pointer from a function pointer type, giving the plain function type the weak
// declarations below need. The general template is only declared, so a table entry whose type is
// not a function pointer stops the build.
template <class T> struct weak_sig;
template <class R, class... A> struct weak_sig<R (*)(A...)> {
  using fn = R(A...);
};
}  // namespace vek::dft::prim

// A weak function that nothing defines gets a null address instead of a link error, and resolve
// relies on that. The declarations stand at global scope with C linkage, so they carry the
// exported names unchanged and the accessors can reach them as ::name.
#define VEK_DFT_WEAK(name, type) extern "C" vek::dft::prim::weak_sig<type>::fn name __attribute__((weak));
VEK_DFT_PRIMITIVES(VEK_DFT_WEAK)
#undef VEK_DFT_WEAK

namespace vek::dft::prim {

namespace {
// Takes the linked address when there is one and otherwise asks the core by name. The answer may
// be null, so the result has to go through call, which checks for that. Nothing is cached: the
// lookup is repeated each time an accessor runs.
template <class F> F resolve(F bound, const char* name) {
  if (bound) return bound;
  return reinterpret_cast<F>(vek_serv_dft_primitive(name));
}
}  // namespace

// Makes one accessor per table entry, with the primitive's own name but inside prim. The leading
// :: picks the global weak function; without it the name would mean the accessor itself. The same
// token, turned into text, is the name given to the core.
#define VEK_DFT_ACCESS(name, type) \
  type name() { return resolve<type>(&::name, #name); }
VEK_DFT_PRIMITIVES(VEK_DFT_ACCESS)
#undef VEK_DFT_ACCESS


}  // namespace vek::dft::prim

namespace {

// Longest lengths build accepts in double precision: 67108864 for powers of two and 16777216 for
// other lengths. The single-precision limits are twice these. All four fit in 32 bits, which lets
// build narrow the length without loss.
constexpr int64_t pow2_limit_d = int64_t{1} << 26, other_limit_d = int64_t{1} << 24;
constexpr int64_t pow2_limit_s = int64_t{1} << 27, other_limit_s = int64_t{1} << 25;

// The comparison is exact, so a factor that differs from 1 by one rounding step is still applied.
// A NaN counts as not one and is therefore multiplied into the output instead of being passed
// over.
bool scale_not_one(double s) { return s != 1.0 || std::isnan(s); }

// A primitive that is not there answers as a primitive that fails.
template <class F, class... A> int32_t call(F f, A... a) { return f ? f(a...) : -17; }

// One spec builder: length limit, record into the slot, buffer size; on a failure the node's
// `next` is cleared and the head uncommitted.
int32_t build(dft_node* node, dft_node* head, int slot, prim::init_fn init, prim::size_fn size, bool single) {
  // The unsigned view also handles a negative length: it turns into a huge number and fails the
  // limit test below.
  const uint64_t n = static_cast<uint64_t>(node->length);
  const uint64_t limit = is_pow2(n) ? static_cast<uint64_t>(single ? pow2_limit_s : pow2_limit_d)
                                    : static_cast<uint64_t>(single ? other_limit_s : other_limit_d);
  // This return comes before the primitives are called, so the slot is unchanged and the head is
  // not uncommitted on this path.
  if (n > limit) return status_too_long;
  // The same flag 8 is passed whatever factors the node holds, because the scaling is left to the
  // adapters, which multiply the output after the transform.
  int32_t s = call(init, &node->primitive_specs[slot], static_cast<int32_t>(n), 8, 0);
  if (s == 0) {
    int32_t bytes = 0;
    // The size is asked of the record just made, so this call has to follow a successful init.
    // complex_core later takes the largest primitives_buffer_bytes of the chain as the head's
    // work-buffer size.
    s = call(size, static_cast<const void*>(node->primitive_specs[slot]), &bytes);
    node->primitives_buffer_bytes = static_cast<uint64_t>(static_cast<int64_t>(bytes));
  }
  if (s != 0) {
    // The whole chain is given back through the head; the failing node itself belongs to it and
    // goes with it (clearing its `next` first would leak the nodes after it).
    head->uncommit(head);
    // Only the local status is used here, since the uncommit above may already have given the node
    // back.
    return vek_dft_qj_transfer_zor_vek_error(s);
  }
  return 0;
}

// Multiplies node->length complex values at stride 1 by a real factor. Only the double and float
// versions are defined; the length and the factor go by address, as the scaling routines take
// them.
template <class R> void scale_complex(dft_node* node, void* out, R factor);
template <> void scale_complex<double>(dft_node* node, void* out, double factor) {
  const int64_t one = 1;
  vek_dft_qj_dft_zdscal(&node->length, &factor, out, &one);
}
template <> void scale_complex<float>(dft_node* node, void* out, float factor) {
  const int64_t one = 1;
  vek_dft_qj_dft_csscal(&node->length, &factor, out, &one);
}
// Here node->length counts real values, not complex ones. A caller that needs another count has to
// pass a node with another length, which is what adapter_real does for CCS output.
template <class R> void scale_real(dft_node* node, R* out, R factor) {
  const int64_t one = 1;
  if constexpr (sizeof(R) == 8) vek_dft_qj_dft_dscal(&node->length, &factor, out, &one);
  else vek_dft_qj_dft_sscal(&node->length, &factor, out, &one);
}

// Used as a template argument, so the direction of an adapter is fixed when it is compiled and no
// test is left for run time.
enum class dir { fwd, bwd };

// Single precision reads the separate float fields, so the factor is not converted from double on
// each transform.
template <class R, dir D> R factor_of(const dft_node* n) {
  if constexpr (sizeof(R) == 8) return D == dir::fwd ? n->forward_scale : n->backward_scale;
  else return D == dir::fwd ? n->forward_scale_f : n->backward_scale_f;
}

// Prim is the accessor, not the primitive itself, so the address is looked up at each call and a
// null one becomes a failure status. Slot must name the record built for that same family of
// primitives, because the record is handed over as an untyped pointer.
template <class R, dir D, int Slot, prim::cc_fn (*Prim)()>
int32_t adapter_cc(void* in, void* out, dft_node* node, void* work) {
  const int32_t s = call(Prim(), static_cast<const void*>(in), out, static_cast<const void*>(node->primitive_specs[Slot]), work);
  const R f = factor_of<R, D>(node);
  if (scale_not_one(f)) scale_complex<R>(node, out, f);
  return s == 0 ? 0 : vek_dft_qj_transfer_zor_vek_error(s);
}

// Split storage: in and out each point to an array of two pointers, the real part first and the
// imaginary part second. Because the factor is real, the two parts can be scaled separately, each
// as node->length real values.
template <class R, dir D, int Slot, prim::split_fn<R> (*Prim)()>
int32_t adapter_split(void* in, void* out, dft_node* node, void* work) {
  R* const* i = static_cast<R* const*>(in);
  R* const* o = static_cast<R* const*>(out);
  const int32_t s = call(Prim(), static_cast<const R*>(i[0]), static_cast<const R*>(i[1]), o[0], o[1],
                         static_cast<const void*>(node->primitive_specs[Slot]), work);
  const R f = factor_of<R, D>(node);
  if (scale_not_one(f)) {
    scale_real<R>(node, o[0], f);
    scale_real<R>(node, o[1], f);
  }
  return s == 0 ? 0 : vek_dft_qj_transfer_zor_vek_error(s);
}

}  // namespace

// Reduces the primitives' statuses to three results: 0 stays 0, -9 becomes the memory status, and
// any other value, positive ones included, becomes the internal error. The -17 that call gives for
// an absent primitive ends up there too.
VEK_API int32_t vek_dft_qj_transfer_zor_vek_error(int32_t status) {
  if (status == 0) return 0;
  return status == -9 ? status_memory : status_internal;
}

// Tells whether the user's two factors match one of four patterns, by exact comparison with the
// first dimension's length. For length 4, forward 0.25 with backward 1 gives flag 1, forward 1
// with backward 0.25 gives 2, and 0.5 for both gives 4. Two factors of 1 give 8; that test comes
// first, so it also wins for length 1, where all patterns coincide. Without a match the result is
// 0 and flag_out is not written; flag_out may be null.
VEK_API int32_t vek_dft_qj_zor_can_scale(const dft_node* node, int32_t* flag_out) {
  const double f = node->user_forward_scale, b = node->user_backward_scale;
  const double n = static_cast<double>(static_cast<uint64_t>(node->dims.items[0].length));
  int32_t flag = 0;
  if (f == 1.0 && b == 1.0) flag = 8;
  else if (f == 1.0 / n && b == 1.0) flag = 1;
  else if (f == 1.0 && b == 1.0 / n) flag = 2;
  else if (f == 1.0 / std::sqrt(n) && b == f) flag = 4;
  if (flag == 0) return 0;
  if (flag_out) *flag_out = flag;
  return 1;
}

// The ordering selects both the record kind and its slot. complex_core makes the same choice
// between the plain and the rev adapters, and the two choices must agree, or an adapter would read
// a slot this builder did not fill.
VEK_API int32_t vek_dft_qj_zor_init_d_c2c(dft_node* node, dft_node* head) {
  if (node->ordering == ordered)
    return build(node, head, spec_c64fc, prim::zq_zorsDFTInitAlloc_C_64fc(), prim::zq_zorsDFTGetBufSize_C_64fc(), false);
  return build(node, head, spec_oo_c64fc, prim::zq_zorsDFTOutOrdInitAlloc_C_64fc(),
               prim::zq_zorsDFTOutOrdGetBufSize_C_64fc(), false);
}
// The single-precision counterpart; the last argument, true, selects the larger length limits in
// build.
VEK_API int32_t vek_dft_qj_zor_init_s_c2c(dft_node* node, dft_node* head) {
  if (node->ordering == ordered)
    return build(node, head, spec_c32fc, prim::zq_zorsDFTInitAlloc_C_32fc(), prim::zq_zorsDFTGetBufSize_C_32fc(), true);
  return build(node, head, spec_oo_c32fc, prim::zq_zorsDFTOutOrdInitAlloc_C_32fc(),
               prim::zq_zorsDFTOutOrdGetBufSize_C_32fc(), true);
}
// The split builders do not look at the ordering, because complex_core turns away split storage
// that is not ordered before it gets here.
VEK_API int32_t vek_dft_qj_zor_init_d_ri2ri(dft_node* node, dft_node* head) {
  return build(node, head, spec_c64f, prim::zq_zorsDFTInitAlloc_C_64f(), prim::zq_zorsDFTGetBufSize_C_64f(), false);
}
VEK_API int32_t vek_dft_qj_zor_init_s_ri2ri(dft_node* node, dft_node* head) {
  return build(node, head, spec_c32f, prim::zq_zorsDFTInitAlloc_C_32f(), prim::zq_zorsDFTGetBufSize_C_32f(), true);
}

// Builds the ordered complex record, whatever node->ordering says, in the slot the ordered c2c
// builder also uses. The record of the real transform itself comes from vek_dft_qj_z_zor_real_init
// below.
VEK_API int32_t vek_dft_qj_zor_init_d_r2c(dft_node* node, dft_node* head) {
  return build(node, head, spec_c64fc, prim::zq_zorsDFTInitAlloc_C_64fc(), prim::zq_zorsDFTGetBufSize_C_64fc(), false);
}
VEK_API int32_t vek_dft_qj_zor_init_s_r2c(dft_node* node, dft_node* head) {
  return build(node, head, spec_c32fc, prim::zq_zorsDFTInitAlloc_C_32fc(), prim::zq_zorsDFTGetBufSize_C_32fc(), true);
}
// Fills the slot adapter_real reads for double precision. The third argument is accepted for the
// signature and ignored.
VEK_API int32_t vek_dft_qj_z_zor_real_init(dft_node* node, dft_node* head, int64_t) {
  return build(node, head, spec_r64f, prim::zq_zorsDFTInitAlloc_R_64f(), prim::zq_zorsDFTGetBufSize_R_64f(), false);
}
VEK_API int32_t vek_dft_qj_c_zor_real_init(dft_node* node, dft_node* head, int64_t) {
  return build(node, head, spec_r32f, prim::zq_zorsDFTInitAlloc_R_32f(), prim::zq_zorsDFTGetBufSize_R_32f(), true);
}

// The real codelets and their selectors live with the real engine (src/dft/kernel/real).

VEK_API int32_t vek_dft_qj_set_codelet_cf(dft_node* node) {
  // For a length other than 2 or 4 the pointer keeps its old value and the result is still 0, so
  // the caller has to check the length first. complex_core does so by admitting only powers of two
  // from 2 to 4.
  node->uses_primitives = 0;
  if (node->length == 2) node->c1d_forward = vek_dft_qj_xc_f2_1df;
  else if (node->length == 4) node->c1d_forward = vek_dft_qj_xc_f4_1df;
  return 0;
}
// The backward half of the pair. complex_core calls both selectors, since each one sets a single
// direction.
VEK_API int32_t vek_dft_qj_set_codelet_cb(dft_node* node) {
  node->uses_primitives = 0;
  if (node->length == 2) node->c1d_backward = vek_dft_qj_xc_f2_1db;
  else if (node->length == 4) node->c1d_backward = vek_dft_qj_xc_f4_1db;
  return 0;
}

// Gives each template instance an exported name with the common kernel signature, so its address
// can be stored in a node's 1-D slots.
#define VEK_DFT_ADAPTER_CC(name, R, D, slot, prim_name) \
  VEK_API int32_t name(void* in, void* out, dft_node* node, void* work) { \
    return adapter_cc<R, D, slot, prim::prim_name>(in, out, node, work); \
  }
// Direction, slot and primitive have to match in every row: the direction picks the scale factor
// and the slot picks the record. The rev rows use the spec_oo slots, which the c2c builders fill
// when the ordering is not ordered.
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_fwd_64fc, double, dir::fwd, spec_c64fc, zq_zorsDFTFwd_CToC_64fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_inv_64fc, double, dir::bwd, spec_c64fc, zq_zorsDFTInv_CToC_64fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_fwd_rev_64fc, double, dir::fwd, spec_oo_c64fc, zq_zorsDFTOutOrdFwd_CToC_64fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_inv_rev_64fc, double, dir::bwd, spec_oo_c64fc, zq_zorsDFTOutOrdInv_CToC_64fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_fwd_32fc, float, dir::fwd, spec_c32fc, zq_zorsDFTFwd_CToC_32fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_inv_32fc, float, dir::bwd, spec_c32fc, zq_zorsDFTInv_CToC_32fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_fwd_rev_32fc, float, dir::fwd, spec_oo_c32fc, zq_zorsDFTOutOrdFwd_CToC_32fc)
VEK_DFT_ADAPTER_CC(vek_dft_qj_xzors_inv_rev_32fc, float, dir::bwd, spec_oo_c32fc, zq_zorsDFTOutOrdInv_CToC_32fc)
#undef VEK_DFT_ADAPTER_CC

#define VEK_DFT_ADAPTER_SPLIT(name, R, D, slot, prim_name) \
  VEK_API int32_t name(void* in, void* out, dft_node* node, void* work) { \
    return adapter_split<R, D, slot, prim::prim_name>(in, out, node, work); \
  }
VEK_DFT_ADAPTER_SPLIT(vek_dft_qj_xzors_fwd_64f, double, dir::fwd, spec_c64f, zq_zorsDFTFwd_CToC_64f)
VEK_DFT_ADAPTER_SPLIT(vek_dft_qj_xzors_inv_64f, double, dir::bwd, spec_c64f, zq_zorsDFTInv_CToC_64f)
VEK_DFT_ADAPTER_SPLIT(vek_dft_qj_xzors_fwd_32f, float, dir::fwd, spec_c32f, zq_zorsDFTFwd_CToC_32f)
VEK_DFT_ADAPTER_SPLIT(vek_dft_qj_xzors_inv_32f, float, dir::bwd, spec_c32f, zq_zorsDFTInv_CToC_32f)
#undef VEK_DFT_ADAPTER_SPLIT

// Real adapters: the node's prim routine (chosen by layout at commit), then the scale. The Pack
// inverse first moves the Pack layout to Perm in the output (the transform then runs in place
// there), as the primitives have no Pack inverse of their own.
template <class R, int Slot, bool Forward>
int32_t adapter_real(void* in, void* out, dft_node* node, void* work) {
  const void* spec = node->primitive_specs[Slot];
  const R f = factor_of<R, Forward ? dir::fwd : dir::bwd>(node);
  const int64_t n = node->length;
  int32_t s;
  if constexpr (Forward) {
    // real_prims stored this routine as an untyped pointer, so it is cast back to its real type
    // before the call. If it is null, call answers with a failure status.
    auto p = reinterpret_cast<prim::real_fn>(sizeof(R) == 8 ? node->d_prim_forward : node->s_prim_forward);
    s = call(p, static_cast<const void*>(in), out, spec, work);
    const bool ccs = node->conjugate_even_storage == complex_complex || node->packed_format == ccs_format;
    if (scale_not_one(f)) {
      // CCS output is longer than the input. For n = 5 it holds 3 complex values, 6 reals, which
      // is n + 1. For n = 8 it holds 5 complex values, 10 reals, but the last is the imaginary
      // part of the middle frequency, which is zero, so n + 1 = 9 values are enough.
      const int64_t count = ccs ? n + 1 : n;
      // scale_real takes its count from the node, so a local copy carries the longer count and the
      // caller's node keeps its length.
      dft_node shadow = *node;
      shadow.length = count;
      scale_real<R>(&shadow, static_cast<R*>(out), f);
    }
  } else {
    // For out-of-place transforms of rank 2 or more with CCS or complex storage, the input rows
    // have to be in Perm layout already. The stored inverse would read them as CCS, so the Perm
    // inverse is taken in its place.
    const bool perm_rows = node->committed_rank >= 2 && node->placement == not_inplace &&
                           (node->packed_format == ccs_format || node->conjugate_even_storage == complex_complex);
    void* inv = sizeof(R) == 8 ? node->d_prim_inverse : node->s_prim_inverse;
    if (perm_rows) inv = reinterpret_cast<void*>(sizeof(R) == 8 ? prim::zq_zorsDFTInv_PermToR_64f() : prim::zq_zorsDFTInv_PermToR_32f());
    // Pack and Perm differ only in where an even length keeps its middle frequency: last in Pack,
    // second in Perm. For n = 6 the source values 0 1 2 3 4 5 are written in the order 0 5 1 2 3
    // 4.
    if (!perm_rows && node->packed_format == pack_format && node->conjugate_even_storage != complex_complex) {
      const R* src = static_cast<const R*>(in);
      R* dst = static_cast<R*>(out);
      dst[0] = src[0];
      if (n % 2 == 0) {
        // The last value is saved before the loop because, when both buffers are the same, the
        // first step overwrites it. Running from the top down means each value is read before its
        // place is written.
        const R t = src[n - 1];
        for (int64_t k = n - 2; k >= 1; --k) dst[k + 1] = src[k];
        dst[1] = t;
      } else if (dst != src) {
        // An odd length has no middle frequency, so both layouts are identical and a plain copy is
        // enough. In place there is nothing to do.
        for (int64_t k = 1; k < n; ++k) dst[k] = src[k];
      }
      in = out;
    }
    s = call(reinterpret_cast<prim::real_fn>(inv), static_cast<const void*>(in), out, spec, work);
    // The inverse yields n real values, at 0 to n - 1, while the in-place CCS data took up more
    // room. The value just past the result is set to zero so that no old spectrum data stays
    // there.
    if (!perm_rows && node->packed_format == ccs_format && node->placement == inplace &&
        node->conjugate_even_storage != complex_complex)
      static_cast<R*>(out)[n] = R(0);
    // Only the n real results are scaled on the inverse side, whatever the layout of the input
    // was.
    if (scale_not_one(f)) scale_real<R>(node, static_cast<R*>(out), f);
  }
  return s == 0 ? 0 : vek_dft_qj_transfer_zor_vek_error(s);
}

// The last template argument is the direction: true runs the stored forward routine with the
// forward factor, false the inverse with the backward one. Slot and value type must name the same
// precision.
VEK_API int32_t vek_dft_qj_xzors_fwd_rtocomplex_64f(void* i, void* o, dft_node* n, void* w) { return adapter_real<double, spec_r64f, true>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xzors_inv_complextor_64f(void* i, void* o, dft_node* n, void* w) { return adapter_real<double, spec_r64f, false>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xzors_fwd_rtocomplex_32f(void* i, void* o, dft_node* n, void* w) { return adapter_real<float, spec_r32f, true>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xzors_inv_complextor_32f(void* i, void* o, dft_node* n, void* w) { return adapter_real<float, spec_r32f, false>(i, o, n, w); }

// The primitives' real routines for a layout: CCS (storage 39 or format 54), Pack, Perm; false for
// any other format.
bool vek::dft::real_prims(dft_node* q, bool single) {
  // Complex storage takes precedence: with it the packed format is not looked at, and the CCS
  // routines are chosen.
  const bool ccs = q->conjugate_even_storage == complex_complex || q->packed_format == ccs_format;
  void* f = nullptr;
  void* b = nullptr;
  if (ccs) {
    f = reinterpret_cast<void*>(single ? prim::zq_zorsDFTFwd_RToCCS_32f() : prim::zq_zorsDFTFwd_RToCCS_64f());
    b = reinterpret_cast<void*>(single ? prim::zq_zorsDFTInv_CCSToR_32f() : prim::zq_zorsDFTInv_CCSToR_64f());
  } else if (q->packed_format == pack_format || q->packed_format == perm_format) {
    f = reinterpret_cast<void*>(q->packed_format == pack_format
                                    ? (single ? prim::zq_zorsDFTFwd_RToPack_32f() : prim::zq_zorsDFTFwd_RToPack_64f())
                                    : (single ? prim::zq_zorsDFTFwd_RToPerm_32f() : prim::zq_zorsDFTFwd_RToPerm_64f()));
    // Pack and Perm share the Perm inverse. adapter_real rearranges Pack input before calling it,
    // so the two functions have to be changed together.
    b = reinterpret_cast<void*>(single ? prim::zq_zorsDFTInv_PermToR_32f() : prim::zq_zorsDFTInv_PermToR_64f());
  } else {
    // Nothing has been stored at this point, so the node keeps the routines it had.
    return false;
  }
  // The pointers may be null when the primitives are absent. The result is still true, and the
  // failure shows up when adapter_real runs.
  if (single) q->s_prim_forward = f, q->s_prim_inverse = b;
  else q->d_prim_forward = f, q->d_prim_inverse = b;
  return true;
}

// Batch entries of other editions: this edition has none.
VEK_API int32_t vek_dft_qj_batchfft_free_c(void) { return status_internal; }
VEK_API int32_t vek_dft_qj_batchfft_free_z(void) { return status_internal; }
VEK_API int32_t vek_dft_qj_xbatchfft_fwd_32fc(void) { return status_internal; }
VEK_API int32_t vek_dft_qj_xbatchfft_fwd_64fc(void) { return status_internal; }
VEK_API int32_t vek_dft_qj_xbatchfft_inv_32fc(void) { return status_internal; }
VEK_API int32_t vek_dft_qj_xbatchfft_inv_64fc(void) { return status_internal; }

// Frees each record with the routine of its own kind, since records of different kinds are not
// interchangeable. Empty slots are skipped and each slot is cleared afterwards, so a second call
// finds nothing to free. The statuses of the free routines are dropped.
void vek::dft::release_primitive_specs(dft_node* n) {
  auto release = [n](int slot, prim::free_fn f) {
    if (n->primitive_specs[slot]) call(f, n->primitive_specs[slot]);
    n->primitive_specs[slot] = nullptr;
  };
  release(spec_c64fc, prim::zq_zorsDFTFree_C_64fc());
  release(spec_c32fc, prim::zq_zorsDFTFree_C_32fc());
  release(spec_c64f, prim::zq_zorsDFTFree_C_64f());
  release(spec_c32f, prim::zq_zorsDFTFree_C_32f());
  release(spec_oo_c64fc, prim::zq_zorsDFTOutOrdFree_C_64fc());
  release(spec_oo_c32fc, prim::zq_zorsDFTOutOrdFree_C_32fc());
  release(spec_r64f, prim::zq_zorsDFTFree_R_64f());
  release(spec_r32f, prim::zq_zorsDFTFree_R_32f());
}

// ---- the single-transform backend's use of the primitives ----
namespace vek::dft::prim {

// Unlike build, this takes the flag from the caller, applies no length limit and returns the
// primitives' status unmapped. If init fails, bytes is not written. If only the size query fails,
// the record already exists and is still the caller's to free.
int32_t single_init(bool single, void** spec, int32_t n, int32_t flag, int32_t* bytes) {
  int32_t s = call(single ? zq_zorsDFTInitAlloc_C_32fc() : zq_zorsDFTInitAlloc_C_64fc(), spec, n, flag, 0);
  if (s != 0) return s;
  *bytes = 0;
  return call(single ? zq_zorsDFTGetBufSize_C_32fc() : zq_zorsDFTGetBufSize_C_64fc(), static_cast<const void*>(*spec), bytes);
}
// The precision must be the one the record was made with. The pointer is passed on without a null
// test.
int32_t single_free(bool single, void* spec) {
  return call(single ? zq_zorsDFTFree_C_32fc() : zq_zorsDFTFree_C_64fc(), spec);
}
// Runs the bare transform: no factor is applied and the status is not mapped, in contrast to the
// adapters above.
int32_t single_run(bool single, bool forward, const void* in, void* out, const void* spec, void* work) {
  cc_fn f = single ? (forward ? zq_zorsDFTFwd_CToC_32fc() : zq_zorsDFTInv_CToC_32fc())
                   : (forward ? zq_zorsDFTFwd_CToC_64fc() : zq_zorsDFTInv_CToC_64fc());
  return call(f, in, out, spec, work);
}

// The split counterpart of single_init, with the same rules for the record and for bytes. Its
// records belong to split_run and split_free, not to the single_ functions.
int32_t split_init(bool single, void** spec, int32_t n, int32_t flag, int32_t* bytes) {
  int32_t s = call(single ? zq_zorsDFTInitAlloc_C_32f() : zq_zorsDFTInitAlloc_C_64f(), spec, n, flag, 0);
  if (s != 0) return s;
  *bytes = 0;
  return call(single ? zq_zorsDFTGetBufSize_C_32f() : zq_zorsDFTGetBufSize_C_64f(), static_cast<const void*>(*spec), bytes);
}
int32_t split_free(bool single, void* spec) { return call(single ? zq_zorsDFTFree_C_32f() : zq_zorsDFTFree_C_64f(), spec); }
// The two precisions need separate branches because their routines have different pointer types,
// which one conditional expression cannot join. The complex routines take untyped pointers, so
// single_run manages with one variable.
int32_t split_run(bool single, bool forward, const void* sre, const void* sim, void* dre, void* dim, const void* spec,
                  void* work) {
  if (single) {
    auto f = forward ? zq_zorsDFTFwd_CToC_32f() : zq_zorsDFTInv_CToC_32f();
    return call(f, static_cast<const float*>(sre), static_cast<const float*>(sim), static_cast<float*>(dre),
                static_cast<float*>(dim), spec, work);
  }
  auto f = forward ? zq_zorsDFTFwd_CToC_64f() : zq_zorsDFTInv_CToC_64f();
  return call(f, static_cast<const double*>(sre), static_cast<const double*>(sim), static_cast<double*>(dre),
              static_cast<double*>(dim), spec, work);
}

}  // namespace vek::dft::prim
