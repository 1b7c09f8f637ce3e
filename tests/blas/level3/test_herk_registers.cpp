// The register sums of the plain HERK kernels (vek_blas_qj_cherk_pst, vek_blas_qj_zherk_pst)
// against the scalar loops they replace, bit for bit: the beta pass (the triangle times beta, the
// diagonal beta*Re C + 0i, or zeros), then per block of 8 (double) or 16 (single) columns the
// triangle summed in chunks of 48 terms with one running sum per element in increasing l
// (conj(x)*y = (xr*yr + xi*yi, xr*yi - xi*yr), the diagonal d + (xr*xr + xi*xi), then C +
// alpha*s part by part), and the panel beside each block but the last through the library's own
// complex GEMM entry with beta 1. Both triangles and both trans letters, orders around the block
// widths (every order mod the register width), depths around the chunk, C and A placed right after
// and ending at a no-access page at every alignment of their element grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "page_guard.hpp"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;

template <class T>
using real = decltype(T{}.re);

template <class T>
T mul_conj(T x, T y) {
  return {x.re * y.re + x.im * y.im, x.re * y.im - x.im * y.re};
}

// The scalar kernel: the model of the register sums.
template <class T>
void herk_model(bool upper, bool tr, i64 n, i64 k, real<T> al, const T* a, i64 ld, real<T> be, T* c, i64 ldc) {
  using P = real<T>;
  using gemm_t = void(VEK_CGEMM_ARGS(T));
  auto* const gemm = vt::fn<gemm_t>(sizeof(T) == 16 ? "vek_blas_qj_xzgemm" : "vek_blas_qj_xcgemm");
  if (n <= 0) return;
  if ((al == P(0) || k == 0) && be == P(1)) return;
  if (be != P(1) || al == P(0)) {
    for (i64 j = 0; j < n; ++j) {
      const i64 lo = upper ? 0 : j + 1, hi = upper ? j : n;
      T* col = c + j * ldc;
      if (be == P(0)) {
        for (i64 i = lo; i < hi; ++i) col[i] = T{0, 0};
        col[j] = T{0, 0};
      } else {
        for (i64 i = lo; i < hi; ++i) col[i] = T{col[i].re * be, col[i].im * be};
        col[j] = T{be * col[j].re, 0};
      }
    }
  }
  if (al == P(0)) return;
  const T one{1, 0}, alw{al, 0};
  const i64 nb = sizeof(T) == 16 ? 8 : 16;
  auto op = [&](i64 i, i64 l) { return tr ? a[l + i * ld] : a[i + l * ld]; };
  for (i64 j0 = 0; j0 < n; j0 += nb) {
    const i64 j1 = j0 + nb < n ? j0 + nb : n;
    for (i64 l0 = 0; l0 < k; l0 += 48) {
      const i64 l1 = l0 + 48 < k ? l0 + 48 : k;
      for (i64 j = j0; j < j1; ++j) {
        T* col = c + j * ldc;
        for (i64 i = upper ? j0 : j; i < (upper ? j + 1 : j1); ++i) {
          if (i == j) {
            P d = 0;
            for (i64 l = l0; l < l1; ++l) {
              const T x = op(j, l);
              d = d + (x.re * x.re + x.im * x.im);
            }
            col[j] = T{col[j].re + al * d, 0};
          } else {
            T s{0, 0};
            for (i64 l = l0; l < l1; ++l) {
              const T t = tr ? mul_conj(op(i, l), op(j, l)) : mul_conj(op(j, l), op(i, l));
              s = T{s.re + t.re, s.im + t.im};
            }
            col[i] = T{col[i].re + al * s.re, col[i].im + al * s.im};
          }
        }
      }
    }
    if (n >= j0 + nb + 1) {
      const i64 m = n - j1;
      const char* ta = tr ? "C" : "N";
      const char* tb = tr ? "N" : "C";
      auto row = [&](i64 j) { return tr ? a + j * ld : a + j; };
      if (upper)
        gemm(ta, tb, &nb, &m, &k, &alw, row(j0), &ld, row(j1), &ld, &one, c + j0 + j1 * ldc, &ldc);
      else
        gemm(ta, tb, &m, &nb, &k, &alw, row(j1), &ld, row(j0), &ld, &one, c + j1 + j0 * ldc, &ldc);
    }
  }
}

template <class T>
bool same(const T& x, const T& y) {
  return std::memcmp(&x, &y, sizeof(T)) == 0;
}

template <class T>
void sweep(const char* name) {
  using P = real<T>;
  using kernel_t = void(VEK_SYRK_ARGS(P, T));
  auto* const kernel = vt::fn<kernel_t>(name);
  ASSERT_NE(kernel, nullptr) << name;
  const bool quick = std::getenv("VEK_EMULATED") != nullptr;
  const i64 nb = sizeof(T) == 16 ? 8 : 16;
  const std::vector<i64> orders = quick ? std::vector<i64>{1, nb, nb + 3}
                                        : std::vector<i64>{1, 2, 3, 5, nb - 1, nb, nb + 1, nb + 2, 2 * nb + 3};
  const std::vector<i64> depths = quick ? std::vector<i64>{1, 49} : std::vector<i64>{0, 1, 2, 7, 48, 49, 97};
  struct scalars {
    P alpha, beta;
  };
  const scalars sc[] = {{P(1.5), P(1)}, {P(-0.75), P(0.5)}, {P(2), P(0)}, {P(0), P(0.25)}};
  const P nan = std::numeric_limits<P>::quiet_NaN();
  vt::Rng rng(670);
  const size_t shifts = sizeof(T) == 8 ? 4 : 8;
  for (bool upper : {false, true})
    for (bool tr : {false, true})
      for (i64 n : orders)
        for (i64 k : depths)
          for (const scalars& s : sc)
            for (size_t shift = 0; shift < 16; shift += shifts)
              for (vt::page_side side : {vt::page_side::start, vt::page_side::end}) {
                if (quick && shift != 0 && side == vt::page_side::end) continue;
                const i64 rows = tr ? k : n, cols = tr ? n : k;
                const i64 lda = (rows > 0 ? rows : 1) + (shift != 0 ? 1 : 0), ldc = n + (shift == 8 ? 1 : 0);
                const size_t na = cols > 0 ? static_cast<size_t>(lda * (cols - 1) + rows) : 0;
                const size_t nc = static_cast<size_t>(ldc * (n - 1) + n);
                const size_t sa = side == vt::page_side::start ? shift : 0;
                vt::PageGuarded<T> ga(na + 1, side, sa), gc(nc + (shift != 0 ? 1 : 0), side, sa);
                ASSERT_TRUE(ga && gc);
                // End side: the array ends at the guard; a shift moves its start by one element.
                T* const a = ga.data() + 1;
                T* const c = gc.data() + (shift != 0 ? 1 : 0);
                for (size_t e = 0; e < na; ++e) a[e] = {P(rng.uniform()), P(rng.uniform())};
                for (i64 j = 0; j + 1 < cols; ++j)
                  for (i64 i = rows; i < lda; ++i) a[i + j * lda] = {nan, nan};  // never read
                for (size_t e = 0; e < nc; ++e) c[e] = {P(rng.uniform()), P(rng.uniform())};
                for (i64 j = 0; j < n; ++j) {
                  c[j + j * ldc].im = nan;  // the diagonal's imaginary part is never read
                  for (i64 i = 0; i < n; ++i)
                    if (upper ? i > j : i < j) c[i + j * ldc] = {nan, nan};  // the other triangle: kept
                }
                const std::vector<T> before(c, c + nc);
                herk_model<T>(upper, tr, n, k, s.alpha, a, lda, s.beta, c, ldc);
                const std::vector<T> want(c, c + nc);
                std::memcpy(c, before.data(), nc * sizeof(T));
                const char u = upper ? 'U' : 'L', t = tr ? 'C' : 'N';
                kernel(&u, &t, &n, &k, &s.alpha, a, &lda, &s.beta, c, &ldc);
                ASSERT_TRUE(gc.canaries_intact()) << name;
                for (size_t e = 0; e < nc; ++e)
                  ASSERT_TRUE(same(c[e], want[e]))
                      << name << " uplo " << u << " trans " << t << " n " << n << " k " << k << " alpha " << s.alpha
                      << " beta " << s.beta << " shift " << shift << " side " << int(side) << " element ("
                      << e % ldc << ", " << e / ldc << "): got (" << c[e].re << ", " << c[e].im << "), model ("
                      << want[e].re << ", " << want[e].im << ")";
              }
}

TEST(HerkRegisters, SingleComplexPlainKernelMatchesTheScalarLoops) { sweep<vek_complex8>("vek_blas_qj_cherk_pst"); }

TEST(HerkRegisters, DoubleComplexPlainKernelMatchesTheScalarLoops) { sweep<vek_complex16>("vek_blas_qj_zherk_pst"); }

}  // namespace
