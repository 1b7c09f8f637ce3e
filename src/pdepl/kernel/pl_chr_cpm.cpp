// The boundary-letter comparison of the Cartesian inits: 1 when the character of letters at the
// 1-based position *position equals the first character of letter, else 0. The characters are
// compared exactly; the two lengths are not read.
#include <stdint.h>

#include "common/vek_types.hpp"

VEK_API int64_t vek_pdepl_qj_chr_cpm(const char* letters, const char* letter, const int64_t* position, int64_t length,
                                     int64_t letter_length) {
  (void)length;
  (void)letter_length;
  return letters[*position - 1] == letter[0] ? 1 : 0;
}
