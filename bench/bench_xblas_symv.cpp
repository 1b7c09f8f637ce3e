// The extended-precision symmetric and Hermitian matrix-vector members against their peers, one
// thread each: dsymv_x, dspmv_x, zhemv_x, zhpmv_x at prec 212 and 214 beside the library's own
// dsymv, dspmv, zhemv, zhpmv (the yardstick of each group), OpenBLAS's dsymv_ and zhemv_, and a
// row loop over libqd's dd_real (accurate addition) at 214; zsymv_x and zspmv_x beside OpenBLAS's
// zsymv_ and zspmv_ (their yardstick, the library having no plain zsymv). Column-major, both
// triangles (row-major reads the memory of the other triangle), incx 1 and -3, n = 500 to 4000.
//
// After the runs the sides of each group are called back to back in paired rounds and the medians
// of their time ratios are printed (each side over the group's first side).
//   OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_xblas_symv
#include <qd/dd_real.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/symmetric_rows.hpp"

namespace {

using bench::i64;
using c16 = vek_complex16;

template <class T, class I>
using fsymv_t = void(const char*, const I*, const T*, const T*, const I*, const T*, const I*, const T*, T*, const I*,
                     size_t);
// The packed form has no leading dimension, so it takes one integer pointer fewer than fsymv_t.
template <class T, class I>
using fspmv_t = void(const char*, const I*, const T*, const T*, const T*, const I*, const T*, T*, const I*, size_t);

// Filled by name in main before the groups are built. The ob_ pointers may stay null, and the
// builders test them before adding a side. The lambdas read p when they run, since a global is not
// captured by [=].
struct peers {
  decltype(vek_xblas_qj_BLAS_dsymv_x)* xdsymv = nullptr;
  decltype(vek_xblas_qj_BLAS_dspmv_x)* xdspmv = nullptr;
  decltype(vek_xblas_qj_BLAS_zhemv_x)* xzhemv = nullptr;
  decltype(vek_xblas_qj_BLAS_zhpmv_x)* xzhpmv = nullptr;
  decltype(vek_xblas_qj_BLAS_zsymv_x)* xzsymv = nullptr;
  decltype(vek_xblas_qj_BLAS_zspmv_x)* xzspmv = nullptr;
  fsymv_t<double, i64>* our_dsymv = nullptr;
  fspmv_t<double, i64>* our_dspmv = nullptr;
  fsymv_t<c16, i64>* our_zhemv = nullptr;
  fspmv_t<c16, i64>* our_zhpmv = nullptr;
  fsymv_t<double, int>* ob_dsymv = nullptr;
  fsymv_t<c16, int>* ob_zhemv = nullptr;
  fsymv_t<c16, int>* ob_zsymv = nullptr;
  fspmv_t<c16, int>* ob_zspmv = nullptr;
} p;

// Shared by all sides. Each call overwrites ys, but with beta = 0.5 the old contents are halved
// each time, so repeated calls do not make the values grow without bound.
double *as, *xs, *ys;

// y := A x by rows of the column-major upper triangle, each output one dd_real sum of exact
// products with the accurate addition, in the members' term order.
__attribute__((noinline)) void qd_symv(i64 n, const double* a, const double* x, double* y) {
  // Left of the diagonal, element (i, j) is read from its mirror (j, i), a contiguous run down
  // column i; from the diagonal on, the walk goes along the row with stride n. For n = 4 and i = 2
  // it reads a[8], a[9], then a[10], a[14].
  for (i64 i = 0; i < n; ++i) {
    dd_real s = 0.0;
    for (i64 j = 0; j < i; ++j) s = dd_real::ieee_add(s, dd_real::mul(a[j + i * n], x[j]));
    for (i64 j = i; j < n; ++j) s = dd_real::ieee_add(s, dd_real::mul(a[i + j * n], x[j]));
    // The sum is rounded to double just once, here. There is no alpha or beta: y is overwritten,
    // unlike in the other sides.
    y[i] = to_double(s);
  }
}

using bench::side;
using group = bench::side_group;
std::vector<group> groups;

void real_groups() {
  for (i64 n : {500, 2000, 4000})
    for (int uplo : {121, 122})
      for (i64 inc : {1, -3}) {
        // The strided case runs at the middle size alone, which leaves four size and stride pairs
        // per triangle: 500, 2000 and 4000 at inc 1, and 2000 at inc -3.
        if (inc != 1 && n != 2000) continue;
        // The letter and the numeric code must name the same triangle, or the sides of a group
        // would read different halves of A.
        const char* u = uplo == 121 ? "U" : "L";
        std::string tag = std::string(u) + " n=" + std::to_string(n) + " inc=" + std::to_string(inc);
        group g{"dsymv " + tag, {}};
        // Pushed first because the first side is the denominator of the group's ratios.
        g.sides.push_back({"our dsymv", [=] {
                             double al = 1.5, be = 0.5;
                             // With a negative increment BLAS still takes the start of the array
                             // and begins at its far end: for n = 2000 and inc = -3, logical
                             // element 0 sits at index 1999 * 3 = 5997. So xs and ys are passed
                             // unshifted.
                             i64 nn = n, ii = inc;
                             p.our_dsymv(u, &nn, &al, as, &nn, xs, &ii, &be, ys, &ii, 1);
                           }});
        for (int prec : {212, 214})
          g.sides.push_back({"dsymv_x/" + std::to_string(prec),
                             [=] { p.xdsymv(102, uplo, n, 1.5, as, n, xs, inc, 0.5, ys, inc, prec); }});
        if (p.ob_dsymv)
          g.sides.push_back({"OpenBLAS dsymv_", [=] {
                               double al = 1.5, be = 0.5;
                               // OpenBLAS is called through 32-bit integer pointers here, so the
                               // 64-bit values are narrowed into locals whose addresses it can
                               // take.
                               int nn = int(n), ii = int(inc);
                               p.ob_dsymv(u, &nn, &al, as, &nn, xs, &ii, &be, ys, &ii, 1);
                             }});
        // qd_symv reads the upper triangle at unit stride and knows no other layout, so it joins
        // just that case.
        if (inc == 1 && uplo == 121) g.sides.push_back({"libqd dd_real rows", [=] { qd_symv(n, as, xs, ys); }});
        groups.push_back(g);

        // The packed sides reuse the front of as as their triangle: n(n+1)/2 elements, or
        // 8,002,000 of its 16,000,000 doubles at n = 4000.
        group k{"dspmv " + tag, {}};
        k.sides.push_back({"our dspmv", [=] {
                             double al = 1.5, be = 0.5;
                             i64 nn = n, ii = inc;
                             p.our_dspmv(u, &nn, &al, as, xs, &ii, &be, ys, &ii, 1);
                           }});
        for (int prec : {212, 214})
          k.sides.push_back({"dspmv_x/" + std::to_string(prec),
                             [=] { p.xdspmv(102, uplo, n, 1.5, as, xs, inc, 0.5, ys, inc, prec); }});
        groups.push_back(k);
      }
}

void complex_groups() {
  // These casts copy the current array addresses, and the lambdas capture the copies, so the
  // arrays must be allocated before this function runs. A complex square of 2000 takes 8,000,000
  // doubles and fits in as; one of 4000 would need 32,000,000 and would not.
  const c16* az = reinterpret_cast<const c16*>(as);
  const c16* xz = reinterpret_cast<const c16*>(xs);
  c16* yz = reinterpret_cast<c16*>(ys);
  for (i64 n : {500, 2000})
    for (int uplo : {121, 122})
      for (i64 inc : {1, -3}) {
        if (inc != 1 && n != 2000) continue;
        const char* u = uplo == 121 ? "U" : "L";
        std::string tag = std::string(u) + " n=" + std::to_string(n) + " inc=" + std::to_string(inc);
        group h{"zhemv " + tag, {}}, hp{"zhpmv " + tag, {}}, s{"zsymv " + tag, {}}, sp{"zspmv " + tag, {}};
        h.sides.push_back({"our zhemv", [=] {
                             c16 al{1.5, 0.25}, be{0.5, 0};
                             i64 nn = n, ii = inc;
                             p.our_zhemv(u, &nn, &al, az, &nn, xz, &ii, &be, yz, &ii, 1);
                           }});
        hp.sides.push_back({"our zhpmv", [=] {
                              c16 al{1.5, 0.25}, be{0.5, 0};
                              i64 nn = n, ii = inc;
                              p.our_zhpmv(u, &nn, &al, az, xz, &ii, &be, yz, &ii, 1);
                            }});
        // Added ahead of the prec loop so that OpenBLAS becomes the yardstick of this group. When
        // the pointer is null, zsymv_x/212 is first instead and the ratios are taken over it; the
        // zspmv group behaves the same way.
        if (p.ob_zsymv)
          s.sides.push_back({"OpenBLAS zsymv_", [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               int nn = int(n), ii = int(inc);
                               p.ob_zsymv(u, &nn, &al, az, &nn, xz, &ii, &be, yz, &ii, 1);
                             }});
        if (p.ob_zspmv)
          sp.sides.push_back({"OpenBLAS zspmv_", [=] {
                                c16 al{1.5, 0.25}, be{0.5, 0};
                                int nn = int(n), ii = int(inc);
                                p.ob_zspmv(u, &nn, &al, az, xz, &ii, &be, yz, &ii, 1);
                              }});
        for (int prec : {212, 214}) {
          std::string pr = std::to_string(prec);
          h.sides.push_back({"zhemv_x/" + pr, [=] {
                               // The complex members take alpha and beta by address, where the
                               // real ones take them by value, so both are locals that live
                               // through the call.
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               p.xzhemv(102, uplo, n, &al, az, n, xz, inc, &be, yz, inc, prec);
                             }});
          hp.sides.push_back({"zhpmv_x/" + pr, [=] {
                                c16 al{1.5, 0.25}, be{0.5, 0};
                                p.xzhpmv(102, uplo, n, &al, az, xz, inc, &be, yz, inc, prec);
                              }});
          s.sides.push_back({"zsymv_x/" + pr, [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               p.xzsymv(102, uplo, n, &al, az, n, xz, inc, &be, yz, inc, prec);
                             }});
          sp.sides.push_back({"zspmv_x/" + pr, [=] {
                                c16 al{1.5, 0.25}, be{0.5, 0};
                                p.xzspmv(102, uplo, n, &al, az, xz, inc, &be, yz, inc, prec);
                              }});
        }
        // Added last, since this group already has the library's zhemv as its first side.
        if (p.ob_zhemv)
          h.sides.push_back({"OpenBLAS zhemv_", [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               int nn = int(n), ii = int(inc);
                               p.ob_zhemv(u, &nn, &al, az, &nn, xz, &ii, &be, yz, &ii, 1);
                             }});
        // A ratio needs two sides, so a group with fewer is dropped.
        for (auto* g : {&h, &hp, &s, &sp})
          if (g->sides.size() > 1) groups.push_back(*g);
      }
}


}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_program(&argc, argv)) return 1;
  bench::find(p.xdsymv, "vek_xblas_qj_BLAS_dsymv_x");
  bench::find(p.xdspmv, "vek_xblas_qj_BLAS_dspmv_x");
  bench::find(p.xzhemv, "vek_xblas_qj_BLAS_zhemv_x");
  bench::find(p.xzhpmv, "vek_xblas_qj_BLAS_zhpmv_x");
  bench::find(p.xzsymv, "vek_xblas_qj_BLAS_zsymv_x");
  bench::find(p.xzspmv, "vek_xblas_qj_BLAS_zspmv_x");
  bench::find(p.our_dsymv, "vek_blas_qj_xdsymv");
  bench::find(p.our_dspmv, "vek_blas_qj_dspmv");
  bench::find(p.our_zhemv, "vek_blas_qj_zhemv");
  bench::find(p.our_zhpmv, "vek_blas_qj_zhpmv");
  bench::OpenBlas ob = bench::open_openblas();
  // Failing to open OpenBLAS is not fatal: its pointers stay null, the builders leave its sides
  // out, and the error text is printed instead.
  if (ob.lib) {
    bench::find(p.ob_dsymv, ob.lib, "dsymv_");
    bench::find(p.ob_zhemv, ob.lib, "zhemv_");
    bench::find(p.ob_zsymv, ob.lib, "zsymv_");
    bench::find(p.ob_zspmv, ob.lib, "zspmv_");
    bench::print_openblas_line(ob);
  } else {
    std::printf("%s\n", ob.error.c_str());
  }
  if (!bench::all_found("a kernel", p.xdsymv, p.our_dsymv, p.our_dspmv, p.our_zhemv, p.our_zhpmv)) return 1;
  // The largest real order, which sizes all three arrays; raising n in real_groups means raising
  // it here too.
  const i64 n = 4000;
  as = static_cast<double*>(bench::huge_array(sizeof(double) * n * n));
  // Room for 4000 complex elements at stride 3, or 24,000 doubles. The longest vector used, 2000
  // complex at stride 3, spans 2 * (1999 * 3 + 1) = 11,996.
  xs = static_cast<double*>(bench::huge_array(sizeof(double) * 3 * n * 2));
  ys = static_cast<double*>(bench::huge_array(sizeof(double) * 3 * n * 2));
  bench::fill_signed(as, n * n, 1);
  bench::fill_signed(xs, 3 * n * 2, 2);
  bench::fill_signed(ys, 3 * n * 2, 3);
  // The builders come after the lookups and the allocation because they test the OpenBLAS pointers
  // and copy array addresses while building.
  real_groups();
  complex_groups();
  return bench::run_groups(groups, benchmark::kMicrosecond, "the group's first side", {1.0, 3, 11}, 22);
}
