// The extended-precision band and triangular products against their peers, one thread each:
// dsbmv_x and zhbmv_x at prec 212 and 214 beside the library's plain dsbmv/zhbmv (the yardstick),
// OpenBLAS and, for dsbmv, a row loop over libqd's dd_real (accurate addition), on bands of 1e5
// and 1e6 rows with k = 1, 4, 16 and 64; dtrmv_x and dtpmv_x at 212 and 214 beside the library's
// dtrmv/dtpmv and OpenBLAS's, n = 500, 2000 and 4000, 'N' and 'T', incx 1 and -3; the complex
// solves ztrsv_x (n = 500 and 2000) and ztbsv_x (n = 1e5, k = 4 and 32) at 212 and 214 beside the
// library's ztrsv/ztbsv and OpenBLAS's, 'N' and 'T', incx 1 and -3.
//
// After the runs the sides of each group are called back to back in paired rounds and the
// medians of their time ratios are printed (each side over the library's plain routine).
//   OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_xblas_band_tri
#include <qd/dd_real.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/tri_api.hpp"

namespace {

using bench::i64;
using c16 = vek_complex16;

template <class T, class I>
using fsbmv_t = void(const char*, const I*, const I*, const T*, const T*, const I*, const T*, const I*, const T*, T*,
                     const I*, size_t);
// Three character arguments bring three hidden lengths at the end. The library's own entries take
// none of these, which is why our_trmv_t and our_tpmv_t are separate types.
template <class I>
using ftrmv_t = void(const char*, const char*, const char*, const I*, const double*, const I*, double*, const I*,
                     size_t, size_t, size_t);
template <class I>
using ftpmv_t = void(const char*, const char*, const char*, const I*, const double*, double*, const I*, size_t, size_t,
                     size_t);
using our_trmv_t = void(const char*, const char*, const char*, const i64*, const double*, const i64*, double*,
                        const i64*);
using our_tpmv_t = void(const char*, const char*, const char*, const i64*, const double*, double*, const i64*);
template <class I>
using fztrsv_t = void(const char*, const char*, const char*, const I*, const c16*, const I*, c16*, const I*, size_t,
                      size_t, size_t);
template <class I>
using fztbsv_t = void(const char*, const char*, const char*, const I*, const I*, const c16*, const I*, c16*, const I*,
                      size_t, size_t, size_t);

// Entry points looked up in main before the groups are built. The ob_ pointers may stay null, and
// the builders then leave that side out; main refuses to go on without the others.
struct peers {
  decltype(vek_xblas_qj_BLAS_dsbmv_x)* xd = nullptr;
  decltype(vek_xblas_qj_BLAS_zhbmv_x)* xz = nullptr;
  decltype(vek_xblas_qj_BLAS_dtrmv_x)* xtr = nullptr;
  decltype(vek_xblas_qj_BLAS_dtpmv_x)* xtp = nullptr;
  fsbmv_t<double, i64>* our_d = nullptr;
  fsbmv_t<c16, i64>* our_z = nullptr;
  our_trmv_t* our_tr = nullptr;
  our_tpmv_t* our_tp = nullptr;
  fsbmv_t<double, int>* ob_d = nullptr;
  fsbmv_t<c16, int>* ob_z = nullptr;
  ftrmv_t<int>* ob_tr = nullptr;
  ftpmv_t<int>* ob_tp = nullptr;
  decltype(vek_xblas_qj_BLAS_ztrsv_x)* xzs = nullptr;
  decltype(vek_xblas_qj_BLAS_ztbsv_x)* xzb = nullptr;
  void (*our_zs)(const char*, const char*, const char*, const i64*, const c16*, const i64*, c16*, const i64*) = nullptr;
  void (*our_zb)(const char*, const char*, const char*, const i64*, const i64*, const c16*, const i64*, c16*,
                 const i64*) = nullptr;
  fztrsv_t<int>* ob_zs = nullptr;
  fztbsv_t<int>* ob_zb = nullptr;
} p;

// Shared by the real groups and by zhbmv, which views the same memory as complex numbers. xsave
// keeps the starting x for the triangular products, which overwrite xs.
double *as, *xs, *ys, *xsave;
// zall holds three triangles end to end: 2000 x 2000 = 4000000 elements, then 5 x 100000 = 500000
// for k = 4, then 33 x 100000 = 3300000 for k = 32. The offsets in zmatrix follow from these
// sizes.
c16 *zall, *zx, *zsave;
// The full triangle first (2000 x 2000), then the bands of 1e5 columns with k = 4 and k = 32.
const c16* zmatrix(i64 k) { return k < 0 ? zall : zall + (k == 4 ? 4000000 : 4500000); }

// Row i of a column-major upper band: the terms j = i - k .. i + k in increasing j, each exact
// product added with the accurate dd_real addition.
__attribute__((noinline)) void qd_sbmv(i64 n, i64 k, const double* a, i64 lda, const double* x, double* y) {
  // One pass per row means an off-diagonal element is read twice, once for its own row and once
  // for the mirrored one. The result replaces y: there is no alpha or beta here.
  for (i64 i = 0; i < n; ++i) {
    dd_real s = 0.0;
    // Clips the band at the matrix edges: with k = 4, row 0 runs over columns 0 to 4 and row n-1
    // over n-5 to n-1.
    i64 lo = i - k > 0 ? i - k : 0, hi = i + k < n - 1 ? i + k : n - 1;
    for (i64 j = lo; j <= hi; ++j) {
      // The upper triangle alone is stored, so the smaller index becomes the row and the larger
      // the column. With k = 4 and lda = 5, i = 5 and j = 2 give pp = 2, q = 5 and the element a[1
      // + 25] = a[26]; the diagonal sits at offset k of its column.
      i64 pp = j < i ? j : i, q = j < i ? i : j;
      s = dd_real::ieee_add(s, dd_real::mul(a[(k + pp - q) + q * lda], x[j]));
    }
    // The sum stays in double-double until here, so the row is rounded to double once.
    y[i] = to_double(s);
  }
}

using bench::side;
using group = bench::side_group;
// Filled by the three builders and handed to bench::run_groups at the end of main. The calls
// inside run after the builders have returned, so they hold their sizes by value.
std::vector<group> groups;

// Builds the symmetric and Hermitian band groups. The library's plain routine is pushed first
// because the others are compared with it; a new side belongs after it.
void band_groups() {
  for (i64 n : {100000, 1000000})
    for (i64 k : {1, 4, 16, 64}) {
      // The band needs n * (k + 1) doubles and as holds 16000000. This drops n = 1e6 with k = 16
      // (17000000) and k = 64 (65000000), and keeps n = 1e5 with k = 64 (6500000).
      if (n * (k + 1) > 16000000) continue;
      i64 lda = k + 1;
      group g{"dsbmv n=" + std::to_string(n) + " k=" + std::to_string(k), {}};
      g.sides.push_back({"our dsbmv", [=] {
                           // With beta = 0.5, y becomes A*x + y/2, which settles near 2*A*x
                           // however often the call repeats, so y needs no restoring.
                           double al = 1, be = 0.5;
                           i64 one = 1, nn = n, kk = k, ld = lda;
                           p.our_d("U", &nn, &kk, &al, as, &ld, xs, &one, &be, ys, &one, 1);
                         }});
      for (int prec : {212, 214})
        g.sides.push_back({"dsbmv_x/" + std::to_string(prec),
                           [=] { p.xd(102, 121, n, k, 1.0, as, lda, xs, 1, 0.5, ys, 1, prec); }});
      if (p.ob_d)
        g.sides.push_back({"OpenBLAS dsbmv_", [=] {
                             double al = 1, be = 0.5;
                             // OpenBLAS is called with 32-bit integers, so the sizes are copied
                             // into ints whose addresses can be passed.
                             int nn = int(n), kk = int(k), ld = int(lda), one = 1;
                             p.ob_d("U", &nn, &kk, &al, as, &ld, xs, &one, &be, ys, &one, 1);
                           }});
      g.sides.push_back({"libqd dd_real rows", [=] { qd_sbmv(n, k, as, lda, xs, ys); }});
      groups.push_back(g);
    }
  for (i64 k : {4, 16}) {
    const i64 n = 100000, lda = k + 1;
    // These pointers are copied into the calls below, unlike as, xs and ys, which are read when a
    // call runs. The arrays must therefore be allocated before this function is entered.
    const c16* az = reinterpret_cast<const c16*>(as);
    const c16* xz = reinterpret_cast<const c16*>(xs);
    c16* yz = reinterpret_cast<c16*>(ys);
    group g{"zhbmv n=1e5 k=" + std::to_string(k), {}};
    g.sides.push_back({"our zhbmv", [=] {
                         c16 al{1, 0}, be{0.5, 0};
                         i64 one = 1, nn = n, kk = k, ld = lda;
                         p.our_z("U", &nn, &kk, &al, az, &ld, xz, &one, &be, yz, &one, 1);
                       }});
    for (int prec : {212, 214})
      g.sides.push_back({"zhbmv_x/" + std::to_string(prec), [=] {
                           c16 al{1, 0}, be{0.5, 0};
                           p.xz(102, 121, n, k, &al, az, lda, xz, 1, &be, yz, 1, prec);
                         }});
    if (p.ob_z)
      g.sides.push_back({"OpenBLAS zhbmv_", [=] {
                           c16 al{1, 0}, be{0.5, 0};
                           int nn = int(n), kk = int(k), ld = int(lda), one = 1;
                           p.ob_z("U", &nn, &kk, &al, az, &ld, xz, &one, &be, yz, &one, 1);
                         }});
    groups.push_back(g);
  }
}

// x is restored from its copy before every call (n elements against the n^2/2 of the product),
// so repeated calls stay on the same values.
void tri_groups() {
  // The matrix is read with leading dimension n, so each size views the start of as differently; n
  // = 4000 uses all 16000000 doubles.
  for (i64 n : {500, 2000, 4000})
    for (bool t : {false, true})
      for (i64 inc : {1, -3}) {
        const char* op = t ? "T" : "N";
        // op and tr carry the same choice for the two interfaces, a letter for the Fortran style
        // and a number for the _x routines, and must change together.
        int tr = t ? 112 : 111;
        // The span x covers in memory, gaps included, whatever the sign of inc: n = 4000 with inc
        // = -3 gives 1 + 3999 * 3 = 11998 doubles.
        i64 len = 1 + (n - 1) * (inc < 0 ? -inc : inc);
        // Copied into each side with its own len. It runs inside the call, so all sides carry the
        // same copying cost.
        auto restore = [=] { std::memcpy(xs, xsave, len * 8); };
        std::string tag = std::string(op) + " n=" + std::to_string(n) + " inc=" + std::to_string(inc);
        group g{"dtrmv " + tag, {}};
        g.sides.push_back({"our dtrmv", [=] {
                             restore();
                             i64 nn = n, ld = n;
                             p.our_tr("U", op, "N", &nn, as, &ld, xs, &inc);
                           }});
        for (int prec : {212, 214})
          g.sides.push_back({"dtrmv_x/" + std::to_string(prec), [=] {
                               restore();
                               p.xtr(102, 121, tr, 131, n, 1.0, as, n, xs, inc, prec);
                             }});
        if (p.ob_tr)
          g.sides.push_back({"OpenBLAS dtrmv_", [=] {
                               restore();
                               int nn = int(n), ld = int(n), in = int(inc);
                               p.ob_tr("U", op, "N", &nn, as, &ld, xs, &in, 1, 1, 1);
                             }});
        groups.push_back(g);
        // The packed product is built for inc = 1 alone; the dtrmv group has already been stored
        // by then.
        if (inc != 1) continue;
        group h{"dtpmv " + tag, {}};
        h.sides.push_back({"our dtpmv", [=] {
                             restore();
                             // The packed triangle has no leading dimension: its n(n+1)/2
                             // elements, 8002000 for n = 4000, are taken from the start of as.
                             i64 nn = n;
                             p.our_tp("U", op, "N", &nn, as, xs, &inc);
                           }});
        for (int prec : {212, 214})
          h.sides.push_back({"dtpmv_x/" + std::to_string(prec), [=] {
                               restore();
                               p.xtp(102, 121, tr, 131, n, 1.0, as, xs, inc, prec);
                             }});
        if (p.ob_tp)
          h.sides.push_back({"OpenBLAS dtpmv_", [=] {
                               restore();
                               int nn = int(n), in = int(inc);
                               p.ob_tp("U", op, "N", &nn, as, xs, &in, 1, 1, 1);
                             }});
        groups.push_back(h);
      }
}

// The complex solves on a triangle with a dominant diagonal (off-diagonal parts below 1/n or
// 1/k), x restored before every call.
void complex_solve_groups() {
  // A negative k marks a full triangle, solved by ztrsv; otherwise k is the number of
  // off-diagonals of a band, solved by ztbsv.
  struct size_ {
    i64 n, k;
  };
  for (size_ sz : {size_{500, -1}, {2000, -1}, {100000, 4}, {100000, 32}})
    for (bool t : {false, true})
      for (i64 inc : {1, -3}) {
        const char* op = t ? "T" : "N";
        int tr = t ? 112 : 111;
        // The full triangle keeps leading dimension 2000 even for n = 500, which then solves with
        // the leading 500 x 500 block. Using n instead would move the diagonal away from the
        // dominant elements main stored at j + j * 2000.
        i64 n = sz.n, k = sz.k, ld = k < 0 ? 2000 : k + 1;
        const c16* zt = zmatrix(k);
        i64 len = 1 + (n - 1) * (inc < 0 ? -inc : inc);
        // A solve overwrites x, dividing by a diagonal of magnitude about 1.58. Without the copy
        // the values would drift from call to call and the sides would not work on the same data.
        auto restore = [=] { std::memcpy(zx, zsave, len * sizeof(c16)); };
        std::string tag = std::string(op) + " n=" + std::to_string(n) + (k < 0 ? "" : " k=" + std::to_string(k)) +
                          " inc=" + std::to_string(inc);
        group g{(k < 0 ? "ztrsv " : "ztbsv ") + tag, {}};
        // Static, so the address passed as alpha stays valid when the calls run after this
        // function has returned.
        static const c16 one{1, 0};
        if (k < 0) {
          g.sides.push_back({"our ztrsv", [=] {
                               restore();
                               p.our_zs("U", op, "N", &n, zt, &ld, zx, &inc);
                             }});
          for (int prec : {212, 214})
            g.sides.push_back({"ztrsv_x/" + std::to_string(prec), [=] {
                                 restore();
                                 p.xzs(102, 121, tr, 131, n, &one, zt, ld, zx, inc, prec);
                               }});
          if (p.ob_zs)
            g.sides.push_back({"OpenBLAS ztrsv_", [=] {
                                 restore();
                                 int nn = int(n), l = int(ld), in = int(inc);
                                 p.ob_zs("U", op, "N", &nn, zt, &l, zx, &in, 1, 1, 1);
                               }});
        } else {
          g.sides.push_back({"our ztbsv", [=] {
                               restore();
                               p.our_zb("U", op, "N", &n, &k, zt, &ld, zx, &inc);
                             }});
          for (int prec : {212, 214})
            g.sides.push_back({"ztbsv_x/" + std::to_string(prec), [=] {
                                 restore();
                                 p.xzb(102, 121, tr, 131, n, k, &one, zt, ld, zx, inc, prec);
                               }});
          if (p.ob_zb)
            g.sides.push_back({"OpenBLAS ztbsv_", [=] {
                                 restore();
                                 int nn = int(n), kk = int(k), l = int(ld), in = int(inc);
                                 p.ob_zb("U", op, "N", &nn, &kk, zt, &l, zx, &in, 1, 1, 1);
                               }});
        }
        groups.push_back(g);
      }
}

}  // namespace

// The order matters: entry points first, since null ones decide which sides exist; then the
// arrays, since some groups copy their addresses; then the groups, and last the runs.
int main(int argc, char** argv) {
  if (!bench::start_program(&argc, argv)) return 1;
  bench::find(p.xd, "vek_xblas_qj_BLAS_dsbmv_x");
  bench::find(p.xz, "vek_xblas_qj_BLAS_zhbmv_x");
  bench::find(p.xtr, "vek_xblas_qj_BLAS_dtrmv_x");
  bench::find(p.xtp, "vek_xblas_qj_BLAS_dtpmv_x");
  bench::find(p.our_d, "vek_blas_qj_dsbmv");
  bench::find(p.our_z, "vek_blas_qj_zhbmv");
  bench::find(p.our_tr, "vek_blas_qj_xdtrmv");
  bench::find(p.our_tp, "vek_blas_qj_dtpmv");
  bench::find(p.xzs, "vek_xblas_qj_BLAS_ztrsv_x");
  bench::find(p.xzb, "vek_xblas_qj_BLAS_ztbsv_x");
  bench::find(p.our_zs, "vek_blas_qj_ztrsv");
  bench::find(p.our_zb, "vek_blas_qj_ztbsv");
  bench::OpenBlas ob = bench::open_openblas();
  if (ob.lib) {
    bench::find(p.ob_d, ob.lib, "dsbmv_");
    bench::find(p.ob_z, ob.lib, "zhbmv_");
    bench::find(p.ob_tr, ob.lib, "dtrmv_");
    bench::find(p.ob_tp, ob.lib, "dtpmv_");
    bench::find(p.ob_zs, ob.lib, "ztrsv_");
    bench::find(p.ob_zb, ob.lib, "ztbsv_");
  }
  // The OpenBLAS pointers are left out of this check because their sides are optional.
  if (!bench::all_found("a peer", p.xd, p.xz, p.xtr, p.xtp, p.our_d, p.our_z, p.our_tr, p.our_tp, p.xzs, p.xzb,
                        p.our_zs, p.our_zb))
    return 1;
  std::printf("OpenBLAS: %s (%s)\n", ob.lib ? "opened" : ob.error.c_str(), ob.core_name.c_str());
  // Set by the largest real matrix, 4000 x 4000. The limit in band_groups repeats this number, so
  // the two must change together.
  i64 most = 16000000;
  as = static_cast<double*>(bench::huge_array(most * 8));
  // The longest real vector has 1000000 elements and the complex one takes 200000 doubles, so
  // 2000000 covers both.
  xs = static_cast<double*>(bench::huge_array(2000000 * 8 + 64, 33 * 64));
  ys = static_cast<double*>(bench::huge_array(2000000 * 8 + 64, 65 * 64));
  xsave = static_cast<double*>(bench::huge_array(2000000 * 8 + 64, 97 * 64));
  bench::fill_signed(as, most, 1);
  // Small matrix elements keep the triangular products' sums near the size of x.
  for (i64 i = 0; i < most; ++i) as[i] *= 1.0 / 4096;
  bench::fill_signed(xs, 2000000, 2);
  bench::fill_signed(ys, 2000000, 3);
  // Must come before any triangular product runs, since those overwrite xs.
  std::memcpy(xsave, xs, 2000000 * 8);
  // The complex triangles, each diagonal (1.5, 0.5), the rest below 1/4096.
  const i64 zmost = 7800000, zlen = 1 + (100000 - 1) * 3;
  // zmost is the sum of the three triangles, 4000000 + 500000 + 3300000, and zlen the span of
  // 100000 elements at stride 3, 299998.
  zall = static_cast<c16*>(bench::huge_array(zmost * sizeof(c16)));
  zx = static_cast<c16*>(bench::huge_array(zlen * sizeof(c16) + 64, 17 * 64));
  zsave = static_cast<c16*>(bench::huge_array(zlen * sizeof(c16) + 64, 49 * 64));
  bench::fill_signed(reinterpret_cast<double*>(zall), 2 * zmost, 4);
  // Scales real and imaginary parts alike, and has to precede the diagonal assignments below,
  // which would otherwise shrink by 4096 too and lose their dominance.
  for (i64 i = 0; i < 2 * zmost; ++i) reinterpret_cast<double*>(zall)[i] *= 1.0 / 4096;
  // zx is not filled here: restore copies zsave into it before a solve reads it.
  bench::fill_signed(reinterpret_cast<double*>(zsave), 2 * zlen, 5);
  for (i64 j = 0; j < 2000; ++j) zall[j + j * 2000] = c16{1.5, 0.5};
  // In upper band storage the diagonal is the last element of a column of k + 1: for k = 4, column
  // 2 has it at 4 + 2 * 5 = 14.
  for (i64 k : {4, 32})
    for (i64 j = 0; j < 100000; ++j) const_cast<c16*>(zmatrix(k))[k + j * (k + 1)] = c16{1.5, 0.5};
  band_groups();
  tri_groups();
  complex_solve_groups();
  // The result of the runs becomes the exit status.
  return bench::run_groups(groups, benchmark::kMicrosecond, "the library's plain routine's", {1.5, 5, 21}, 26);
}
