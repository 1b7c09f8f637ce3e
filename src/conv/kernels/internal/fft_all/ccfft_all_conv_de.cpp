// The convolution of the cc pair in one to seven dimensions through padded DFTs of the core's
// transform interface, with this unit's own driver, piece computation and movers.
#include "conv/kernels/internal/fft_all/fft_all.hpp"

VEK_CONV_FFT_ALL(cc, conv)
