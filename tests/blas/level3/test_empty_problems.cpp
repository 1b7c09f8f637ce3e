// Empty problems read nothing: with no rows of B (m = 0, and m < 0 for the kernels) the right-side
// triangular multiply and solve kernels of every type and member, their blocked pieces of one
// diagonal block, the double small-order multiply (also on the left with no columns), the multiply
// and solve entries of both sides and the plain solves return before any access to A or B, all of
// them null here; the same for the plain real-by-complex products with no rows of C (A, B and C
// null). Every shape that would otherwise reach a straight-line
// case, the scaling and update routes of n = 1 and 2, or the column loops is taken, with both
// diagonal letters and alpha 1 (the routes without multiplication) and another value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class T>
using right_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, T*, const i64*);
template <class T>
using piece_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, T*, const i64*,
                      gemm_kernel_desc*);
template <class T>
using entry_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*, const T*,
                      const i64*, T*, const i64*);
template <class R>
using plain_product_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const vt::complex_of<R>*,
                              const R*, const i64*, const vt::complex_of<R>*, const i64*, const vt::complex_of<R>*,
                              vt::complex_of<R>*, const i64*);

// The operations of each type letter and the right-side members of each.
struct family {
  char letter;
  std::vector<std::string> operations;
  std::vector<std::string> members;
};
const std::vector<std::string> real_members = {"rln", "rlt", "run", "rut"};
const std::vector<std::string> complex_members = {"rln", "rlt", "rlc", "run", "rut", "ruc"};

template <class T>
family family_of() {
  constexpr char t = vt::value<T>::letter;
  if constexpr (t == 'd') return {t, {"trmm"}, real_members};
  else if constexpr (t == 's') return {t, {"trmm", "trsm"}, real_members};
  else return {t, {"trmm", "trsm"}, complex_members};
}

template <class T>
std::vector<T> alphas() {
  return {vt::make<T>(1, 0), vt::make<T>(0.5, 0.25)};
}

const i64 orders[] = {1, 2, 3, 4, 5, 8, 9, 17};

template <class T>
void right_kernels_and_pieces() {
  const family f = family_of<T>();
  gemm_kernel_desc desc;
  std::memset(&desc, 0, sizeof desc);
  for (const std::string& op : f.operations)
    for (const std::string& member : f.members) {
      const std::string name = std::string("vek_blas_qj_") + f.letter + op + "_" + member;
      auto* kernel = vt::fn<right_fn<T>>(name.c_str());
      auto* piece = vt::fn<piece_fn<T>>((name + "_r").c_str());
      for (i64 m : {0, -1})
        for (i64 n : orders)
          for (const char* diag : {"N", "U"})
            for (const T& alpha : alphas<T>()) {
              SCOPED_TRACE(name + " m " + std::to_string(m) + " n " + std::to_string(n) + " diag " + diag);
              const i64 lda = n, ldb = 1;
              kernel(diag, &m, &n, &alpha, nullptr, &lda, nullptr, &ldb);
              piece(diag, &m, &n, &alpha, nullptr, &lda, nullptr, &ldb, &desc);
            }
    }
}

TEST(EmptyProblems, RightKernelsAndPiecesReadNothing) {
  right_kernels_and_pieces<double>();
  right_kernels_and_pieces<float>();
  right_kernels_and_pieces<vek_complex8>();
  right_kernels_and_pieces<vek_complex16>();
}

// The entries and the plain solves: side R with no rows, side L with no columns; the wide orders
// take the blocked walks.
template <class T>
void entries() {
  vt::NoLeakedBlocks leaks;
  const char t = vt::value<T>::letter;
  std::vector<std::string> names = {std::string("vek_blas_qj_x") + t + "trmm", std::string("vek_blas_qj_x") + t + "trsm"};
  if (t != 's') names.push_back(std::string("vek_blas_qj_") + t + "trsm_pst");
  else names.push_back("vek_blas_qj_strsm_pst");
  for (const std::string& name : names) {
    auto* entry = vt::fn<entry_fn<T>>(name.c_str());
    for (i64 order : {1, 2, 5, 8, 9, 40, 300})
      for (const char* side : {"R", "L"})
        for (const char* uplo : {"U", "L"})
          for (const char* trans : {"N", "T", "C"})
            for (const char* diag : {"N", "U"})
              for (const T& alpha : alphas<T>()) {
                SCOPED_TRACE(name + " order " + std::to_string(order) + " " + side + uplo + trans + diag);
                const bool right = side[0] == 'R';
                const i64 m = right ? 0 : order, n = right ? order : 0, lda = order, ldb = right ? 1 : order;
                entry(side, uplo, trans, diag, &m, &n, &alpha, nullptr, &lda, nullptr, &ldb);
              }
  }
}

TEST(EmptyProblems, EntriesOfBothSidesReadNothing) {
  entries<double>();
  entries<float>();
  entries<vek_complex8>();
  entries<vek_complex16>();
}

// The double small-order multiply (orders 1 to 8, leading dimensions by value), both sides, with
// no columns (left) or no rows (right) of B.
TEST(EmptyProblems, SmallOrderMultiplyReadsNothing) {
  auto* f = VEK_FN(vek_blas_qj_dtrmm_sm_01_08);
  for (i64 k = 1; k <= 8; ++k)
    for (i64 empty : {0, -1})
      for (const char* side : {"L", "R"})
        for (const char* uplo : {"U", "L"})
          for (const char* trans : {"N", "T"})
            for (const char* diag : {"N", "U"})
              for (const double alpha : {1.0, 0.5}) {
                SCOPED_TRACE(std::string(side) + uplo + trans + diag + " order " + std::to_string(k));
                const bool left = side[0] == 'L';
                const i64 m = left ? k : empty, n = left ? empty : k;
                f(side, uplo, trans, diag, &m, &n, &alpha, k, nullptr, 1, nullptr);
              }
}

// The plain real-by-complex products with no rows of C, in every letter pair (axpy, dot and
// blocked forms), beta zero, one and another value, k zero and not.
template <class R>
void plain_product(const char* name) {
  using C = vt::complex_of<R>;
  auto* f = vt::fn<plain_product_fn<R>>(name);
  const C alpha{R(1.5), R(-0.5)};
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T", "C"})
      for (const C beta : {C{0, 0}, C{1, 0}, C{R(0.5), R(2)}})
        for (i64 n : {1, 4, 130})
          for (i64 k : {0, 3, 130}) {
            SCOPED_TRACE(std::string(name) + " " + ta + tb + " n " + std::to_string(n) + " k " + std::to_string(k));
            const i64 m = 0, ld = 1;
            f(ta, tb, &m, &n, &k, &alpha, nullptr, &ld, nullptr, &ld, &beta, nullptr, &ld);
          }
}

TEST(EmptyProblems, PlainRealByComplexProductsReadNothing) {
  plain_product<double>("vek_blas_qj_dzgemm_pst");
  plain_product<float>("vek_blas_qj_scgemm_pst");
}

}  // namespace
