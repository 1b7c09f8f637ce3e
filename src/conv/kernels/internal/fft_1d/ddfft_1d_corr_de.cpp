// The one-dimensional correlation of the dd pair through the primitives' linear convolution.
#include "conv/kernels/internal/fft_1d/fft_1d.hpp"

VEK_CONV_FFT_1D(dd, corr)
