// The element-wise primitives beyond the second-level cache on one thread, each against the
// STREAM-style sweep that moves the same streams the same way, measured in the same run: two
// arrays read and a third written (the complex and spectrum products out of place: the triad),
// one read and one updated (the products in place: the update), one read and one written (the
// constant product, conjugation and reversal out of place: the copy), one updated (the constant
// product and conjugation in place: the scale). The printed share is the sweep's time over ours
// (median of paired rounds, the sides back to back): 1 is the sweep's bandwidth, above 1 faster
// (the large out-of-place kernels store past the caches and save the sweep's write-allocate reads).
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "primitives/ps_elementwise.hpp"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using bench::i64;

template <class F>
F* kernel(const char* name) {
  auto* p = reinterpret_cast<F*>(vek_core_kernel(name));
  if (!p) {
    std::fprintf(stderr, "missing entry %s\n", name);
    std::exit(1);
  }
  return p;
}

struct Case {
  std::string name;
  int part_bytes;  // 4 single, 8 double
  bw::Pattern pattern;
  std::function<void(float*, float*, float*, i64)> ours;  // three arrays, bytes per array
};

}  // namespace

int main() {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  auto mul32 = kernel<decltype(zq_zorsMul_32fc)>("zq_zorsMul_32fc");
  auto mul64 = kernel<decltype(zq_zorsMul_64fc)>("zq_zorsMul_64fc");
  auto mul32i = kernel<decltype(zq_zorsMul_32fc_I)>("zq_zorsMul_32fc_I");
  auto mul64i = kernel<decltype(zq_zorsMul_64fc_I)>("zq_zorsMul_64fc_I");
  auto mulc = kernel<decltype(zq_zorsMulC_32f)>("zq_zorsMulC_32f");
  auto mulc_i = kernel<decltype(zq_zorsMulC_32f_I)>("zq_zorsMulC_32f_I");
  auto mulc64_i = kernel<decltype(zq_zorsMulC_64f_I)>("zq_zorsMulC_64f_I");
  auto conj32 = kernel<decltype(zq_zorsConj_32fc)>("zq_zorsConj_32fc");
  auto conj64 = kernel<decltype(zq_zorsConj_64fc)>("zq_zorsConj_64fc");
  auto conj32i = kernel<decltype(zq_ownsConj_32fc_I_J5)>("zq_ownsConj_32fc_I_J5");
  auto flip = kernel<decltype(zq_zorsFlip_32f)>("zq_zorsFlip_32f");
  auto perm = kernel<decltype(zq_zorsMulPerm_32f)>("zq_zorsMulPerm_32f");
  auto perm64 = kernel<decltype(zq_zorsMulPerm_64f)>("zq_zorsMulPerm_64f");
  auto pack = kernel<decltype(zq_zorsMulPackConj_32f_I)>("zq_zorsMulPackConj_32f_I");

  using c8 = vek_complex8;
  using c16 = vek_complex16;
  auto C8 = [](float* p) { return reinterpret_cast<c8*>(p); };
  auto C16 = [](float* p) { return reinterpret_cast<c16*>(p); };
  auto D = [](float* p) { return reinterpret_cast<double*>(p); };
  using P = bw::Pattern;
  const std::vector<Case> cases = {
      {"Mul_32fc", 4, P::update /* see below */, [&](float* a, float* b, float* c, i64 n) { mul32(C8(a), C8(b), C8(c), int(n / 8)); }},
      {"Mul_64fc", 8, P::update, [&](float* a, float* b, float* c, i64 n) { mul64(C16(a), C16(b), C16(c), int(n / 16)); }},
      {"MulPerm_32f", 4, P::update, [&](float* a, float* b, float* c, i64 n) { perm(a, b, c, int(n / 4)); }},
      {"MulPerm_64f", 8, P::update, [&](float* a, float* b, float* c, i64 n) { perm64(D(a), D(b), D(c), int(n / 8)); }},
      {"Mul_32fc_I", 4, P::update, [&](float* a, float* b, float*, i64 n) { mul32i(C8(a), C8(b), int(n / 8)); }},
      {"Mul_64fc_I", 8, P::update, [&](float* a, float* b, float*, i64 n) { mul64i(C16(a), C16(b), int(n / 16)); }},
      {"MulPackConj_32f_I", 4, P::update, [&](float* a, float* b, float*, i64 n) { pack(a, b, int(n / 4)); }},
      {"MulC_32f", 4, P::copy, [&](float* a, float* b, float*, i64 n) { mulc(a, 1.5f, b, int(n / 4)); }},
      {"Conj_32fc", 4, P::copy, [&](float* a, float* b, float*, i64 n) { conj32(C8(a), C8(b), int(n / 8)); }},
      {"Conj_64fc", 8, P::copy, [&](float* a, float* b, float*, i64 n) { conj64(C16(a), C16(b), int(n / 16)); }},
      {"Flip_32f", 4, P::copy, [&](float* a, float* b, float*, i64 n) { flip(a, b, int(n / 4)); }},
      {"MulC_32f_I", 4, P::scale, [&](float* a, float*, float*, i64 n) { mulc_i(1.0000001f, a, int(n / 4)); }},
      {"MulC_64f_I", 8, P::scale, [&](float* a, float*, float*, i64 n) { mulc64_i(1.0000000001, D(a), int(n / 8)); }},
      {"Conj_32fc_I", 4, P::scale, [&](float* a, float*, float*, i64 n) { conj32i(C8(a), int(n / 8)); }},
  };
  // The out-of-place products read two arrays and write a third: the triad is their sweep.
  auto three_arrays = [](const std::string& name) {
    return name == "Mul_32fc" || name == "Mul_64fc" || name == "MulPerm_32f" || name == "MulPerm_64f";
  };

  const i64 largest = i64{64} << 20;
  float* a = static_cast<float*>(bench::huge_array(largest));
  float* b = static_cast<float*>(bench::huge_array(largest));
  float* c = static_cast<float*>(bench::huge_array(largest));
  // The sweeps run on arrays of their own: their double arithmetic would turn the floats of ours
  // into arbitrary bit patterns (subnormals and NaNs among them).
  double* x = static_cast<double*>(bench::huge_array(largest));
  double* y = static_cast<double*>(bench::huge_array(largest));
  double* z = static_cast<double*>(bench::huge_array(largest));
  bench::fill_signed(x, largest / 8, 3);
  bench::fill_signed(y, largest / 8, 4);
  // a holds complex units (0, +-1) of the case's precision, so that products repeated in place
  // neither grow nor sink into subnormals; b random values in [-1, 1).
  auto fill = [&](int part_bytes, i64 n) {
    if (part_bytes == 4) {
      for (i64 i = 0; i < n / 4; ++i) a[i] = i % 2 ? (i % 4 == 1 ? 1.0f : -1.0f) : 0.0f;
      bench::fill_signed(b, n / 4, 2);
    } else {
      double* x = reinterpret_cast<double*>(a);
      for (i64 i = 0; i < n / 8; ++i) x[i] = i % 2 ? (i % 4 == 1 ? 1.0 : -1.0) : 0.0;
      bench::fill_signed(reinterpret_cast<double*>(b), n / 8, 2);
    }
  };
  std::printf("element-wise primitives: the sweep's time over ours (median of paired rounds; 1 = the\n"
              "sweep's bandwidth, 0.85 the floor); bytes per array\n");
  std::printf("%-18s %-7s | %9s %9s\n", "primitive", "sweep", "4 MiB", "64 MiB");
  for (const Case& k : cases) {
    const char* sweep = three_arrays(k.name) ? "triad" : bw::name(k.pattern);
    std::printf("%-18s %-7s |", k.name.c_str(), sweep);
    for (i64 n : {i64{4} << 20, largest}) {
      const i64 m = n / 8;  // doubles of the sweep
      fill(k.part_bytes, n);
      const int rounds = n > (i64{16} << 20) ? 9 : 31;
      const i64 calls = n > (i64{16} << 20) ? 1 : 8;
      const double share = bench::paired_ratios(2, rounds, calls, [&](int side) {
        if (side == 0) return k.ours(a, b, c, n);
        if (three_arrays(k.name)) return bw::triad(z, x, y, 1.5, m);
        switch (k.pattern) {
          case P::update: bw::update(1.5, x, y, m); break;
          case P::copy: bw::copy(x, y, m); break;
          default: bw::scale(1.0000000001, x, m); break;
        }
      })[1];
      std::printf(" %9.3f", share);
    }
    std::printf("\n");
  }
  return 0;
}
