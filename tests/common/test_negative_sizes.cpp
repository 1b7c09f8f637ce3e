// Sizes, counts, widths and orders below their range read and write nothing, across the exported
// kernels of several families: band widths of the band products and the triangular band kernels,
// negative sizes of the two-product and real-by-complex matrix-vector drivers, negative depths of
// the complex rank-k and of the rank-2k updates, the orders of the small tridiagonal solver and of
// the secular equation, the lengths of the direct DFT, of the even-length recombination, of the
// bit-reversal permutations and of the split radix-4 transforms, the radix of the generic
// out-of-order passes and of the general-radix prime-factor passes, and the orders of the base,
// recombination and bit-reversal table builders.
//
// Table-driven: each row names a kernel and calls it with one case of sizes (0, -1, -3 and -2^31
// in the size under test, and where the kernel reads that size as a 64-bit value also -2^32 + 5,
// whose low 32 bits are a valid 5, and -2^62; a valid size in the others) on arrays of no element
// placed against a no-access page, first at its end and then at its start (vt::PageGuarded), and
// then on null arrays: a read or write past either end, or through a null array, faults in every
// build, the optimised one included, and a write into the open side changes its canaries. Scalars
// and sizes are ordinary locals. Each row runs every option letter its kernel reads. After the
// call every canary is intact and the outputs a kernel reports through (info, returned addresses)
// say that nothing was done.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_guard.hpp"
#include "primitives/dft/dft_entries.h"
#include "primitives/dft/dft_outord.h"
#include "primitives/fft/fft.h"
#include "vek_test.hpp"

namespace {

using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;

// Where the arrays of a call lie: of no element against a guard page, at its end or at its start,
// or null.
enum class place { page_end, page_start, null };
constexpr place places[] = {place::page_end, place::page_start, place::null};

// The arrays of one call, one per argument position.
struct arrays {
  explicit arrays(place p) : null_(p == place::null) {
    const vt::page_side side = p == place::page_start ? vt::page_side::start : vt::page_side::end;
    for (auto& a : a_) a = std::make_unique<vt::PageGuarded<unsigned char>>(0, side);
  }
  template <class T>
  T* at(int i) {
    return null_ ? nullptr : reinterpret_cast<T*>(a_[size_t(i)]->data());
  }
  bool intact() const {
    for (const auto& a : a_)
      if (!a->canaries_intact()) return false;
    return true;
  }

 private:
  bool null_;
  std::unique_ptr<vt::PageGuarded<unsigned char>> a_[8];
};

// One scalar of each type, each with a value no path skips (not 0, not 1).
struct scalars {
  float s = 0.5f;
  double d = 0.5;
  c8 c{0.5f, 0.25f};
  c16 z{0.5, 0.25};
};

using call = std::function<void(arrays&, const std::vector<i64>&, const std::vector<std::string>&)>;

struct row {
  std::string name;
  std::vector<std::vector<i64>> sizes;             // the cases
  std::vector<std::vector<std::string>> letters;   // the letter sets, all combinations run
  call run;
};

std::vector<std::vector<std::string>> combinations(const std::vector<std::vector<std::string>>& sets) {
  std::vector<std::vector<std::string>> out{{}};
  for (const auto& set : sets) {
    std::vector<std::vector<std::string>> next;
    for (const auto& o : out)
      for (const auto& l : set) {
        auto c = o;
        c.push_back(l);
        next.push_back(c);
      }
    out = next;
  }
  return out;
}

// How a kernel reads the sizes under test: as 32-bit or as 64-bit values.
enum class width { int32, int64 };

// The cases of a kernel whose sizes at `under` take 0, -1, -3 and -2^31 (or only the negative
// values when a zero is a valid size that writes), 64-bit sizes also -2^32 + 5 (a valid 5 once
// narrowed to 32 bits) and -2^62, while the others keep `valid`.
std::vector<std::vector<i64>> cases(std::vector<i64> valid, std::vector<int> under, bool with_zero, width w) {
  std::vector<i64> values = {0, -1, -3, -(i64(1) << 31)};
  if (w == width::int64) values.insert(values.end(), {-(i64(1) << 32) + 5, -(i64(1) << 62)});
  std::vector<std::vector<i64>> out;
  for (int u : under)
    for (i64 v : values) {
      if (v == 0 && !with_zero) continue;
      auto c = valid;
      c[size_t(u)] = v;
      out.push_back(c);
    }
  return out;
}

const std::vector<std::string> uplo = {"U", "L"}, trans = {"N", "T", "C"}, diag = {"N", "U"};

template <class T>
T* scalar_of(scalars& s) {
  if constexpr (std::is_same_v<T, float>) return &s.s;
  else if constexpr (std::is_same_v<T, double>) return &s.d;
  else if constexpr (std::is_same_v<T, c8>) return &s.c;
  else return &s.z;
}

// ---- level 2 ----

template <class T>
void band_rows(std::vector<row>& rows, scalars& s) {
  const std::string p = std::string("vek_blas_qj_") + vt::value<T>::letter;
  using gbmv_fn = void(const char*, const i64*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                       const T*, const i64*, const T*, T*, const i64*);
  rows.push_back({p + "gbmv", cases({5, 5, 2, 2}, {2, 3}, false, width::int64), {trans},
                  [&s, f = vt::fn<gbmv_fn>((p + "gbmv").c_str())](arrays& a, const auto& z, const auto& l) {
                    const i64 lda = 8, inc = 1;
                    f(l[0].c_str(), &z[0], &z[1], &z[2], &z[3], scalar_of<T>(s), a.at<T>(0), &lda, a.at<T>(1), &inc,
                      scalar_of<T>(s), a.at<T>(2), &inc);
                  }});
  // Symmetric (real) or Hermitian (complex) band product: uplo, n, k, alpha, a, lda, x, incx, beta, y, incy.
  const std::string sb = p + (vt::value<T>::is_complex ? "hbmv" : "sbmv");
  using sbmv_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                       const T*, T*, const i64*);
  rows.push_back({sb, cases({5, 2}, {1}, false, width::int64), {uplo},
                  [&s, f = vt::fn<sbmv_fn>(sb.c_str())](arrays& a, const auto& z, const auto& l) {
                    const i64 lda = 8, inc = 1;
                    f(l[0].c_str(), &z[0], &z[1], scalar_of<T>(s), a.at<T>(0), &lda, a.at<T>(1), &inc,
                      scalar_of<T>(s), a.at<T>(2), &inc);
                  }});
  // Triangular band multiply and solve: uplo, trans, diag, n, k, a, lda, x, incx.
  using tb_fn = void(const char*, const char*, const char*, const i64*, const i64*, const T*, const i64*, T*,
                     const i64*);
  std::vector<std::string> names = {p + "tbmv", p + "tbsv"};
  if (vt::value<T>::is_complex)
    for (const char* m : {"tbmv_f", "tbsv_f", "tbsv_vial1"}) names.push_back(p + m);
  for (const std::string& name : names)
    for (i64 inc : {i64(1), i64(2)})
      rows.push_back({name, cases({5, 2}, {1}, false, width::int64), {uplo, trans, diag},
                      [inc, f = vt::fn<tb_fn>(name.c_str())](arrays& a, const auto& z, const auto& l) {
                        const i64 lda = 8;
                        f(l[0].c_str(), l[1].c_str(), l[2].c_str(), &z[0], &z[1], a.at<T>(0), &lda, a.at<T>(1), &inc);
                      }});
}

// The two-product drivers: m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2.
template <class T>
void two_product_rows(std::vector<row>& rows, scalars& s) {
  using fn = void(const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, const i64*,
                  const T*, T*, const i64*, T*, const i64*);
  const std::string p = std::string("vek_blas_qj_") + vt::value<T>::letter;
  std::vector<std::string> names;
  if (vt::value<T>::is_complex)
    names = {p + "gem2vc", p + "gem2vc_f"};
  else
    names = {p + "gem2vu"};
  for (const std::string& name : names)
    for (i64 inc : {i64(1), i64(2)})
      rows.push_back({name, cases({5, 5}, {0, 1}, true, width::int64), {},
                      [&s, inc, f = vt::fn<fn>(name.c_str())](arrays& a, const auto& z, const auto&) {
                        const i64 lda = 8;
                        f(&z[0], &z[1], scalar_of<T>(s), a.at<T>(0), &lda, a.at<T>(1), &inc, a.at<T>(2), &inc,
                          scalar_of<T>(s), a.at<T>(3), &inc, a.at<T>(4), &inc);
                      }});
}

// Real matrix by complex vector: trans, m, n, alpha, a, lda, x, incx, beta, y, incy.
template <class R>
void real_by_complex_rows(std::vector<row>& rows, scalars& s) {
  using C = vt::complex_of<R>;
  using fn = void(const char*, const i64*, const i64*, const C*, const R*, const i64*, const C*, const i64*, const C*,
                  C*, const i64*);
  const std::string name = std::is_same_v<R, double> ? "vek_blas_qj_dzgemv" : "vek_blas_qj_scgemv";
  rows.push_back({name, cases({5, 5}, {0, 1}, true, width::int64), {trans},
                  [&s, f = vt::fn<fn>(name.c_str())](arrays& a, const auto& z, const auto& l) {
                    const i64 lda = 8, inc = 1;
                    f(l[0].c_str(), &z[0], &z[1], scalar_of<C>(s), a.at<R>(0), &lda, a.at<C>(1), &inc,
                      scalar_of<C>(s), a.at<C>(2), &inc);
                  }});
}

// ---- level 3 ----

// The complex SYRK and HERK members (uplo, trans, n, k, alpha, a, lda, beta, c, ldc) and the
// rank-2k entries (uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc), with orders that reach
// the plain kernels, the first and the second recursion levels.
template <class T, class S>
void rank_k_rows(std::vector<row>& rows, scalars& s, const std::string& op, bool with_members) {
  using fn = void(const char*, const char*, const i64*, const i64*, const S*, const T*, const i64*, const S*, T*,
                  const i64*);
  const std::string p = std::string("vek_blas_qj_") + vt::value<T>::letter + op;
  std::vector<std::string> names = {"vek_blas_qj_x" + std::string(1, vt::value<T>::letter) + op};
  if (with_members)
    for (const char* m : {"_pst", "_l_1", "_l_2", "_u_1", "_u_2"}) names.push_back(p + m);
  if (std::is_same_v<T, c16> && op == "syrk") names.push_back(p + "_nobufs");
  for (const std::string& name : names)
    for (i64 n : {i64(5), i64(40), i64(130)})
      rows.push_back({name, cases({n, 3}, {1}, false, width::int64), {uplo, {"N", "T", "C"}},
                      [&s, f = vt::fn<fn>(name.c_str())](arrays& a, const auto& z, const auto& l) {
                        const i64 ld = 160;
                        f(l[0].c_str(), l[1].c_str(), &z[0], &z[1], scalar_of<S>(s), a.at<T>(0), &ld, scalar_of<S>(s),
                          a.at<T>(1), &ld);
                      }});
}

template <class T, class S>
void rank_2k_rows(std::vector<row>& rows, scalars& s, const std::string& op) {
  using fn = void(const char*, const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                  const i64*, const S*, T*, const i64*);
  const std::string name = "vek_blas_qj_x" + std::string(1, vt::value<T>::letter) + op;
  for (i64 n : {i64(5), i64(200)})
    rows.push_back({name, cases({n, 3}, {1}, false, width::int64), {uplo, {"N", "T", "C"}},
                    [&s, f = vt::fn<fn>(name.c_str())](arrays& a, const auto& z, const auto& l) {
                      const i64 ld = 256;
                      f(l[0].c_str(), l[1].c_str(), &z[0], &z[1], scalar_of<T>(s), a.at<T>(0), &ld, a.at<T>(1), &ld,
                        scalar_of<S>(s), a.at<T>(2), &ld);
                    }});
}

// ---- LAPACK helpers ----

template <class R>
void lapack_rows(std::vector<row>& rows) {
  const std::string p = std::string("vek_lapack_ps_qj_") + vt::value<R>::letter;
  using gtsv_fn = void(const i64*, const i64*, R*, R*, R*, R*, const i64*, i64*);
  rows.push_back({p + "gtsv_small", cases({5, 1}, {0}, true, width::int64), {},
                  [f = vt::fn<gtsv_fn>((p + "gtsv_small").c_str())](arrays& a, const auto& z, const auto&) {
                    const i64 ldb = 8;
                    i64 info = -7;
                    f(&z[0], &z[1], a.at<R>(0), a.at<R>(1), a.at<R>(2), a.at<R>(3), &ldb, &info);
                    EXPECT_EQ(info, 0);
                  }});
  using lasd4_fn = void(const i64*, const i64*, const R*, const R*, R*, const R*, R*, R*, i64*);
  rows.push_back({p + "lasd4", cases({5}, {0}, true, width::int64), {},
                  [f = vt::fn<lasd4_fn>((p + "lasd4").c_str())](arrays& a, const auto& z, const auto&) {
                    const i64 i = 1;
                    const R rho = R(0.5);
                    R sigma = R(-7);
                    i64 info = -7;
                    f(&z[0], &i, a.at<R>(0), a.at<R>(1), a.at<R>(2), &rho, &sigma, a.at<R>(3), &info);
                    EXPECT_EQ(info, 0);
                    EXPECT_EQ(sigma, R(-7));
                  }});
}

// ---- transforms ----

// The general-radix prime-factor passes of one precision, both directions: the interleaved first
// and twiddle passes, the split first and last passes and the real first, last, combining and
// splitting passes, each with radix p and count or sub-length m (sources at 0, the split first
// pass's imaginary parts at 6, destinations at 1 and 2, the direct table 3, the twiddles 4, the
// scratch 5; strides of 1).
template <class R>
void general_radix_passes(arrays& a, int p, int m) {
  using C = vt::complex_of<R>;
  using complex_prime = void(const C*, int, C*, int, int, const void*, void*);
  using complex_fact = void(const C*, C*, int, int, const void*, const void*, void*);
  using split_prime = void(const R*, const R*, int, R*, int, int, const void*, void*);
  using split_fact = void(const R*, R*, R*, int, int, const void*, const R*, void*);
  using real_prime = void(const R*, int, R*, int, int, const void*, void*);
  using real_fact = void(const R*, R*, int, int, const void*, const void*, void*);
  const std::string width = sizeof(R) == 8 ? "64f" : "32f";
  for (const std::string dir : {"Fwd", "Inv"}) {
    const std::string prime = dir + "_Prime_" + width, fact = dir + "_Fact_" + width;
    vt::fn<complex_prime>(("zq_ownscDft" + prime + "c").c_str())(a.at<C>(0), 1, a.at<C>(1), p, m, a.at<void>(3),
                                                                a.at<void>(5));
    vt::fn<complex_fact>(("zq_ownscDft" + fact + "c").c_str())(a.at<C>(0), a.at<C>(1), p, m, a.at<void>(3),
                                                              a.at<void>(4), a.at<void>(5));
    vt::fn<split_prime>(("zq_ownscrDft" + prime).c_str())(a.at<R>(0), a.at<R>(6), 1, a.at<R>(1), p, m,
                                                         a.at<void>(3), a.at<void>(5));
    vt::fn<split_fact>(("zq_ownscrDft" + fact).c_str())(a.at<R>(0), a.at<R>(1), a.at<R>(2), p, m, a.at<void>(3),
                                                       a.at<R>(4), a.at<void>(5));
    vt::fn<real_prime>(("zq_ownsrDft" + prime).c_str())(a.at<R>(0), 1, a.at<R>(1), p, m, a.at<void>(3),
                                                       a.at<void>(5));
    vt::fn<real_fact>(("zq_ownsrDft" + fact).c_str())(a.at<R>(0), a.at<R>(1), p, m, a.at<void>(3), a.at<void>(4),
                                                     a.at<void>(5));
  }
}

void transform_rows(std::vector<row>& rows) {
  const auto len = cases({5}, {0}, true, width::int32), len64 = cases({5}, {0}, true, width::int64);
  // The direct DFT of every storage and precision, both directions.
  rows.push_back({"zq_ownscDft_Dir_64fc", len64, {}, [](arrays& a, const auto& z, const auto&) {
                    for (std::int64_t dir : {1, -1})
                      VEK_FN(zq_ownscDft_Dir_64fc)(a.at<c16>(0), a.at<c16>(1), z[0], dir, a.at<void>(2), a.at<void>(3));
                  }});
  rows.push_back({"zq_ownscDft_Dir_32fc", len64, {}, [](arrays& a, const auto& z, const auto&) {
                    for (std::int64_t dir : {1, -1})
                      VEK_FN(zq_ownscDft_Dir_32fc)(a.at<c8>(0), a.at<c8>(1), z[0], dir, a.at<void>(2), a.at<void>(3));
                  }});
  rows.push_back({"zq_ownscDft_Dir_64f", len, {}, [](arrays& a, const auto& z, const auto&) {
                    for (int dir : {1, -1})
                      VEK_FN(zq_ownscDft_Dir_64f)(a.at<double>(0), a.at<double>(1), a.at<double>(2), a.at<double>(3), int(z[0]),
                                          dir, a.at<void>(4), a.at<void>(5));
                  }});
  rows.push_back({"zq_ownscDft_Dir_32f", len, {}, [](arrays& a, const auto& z, const auto&) {
                    for (int dir : {1, -1})
                      VEK_FN(zq_ownscDft_Dir_32f)(a.at<float>(0), a.at<float>(1), a.at<float>(2), a.at<float>(3), int(z[0]),
                                          dir, a.at<void>(4), a.at<void>(5));
                  }});
  rows.push_back({"zq_ownsrDft{Fwd,Inv}_Dir_64f", len64, {}, [](arrays& a, const auto& z, const auto&) {
                    VEK_FN(zq_ownsrDftFwd_Dir_64f)(a.at<double>(0), a.at<double>(1), z[0], a.at<void>(2), a.at<void>(3));
                    VEK_FN(zq_ownsrDftInv_Dir_64f)(a.at<double>(0), a.at<double>(1), z[0], a.at<void>(2), a.at<void>(3));
                  }});
  rows.push_back({"zq_ownsrDft{Fwd,Inv}_Dir_32f", len64, {}, [](arrays& a, const auto& z, const auto&) {
                    VEK_FN(zq_ownsrDftFwd_Dir_32f)(a.at<float>(0), a.at<float>(1), z[0], a.at<void>(2), a.at<void>(3));
                    VEK_FN(zq_ownsrDftInv_Dir_32f)(a.at<float>(0), a.at<float>(1), z[0], a.at<void>(2), a.at<void>(3));
                  }});
  // The even-length recombination, both directions and precisions.
  rows.push_back({"zq_ownsrDft{Fwd,Inv}Recombine", len, {}, [](arrays& a, const auto& z, const auto&) {
                    const int m = int(z[0]);
                    VEK_FN(zq_ownsrDftFwdRecombine_64f)(a.at<double>(0), m, a.at<void>(1));
                    VEK_FN(zq_ownsrDftFwdRecombine_32f)(a.at<float>(0), m, a.at<void>(1));
                    VEK_FN(zq_ownsrDftInvRecombine_64f)(a.at<double>(0), a.at<double>(2), m, a.at<void>(1));
                    VEK_FN(zq_ownsrDftInvRecombine_32f)(a.at<float>(0), a.at<float>(2), m, a.at<void>(1));
                  }});
  // The generic out-of-order passes with no radix (count and length valid).
  rows.push_back({"zq_ownscDftOutOrd{Fwd,Inv}_{Prime,Fact}_", len, {}, [](arrays& a, const auto& z, const auto&) {
                    const int r = int(z[0]);
                    VEK_FN(zq_ownscDftOutOrdFwd_Prime_64fc)(a.at<c16>(0), a.at<c16>(1), r, 3, a.at<void>(2), a.at<void>(3));
                    VEK_FN(zq_ownscDftOutOrdInv_Prime_64fc)(a.at<c16>(0), a.at<c16>(1), r, 3, a.at<void>(2), a.at<void>(3));
                    VEK_FN(zq_ownscDftOutOrdFwd_Prime_32fc)(a.at<c8>(0), a.at<c8>(1), r, 3, a.at<void>(2), a.at<void>(3));
                    VEK_FN(zq_ownscDftOutOrdInv_Prime_32fc)(a.at<c8>(0), a.at<c8>(1), r, 3, a.at<void>(2), a.at<void>(3));
                    for (int b : {0, 1}) {
                      VEK_FN(zq_ownscDftOutOrdFwd_Fact_64fc)(a.at<c16>(0), a.at<c16>(1), r, 5, b, a.at<void>(2), a.at<c16>(4),
                                                     a.at<void>(3));
                      VEK_FN(zq_ownscDftOutOrdInv_Fact_64fc)(a.at<c16>(0), a.at<c16>(1), r, 5, b, a.at<void>(2), a.at<c16>(4),
                                                     a.at<void>(3));
                      VEK_FN(zq_ownscDftOutOrdFwd_Fact_32fc)(a.at<c8>(0), a.at<c8>(1), r, 5, b, a.at<void>(2), a.at<c8>(4),
                                                     a.at<void>(3));
                      VEK_FN(zq_ownscDftOutOrdInv_Fact_32fc)(a.at<c8>(0), a.at<c8>(1), r, 5, b, a.at<void>(2), a.at<c8>(4),
                                                     a.at<void>(3));
                    }
                  }});
  // The general-radix prime-factor passes with no radix (count and sub-length valid), both
  // precisions.
  rows.push_back({"zq_owns{c,cr,r}Dft{Fwd,Inv}_{Prime,Fact}_{64f,32f}", cases({17, 5}, {0}, true, width::int32), {},
                  [](arrays& a, const auto& z, const auto&) {
                    general_radix_passes<double>(a, int(z[0]), int(z[1]));
                    general_radix_passes<float>(a, int(z[0]), int(z[1]));
                  }});
  // The bit-reversal permutations, in place and out of place, every element size.
  rows.push_back({"zq_zors_*BitRev*", len, {}, [](arrays& a, const auto& z, const auto&) {
                    const int n = int(z[0]);
                    const std::int32_t* t = a.at<std::int32_t>(2);
                    void* x = a.at<void>(0);
                    const void* src = a.at<void>(1);
                    VEK_FN(zq_zors_BitRev1_S)(a.at<float>(0), n, t);
                    VEK_FN(zq_zors_BitRev1_C)(x, n, t);
                    VEK_FN(zq_zors_BitRev1_D)(a.at<double>(0), n, t);
                    VEK_FN(zq_zors_BitRev1_Z)(x, n, t);
                    VEK_FN(zq_zors_BitRev2_S)(a.at<float>(1), a.at<float>(0), n, t);
                    VEK_FN(zq_zors_BitRev2_C)(src, x, n, t);
                    VEK_FN(zq_zors_BitRev2_D)(a.at<double>(1), a.at<double>(0), n, t);
                    VEK_FN(zq_zors_BitRev2_Z)(src, x, n, t);
                    VEK_FN(zq_zors_BitRev1_4)(x, n, t);
                    VEK_FN(zq_zors_BitRev1_8)(x, n, t);
                    VEK_FN(zq_zors_BitRev2_4)(src, x, n, t);
                    VEK_FN(zq_zors_BitRev2_8)(src, x, n, t);
                    VEK_FN(zq_zors_sBitRev1_Blk)(x, n, t);
                    VEK_FN(zq_zors_cBitRev1_Blk)(x, n, t);
                    VEK_FN(zq_zors_dBitRev1_Blk)(x, n, t);
                    VEK_FN(zq_zors_zBitRev1_Blk)(x, n, t);
                  }});
  // The split radix-4 transforms, natural-order input and plain.
  rows.push_back({"zq_zors_crRadix4{Fwd,Inv}{,Norm}_{64f,32f}", len, {}, [](arrays& a, const auto& z, const auto&) {
                    const int n = int(z[0]);
                    const std::int32_t* br = a.at<std::int32_t>(6);
                    VEK_FN(zq_zors_crRadix4Fwd_64f)(a.at<double>(0), a.at<double>(1), n, a.at<double>(4), a.at<double>(5));
                    VEK_FN(zq_zors_crRadix4Inv_64f)(a.at<double>(0), a.at<double>(1), n, a.at<double>(4), a.at<double>(5));
                    VEK_FN(zq_zors_crRadix4Fwd_32f)(a.at<float>(0), a.at<float>(1), n, a.at<float>(4), a.at<float>(5));
                    VEK_FN(zq_zors_crRadix4Inv_32f)(a.at<float>(0), a.at<float>(1), n, a.at<float>(4), a.at<float>(5));
                    VEK_FN(zq_zors_crRadix4FwdNorm_64f)(a.at<double>(0), a.at<double>(1), a.at<double>(2), a.at<double>(3), n,
                                                a.at<double>(4), br, a.at<double>(5));
                    VEK_FN(zq_zors_crRadix4InvNorm_64f)(a.at<double>(0), a.at<double>(1), a.at<double>(2), a.at<double>(3), n,
                                                a.at<double>(4), br, a.at<double>(5));
                    VEK_FN(zq_zors_crRadix4FwdNorm_32f)(a.at<float>(0), a.at<float>(1), a.at<float>(2), a.at<float>(3), n,
                                                a.at<float>(4), br, a.at<float>(5));
                    VEK_FN(zq_zors_crRadix4InvNorm_32f)(a.at<float>(0), a.at<float>(1), a.at<float>(2), a.at<float>(3), n,
                                                a.at<float>(4), br, a.at<float>(5));
                  }});
  // The base and recombination table builders with a negative order: nothing read or written, the
  // destination returned as the address behind the (empty) table.
  rows.push_back({"zq_zors_initTab{TwdBase,TwdRealRec,TwdCcsRec}", cases({5}, {0}, false, width::int32), {},
                  [](arrays& a, const auto& z, const auto&) {
                    const int order = int(z[0]);
                    double* d = a.at<double>(0);
                    float* f = a.at<float>(0);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabTwdBase_64f)(order, d), d);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabTwdBase_32f)(order, f), f);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabTwdRealRec_64f)(order, a.at<double>(1), 10, d), d);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabTwdCcsRec_64f)(order, a.at<double>(1), 10, d), d);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabTwdRealRec_32f)(order, a.at<float>(1), 10, f), f);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabTwdCcsRec_32f)(order, a.at<float>(1), 10, f), f);
                  }});
  // The two-level bit-reversal builder below order 2 writes nothing, as the other two do.
  rows.push_back({"zq_zors_initTabBitRev{Large,Norm,}", len, {}, [](arrays& a, const auto& z, const auto&) {
                    const int order = int(z[0]);
                    std::int32_t* d = a.at<std::int32_t>(0);
                    for (int w : {1, 3, 5})
                      EXPECT_EQ(VEK_FN(zq_zors_initTabBitRevLarge)(order, w, d), d);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabBitRevNorm)(order, d), d);
                    EXPECT_EQ(VEK_FN(zq_zors_initTabBitRev)(order, d), d);
                  }});
}

std::string describe(const row& r, const std::vector<i64>& z, const std::vector<std::string>& l, place at) {
  std::string s = r.name + " sizes";
  for (i64 v : z) s += " " + std::to_string(v);
  if (!l.empty()) s += " letters";
  for (const auto& x : l) s += " " + x;
  return s + (at == place::page_end     ? " (arrays end at the guard)"
              : at == place::page_start ? " (arrays start at the guard)"
                                        : " (null arrays)");
}

void run_rows(const std::vector<row>& rows) {
  for (const row& r : rows)
    for (const auto& z : r.sizes)
      for (const auto& l : combinations(r.letters))
        for (place at : places) {
          SCOPED_TRACE(describe(r, z, l, at));
          arrays a(at);
          r.run(a, z, l);
          EXPECT_TRUE(a.intact());
        }
}

TEST(NegativeSizes, BandWidthsOfBandKernels) {
  scalars s;
  std::vector<row> rows;
  band_rows<float>(rows, s);
  band_rows<double>(rows, s);
  band_rows<c8>(rows, s);
  band_rows<c16>(rows, s);
  run_rows(rows);
}

TEST(NegativeSizes, TwoProductAndRealByComplexDrivers) {
  scalars s;
  std::vector<row> rows;
  two_product_rows<float>(rows, s);
  two_product_rows<double>(rows, s);
  two_product_rows<c8>(rows, s);
  two_product_rows<c16>(rows, s);
  real_by_complex_rows<double>(rows, s);
  real_by_complex_rows<float>(rows, s);
  run_rows(rows);
}

TEST(NegativeSizes, DepthsOfRankKAndRank2kUpdates) {
  scalars s;
  std::vector<row> rows;
  rank_k_rows<c8, c8>(rows, s, "syrk", true);
  rank_k_rows<c16, c16>(rows, s, "syrk", true);
  rank_k_rows<c8, float>(rows, s, "herk", true);
  rank_k_rows<c16, double>(rows, s, "herk", true);
  rank_2k_rows<float, float>(rows, s, "syr2k");
  rank_2k_rows<double, double>(rows, s, "syr2k");
  rank_2k_rows<c8, c8>(rows, s, "syr2k");
  rank_2k_rows<c16, c16>(rows, s, "syr2k");
  rank_2k_rows<c8, float>(rows, s, "her2k");
  rank_2k_rows<c16, double>(rows, s, "her2k");
  run_rows(rows);
}

TEST(NegativeSizes, OrdersOfLapackHelpers) {
  std::vector<row> rows;
  lapack_rows<float>(rows);
  lapack_rows<double>(rows);
  run_rows(rows);
}

TEST(NegativeSizes, LengthsOfTransformKernels) {
  std::vector<row> rows;
  transform_rows(rows);
  run_rows(rows);
}

}  // namespace
