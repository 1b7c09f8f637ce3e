// The entries of one precision that the DFT records and Bluestein's method call, named once per
// precision from the precision's suffixes (64f/64fc, 32f/32fc).
#pragma once

#include "primitives/dft/dft_entries.h"
#include "primitives/dft/dft_outord.h"
#include "primitives/dft/pfa_engine.h"

namespace vek::dft {

// Lets a template written once over R reach the C entries of its own precision: Bluestein's set-up
// and transforms, for instance, name calls<R> and go through its members. The primary template is
// declared but never defined, so an R without a specialisation below fails to compile when a
// member is used. The members are compile-time function pointers and hold no state; what passes
// between calls lives in the records and buffers handed to them, so init_c has to build a record
// before fwd_c, inv_c or buffer_size_c can take it.
template <class R>
struct calls;

// F is pasted for entries on plain reals, FC for those on interleaved complex data. The suffix
// alone can choose the data layout: c_direct and cr_direct share a stem and differ only in 64fc
// against 64f. scale takes F, so its length counts reals, which is why Bluestein's set-up passes 2
// * m for m complex values.
#define VEK_DFT_CALLS(R, F, FC)                                          \
  template <>                                                            \
  struct calls<R> {                                                      \
    static constexpr auto base = zq_ownsCreateTabDftBase_##F;            \
    static constexpr auto direct_table = zq_ownsCreateTabDftDir_##F;     \
    static constexpr auto fwd_rec_table = zq_ownsCreateTabDftFwdRec_##F; \
    static constexpr auto inv_rec_table = zq_ownsCreateTabDftInvRec_##F; \
    static constexpr auto conv_setup = zq_ownsInitAllocDftConv_##F;      \
    static constexpr auto c_direct = zq_ownscDft_Dir_##FC;               \
    static constexpr auto cr_direct = zq_ownscDft_Dir_##F;               \
    static constexpr auto r_fwd_direct = zq_ownsrDftFwd_Dir_##F;         \
    static constexpr auto r_inv_direct = zq_ownsrDftInv_Dir_##F;         \
    static constexpr auto c_conv = zq_ownscDft_Conv_##FC;                \
    static constexpr auto cr_conv = zq_ownscDft_Conv_##F;                \
    static constexpr auto r_fwd_conv = zq_ownsrDftFwd_Conv_##F;          \
    static constexpr auto r_inv_conv = zq_ownsrDftInv_Conv_##F;          \
    static constexpr auto fwd_recombine = zq_ownsrDftFwdRecombine_##F;   \
    static constexpr auto inv_recombine = zq_ownsrDftInvRecombine_##F;   \
    static constexpr auto outord_fwd = zq_ownscDftFwd_OutOrd_##FC;       \
    static constexpr auto outord_inv = zq_ownscDftInv_OutOrd_##FC;       \
    static constexpr auto pfa_plan = zq_ownsInitAllocDftPrimeFact_##F;   \
    static constexpr auto pfa_fwd = zq_ownscDftFwd_PrimeFact_##FC;       \
    static constexpr auto pfa_inv = zq_ownscDftInv_PrimeFact_##FC;       \
    static constexpr auto pfa_split_fwd = zq_ownscrDftFwd_PrimeFact_##F; \
    static constexpr auto pfa_split_inv = zq_ownscrDftInv_PrimeFact_##F; \
    static constexpr auto pfa_real_fwd = zq_ownsrDftFwd_PrimeFact_##F;   \
    static constexpr auto pfa_real_inv = zq_ownsrDftInv_PrimeFact_##F;   \
    static constexpr auto init_c = zq_zorsDFTInitAlloc_C_##FC;           \
    static constexpr auto fwd_c = zq_zorsDFTFwd_CToC_##FC;               \
    static constexpr auto inv_c = zq_zorsDFTInv_CToC_##FC;               \
    static constexpr auto buffer_size_c = zq_zorsDFTGetBufSize_C_##FC;   \
    static constexpr auto free_c = zq_zorsDFTFree_C_##FC;                \
    static constexpr auto conj = zq_zorsConj_##FC;                       \
    static constexpr auto zero = zq_zorsZero_##FC;                       \
    static constexpr auto mul = zq_zorsMul_##FC;                         \
    static constexpr auto mul_in_place = zq_zorsMul_##FC##_I;            \
    static constexpr auto scale = zq_zorsMulC_##F##_I;                   \
  };
// R and the two suffixes must agree, since the macro does not compare them, and a mismatch behind
// a void pointer, such as the table base returns, would still compile.
VEK_DFT_CALLS(double, 64f, 64fc)
VEK_DFT_CALLS(float, 32f, 32fc)
#undef VEK_DFT_CALLS

}  // namespace vek::dft
