// The radix sort of single and double floats: srcDst sorted ascending in the total order of the
// bit patterns, tmp (len elements, not overlapping srcDst) holding intermediate data.
#pragma once

extern "C" {
int zq_zorsSortRadixAscend_32f_I(float* srcDst, float* tmp, int len);
int zq_zorsSortRadixAscend_64f_I(double* srcDst, double* tmp, int len);
}
