// The level-1 kernels under measurement: one call shape per operation, written once for every
// value type and for both sides of the comparison, and the table of kernels with their names in
// our library and in OpenBLAS.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "stream.hpp"

namespace l1 {

using i64 = std::int64_t;

// The two sides of a comparison. Our kernels take 64-bit lengths and increments; OpenBLAS's
// Fortran symbols (its LP64 build) take 32-bit ones. Every other argument is passed alike, by
// address, and complex values are {re, im} pairs on both sides.
struct Ours { using Int = std::int64_t; };
struct Peer { using Int = std::int32_t; };
template <class S> using int_of = typename S::Int;

// What a call answers: the value of a reduction (both parts of a complex one), zero otherwise.
struct Value {
  double re = 0, im = 0;
};

template <class T> struct part_of { using type = T; };
template <> struct part_of<vek_complex8> { using type = float; };
template <> struct part_of<vek_complex16> { using type = double; };
template <class T> using part_t = typename part_of<T>::type;
template <class T> constexpr bool is_complex = !std::is_same_v<T, part_t<T>>;

template <class T> constexpr T scalar(double re, double im) {
  if constexpr (is_complex<T>) return T{part_t<T>(re), part_t<T>(im)};
  else return T(re);
}

template <class T> Value value_of(T v) {
  if constexpr (is_complex<T>) return {double(v.re), double(v.im)};
  else return {double(v), 0};
}

// The scalars keep every element bounded and normal however many times the benchmarks repeat
// calls on the same vectors, and avoid the values that a kernel may treat specially (0 and 1):
// scal multiplies by -1 or by a complex number of modulus 1, axpy adds a tiny multiple of x.
template <class T> constexpr T axpy_alpha = scalar<T>(0x1p-20, 0x1p-21);
template <class T> constexpr T scal_alpha = is_complex<T> ? scalar<T>(0.6, 0.8) : scalar<T>(-1.0, 0);

// ---- one struct per operation: its memory pattern, our signature, and the call ----
// fn<Int> is the signature with Int lengths; fn<std::int64_t> must be our declaration.

// y := alpha*x + y
template <class T> struct Axpy {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::update;
  template <class Int> using fn = void(const Int*, const T*, const T*, const Int*, T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    reinterpret_cast<fn<int_of<S>>*>(f)(&n, &axpy_alpha<T>, x, &one, y, &one);
    return {};
  }
};

// y := alpha*x + beta*y
template <class T> struct Axpby {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::update;
  template <class Int> using fn = void(const Int*, const T*, const T*, const Int*, const T*, T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    const T alpha = scalar<T>(0.75, 0), beta = scalar<T>(0.25, 0);
    reinterpret_cast<fn<int_of<S>>*>(f)(&n, &alpha, x, &one, &beta, y, &one);
    return {};
  }
};

// x := alpha*x
template <class T> struct Scal {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::scale;
  template <class Int> using fn = void(const Int*, const T*, T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T*) {
    const int_of<S> one = 1;
    reinterpret_cast<fn<int_of<S>>*>(f)(&n, &scal_alpha<T>, x, &one);
    return {};
  }
};

// y := x
template <class T> struct Copy {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::copy;
  template <class Int> using fn = void(const Int*, const T*, const Int*, T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    reinterpret_cast<fn<int_of<S>>*>(f)(&n, x, &one, y, &one);
    return {};
  }
};

// x, y := y, x
template <class T> struct Swap {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::swap;
  template <class Int> using fn = void(const Int*, T*, const Int*, T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    reinterpret_cast<fn<int_of<S>>*>(f)(&n, x, &one, y, &one);
    return {};
  }
};

// x, y := c*x + s*y, c*y - s*x; c = 0.6 and s = 0.8 make an orthogonal rotation, so repeated
// calls keep the norms.
template <class T> struct Rot {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::swap;
  template <class Int> using fn = void(const Int*, T*, const Int*, T*, const Int*, const T*, const T*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    const T c = 0.6, s = 0.8;
    reinterpret_cast<fn<int_of<S>>*>(f)(&n, x, &one, y, &one, &c, &s);
    return {};
  }
};

// Real dot product.
template <class T> struct Dot {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::read2;
  template <class Int> using fn = T(const Int*, const T*, const Int*, const T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    return value_of(reinterpret_cast<fn<int_of<S>>*>(f)(&n, x, &one, y, &one));
  }
};

// Conjugated complex dot product: ours writes through a leading result pointer, the Fortran
// function of OpenBLAS returns the pair by value.
template <class T> struct Dotc {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::read2;
  template <class Int> using fn = void(T*, const Int*, const T*, const Int*, const T*, const Int*);
  template <class Int> using peer_fn = T(const Int*, const T*, const Int*, const T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T* y) {
    const int_of<S> one = 1;
    if constexpr (std::is_same_v<S, Ours>) {
      T r;
      reinterpret_cast<fn<int_of<S>>*>(f)(&r, &n, x, &one, y, &one);
      return value_of(r);
    } else {
      return value_of(reinterpret_cast<peer_fn<int_of<S>>*>(f)(&n, x, &one, y, &one));
    }
  }
};

// A real-valued reduction of one vector (asum, nrm2).
template <class T> struct Norm {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::read1;
  template <class Int> using fn = T(const Int*, const T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T*) {
    const int_of<S> one = 1;
    return value_of(reinterpret_cast<fn<int_of<S>>*>(f)(&n, x, &one));
  }
};

// One-based index of the element of largest magnitude, in the length's integer type.
template <class T> struct Iamax {
  using value_type = T;
  static constexpr bw::Pattern pattern = bw::Pattern::read1;
  template <class Int> using fn = Int(const Int*, const T*, const Int*);
  template <class S> static Value call(void* f, int_of<S> n, T* x, T*) {
    const int_of<S> one = 1;
    return {double(reinterpret_cast<fn<int_of<S>>*>(f)(&n, x, &one)), 0};
  }
};

// ---- the table ----

using Invoke = Value (*)(void* fn, i64 n, void* x, void* y);

struct Kernel {
  const char* label;  // short name in reports: "daxpy"
  const char* ours;   // export of our library, looked up through the core
  const char* peer;   // OpenBLAS's Fortran symbol
  int elem_bytes;     // bytes of one vector element
  bool single;        // parts are floats (else doubles)
  bool index;         // the value is an index: both sides must agree exactly
  bw::Pattern pattern;
  Invoke run_ours;
  Invoke run_peer;
};

template <class Op, class S> Value invoke(void* f, i64 n, void* x, void* y) {
  using T = typename Op::value_type;
  return Op::template call<S>(f, static_cast<int_of<S>>(n), static_cast<T*>(x), static_cast<T*>(y));
}

// F is the type of our declaration in level1.h; the call shape must match it exactly.
template <class Op, class F> constexpr Kernel kernel(const char* label, F*, const char* ours, const char* peer) {
  using T = typename Op::value_type;
  static_assert(std::is_same_v<F, typename Op::template fn<std::int64_t>>,
                "the call shape differs from the kernel's declaration");
  return {label, ours, peer, int(sizeof(T)), std::is_same_v<part_t<T>, float>,
          std::is_same_v<Op, Iamax<T>>, Op::pattern, &invoke<Op, Ours>, &invoke<Op, Peer>};
}

// Names a declared export without referring to its address (the library is not linked).
#define VEK_OURS(f) static_cast<decltype(f)*>(nullptr), #f

inline constexpr Kernel kernels[] = {
    kernel<Axpy<float>>("saxpy", VEK_OURS(vek_blas_qj_xsaxpy), "saxpy_"),
    kernel<Axpy<double>>("daxpy", VEK_OURS(vek_blas_qj_xdaxpy), "daxpy_"),
    kernel<Axpy<vek_complex8>>("caxpy", VEK_OURS(vek_blas_qj_xcaxpy), "caxpy_"),
    kernel<Axpy<vek_complex16>>("zaxpy", VEK_OURS(vek_blas_qj_xzaxpy), "zaxpy_"),
    kernel<Dot<float>>("sdot", VEK_OURS(vek_blas_qj_xsdot), "sdot_"),
    kernel<Dot<double>>("ddot", VEK_OURS(vek_blas_qj_xddot), "ddot_"),
    kernel<Dotc<vek_complex16>>("zdotc", VEK_OURS(vek_blas_qj_zdotc), "zdotc_"),
    kernel<Scal<double>>("dscal", VEK_OURS(vek_blas_qj_dscal), "dscal_"),
    kernel<Scal<vek_complex16>>("zscal", VEK_OURS(vek_blas_qj_zscal), "zscal_"),
    kernel<Copy<double>>("dcopy", VEK_OURS(vek_blas_qj_xdcopy), "dcopy_"),
    kernel<Swap<double>>("dswap", VEK_OURS(vek_blas_qj_xdswap), "dswap_"),
    kernel<Norm<double>>("dasum", VEK_OURS(vek_blas_qj_dasum), "dasum_"),
    kernel<Norm<double>>("dnrm2", VEK_OURS(vek_blas_qj_dnrm2), "dnrm2_"),
    kernel<Rot<double>>("drot", VEK_OURS(vek_blas_qj_xdrot), "drot_"),
    kernel<Iamax<double>>("idamax", VEK_OURS(vek_blas_qj_idamax), "idamax_"),
    kernel<Axpby<double>>("daxpby", VEK_OURS(vek_blas_qj_daxpby), "daxpby_"),
};

#undef VEK_OURS

}  // namespace l1
