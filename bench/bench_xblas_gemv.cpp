// The extended-precision general and band matrix-vector members against their peers, one thread
// each: dgemv_x and zgemv_x at prec 212 and 214 beside the reference dgemv_/zgemv_ of
// libblas64-3 (the yardstick), the library's own dgemv/zgemv, OpenBLAS and a row loop over
// libqd's dd_real (accurate addition); dgbmv_x at 212 and 214 beside the reference dgbmv_ and
// OpenBLAS's. Squares of 1000 and 2000 in both transposes (column-major), bands of 1e5 columns
// with kl = ku = 1, 4 and 16.
//
// After the runs the sides of each group are called back to back in paired rounds and the
// medians of their time ratios are printed (each side over the reference routine).
//   OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_xblas_gemv
#include <qd/dd_real.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/matvec_api.hpp"

namespace {

using bench::i64;
using c16 = vek_complex16;

using xdgemv_t = decltype(vek_xblas_qj_BLAS_dgemv_x);
using xzgemv_t = decltype(vek_xblas_qj_BLAS_zgemv_x);
using xdgbmv_t = decltype(vek_xblas_qj_BLAS_dgbmv_x);
template <class T, class I>
using fgemv_t = void(const char*, const I*, const I*, const T*, const T*, const I*, const T*, const I*, const T*, T*,
                     const I*, size_t);
template <class T, class I>
using fgbmv_t = void(const char*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const T*,
                     const I*, const T*, T*, const I*, size_t);

struct peers {
  xdgemv_t* xd = nullptr;
  xzgemv_t* xz = nullptr;
  xdgbmv_t* xdb = nullptr;
  fgemv_t<double, i64>* ref_d = nullptr;
  fgemv_t<c16, i64>* ref_z = nullptr;
  fgbmv_t<double, i64>* ref_db = nullptr;
  fgemv_t<double, i64>* our_d = nullptr;
  fgemv_t<c16, i64>* our_z = nullptr;
  fgemv_t<double, int>* ob_d = nullptr;
  fgemv_t<c16, int>* ob_z = nullptr;
  fgbmv_t<double, int>* ob_db = nullptr;
} p;

double *as, *xs, *ys;

// y := A^T x by rows of the column-major A (the T case) or A x by rows of A (the N case, strided),
// each output one dd_real sum of exact products with the accurate addition.
__attribute__((noinline)) void qd_gemv(bool t, i64 m, i64 n, const double* a, const double* x, double* y) {
  i64 outs = t ? n : m, len = t ? m : n;
  for (i64 k = 0; k < outs; ++k) {
    dd_real s = 0.0;
    for (i64 i = 0; i < len; ++i) s = dd_real::ieee_add(s, dd_real::mul(t ? a[i + k * m] : a[k + i * m], x[i]));
    y[k] = to_double(s);
  }
}

using bench::side;
using group = bench::side_group;
std::vector<group> groups;

void square_groups() {
  for (i64 n : {1000, 2000})
    for (bool t : {false, true}) {
      const char* op = t ? "T" : "N";
      int tr = t ? 112 : 111;
      group g{"d " + std::string(op) + " " + std::to_string(n), {}};
      g.sides.push_back({"reference dgemv_", [=] {
                           double al = 1, be = 0.5;
                           i64 one = 1;
                           p.ref_d(op, &n, &n, &al, as, &n, xs, &one, &be, ys, &one, 1);
                         }});
      g.sides.push_back({"dgemv_x/212", [=] { p.xd(102, tr, n, n, 1.0, as, n, xs, 1, 0.5, ys, 1, 212); }});
      g.sides.push_back({"dgemv_x/214", [=] { p.xd(102, tr, n, n, 1.0, as, n, xs, 1, 0.5, ys, 1, 214); }});
      g.sides.push_back({"our dgemv", [=] {
                           double al = 1, be = 0.5;
                           i64 one = 1;
                           p.our_d(op, &n, &n, &al, as, &n, xs, &one, &be, ys, &one, 1);
                         }});
      if (p.ob_d)
        g.sides.push_back({"OpenBLAS dgemv_", [=] {
                             double al = 1, be = 0.5;
                             int k = int(n), one = 1;
                             p.ob_d(op, &k, &k, &al, as, &k, xs, &one, &be, ys, &one, 1);
                           }});
      g.sides.push_back({"libqd dd_real rows", [=] { qd_gemv(t, n, n, as, xs, ys); }});
      groups.push_back(g);

      i64 h = n / 2;  // the same bytes of A as complex
      const c16* az = reinterpret_cast<const c16*>(as);
      const c16* xz = reinterpret_cast<const c16*>(xs);
      c16* yz = reinterpret_cast<c16*>(ys);
      group z{"z " + std::string(op) + " " + std::to_string(h), {}};
      z.sides.push_back({"reference zgemv_", [=] {
                           c16 al{1, 0}, be{0.5, 0};
                           i64 one = 1, hh = h;
                           p.ref_z(op, &hh, &hh, &al, az, &hh, xz, &one, &be, yz, &one, 1);
                         }});
      for (int prec : {212, 214})
        z.sides.push_back({"zgemv_x/" + std::to_string(prec), [=] {
                             c16 al{1, 0}, be{0.5, 0};
                             p.xz(102, tr, h, h, &al, az, h, xz, 1, &be, yz, 1, prec);
                           }});
      z.sides.push_back({"our zgemv", [=] {
                           c16 al{1, 0}, be{0.5, 0};
                           i64 one = 1, hh = h;
                           p.our_z(op, &hh, &hh, &al, az, &hh, xz, &one, &be, yz, &one, 1);
                         }});
      if (p.ob_z)
        z.sides.push_back({"OpenBLAS zgemv_", [=] {
                             c16 al{1, 0}, be{0.5, 0};
                             int k = int(h), one = 1;
                             p.ob_z(op, &k, &k, &al, az, &k, xz, &one, &be, yz, &one, 1);
                           }});
      groups.push_back(z);
    }
}

void band_groups() {
  const i64 n = 100000;
  for (i64 w : {1, 4, 16})
    for (bool t : {false, true}) {
      const char* op = t ? "T" : "N";
      int tr = t ? 112 : 111;
      i64 lda = 2 * w + 1;
      group g{"band " + std::string(op) + " kl=ku=" + std::to_string(w), {}};
      g.sides.push_back({"reference dgbmv_", [=] {
                           double al = 1, be = 0.5;
                           i64 one = 1, nn = n, k = w, ld = lda;
                           p.ref_db(op, &nn, &nn, &k, &k, &al, as, &ld, xs, &one, &be, ys, &one, 1);
                         }});
      for (int prec : {212, 214})
        g.sides.push_back({"dgbmv_x/" + std::to_string(prec),
                           [=] { p.xdb(102, tr, n, n, w, w, 1.0, as, lda, xs, 1, 0.5, ys, 1, prec); }});
      if (p.ob_db)
        g.sides.push_back({"OpenBLAS dgbmv_", [=] {
                             double al = 1, be = 0.5;
                             int nn = int(n), k = int(w), ld = int(lda), one = 1;
                             p.ob_db(op, &nn, &nn, &k, &k, &al, as, &ld, xs, &one, &be, ys, &one, 1);
                           }});
      groups.push_back(g);
    }
}


}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_program(&argc, argv)) return 1;
  bench::find(p.xd, "vek_xblas_qj_BLAS_dgemv_x");
  bench::find(p.xz, "vek_xblas_qj_BLAS_zgemv_x");
  bench::find(p.xdb, "vek_xblas_qj_BLAS_dgbmv_x");
  bench::find(p.our_d, "vek_blas_qj_xdgemv");
  bench::find(p.our_z, "vek_blas_qj_xzgemv");
  void* ref = dlopen("/usr/lib/x86_64-linux-gnu/blas64/libblas64.so.3", RTLD_NOW | RTLD_LOCAL);
  if (ref) {
    bench::find(p.ref_d, ref, "dgemv_");
    bench::find(p.ref_z, ref, "zgemv_");
    bench::find(p.ref_db, ref, "dgbmv_");
  }
  bench::OpenBlas ob = bench::open_openblas();
  if (ob.lib) {
    bench::find(p.ob_d, ob.lib, "dgemv_");
    bench::find(p.ob_z, ob.lib, "zgemv_");
    bench::find(p.ob_db, ob.lib, "dgbmv_");
  }
  if (!bench::all_found("a peer", p.xd, p.xz, p.xdb, p.our_d, p.our_z, p.ref_d, p.ref_z, p.ref_db)) return 1;
  std::printf("OpenBLAS: %s (%s)\n", ob.lib ? "opened" : ob.error.c_str(), ob.core_name.c_str());
  i64 most = 2000 * 2000;
  as = static_cast<double*>(bench::huge_array(most * 8));
  xs = static_cast<double*>(bench::huge_array(200000 * 8, 33 * 64));
  ys = static_cast<double*>(bench::huge_array(200000 * 8, 65 * 64));
  bench::fill_signed(as, most, 1);
  bench::fill_signed(xs, 200000, 2);
  bench::fill_signed(ys, 200000, 3);
  square_groups();
  band_groups();
  return bench::run_groups(groups, benchmark::kMicrosecond, "the reference routine's", {1.5, 5, 21}, 18);
}
