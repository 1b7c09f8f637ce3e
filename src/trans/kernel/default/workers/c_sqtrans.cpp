// Square in-place transposition by 64-byte blocks, single-complex, and its per-thread stub.
#include "trans/kernel/default/workers/sqtrans.hpp"

VEK_API int32_t vek_trans_qj_csqtrans(vek_complex8* a, uint64_t n, uint64_t lda) { return vek::trans::sq::sqtrans(a, n, lda); }

// Nothing to share among threads: the stub reports the refusal and returns.
VEK_API void vek_trans_qj_csqtrans_team(void*, uint64_t, uint64_t, uint64_t, uint64_t, int32_t* status) { *status = 6; }
