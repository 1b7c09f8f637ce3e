// The double-complex gemv: the driver y := alpha*op(A)*x + beta*y and its three register kernels.
//
// Each kernel is compared bit for bit with a scalar model of its order of operations:
//   n kernel: per column group of 4, 2 or 1, t_k = alpha*x_k, and per path (chosen by the
//     addresses of y and a modulo 16) the grouping of the four real products of each column into
//     each element of y: aligned-load, half-load, or the shifted-slot path with its A-shifted and
//     A-aligned forms;
//   t and c kernels: four real sums per column in row order, combined once, times alpha, added.
// The driver is compared bit for bit with the model of its quick returns, beta step and paths
// (direct, or blocked copy in column blocks of 128 and row chunks of 1000 through 16-byte aligned
// buffers), and within a rounding bound with the 64-bit-integer reference BLAS. Arrays lie at
// chosen offsets within 16 bytes (element-misaligned ones included); under AddressSanitizer the
// bytes around every array and the rows of A below the block are poisoned, so a read outside the
// block (even within the 16-byte unit of its last element) is reported, and those rows hold NaN.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "blas/kernel/qj/level2/gemv_z.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;
using c16 = vek_complex16;

using kernel_fn = decltype(vek_blas_qj_zgemv_n);
using driver_fn = decltype(vek_blas_qj_xzgemv);

kernel_fn* kern_n() { return VEK_FN(vek_blas_qj_zgemv_n); }
kernel_fn* kern_t() { return VEK_FN(vek_blas_qj_zgemv_t); }
kernel_fn* kern_c() { return VEK_FN(vek_blas_qj_zgemv_c); }
driver_fn* driver() { return VEK_FN(vek_blas_qj_xzgemv); }
driver_fn* ref_zgemv() { return oracle::get<driver_fn>(oracle::lib::ref64, "zgemv_"); }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool same(const c16& a, const c16& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- memory ----

// A guarded array of double-complex elements at a byte offset past a 64-byte boundary, moved with
// memcpy only. Under AddressSanitizer the 64 bytes on both sides and any declared holes (rows of a
// matrix outside the block) are poisoned; the canaries and holes are read with the poison lifted.
class Mem {
 public:
  Mem(size_t count, size_t offset) : g_(count == 0 ? 1 : count, offset), count_(count) { poison(true); }
  Mem(const Mem&) = delete;
  Mem& operator=(const Mem&) = delete;
  ~Mem() { poison(false); }

  c16* data() { return g_.data(); }
  const c16* data() const { return g_.data(); }
  size_t size() const { return count_; }

  c16 get(size_t k) const {
    poison(false);
    c16 v;
    std::memcpy(&v, g_.data() + k, sizeof v);
    poison(true);
    return v;
  }
  void set(size_t k, c16 v) {
    poison(false);
    std::memcpy(g_.data() + k, &v, sizeof v);
    poison(true);
  }
  std::vector<c16> values() const {
    poison(false);
    std::vector<c16> v(count_);
    if (count_) std::memcpy(v.data(), g_.data(), count_ * sizeof(c16));
    poison(true);
    return v;
  }
  void assign(const std::vector<c16>& v) {
    poison(false);
    if (!v.empty()) std::memcpy(g_.data(), v.data(), std::min(v.size(), count_) * sizeof(c16));
    poison(true);
  }
  // Elements [from, to) are outside the operand: poisoned from now on.
  void hole(size_t from, size_t to) {
    if (from >= to) return;
    poison(false);
    holes_.push_back({from, to});
    poison(true);
  }
  bool canaries_intact() const {
    poison(false);
    const bool ok = g_.canaries_intact();
    poison(true);
    return ok;
  }

 private:
  void poison(bool on) const {
    const char* begin = reinterpret_cast<const char*>(g_.data());
    const char* end = begin + count_ * sizeof(c16);
    auto mark = [on](const char* p, size_t bytes) {
      if (on) ASAN_POISON_MEMORY_REGION(p, bytes);
      else ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    };
    mark(begin - kFence, kFence);
    mark(end, kFence);
    for (const auto& h : holes_) mark(begin + h.first * sizeof(c16), (h.second - h.first) * sizeof(c16));
  }
  static constexpr size_t kFence = 64;
  vt::Guarded<c16> g_;
  size_t count_;
  std::vector<std::pair<size_t, size_t>> holes_;
};

// Values of the operands: uniform in [-1, 1), or, while signed-zero mode is on, drawn from
// {-0.0, +0.0, -1, 1, 0.5}, so that the sign of every zero result shows the order of operations
// (0 + -0 is +0; a sum started from the first product keeps a -0).
bool g_signed_zeros = false;
double value(vt::Rng& rng) {
  if (!g_signed_zeros) return rng.uniform();
  static const double pick[] = {-0.0, 0.0, -1.0, 1.0, 0.5};
  return pick[size_t(rng.uniform(0.0, 5.0)) % 5];
}
struct SignedZeros {
  SignedZeros() { g_signed_zeros = true; }
  ~SignedZeros() { g_signed_zeros = false; }
};

// An m-by-n block stored by columns with leading dimension lda; the rows m .. lda-1 of every
// column hold NaN and are poisoned.
struct Matrix {
  i64 m, n, lda;
  Mem mem;
  Matrix(i64 m_, i64 n_, i64 lda_, size_t offset, vt::Rng& rng)
      : m(m_), n(n_), lda(lda_), mem(size_t(lda_ * (n_ > 0 ? n_ : 0)), offset) {
    std::vector<c16> v(mem.size(), c16{kNaN, kNaN});
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) v[size_t(i + j * lda)] = c16{value(rng), value(rng)};
    mem.assign(v);
    for (i64 j = 0; j < n; ++j) mem.hole(size_t(j * lda + m), size_t((j + 1) * lda));
  }
  c16 at(i64 i, i64 j) const { return vals[size_t(i + j * lda)]; }
  void snapshot() { vals = mem.values(); }
  std::vector<c16> vals;  // the values, for the models
};

std::vector<c16> random_vec(size_t count, vt::Rng& rng) {
  std::vector<c16> v(count);
  for (auto& e : v) e = c16{value(rng), value(rng)};
  return v;
}

// Elements spanned by a strided vector of len elements (at least one).
size_t span(i64 len, i64 inc) { return len <= 0 ? 1 : size_t(1 + (len - 1) * (inc < 0 ? -inc : inc)); }
// Array index of logical element k.
i64 pos(i64 k, i64 len, i64 inc) { return inc >= 0 ? k * inc : (k - (len - 1)) * inc; }

::testing::AssertionResult same_values(const std::vector<c16>& got, const std::vector<c16>& want) {
  for (size_t k = 0; k < want.size(); ++k)
    if (!same(got[k], want[k]))
      return ::testing::AssertionFailure() << "element " << k << ": got " << vt::hex(got[k]) << " want "
                                           << vt::hex(want[k]);
  return ::testing::AssertionSuccess();
}

// ---- models ----

// p*q as (pr*qr - pi*qi, pr*qi + pi*qr).
c16 cmul(c16 p, c16 q) { return c16{p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }

enum class NPath { aligned, half, slots_a_shifted, slots_a_aligned };
NPath n_path(const void* y, const void* a) {
  const bool y16 = (reinterpret_cast<uintptr_t>(y) & 15) == 0, a16 = (reinterpret_cast<uintptr_t>(a) & 15) == 0;
  if (y16) return a16 ? NPath::aligned : NPath::half;
  return a16 ? NPath::slots_a_aligned : NPath::slots_a_shifted;
}

// A block of a matrix: element (i, j) of the block is mat.at(i0 + i, j0 + j).
struct Block {
  const Matrix* mat;
  i64 i0, j0;
  c16 at(i64 i, i64 j) const { return mat->at(i0 + i, j0 + j); }
};

// y (m elements) += alpha*A*x (x of n elements) the way the n kernel groups its additions.
void model_n(i64 m, i64 n, c16 alpha, const Block& A, const c16* x, c16* y, NPath path) {
  for (i64 j0 = 0; j0 < n;) {
    const int W = n - j0 >= 4 ? 4 : n - j0 >= 2 ? 2 : 1;
    double tr[4], ti[4], nti[4];
    for (int k = 0; k < W; ++k) {
      const c16 t = cmul(x[j0 + k], alpha);  // (xr*alr - xi*ali, xr*ali + xi*alr)
      tr[k] = t.re;
      ti[k] = t.im;
      nti[k] = 0.0 - t.im;
    }
    auto a = [&](i64 i, int k) { return A.at(i, j0 + k); };
    if (path == NPath::aligned) {
      for (i64 i = 0; i < m; ++i) {
        double Pr = 0, Pi = 0, Qr = 0, Qi = 0;
        for (int k = 0; k < W; ++k) {
          const c16 e = a(i, k);
          if (k == 0) {
            Pr = e.re * tr[0], Pi = e.im * tr[0], Qr = e.re * ti[0], Qi = e.im * nti[0];
          } else {
            Pr = Pr + e.re * tr[k], Pi = Pi + e.im * tr[k], Qr = Qr + e.re * ti[k], Qi = Qi + e.im * nti[k];
          }
        }
        if (W == 4) y[i] = c16{Pr + (Qi + y[i].re), Pi + (Qr + y[i].im)};
        else y[i] = c16{(Pr + y[i].re) + Qi, (Pi + y[i].im) + Qr};
      }
    } else if (path == NPath::half) {
      for (i64 i = 0; i < m; ++i) {
        double sr = y[i].re, si = y[i].im;
        for (int k = 0; k < W; ++k) {
          const c16 e = a(i, k);
          sr = sr + e.re * tr[k], si = si + e.re * ti[k];
          sr = sr + e.im * nti[k], si = si + e.im * tr[k];
        }
        y[i] = c16{sr, si};
      }
    } else {
      double h0 = 0, h1 = 0;
      for (int k = 0; k < W; ++k) {
        const c16 e = a(0, k);
        h0 = k == 0 ? e.re * tr[k] : h0 + e.re * tr[k];
        h1 = k == 0 ? e.im * ti[k] : h1 + e.im * ti[k];
      }
      y[0].re = (h0 - h1) + y[0].re;
      for (i64 s = 0; s + 1 < m; ++s) {  // slot (yi_s, yr_s+1)
        double l0 = y[s].im, l1 = y[s + 1].re;
        for (int k = 0; k < W; ++k) {
          const c16 e0 = a(s, k), e1 = a(s + 1, k);
          if (path == NPath::slots_a_shifted) {
            l0 = l0 + e0.re * ti[k], l1 = l1 + e1.im * nti[k];  // joined (ar_s, ai_s+1)*(ti, nti)
            l0 = l0 + e0.im * tr[k], l1 = l1 + e1.re * tr[k];   // (ai_s, ar_s+1)*(tr, tr)
          } else {
            l0 = l0 + e0.im * tr[k], l1 = l1 + e1.im * nti[k];  // (ai_s, ai_s+1)*(tr, nti)
            l0 = l0 + e0.re * ti[k], l1 = l1 + e1.re * tr[k];   // (ar_s, ar_s+1)*(ti, tr)
          }
        }
        y[s].im = l0;
        y[s + 1].re = l1;
      }
      double g0 = 0, g1 = 0;
      for (int k = 0; k < W; ++k) {
        const c16 e = a(m - 1, k);
        g0 = k == 0 ? e.re * ti[k] : g0 + e.re * ti[k];
        g1 = k == 0 ? e.im * tr[k] : g1 + e.im * tr[k];
      }
      y[m - 1].im = (g0 + g1) + y[m - 1].im;
    }
    j0 += W;
  }
}

// y (n elements) += alpha*op(A)^T x (x of m elements), op = A^T or A^H: four sums per column in
// row order from row 0's products, combined once.
void model_tc(i64 m, i64 n, c16 alpha, const Block& A, const c16* x, c16* y, bool conj) {
  for (i64 j = 0; j < n; ++j) {
    c16 e = A.at(0, j);
    double rr = e.re * x[0].re, ii = e.im * x[0].im, ri = e.re * x[0].im, ir = e.im * x[0].re;
    for (i64 i = 1; i < m; ++i) {
      e = A.at(i, j);
      rr = rr + e.re * x[i].re, ii = ii + e.im * x[i].im;
      ri = ri + e.re * x[i].im, ir = ir + e.im * x[i].re;
    }
    const double dr = conj ? rr + ii : rr - ii, di = conj ? ri - ir : ri + ir;
    const double er = dr * alpha.re - di * alpha.im, ei = di * alpha.re + dr * alpha.im;
    y[j] = c16{y[j].re + er, y[j].im + ei};
  }
}

using Op = vt::op;
using vt::op_of;

bool on8(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 7) == 0; }

// The driver's effect on the array image yarr (the whole strided span of y). a, x, y are the
// addresses handed to the driver (they choose the path); A holds the values.
void model_driver(char trans, i64 m, i64 n, c16 alpha, const Matrix& A, const void* a, const std::vector<c16>& xarr,
                  const void* x, i64 incx, c16 beta, std::vector<c16>& yarr, const void* y, i64 incy) {
  if (m == 0 || n == 0) return;
  const bool alpha0 = alpha.re == 0 && alpha.im == 0, beta1 = beta.re == 1 && beta.im == 0;
  if (alpha0 && beta1) return;
  const Op op = op_of(trans);
  const i64 lenx = op == Op::n ? n : m, leny = op == Op::n ? m : n;
  std::vector<c16> xs(static_cast<size_t>(lenx)), ys(static_cast<size_t>(leny));
  for (i64 k = 0; k < lenx; ++k) xs[size_t(k)] = xarr[size_t(pos(k, lenx, incx))];
  for (i64 k = 0; k < leny; ++k) ys[size_t(k)] = yarr[size_t(pos(k, leny, incy))];
  auto put_back = [&] {
    for (i64 k = 0; k < leny; ++k) yarr[size_t(pos(k, leny, incy))] = ys[size_t(k)];
  };
  if (!beta1) {
    const bool beta0 = beta.re == 0 && beta.im == 0;
    for (auto& e : ys) e = beta0 ? c16{0.0, 0.0} : cmul(e, beta);
  }
  if (alpha0) return put_back();
  const bool direct = incx == 1 && incy == 1 && on8(a) && on8(x) && on8(y);
  if (direct) {
    const Block blk{&A, 0, 0};
    if (op == Op::n) model_n(m, n, alpha, blk, xs.data(), ys.data(), n_path(y, a));
    else model_tc(m, n, alpha, blk, xs.data(), ys.data(), op == Op::c);
    return put_back();
  }
  // Blocked copy path: the buffers are 16-byte aligned; the block's a keeps a's remainder.
  const NPath path = n_path(nullptr, a);
  for (i64 j0 = 0; j0 < n; j0 += 128) {
    const i64 nb = std::min<i64>(128, n - j0);
    for (i64 i0 = 0; i0 < m; i0 += 1000) {
      const i64 mb = std::min<i64>(1000, m - i0);
      const Block blk{&A, i0, j0};
      if (op == Op::n) model_n(mb, nb, alpha, blk, xs.data() + j0, ys.data() + i0, path);
      else model_tc(mb, nb, alpha, blk, xs.data() + i0, ys.data() + j0, op == Op::c);
    }
  }
  put_back();
}

// ---- one driver problem ----

struct Problem {
  char trans;
  i64 m, n, lda;
  c16 alpha, beta;
  i64 incx, incy;
  size_t offa, offx, offy;
};

std::string describe(const Problem& p) {
  return std::string("trans=") + p.trans + " m=" + std::to_string(p.m) + " n=" + std::to_string(p.n) +
         " lda=" + std::to_string(p.lda) + " incx=" + std::to_string(p.incx) + " incy=" + std::to_string(p.incy) +
         " offsets a/x/y=" + std::to_string(p.offa) + "/" + std::to_string(p.offx) + "/" + std::to_string(p.offy);
}

// Rounding bound of element k: (terms + 6) * 4 eps * (|alpha| sum |a||x| + |beta||y0|), 1-norms.
double abs1(c16 v) { return std::fabs(v.re) + std::fabs(v.im); }

// Runs the problem through the driver; checks the result bit for bit against the model, within a
// rounding bound against the reference BLAS, and that nothing else was written.
void run_driver(const Problem& p, vt::Rng& rng, bool with_oracle = true) {
  SCOPED_TRACE(describe(p));
  const Op op = op_of(p.trans);
  const i64 lenx = op == Op::n ? p.n : p.m, leny = op == Op::n ? p.m : p.n;
  Matrix A(p.m, p.n, p.lda, p.offa, rng);
  A.snapshot();
  Mem x(span(lenx, p.incx), p.offx), y(span(leny, p.incy), p.offy);
  x.assign(random_vec(x.size(), rng));
  y.assign(random_vec(y.size(), rng));
  const std::vector<c16> x0 = x.values(), y0 = y.values();

  std::vector<c16> want = y0;
  model_driver(p.trans, p.m, p.n, p.alpha, A, A.mem.data(), x0, x.data(), p.incx, p.beta, want, y.data(), p.incy);

  driver()(&p.trans, &p.m, &p.n, &p.alpha, A.mem.data(), &p.lda, x.data(), &p.incx, &p.beta, y.data(), &p.incy, 1);
  const std::vector<c16> got = y.values();
  EXPECT_TRUE(y.canaries_intact());
  EXPECT_TRUE(x.canaries_intact());
  EXPECT_TRUE(A.mem.canaries_intact());
  EXPECT_TRUE(same_values(x.values(), x0)) << "x changed";
  EXPECT_TRUE(same_values(A.mem.values(), A.vals)) << "A changed";
  EXPECT_TRUE(same_values(got, want));

  if (!with_oracle || p.incx == 0 || p.incy == 0) return;
  // The reference BLAS on plain copies of the same values.
  std::vector<c16> ra = A.vals, rx = x0, ry = y0;
  if (ra.empty()) ra.resize(1);
  const char rt = op == Op::n ? 'N' : op == Op::t ? 'T' : 'C';  // the reference knows only N, T, C
  ref_zgemv()(&rt, &p.m, &p.n, &p.alpha, ra.data(), &p.lda, rx.data(), &p.incx, &p.beta, ry.data(), &p.incy, 1);
  const double eps = std::numeric_limits<double>::epsilon();
  const i64 terms = op == Op::n ? p.n : p.m;
  for (i64 k = 0; k < leny; ++k) {
    const size_t at = size_t(pos(k, leny, p.incy));
    double mag = abs1(p.beta) * abs1(y0[at]);
    for (i64 l = 0; l < terms; ++l) {
      const c16 e = op == Op::n ? A.at(k, l) : A.at(l, k);
      mag += abs1(p.alpha) * abs1(e) * abs1(x0[size_t(pos(l, lenx, p.incx))]);
    }
    const double tol = double(terms + 6) * 4 * eps * mag;
    EXPECT_LE(std::fabs(got[at].re - ry[at].re), tol) << "element " << k;
    EXPECT_LE(std::fabs(got[at].im - ry[at].im), tol) << "element " << k;
  }
}

// ---- kernels ----

struct KernelCase {
  i64 m, n, lda;
  size_t offa, offx, offy;
};

std::string describe(const KernelCase& c) {
  return "m=" + std::to_string(c.m) + " n=" + std::to_string(c.n) + " lda=" + std::to_string(c.lda) +
         " offsets a/x/y=" + std::to_string(c.offa) + "/" + std::to_string(c.offx) + "/" + std::to_string(c.offy);
}

// Runs one kernel call and compares it bit for bit with its model.
void run_kernel(Op op, const KernelCase& c, c16 alpha, vt::Rng& rng) {
  SCOPED_TRACE(describe(c));
  Matrix A(c.m, c.n, c.lda, c.offa, rng);
  A.snapshot();
  const i64 lenx = op == Op::n ? c.n : c.m, leny = op == Op::n ? c.m : c.n;
  Mem x(size_t(lenx), c.offx), y(size_t(leny), c.offy);
  x.assign(random_vec(x.size(), rng));
  y.assign(random_vec(y.size(), rng));
  const std::vector<c16> xv = x.values();
  std::vector<c16> want = y.values();
  const Block blk{&A, 0, 0};
  if (op == Op::n) model_n(c.m, c.n, alpha, blk, xv.data(), want.data(), n_path(y.data(), A.mem.data()));
  else model_tc(c.m, c.n, alpha, blk, xv.data(), want.data(), op == Op::c);

  kernel_fn* k = op == Op::n ? kern_n() : op == Op::t ? kern_t() : kern_c();
  k(&c.m, &c.n, &alpha, A.mem.data(), &c.lda, x.data(), y.data());
  EXPECT_TRUE(y.canaries_intact());
  EXPECT_TRUE(same_values(y.values(), want));
  EXPECT_TRUE(same_values(A.mem.values(), A.vals)) << "A changed";
  EXPECT_TRUE(same_values(x.values(), xv)) << "x changed";
}

const i64 kRows[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 21, 25, 33};
const i64 kCols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13};

// The n kernel on all four paths: y at 0 or 8 past 16 bytes; a at 0 or 8, and with an aligned y
// also at 4 or 12 (elements not at a multiple of their part size); x at any offset.
TEST(GemvZKernelN, MatchesModelOnEveryPath) {
  vt::Rng rng(101);
  const std::pair<size_t, size_t> ya[] = {{0, 0}, {0, 8}, {0, 4}, {0, 12}, {8, 8}, {8, 0}};
  const size_t xoffs[] = {0, 8, 4, 12};
  c16 alpha{0.75, -1.25};
  int count = 0;
  for (i64 m : kRows)
    for (i64 n : kCols)
      for (auto [offy, offa] : ya)
        for (i64 extra : {0, 3}) {
          const KernelCase c{m, n, m + extra, offa, xoffs[count % 4], offy};
          alpha.im = -alpha.im;
          run_kernel(Op::n, c, alpha, rng);
          ++count;
        }
}

// Operands made of signed zeros and small integers: every zero result carries the sign that the
// stated order gives (the negated imaginary part is 0 - ti, so +0.0 for a zero ti).
TEST(GemvZKernelN, SignedZerosFollowTheOrder) {
  vt::Rng rng(103);
  SignedZeros mode;
  const std::pair<size_t, size_t> ya[] = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
  for (c16 alpha : {c16{1.0, 0.0}, c16{-1.0, -0.0}, c16{0.0, 1.0}})
    for (i64 m : {1, 2, 5, 9})
      for (i64 n : {1, 2, 3, 4, 7})
        for (auto [offy, offa] : ya)
          for (int rep = 0; rep < 3; ++rep) run_kernel(Op::n, KernelCase{m, n, m, offa, 0, offy}, alpha, rng);
}

// Lengths around the slot and row steps of a group of 4 (8-row step with its prefetches, then 4,
// 2, 1) with tall columns, on every path.
TEST(GemvZKernelN, LongColumns) {
  vt::Rng rng(102);
  const std::pair<size_t, size_t> ya[] = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
  for (i64 m : {63, 64, 65, 130})
    for (auto [offy, offa] : ya) run_kernel(Op::n, KernelCase{m, 11, m + 1, offa, 8, offy}, c16{0.5, 2.0}, rng);
}

// A zero x element does not skip its column: an infinity or NaN in it reaches y, on every path.
TEST(GemvZKernelN, NonFiniteInAReachesYWhereXIsZero) {
  const std::pair<size_t, size_t> ya[] = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
  for (auto [offy, offa] : ya)
    for (i64 n : {1, 2, 4}) {
      const i64 m = 5;
      vt::Rng rng(7);
      Matrix A(m, n, m, offa, rng);
      A.mem.set(size_t(2 + (n - 1) * m), c16{kInf, 0.0});  // last column, row 2
      Mem x(size_t(n), 0), y(size_t(m), offy);
      std::vector<c16> xv(size_t(n), c16{1.0, 0.5});
      xv[size_t(n - 1)] = c16{0.0, 0.0};
      x.assign(xv);
      y.assign(std::vector<c16>(size_t(m), c16{1.0, 1.0}));
      const c16 alpha{1.0, 0.0};
      kern_n()(&m, &n, &alpha, A.mem.data(), &m, x.data(), y.data());
      const c16 r = y.get(2);
      EXPECT_TRUE(std::isnan(r.re) || std::isinf(r.re)) << "offsets y/a " << offy << "/" << offa << " n " << n;
      EXPECT_TRUE(std::isnan(r.im) || std::isinf(r.im));
    }
}

// Neither kernel family touches y for n = 0.
TEST(GemvZKernelN, NoColumnsLeavesYAlone) {
  vt::Rng rng(3);
  for (kernel_fn* k : {kern_n(), kern_t(), kern_c()}) {
    const i64 m = 4, n = 0;
    Mem y(4, 8);
    y.assign(random_vec(4, rng));
    const std::vector<c16> before = y.values();
    const c16 alpha{1, 1};
    k(&m, &n, &alpha, nullptr, &m, nullptr, y.data());
    EXPECT_TRUE(same_values(y.values(), before));
    EXPECT_TRUE(y.canaries_intact());
  }
}

// The t and c kernels: the same four sums on all four read paths (x, a at 0, 8 or 4 past 16
// bytes) and both ways of updating y.
TEST(GemvZKernelTC, MatchesModelOnEveryPath) {
  vt::Rng rng(201);
  const size_t offs[] = {0, 8, 4};
  c16 alpha{-0.5, 1.5};
  int count = 0;
  for (Op op : {Op::t, Op::c})
    for (i64 m : kRows)
      for (i64 n : kCols)
        for (size_t offx : offs)
          for (size_t offa : offs) {
            const KernelCase c{m, n, m + (count % 3 == 0 ? 2 : 0), offa, offx, offs[count % 3]};
            alpha.re = -alpha.re;
            run_kernel(op, c, alpha, rng);
            ++count;
          }
}

// Signed zeros: each sum starts from row 0's product (a sum started from +0 would turn an all
// -0.0 column into +0.0), and the combination and alpha follow the stated order.
TEST(GemvZKernelTC, SignedZerosFollowTheOrder) {
  vt::Rng rng(203);
  SignedZeros mode;
  for (Op op : {Op::t, Op::c})
    for (c16 alpha : {c16{1.0, 0.0}, c16{-1.0, -0.0}, c16{0.0, 1.0}})
      for (i64 m : {1, 2, 3, 6})
        for (i64 n : {1, 2, 4, 7})
          for (size_t off : {0, 8})
            for (int rep = 0; rep < 3; ++rep) run_kernel(op, KernelCase{m, n, m, off, 8 - off, off}, alpha, rng);
}

// Results do not depend on where the operands lie: the same values at every alignment give the
// same bits, and splitting the columns differently (5 against 4 + 1) changes nothing.
TEST(GemvZKernelTC, BitIdenticalAcrossPathsAndSplits) {
  vt::Rng rng(202);
  const i64 m = 23, n = 5;
  const std::vector<c16> av = random_vec(size_t(m * n), rng), xv = random_vec(size_t(m), rng),
                         yv = random_vec(size_t(n), rng);
  const c16 alpha{0.3, -0.7};
  for (kernel_fn* k : {kern_t(), kern_c()}) {
    std::vector<c16> first;
    for (size_t offa : {0, 8, 4})
      for (size_t offx : {0, 8, 4})
        for (size_t offy : {0, 8, 4}) {
          Mem a(av.size(), offa), x(xv.size(), offx), y(yv.size(), offy);
          a.assign(av);
          x.assign(xv);
          y.assign(yv);
          k(&m, &n, &alpha, a.data(), &m, x.data(), y.data());
          if (first.empty()) first = y.values();
          EXPECT_TRUE(same_values(y.values(), first)) << "offsets " << offa << "/" << offx << "/" << offy;
        }
    // n = 5 in one call against 4 + 1.
    Mem a(av.size(), 0), x(xv.size(), 0), y(yv.size(), 0);
    a.assign(av);
    x.assign(xv);
    y.assign(yv);
    const i64 four = 4, one = 1;
    k(&m, &four, &alpha, a.data(), &m, x.data(), y.data());
    k(&m, &one, &alpha, a.data() + 4 * m, &m, x.data(), y.data() + 4);
    EXPECT_TRUE(same_values(y.values(), first));
  }
}

// A = ((0, 1)), x = ((1, 0)), alpha = 1, y = 0: A^T x = (0, 1), A^H x = (0, -1).
TEST(GemvZKernelTC, ConjugateSign) {
  const i64 one = 1;
  const c16 a{0.0, 1.0}, x{1.0, 0.0}, alpha{1.0, 0.0};
  c16 yt{0.0, 0.0}, yc{0.0, 0.0};
  kern_t()(&one, &one, &alpha, &a, &one, &x, &yt);
  kern_c()(&one, &one, &alpha, &a, &one, &x, &yc);
  EXPECT_TRUE(same(yt, c16{0.0, 1.0})) << vt::hex(yt);
  EXPECT_TRUE(same(yc, c16{0.0, -1.0})) << vt::hex(yc);
}

// A NaN in A reaches y where the matching x element is zero; no row is skipped.
TEST(GemvZKernelTC, NonFiniteInAReachesY) {
  for (kernel_fn* k : {kern_t(), kern_c()})
    for (size_t offa : {0, 8}) {
      const i64 m = 9, n = 3;
      vt::Rng rng(5);
      Matrix A(m, n, m, offa, rng);
      A.mem.set(size_t(6 + 1 * m), c16{kNaN, 0.0});  // column 1, row 6
      std::vector<c16> xv = random_vec(size_t(m), rng);
      xv[6] = c16{0.0, 0.0};
      Mem x(size_t(m), 0), y(size_t(n), 0);
      x.assign(xv);
      y.assign(std::vector<c16>(size_t(n), c16{0.0, 0.0}));
      const c16 alpha{1.0, 0.0};
      k(&m, &n, &alpha, A.mem.data(), &m, x.data(), y.data());
      EXPECT_TRUE(std::isnan(y.get(1).re));
      EXPECT_FALSE(std::isnan(y.get(0).re));
      EXPECT_FALSE(std::isnan(y.get(2).re));
    }
}

// ---- driver ----

// Shapes, increments (negative and zero for x included), offsets of a, x and y (element-misaligned
// ones included) and every option letter: bit for bit with the model, close to the reference BLAS.
TEST(GemvZDriver, MatchesModelAndReference) {
  vt::Rng rng(301);
  const std::pair<i64, i64> shapes[] = {{1, 1}, {3, 5}, {8, 7}, {13, 4}, {17, 9}, {6, 1}, {1, 6}, {2, 3}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {-1, 1}, {1, -1}, {2, -3}, {-3, 2}, {1, 2}, {0, 1}, {0, -2}};
  struct Offs {
    size_t a, x, y;
  };
  const Offs offs[] = {{0, 0, 0}, {8, 8, 8}, {0, 8, 0}, {8, 0, 8}, {0, 0, 8}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4},
                       {12, 12, 12}, {8, 4, 8}, {0, 12, 8}};
  const char letters[] = {'N', 'n', 'T', 't', 'C', 'c', 'X'};
  int count = 0;
  for (auto [m, n] : shapes)
    for (auto [incx, incy] : incs)
      for (const Offs& o : offs) {
        const char t = letters[count % 7];
        const c16 alpha{rng.uniform(), rng.uniform()}, beta{rng.uniform(), rng.uniform()};
        run_driver(Problem{t, m, n, m + (count % 3), alpha, beta, incx, incy, o.a, o.x, o.y}, rng);
        ++count;
      }
}

// Several column blocks (128 columns) and row chunks (1000 rows), on both forms of the blocked
// copy path, and the direct path on the same large problems.
TEST(GemvZDriver, BlocksAndChunks) {
  vt::Rng rng(302);
  const c16 alpha{0.6, -0.4}, beta{1.1, 0.2};
  const Problem probs[] = {
      {'N', 5, 129, 5, alpha, beta, 2, 1, 0, 0, 0},     // two column blocks, 128 + 1
      {'N', 3, 260, 4, alpha, beta, -1, -2, 8, 0, 0},   // three column blocks
      {'N', 1001, 3, 1001, alpha, beta, 1, 3, 0, 0, 0}, // two row chunks, 1000 + 1
      {'N', 1001, 5, 1003, alpha, beta, 1, 1, 0, 0, 4}, // misaligned y: blocked with unit increments
      {'T', 2500, 3, 2500, alpha, beta, 2, 1, 0, 0, 0}, // three row chunks into one y block
      {'C', 2001, 2, 2001, alpha, beta, -1, 1, 8, 0, 8},
      {'T', 3, 130, 3, alpha, beta, 1, -1, 0, 8, 0},
      {'C', 1000, 129, 1000, alpha, beta, 1, 2, 8, 8, 8},
      {'T', 2500, 3, 2500, alpha, beta, 1, 1, 0, 0, 0}, // direct: one kernel call, one contribution
      {'N', 1001, 130, 1001, alpha, beta, 1, 1, 8, 8, 8},
  };
  for (const Problem& p : probs) run_driver(p, rng);
}

// m = 0 or n = 0, and alpha zero with beta one (-0.0 parts included): nothing is read or written.
TEST(GemvZDriver, QuickReturnsTouchNothing) {
  const i64 zero = 0, three = 3, one = 1;
  for (char t : {'N', 'T', 'C'}) {
    const c16 alpha{2.0, 1.0}, beta{0.0, 0.0};
    driver()(&t, &zero, &three, &alpha, nullptr, &three, nullptr, &one, &beta, nullptr, &one, 1);
    driver()(&t, &three, &zero, &alpha, nullptr, &three, nullptr, &one, &beta, nullptr, &one, 1);
    for (c16 a0 : {c16{0.0, 0.0}, c16{-0.0, 0.0}, c16{0.0, -0.0}})
      for (c16 b1 : {c16{1.0, 0.0}, c16{1.0, -0.0}})
        driver()(&t, &three, &three, &a0, nullptr, &three, nullptr, &one, &b1, nullptr, &one, 1);
  }
  SUCCEED();
}

// alpha = 0, beta = 0: the leny elements become (+0, +0) whatever they held (NaN, infinity, -0.0),
// and A and x are not read; other elements of a strided y stay as they were.
TEST(GemvZDriver, AlphaZeroBetaZeroClearsY) {
  const c16 alpha{-0.0, 0.0}, beta{-0.0, -0.0};
  for (char t : {'N', 'T', 'C'})
    for (i64 leny : {1, 6, 7, 20})
      for (i64 incy : {1, -1, 3})
        for (size_t off : {0, 8, 4}) {
          const Op op = op_of(t);
          const i64 m = op == Op::n ? leny : 4, n = op == Op::n ? 4 : leny, inc1 = 1;
          Mem y(span(leny, incy), off);
          std::vector<c16> v(y.size(), c16{kNaN, kInf});
          for (size_t k = 0; k < v.size(); k += 2) v[k] = c16{-0.0, -kInf};
          y.assign(v);
          driver()(&t, &m, &n, &alpha, nullptr, &m, nullptr, &inc1, &beta, y.data(), &incy, 1);
          std::vector<c16> want = v;
          for (i64 k = 0; k < leny; ++k) want[size_t(pos(k, leny, incy))] = c16{0.0, 0.0};
          EXPECT_TRUE(same_values(y.values(), want)) << t << " leny " << leny << " incy " << incy;
          EXPECT_TRUE(y.canaries_intact());
        }
}

// alpha = 0, beta = 2i: each element of y is multiplied by beta once as
// (yr*br - yi*bi, yr*bi + yi*br), and nothing else happens.
TEST(GemvZDriver, AlphaZeroScalesOnly) {
  vt::Rng rng(303);
  const c16 alpha{0.0, 0.0};
  for (c16 beta : {c16{0.0, 2.0}, c16{0.3, -1.7}, c16{1.0, 0.5}})
    for (i64 leny : {1, 7, 8, 9, 17, 24})
      for (i64 incy : {1, -2})
        for (size_t off : {0, 8, 4}) {
          const i64 m = leny, n = 2, inc1 = 1;
          const char t = 'N';
          Mem y(span(leny, incy), off);
          y.assign(random_vec(y.size(), rng));
          std::vector<c16> want = y.values();
          for (i64 k = 0; k < leny; ++k) {
            c16& e = want[size_t(pos(k, leny, incy))];
            e = cmul(e, beta);
          }
          driver()(&t, &m, &n, &alpha, nullptr, &m, nullptr, &inc1, &beta, y.data(), &incy, 1);
          EXPECT_TRUE(same_values(y.values(), want)) << "leny " << leny << " incy " << incy << " off " << off;
          EXPECT_TRUE(y.canaries_intact());
        }
}

// beta = 0 with NaN in y and alpha nonzero: the product as if y had held zeros.
TEST(GemvZDriver, BetaZeroIgnoresNaNInY) {
  vt::Rng rng(304);
  const c16 alpha{0.9, 0.1}, beta{0.0, 0.0};
  for (char t : {'N', 'T', 'C'})
    for (i64 incy : {1, 2}) {
      const i64 m = 9, n = 6, inc1 = 1;
      const i64 leny = op_of(t) == Op::n ? m : n;
      Matrix A(m, n, m, 0, rng);
      Mem x(size_t(op_of(t) == Op::n ? n : m), 0);
      x.assign(random_vec(x.size(), rng));
      Mem y1(span(leny, incy), 0), y2(span(leny, incy), 0);
      y1.assign(std::vector<c16>(y1.size(), c16{kNaN, kNaN}));
      y2.assign(std::vector<c16>(y2.size(), c16{0.0, 0.0}));
      driver()(&t, &m, &n, &alpha, A.mem.data(), &m, x.data(), &inc1, &beta, y1.data(), &incy, 1);
      driver()(&t, &m, &n, &alpha, A.mem.data(), &m, x.data(), &inc1, &beta, y2.data(), &incy, 1);
      std::vector<c16> v1 = y1.values(), v2 = y2.values();
      for (i64 k = 0; k < leny; ++k) {
        const size_t at = size_t(pos(k, leny, incy));
        EXPECT_TRUE(same(v1[at], v2[at])) << t << " element " << k;
        EXPECT_FALSE(std::isnan(v1[at].re));
      }
    }
}

// incx = -1 walks x from its last array element: the same bits as the reversed vector with
// incx = 1 on the same (blocked) path.
TEST(GemvZDriver, NegativeIncrementIsReversedVector) {
  vt::Rng rng(305);
  const c16 alpha{0.25, 1.0}, beta{0.5, 0.5};
  for (char t : {'N', 'T', 'C'}) {
    const i64 m = 11, n = 7, incy = 2;
    const i64 lenx = op_of(t) == Op::n ? n : m, leny = op_of(t) == Op::n ? m : n;
    Matrix A(m, n, m, 0, rng);
    const std::vector<c16> xv = random_vec(size_t(lenx), rng), yv = random_vec(span(leny, incy), rng);
    std::vector<c16> xr(xv.rbegin(), xv.rend());
    Mem x1(xv.size(), 0), x2(xv.size(), 0), y1(yv.size(), 0), y2(yv.size(), 0);
    x1.assign(xv);
    x2.assign(xr);
    y1.assign(yv);
    y2.assign(yv);
    const i64 up = 1, down = -1;
    driver()(&t, &m, &n, &alpha, A.mem.data(), &m, x1.data(), &down, &beta, y1.data(), &incy, 1);
    driver()(&t, &m, &n, &alpha, A.mem.data(), &m, x2.data(), &up, &beta, y2.data(), &incy, 1);
    EXPECT_TRUE(same_values(y1.values(), y2.values())) << t;
  }
}

// A^T and A^H with m <= 1000: the direct path and the blocked copy path give the same bits.
TEST(GemvZDriver, TransposeSameOnBothPaths) {
  vt::Rng rng(306);
  const c16 alpha{-1.5, 0.5}, beta{0.25, -2.0};
  for (char t : {'T', 'C'})
    for (size_t off : {0, 8}) {
      const i64 m = 37, n = 11, lda = 40;
      Matrix A(m, n, lda, off, rng);
      const std::vector<c16> xv = random_vec(size_t(m), rng), yv = random_vec(size_t(n), rng);
      Mem x1(xv.size(), off), y1(yv.size(), 8 - off);
      x1.assign(xv);
      y1.assign(yv);
      const i64 one = 1, two = 2;
      driver()(&t, &m, &n, &alpha, A.mem.data(), &lda, x1.data(), &one, &beta, y1.data(), &one, 1);
      std::vector<c16> x2v(size_t(2 * m - 1));
      for (i64 i = 0; i < m; ++i) x2v[size_t(2 * i)] = xv[size_t(i)];
      Mem x2(x2v.size(), 0), y2(yv.size(), 0);
      x2.assign(x2v);
      y2.assign(yv);
      driver()(&t, &m, &n, &alpha, A.mem.data(), &lda, x2.data(), &two, &beta, y2.data(), &one, 1);
      EXPECT_TRUE(same_values(y1.values(), y2.values())) << t << " offset " << off;
    }
}

// A NaN in A reaches y through the driver even where x is zero, on both paths and all operations.
TEST(GemvZDriver, NaNInAReachesY) {
  for (char t : {'N', 'T', 'C'})
    for (i64 incx : {1, 2}) {
      const i64 m = 6, n = 5, incy = 1;
      vt::Rng rng(9);
      Matrix A(m, n, m, 0, rng);
      A.mem.set(size_t(3 + 2 * m), c16{0.0, kNaN});  // row 3, column 2
      const Op op = op_of(t);
      const i64 lenx = op == Op::n ? n : m, leny = op == Op::n ? m : n;
      std::vector<c16> xv(span(lenx, incx), c16{1.0, -1.0});
      xv[size_t(pos(op == Op::n ? 2 : 3, lenx, incx))] = c16{0.0, 0.0};
      Mem x(xv.size(), 0), y(size_t(leny), 0);
      x.assign(xv);
      y.assign(std::vector<c16>(size_t(leny), c16{0.0, 0.0}));
      const c16 alpha{1.0, 0.0}, beta{1.0, 0.0};
      driver()(&t, &m, &n, &alpha, A.mem.data(), &m, x.data(), &incx, &beta, y.data(), &incy, 1);
      const c16 r = y.get(size_t(op == Op::n ? 3 : 2));
      EXPECT_TRUE(std::isnan(r.re) && std::isnan(r.im)) << t << " incx " << incx;
    }
}

}  // namespace
