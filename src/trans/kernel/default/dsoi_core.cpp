// Initialisation hook of the transposition service: there is nothing to set up.
#include "common/vek_types.hpp"
#include "trans/kernel/default/trans.h"

VEK_API void vek_trans_qj_dsoi_init(void) {}
