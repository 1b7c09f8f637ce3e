// The extended-precision two-sum matrix-vector members against their peers, one thread each:
// dgemv2_x, zgemv2_x and dge_sum_mv_x at prec 212 and 214 beside the library's own dgemv/zgemv
// on the same matrix bytes (the baseline: on A for gemv2, on A and B for ge_sum_mv), the
// extended dgemv_x at 212, and a row loop over libqd's dd_real (accurate addition) with two sums
// per output; dgbmv2_x and zgbmv2_x at 212 and 214 beside OpenBLAS's dgbmv_/zgbmv_ and the
// extended dgbmv_x/zgbmv_x at 212. Squares of 2000 and 4000 in both transposes (column-major;
// row-major walks the same lines as the other transpose), bands of 1e5 and 1e6 columns with
// kl = ku = 1, 4 and 16.
//
// After the runs the sides of each group are called back to back in paired rounds and the
// medians of their time ratios are printed (each side over the group's first side).
//   OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_xblas_gemv2
#include <qd/dd_real.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/matvec2_api.hpp"

namespace {

using bench::i64;
using c16 = vek_complex16;

template <class T, class I>
using fgemv_t = void(const char*, const I*, const I*, const T*, const T*, const I*, const T*, const I*, const T*, T*,
                     const I*, size_t);
template <class T, class I>
using fgbmv_t = void(const char*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const T*,
                     const I*, const T*, T*, const I*, size_t);

struct peers {
  decltype(vek_xblas_qj_BLAS_dgemv2_x)* d2 = nullptr;
  decltype(vek_xblas_qj_BLAS_zgemv2_x)* z2 = nullptr;
  decltype(vek_xblas_qj_BLAS_dgbmv2_x)* db2 = nullptr;
  decltype(vek_xblas_qj_BLAS_zgbmv2_x)* zb2 = nullptr;
  decltype(vek_xblas_qj_BLAS_dge_sum_mv_x)* ds = nullptr;
  decltype(vek_xblas_qj_BLAS_dgemv_x)* xd = nullptr;
  decltype(vek_xblas_qj_BLAS_dgbmv_x)* xdb = nullptr;
  decltype(vek_xblas_qj_BLAS_zgbmv_x)* xzb = nullptr;
  fgemv_t<double, i64>* our_d = nullptr;
  fgemv_t<c16, i64>* our_z = nullptr;
  fgbmv_t<double, int>* ob_db = nullptr;
  fgbmv_t<c16, int>* ob_zb = nullptr;
} p;

double *as, *bs, *xs, *ts, *ys;

// The gemv2 shape over dd_real: each output two sums of exact products (accurate addition),
// scaled by alpha and added.
__attribute__((noinline)) void qd_gemv2(bool t, i64 n, const double* a, const double* h, const double* tl, double* y) {
  for (i64 k = 0; k < n; ++k) {
    dd_real s = 0.0, u = 0.0;
    for (i64 i = 0; i < n; ++i) {
      double e = t ? a[i + k * n] : a[k + i * n];
      s = dd_real::ieee_add(s, dd_real::mul(e, h[i]));
      u = dd_real::ieee_add(u, dd_real::mul(e, tl[i]));
    }
    y[k] = to_double(dd_real::ieee_add(s * 1.5, u * 1.5));
  }
}

using bench::side;
using group = bench::side_group;
std::vector<group> groups;

void square_groups() {
  for (i64 n : {2000, 4000})
    for (bool t : {false, true}) {
      const char* op = t ? "T" : "N";
      int tr = t ? 112 : 111;
      auto our_d = [=](const double* a) {
        double al = 1.5, be = 0.5;
        i64 one = 1, nn = n;
        p.our_d(op, &nn, &nn, &al, a, &nn, xs, &one, &be, ys, &one, 1);
      };
      group g{"gemv2 d " + std::string(op) + " " + std::to_string(n), {}};
      g.sides.push_back({"our dgemv", [=] { our_d(as); }});
      g.sides.push_back({"dgemv_x/212", [=] { p.xd(102, tr, n, n, 1.5, as, n, xs, 1, 0.5, ys, 1, 212); }});
      for (int prec : {212, 214})
        g.sides.push_back({"dgemv2_x/" + std::to_string(prec),
                           [=] { p.d2(102, tr, n, n, 1.5, as, n, xs, ts, 1, 0.5, ys, 1, prec); }});
      g.sides.push_back({"libqd dd_real rows", [=] { qd_gemv2(t, n, as, xs, ts, ys); }});
      groups.push_back(g);

      group s{"ge_sum_mv d " + std::string(op == std::string("T") ? "row" : "col") + " " + std::to_string(n), {}};
      s.sides.push_back({"our dgemv on A and B", [=] {
                           our_d(as);
                           our_d(bs);
                         }});
      for (int prec : {212, 214})
        s.sides.push_back({"dge_sum_mv_x/" + std::to_string(prec),
                           [=] { p.ds(t ? 101 : 102, n, n, 1.5, as, n, xs, 1, 0.5, bs, n, ys, 1, prec); }});
      groups.push_back(s);

      i64 h = n / 2;  // the same bytes of A as complex
      const c16* az = reinterpret_cast<const c16*>(as);
      const c16* xz = reinterpret_cast<const c16*>(xs);
      const c16* tz = reinterpret_cast<const c16*>(ts);
      c16* yz = reinterpret_cast<c16*>(ys);
      group z{"gemv2 z " + std::string(op) + " " + std::to_string(h), {}};
      z.sides.push_back({"our zgemv", [=] {
                           c16 al{1.5, 0.25}, be{0.5, 0};
                           i64 one = 1, hh = h;
                           p.our_z(op, &hh, &hh, &al, az, &hh, xz, &one, &be, yz, &one, 1);
                         }});
      for (int prec : {212, 214})
        z.sides.push_back({"zgemv2_x/" + std::to_string(prec), [=] {
                             c16 al{1.5, 0.25}, be{0.5, 0};
                             p.z2(102, tr, h, h, &al, az, h, xz, tz, 1, &be, yz, 1, prec);
                           }});
      groups.push_back(z);
    }
}

void band_groups() {
  for (i64 n : {100000, 1000000})
    for (i64 w : {1, 4, 16})
      for (bool t : {false, true}) {
        const char* op = t ? "T" : "N";
        int tr = t ? 112 : 111;
        i64 lda = 2 * w + 1;
        std::string tag = std::string(op) + " n=" + std::to_string(n) + " kl=ku=" + std::to_string(w);
        group g{"gbmv2 d " + tag, {}};
        g.sides.push_back({"dgbmv_x/212", [=] { p.xdb(102, tr, n, n, w, w, 1.5, as, lda, xs, 1, 0.5, ys, 1, 212); }});
        if (p.ob_db)
          g.sides.push_back({"OpenBLAS dgbmv_", [=] {
                               double al = 1.5, be = 0.5;
                               int nn = int(n), k = int(w), ld = int(lda), one = 1;
                               p.ob_db(op, &nn, &nn, &k, &k, &al, as, &ld, xs, &one, &be, ys, &one, 1);
                             }});
        for (int prec : {212, 214})
          g.sides.push_back({"dgbmv2_x/" + std::to_string(prec),
                             [=] { p.db2(102, tr, n, n, w, w, 1.5, as, lda, xs, ts, 1, 0.5, ys, 1, prec); }});
        groups.push_back(g);
        if (n != 100000) continue;
        i64 h = n / 2;
        const c16* az = reinterpret_cast<const c16*>(as);
        const c16* xz = reinterpret_cast<const c16*>(xs);
        const c16* tz = reinterpret_cast<const c16*>(ts);
        c16* yz = reinterpret_cast<c16*>(ys);
        group z{"gbmv2 z " + std::string(op) + " n=" + std::to_string(h) + " kl=ku=" + std::to_string(w), {}};
        z.sides.push_back({"zgbmv_x/212", [=] {
                             c16 al{1.5, 0.25}, be{0.5, 0};
                             p.xzb(102, tr, h, h, w, w, &al, az, lda, xz, 1, &be, yz, 1, 212);
                           }});
        if (p.ob_zb)
          z.sides.push_back({"OpenBLAS zgbmv_", [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               int nn = int(h), k = int(w), ld = int(lda), one = 1;
                               p.ob_zb(op, &nn, &nn, &k, &k, &al, az, &ld, xz, &one, &be, yz, &one, 1);
                             }});
        for (int prec : {212, 214})
          z.sides.push_back({"zgbmv2_x/" + std::to_string(prec), [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               p.zb2(102, tr, h, h, w, w, &al, az, lda, xz, tz, 1, &be, yz, 1, prec);
                             }});
        groups.push_back(z);
      }
}


}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_program(&argc, argv)) return 1;
  bench::find(p.d2, "vek_xblas_qj_BLAS_dgemv2_x");
  bench::find(p.z2, "vek_xblas_qj_BLAS_zgemv2_x");
  bench::find(p.db2, "vek_xblas_qj_BLAS_dgbmv2_x");
  bench::find(p.zb2, "vek_xblas_qj_BLAS_zgbmv2_x");
  bench::find(p.ds, "vek_xblas_qj_BLAS_dge_sum_mv_x");
  bench::find(p.xd, "vek_xblas_qj_BLAS_dgemv_x");
  bench::find(p.xdb, "vek_xblas_qj_BLAS_dgbmv_x");
  bench::find(p.xzb, "vek_xblas_qj_BLAS_zgbmv_x");
  bench::find(p.our_d, "vek_blas_qj_xdgemv");
  bench::find(p.our_z, "vek_blas_qj_xzgemv");
  bench::OpenBlas ob = bench::open_openblas();
  if (ob.lib) {
    bench::find(p.ob_db, ob.lib, "dgbmv_");
    bench::find(p.ob_zb, ob.lib, "zgbmv_");
  }
  if (!bench::all_found("a peer", p.d2, p.z2, p.db2, p.zb2, p.ds, p.xd, p.xdb, p.xzb, p.our_d, p.our_z)) return 1;
  std::printf("OpenBLAS: %s (%s)\n", ob.lib ? "opened" : ob.error.c_str(), ob.core_name.c_str());
  // A holds the largest square or the widest band (33 stored lines of 1e6 columns).
  i64 square = 4000 * 4000, most = 33 * 1000000, vec = 3000000;
  as = static_cast<double*>(bench::huge_array(most * 8));
  bs = static_cast<double*>(bench::huge_array(square * 8, 17 * 64));
  xs = static_cast<double*>(bench::huge_array(vec * 8, 33 * 64));
  ts = static_cast<double*>(bench::huge_array(vec * 8, 49 * 64));
  ys = static_cast<double*>(bench::huge_array(vec * 8, 65 * 64));
  bench::fill_signed(as, most, 1);
  bench::fill_signed(bs, square, 4);
  bench::fill_signed(xs, vec, 2);
  bench::fill_signed(ys, vec, 3);
  for (i64 i = 0; i < vec; ++i) ts[i] = xs[i] * 0x1p-40;
  square_groups();
  band_groups();
  return bench::run_groups(groups, benchmark::kMicrosecond, "the group's first side's", {1.0, 3, 11}, 32);
}
