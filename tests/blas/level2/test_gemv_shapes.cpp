// The gemv drivers vek_blas_qj_x{s,d,c,z}gemv on empty and negative shapes: m or n of 0 or below
// is a problem with nothing to do, whatever alpha and beta are. Nothing of A or x is read (null,
// or pointers at a no-access page with nothing of them open, on either side) and y keeps every
// bit (16 values at the page, or null), for every letter, increments 1 and -2, a beta that would
// scale y, beta 0 (which would store zeros) and alpha 0.
#include <cstring>
#include <vector>

#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_z.h"
#include "page_guard.hpp"
#include "values.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;

template <class T>
using gemv_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                     const T*, T*, const i64*, int64_t);

// Where the arrays of a call lie: null, or at a no-access page (A and x with nothing open, y with
// its 16 values) on its start or its end side.
enum class where { null, start, end };

template <class T>
void empty_shapes(gemv_fn<T>* f, const char* name) {
  struct shape {
    i64 m, n;
  };
  const shape shapes[] = {{5, -1}, {-1, 5}, {-3, -3}, {-1, 0}, {0, -5}, {-5, 3}, {3, -5}};
  vt::Rng rng(73);
  std::vector<T> y0(16);
  rng.fill(y0.data(), y0.size());
  const i64 lda = 10;
  for (const shape& s : shapes)
    for (char tr : {'N', 'T', 'C'})
      for (i64 inc : {i64(1), i64(-2)})
        for (T beta : {vt::make<T>(0.5, 0.25), vt::make<T>(0, 0)})
          for (T alpha : {vt::make<T>(1, -0.5), vt::make<T>(0, 0)})
            for (where at : {where::null, where::start, where::end}) {
              const vt::page_side side = at == where::end ? vt::page_side::end : vt::page_side::start;
              vt::PageGuarded<T> a(0, side), x(0, side), y(y0.size(), side);
              ASSERT_TRUE(a && x && y);
              y.assign(y0);
              const bool null = at == where::null;
              f(&tr, &s.m, &s.n, &alpha, null ? nullptr : a.data(), &lda, null ? nullptr : x.data(), &inc, &beta,
                null ? nullptr : y.data(), &inc, 1);
              ASSERT_TRUE(a.canaries_intact() && x.canaries_intact() && y.canaries_intact())
                  << name << " " << tr << " m " << s.m << " n " << s.n << " inc " << inc;
              for (size_t i = 0; i < y0.size(); ++i)
                ASSERT_TRUE(vt::same_bits(y[i], y0[i]))
                    << name << " " << tr << " m " << s.m << " n " << s.n << " inc " << inc << " at " << i;
            }
}

TEST(GemvShapes, NegativeSizesReadNothingAndKeepYSingle) { empty_shapes<float>(VEK_FN(vek_blas_qj_xsgemv), "xsgemv"); }
TEST(GemvShapes, NegativeSizesReadNothingAndKeepYDouble) { empty_shapes<double>(VEK_FN(vek_blas_qj_xdgemv), "xdgemv"); }
TEST(GemvShapes, NegativeSizesReadNothingAndKeepYSingleComplex) {
  empty_shapes<c8>(VEK_FN(vek_blas_qj_xcgemv), "xcgemv");
}
TEST(GemvShapes, NegativeSizesReadNothingAndKeepYDoubleComplex) {
  empty_shapes<c16>(VEK_FN(vek_blas_qj_xzgemv), "xzgemv");
}

}  // namespace
