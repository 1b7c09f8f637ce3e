// Every byte as an option letter of the real GEMM entries, bit for bit against the letter it has
// always stood for: the first character with bit 0x20 cleared equal to 'N' means the operand as
// stored and every other byte its transpose; the external packers of complex operands also tell
// 'T' (transposed) from every other byte (conjugate transpose).
#include <cstdint>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

// The reading of a letter, written out as the entries have always done it.
char meaning(char c) {
  const int up = c & ~0x20;
  return up == 'N' ? 'N' : up == 'T' ? 'T' : 'C';
}
char real_meaning(char c) { return meaning(c) == 'N' ? 'N' : 'T'; }

template <class T>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                     const T*, const i64*, const T*, T*, const i64*);

// C of one GEMM call on fixed operands with the letters ta, tb.
template <class T>
std::vector<T> product(gemm_fn<T>* f, char ta, char tb, i64 m, i64 n, i64 k) {
  vt::Rng rng(9);
  const i64 ld = 23;  // holds every operand in either orientation
  std::vector<T> a(size_t(ld * ld)), b(size_t(ld * ld)), c(size_t(ld * n));
  rng.fill(a.data(), a.size());
  rng.fill(b.data(), b.size());
  rng.fill(c.data(), c.size());
  const T alpha = T(0.5), beta = T(0.25);
  f(&ta, &tb, &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &beta, c.data(), &ld);
  return c;
}

template <class T>
void every_byte(gemm_fn<T>* f, const char* name, i64 m, i64 n, i64 k) {
  for (int byte = 0; byte < 256; ++byte) {
    const char x = static_cast<char>(byte);
    const std::vector<T> as_a = product(f, x, 'N', m, n, k), want_a = product(f, real_meaning(x), 'N', m, n, k);
    const std::vector<T> as_b = product(f, 'N', x, m, n, k), want_b = product(f, 'N', real_meaning(x), m, n, k);
    for (size_t e = 0; e < as_a.size(); ++e) {
      ASSERT_BITEQ(as_a[e], want_a[e]) << name << " transa byte " << byte;
      ASSERT_BITEQ(as_b[e], want_b[e]) << name << " transb byte " << byte;
    }
  }
}

// The plain GEMM of both precisions and the entries (their small-matrix, plain and engine roads).
TEST(GemmLetters, PlainGemmAndEntries) {
  every_byte<double>(VEK_FN(vek_blas_qj_dgemm_pst), "dgemm_pst", 7, 5, 9);
  every_byte<float>(VEK_FN(vek_blas_qj_sgemm_pst), "sgemm_pst", 7, 5, 9);
  every_byte<double>(VEK_FN(vek_blas_qj_xdgemm), "xdgemm", 21, 19, 20);
  every_byte<float>(VEK_FN(vek_blas_qj_xsgemm), "xsgemm", 21, 19, 20);
}

// The micro-kernel drivers with the caller's B (the register and remainder kernels read transb).
template <class T, class Driver>
void drivers_every_byte(Driver* drv, const char* name) {
  const i64 m = 11, n = 6, k = 5, kpad = 8, lda = 8 * kpad;
  std::vector<T> a(size_t(3 * lda)), b(size_t(8 * 8)), work(4096);  // 3 panels of 4 or 2 of 8 rows
  vt::Rng rng(3);
  rng.fill(a.data(), a.size());
  rng.fill(b.data(), b.size());
  const i64 ldb = 8;
  const T beta = T(1);
  auto run = [&](char tb) {
    std::vector<T> c(size_t(m * n), T(0.5));
    drv(nullptr, &tb, &m, &n, &k, nullptr, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &m, work.data(), 3);
    return c;
  };
  for (int byte = 0; byte < 256; ++byte) {
    const char x = static_cast<char>(byte);
    const std::vector<T> got = run(x), want = run(real_meaning(x));
    for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << name << " transb byte " << byte;
  }
}

TEST(GemmLetters, KernelDrivers) {
  drivers_every_byte<double>(VEK_FN(vek_blas_qj_dgemm_ker0), "dgemm_ker0");
  drivers_every_byte<double>(VEK_FN(vek_blas_qj_dgemm_ker0_vyr), "dgemm_ker0_vyr");
  drivers_every_byte<float>(VEK_FN(vek_blas_qj_sgemm_ker0), "sgemm_ker0");
  drivers_every_byte<float>(VEK_FN(vek_blas_qj_sgemm_ker0_vyr), "sgemm_ker0_vyr");
}

// The external packers: a real A (op 4096) as stored or transposed, a complex B (op 4096) as
// stored, transposed or conjugate transposed, and the split of a complex A (op 256).
template <class T, class Ext>
void ext_every_byte(Ext* ext, int32_t op, int outs, const char* name) {
  const i64 c1 = 6, c2 = 5, ld = 2 * 7, ldp = 64;
  std::vector<T> src(size_t(ld * 7));
  vt::Rng rng(4);
  rng.fill(src.data(), src.size());
  const T alpha[2] = {T(0.5), T(-0.25)};
  auto run = [&](char t) {
    std::vector<std::vector<T>> d(size_t(outs), std::vector<T>(size_t(8 * ldp), T(7)));
    T* dst[3] = {d[0].data(), outs > 1 ? d[1].data() : nullptr, outs > 2 ? d[2].data() : nullptr};
    EXPECT_EQ(ext(op, &t, nullptr, nullptr, nullptr, &c1, &c2, src.data(), &ld, dst, &ldp, alpha), 0);
    return d;
  };
  for (int byte = 0; byte < 256; ++byte) {
    const char x = static_cast<char>(byte);
    const auto got = run(x), want = run(meaning(x));
    for (size_t o = 0; o < got.size(); ++o)
      for (size_t e = 0; e < got[o].size(); ++e)
        ASSERT_BITEQ(got[o][e], want[o][e]) << name << " byte " << byte << " output " << o;
  }
}

TEST(GemmLetters, ExternalPackers) {
  ext_every_byte<double>(VEK_FN(vek_blas_qj_dgemm_copya_ext), 4096, 1, "dgemm_copya_ext mixed");
  ext_every_byte<double>(VEK_FN(vek_blas_qj_dgemm_copya_ext), 256, 3, "dgemm_copya_ext split");
  ext_every_byte<double>(VEK_FN(vek_blas_qj_dgemm_copyb_ext), 4096, 2, "dgemm_copyb_ext mixed");
  ext_every_byte<float>(VEK_FN(vek_blas_qj_sgemm_copya_ext), 4096, 1, "sgemm_copya_ext mixed");
  ext_every_byte<float>(VEK_FN(vek_blas_qj_sgemm_copyb_ext), 4096, 2, "sgemm_copyb_ext mixed");
  ext_every_byte<float>(VEK_FN(vek_blas_qj_sgemm_copyb_ext_vyr), 4096, 2, "sgemm_copyb_ext_vyr mixed");
}

}  // namespace
