// The complex value types and the calling forms of the band matrix-vector products shared by the
// benchmarks of the level-2 kernels: our kernels (64-bit integers by address) and OpenBLAS (32-bit
// integers), for the symmetric/Hermitian band product (uplo, n, k, alpha, a, lda, x, incx, beta,
// y, incy) and the general one (trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy).
#pragma once

#include <cstdint>

namespace bench {

// Complex values as the kernels take them: real part first.
struct c16 {
  double re, im;
};
struct c8 {
  float re, im;
};

template <class T>
using hbmv32 = void(const char*, const int*, const int*, const T*, const T*, const int*, const T*, const int*, const T*, T*, const int*);
template <class T>
using hbmv64 = void(const char*, const std::int64_t*, const std::int64_t*, const T*, const T*, const std::int64_t*, const T*,
                    const std::int64_t*, const T*, T*, const std::int64_t*);
template <class T>
using gbmv32 = void(const char*, const int*, const int*, const int*, const int*, const T*, const T*, const int*, const T*, const int*, const T*, T*, const int*);
template <class T>
using gbmv64 = void(const char*, const std::int64_t*, const std::int64_t*, const std::int64_t*, const std::int64_t*, const T*,
                    const T*, const std::int64_t*, const T*, const std::int64_t*, const T*, T*, const std::int64_t*);

}  // namespace bench
