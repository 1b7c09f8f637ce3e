// The extended-precision gemm, symm and hemm members against their peers, one thread each, at
// equal flops: dgemm_x and zgemm_x at prec 212 and 214 and dsymm_x and zhemm_x at 212 beside the
// library's own DGEMM and ZGEMM (the yardstick) and OpenBLAS's. Squares of 500, 1000 and 2000,
// column-major (order 102) and row-major (101), trans 111 and 112 (the peers take the same
// problem column-major).
//
// After the runs the sides of each group of n = 500 are called back to back in paired rounds and
// the medians of their time ratios are printed (each side over our own GEMM).
//   OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1 build/bench/bin/vek_bench_xblas_gemm
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/matmul.hpp"

namespace {

using bench::i64;
using c16 = vek_complex16;

template <class T, class I>
using fgemm_t = void(const char*, const char*, const I*, const I*, const I*, const T*, const T*, const I*, const T*,
                     const I*, const T*, T*, const I*, size_t, size_t);

struct peers {
  decltype(vek_xblas_qj_BLAS_dgemm_x)* xd = nullptr;
  decltype(vek_xblas_qj_BLAS_zgemm_x)* xz = nullptr;
  decltype(vek_xblas_qj_BLAS_dsymm_x)* xds = nullptr;
  decltype(vek_xblas_qj_BLAS_zhemm_x)* xzh = nullptr;
  void (*our_d)(const char*, const char*, const i64*, const i64*, const i64*, const double*, const double*, const i64*,
                const double*, const i64*, const double*, double*, const i64*) = nullptr;
  void (*our_z)(const char*, const char*, const i64*, const i64*, const i64*, const c16*, const c16*, const i64*,
                const c16*, const i64*, const c16*, c16*, const i64*) = nullptr;
  fgemm_t<double, int>* ob_d = nullptr;
  fgemm_t<c16, int>* ob_z = nullptr;
} p;

double *as, *bs, *cs;

using bench::side;
using group = bench::side_group;
std::vector<group> groups;

void gemm_groups() {
  for (i64 n : {500, 1000, 2000})
    for (int order : {102, 101})
      for (int tr : {111, 112}) {
        const char* op = tr == 111 ? "N" : "T";
        std::string tag = std::to_string(n) + " order " + std::to_string(order) + " " + op;
        group g{"d " + tag, {}, n == 500};
        g.sides.push_back({"our dgemm", [=] {
                             double al = 1.5, be = 0.5;
                             p.our_d(op, "N", &n, &n, &n, &al, as, &n, bs, &n, &be, cs, &n);
                           }});
        if (p.ob_d)
          g.sides.push_back({"OpenBLAS dgemm", [=] {
                               double al = 1.5, be = 0.5;
                               int k = int(n);
                               p.ob_d(op, "N", &k, &k, &k, &al, as, &k, bs, &k, &be, cs, &k, 1, 1);
                             }});
        for (int prec : {212, 214})
          g.sides.push_back({"dgemm_x/" + std::to_string(prec),
                             [=] { p.xd(order, tr, 111, n, n, n, 1.5, as, n, bs, n, 0.5, cs, n, prec); }});
        if (tr == 111)
          g.sides.push_back({"dsymm_x/212", [=] { p.xds(order, 141, 121, n, n, 1.5, as, n, bs, n, 0.5, cs, n, 212); }});
        groups.push_back(g);

        i64 h = n;  // complex matrices of the same order (four times the flops of the real ones)
        const c16* az = reinterpret_cast<const c16*>(as);
        const c16* bz = reinterpret_cast<const c16*>(bs);
        c16* cz = reinterpret_cast<c16*>(cs);
        group z{"z " + tag, {}, n == 500};
        z.sides.push_back({"our zgemm", [=] {
                             c16 al{1.5, 0.25}, be{0.5, 0};
                             p.our_z(op, "N", &h, &h, &h, &al, az, &h, bz, &h, &be, cz, &h);
                           }});
        if (p.ob_z)
          z.sides.push_back({"OpenBLAS zgemm", [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               int k = int(h);
                               p.ob_z(op, "N", &k, &k, &k, &al, az, &k, bz, &k, &be, cz, &k, 1, 1);
                             }});
        for (int prec : {212, 214})
          z.sides.push_back({"zgemm_x/" + std::to_string(prec), [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               p.xz(order, tr, 111, h, h, h, &al, az, h, bz, h, &be, cz, h, prec);
                             }});
        if (tr == 111)
          z.sides.push_back({"zhemm_x/212", [=] {
                               c16 al{1.5, 0.25}, be{0.5, 0};
                               p.xzh(order, 141, 121, h, h, &al, az, h, bz, h, &be, cz, h, 212);
                             }});
        groups.push_back(z);
      }
}


}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_program(&argc, argv)) return 1;
  bench::find(p.xd, "vek_xblas_qj_BLAS_dgemm_x");
  bench::find(p.xz, "vek_xblas_qj_BLAS_zgemm_x");
  bench::find(p.xds, "vek_xblas_qj_BLAS_dsymm_x");
  bench::find(p.xzh, "vek_xblas_qj_BLAS_zhemm_x");
  bench::find(p.our_d, "vek_blas_qj_xdgemm");
  bench::find(p.our_z, "vek_blas_qj_xzgemm");
  bench::OpenBlas ob = bench::open_openblas();
  if (ob.lib) {
    bench::find(p.ob_d, ob.lib, "dgemm_");
    bench::find(p.ob_z, ob.lib, "zgemm_");
  }
  bench::print_openblas_line(ob);
  const i64 big = 2 * 2000 * 2000;  // doubles: room for a complex square of 2000
  as = static_cast<double*>(bench::huge_array(big * sizeof(double)));
  bs = static_cast<double*>(bench::huge_array(big * sizeof(double)));
  cs = static_cast<double*>(bench::huge_array(big * sizeof(double)));
  bench::fill_signed(as, big, 1);
  bench::fill_signed(bs, big, 2);
  bench::fill_signed(cs, big, 3);
  gemm_groups();
  return bench::run_groups(groups, benchmark::kMillisecond, "our own GEMM's, at n = 500", {0, 3, 3}, 22, 1);
}
