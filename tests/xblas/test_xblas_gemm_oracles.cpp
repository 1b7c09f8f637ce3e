// The extended-precision gemm members against oracles nobody here wrote: the reference sgemm_,
// dgemm_, cgemm_ and zgemm_ of libblas64-3 (opened by full path), which sum in the same order, on
// random data (bit for bit up to the sign of a zero: the reference multiplies by alpha = 1 and
// forms a real operand's zero imaginary products), the mixed members through widened copies;
// and prec 214 against GCC's __float128 to the bound of a double-double sum.
#include "matmul_testing.hpp"
#include "oracles.hpp"

namespace {

using namespace mmt;

using q128 = __float128;
q128 fabsq(q128 v) { return v < 0 ? -v : v; }
q128 ldexpq(q128 v, int e) { return v * static_cast<q128>(std::ldexp(1.0, e)); }
int ilogbq(q128 v) { return std::ilogb(static_cast<double>(v)); }

template <class R>
using ref_gemm = void(const char*, const char*, const i64*, const i64*, const i64*, const R*, const R*, const i64*,
                      const R*, const i64*, const R*, R*, const i64*, size_t, size_t);

template <class R>
const char* letter() {
  if constexpr (std::is_same_v<R, float>) return "s";
  else if constexpr (std::is_same_v<R, double>) return "d";
  else if constexpr (std::is_same_v<R, c8>) return "c";
  else return "z";
}
template <class R, class V>
R widen_to(V v) {
  return value_of<R>(re_of(v), im_of(v));
}
template <class R, class V>
std::vector<R> widen_all(const std::vector<V>& v) {
  std::vector<R> r(v.size());
  for (size_t i = 0; i < v.size(); ++i) r[i] = widen_to<R>(v[i]);
  return r;
}
template <class T>
bool same_up_to_zero_sign(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return same_up_to_zero_sign(a.re, b.re) && same_up_to_zero_sign(a.im, b.im);
  else
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0) || (a != a && b != b);
}
char trans_letter(int t) { return t == 111 ? 'N' : t == 112 ? 'T' : 'C'; }

template <class T, class A, class B>
void against_reference(const record<gemm_args<T, A, B>>& r) {
  vt::Rng g(101 + r.name.size());
  int prec = std::is_same_v<vt::real_of<T>, float> ? 211 : 212;
  struct sc {
    double ar, ai, br, bi;
    bool any_trans;  // transa 111 only for alpha 1 with beta 0, or alpha 0
  };
  const sc cases[] = {{0.75, -0.5, 0.25, 0.5, true}, {1, 0, 0, 0, false}, {0, 0, -1.5, 0.5, false},
                      {0, 0, 0, 0, false},           {2, 1, 0, 0, true},  {1, 0, 2, 0, true}};
  for (const sc& c : cases)
    for (int ta : {111, 112, 113})
      for (int tb : {111, 112, 113}) {
        if (ta == 111 && c.any_trans) continue;
        i64 m = 5, n = 4, k = 7;
        gemm_args<T, A, B> q;
        q.transa = ta, q.transb = tb, q.m = m, q.n = n, q.k = k;
        q.alpha = value_of<T>(c.ar, c.ai), q.beta = value_of<T>(c.br, c.bi);
        q.lda = (ta == 111 ? m : k) + 1;
        q.ldb = (tb == 111 ? k : n) + 2;
        q.ldc = m + 1;
        q.a.resize(q.lda * (ta == 111 ? k : m));
        q.b.resize(q.ldb * (tb == 111 ? n : k));
        q.c.resize(q.ldc * n);
        for (auto& v : q.a) v = rnd<A>(g);
        for (auto& v : q.b) v = rnd<B>(g);
        for (auto& v : q.c) v = rnd<T>(g);
        auto ra = widen_all<T>(q.a);
        auto rb = widen_all<T>(q.b);
        std::vector<T> rc = q.c;
        char la = trans_letter(ta), lb = trans_letter(tb);
        // A real operand has no conjugate: the reference sees its transpose.
        if (!vt::is_complex<A> && la == 'C') la = 'T';
        if (!vt::is_complex<B> && lb == 'C') lb = 'T';
        std::string fn = std::string(letter<T>()) + "gemm_";
        oracle::get<ref_gemm<T>>(oracle::lib::ref64, fn.c_str())(&la, &lb, &m, &n, &k, &q.alpha, ra.data(), &q.lda,
                                                                  rb.data(), &q.ldb, &q.beta, rc.data(), &q.ldc, 1, 1);
        r.call(q, form::x, prec);
        bool ok = true;
        for (size_t i = 0; i < rc.size(); ++i) ok = ok && same_up_to_zero_sign(q.c[i], rc[i]);
        EXPECT_TRUE(ok) << r.name << " " << ta << " " << tb << " alpha (" << c.ar << "," << c.ai << ") beta ("
                        << c.br << "," << c.bi << ")";
      }
}

TEST(XblasGemmOracles, WorkingPrecisionIsTheReferenceGemm) {
  auto f = [](const auto& r) { against_reference(r); };
  MMT_FOR_EACH(VEK_XBLAS_GEMM_MEMBERS)
}

// prec 214 within half an ulp of the exact result plus the double-double sum's own error,
// k*2^-104*sum|terms| (twice as much for the scaled sums); single C rounds twice.
template <class T>
void extra_accuracy(const char* what, const record<gemm_args<T, T, T>>& r) {
  using R = vt::real_of<T>;
  vt::Rng g(77);
  for (i64 k : {3, 40, 300}) {
    i64 m = 3, n = 2;
    gemm_args<T, T, T> q;
    q.transa = 112, q.transb = 111, q.m = m, q.n = n, q.k = k, q.lda = k, q.ldb = k, q.ldc = m;
    q.alpha = value_of<T>(0.75, -0.3125), q.beta = value_of<T>(-0.5, 0.25);
    q.a.resize(k * m);
    q.b.resize(k * n);
    q.c.resize(m * n);
    // Cancelling data: large terms that cancel pairwise around small ones.
    for (i64 i = 0; i < m; ++i)
      for (i64 l = 0; l < k; ++l) {
        double big = (l % 2 ? -1 : 1) * std::ldexp(1.0, static_cast<int>(g.uniform(0, 40)));
        q.a[l + i * k] = value_of<T>(l % 3 == 2 ? g.uniform() : big, g.uniform());
      }
    for (auto& v : q.b) v = value_of<T>(1 + g.uniform() * 1e-9, g.uniform() * 1e-9);
    for (auto& v : q.c) v = rnd<T>(g);
    auto q0 = q;
    r.call(q, form::x, 214);
    for (i64 i = 0; i < m; ++i)
      for (i64 j = 0; j < n; ++j) {
        __float128 sr = 0, si = 0, mag = 0;
        for (i64 l = 0; l < k; ++l) {
          T a = q0.a[l + i * k], b = q0.b[l + j * k];
          __float128 ar = re_of(a), ai = im_of(a), br = re_of(b), bi = im_of(b);
          sr += ar * br - ai * bi;
          si += ar * bi + ai * br;
          mag += fabsq(ar * br) + fabsq(ai * bi) + fabsq(ar * bi) + fabsq(ai * br);
        }
        __float128 alr = re_of(q0.alpha), ali = im_of(q0.alpha), ber = re_of(q0.beta), bei = im_of(q0.beta);
        __float128 cr = re_of(q0.c[i + j * m]), ci = im_of(q0.c[i + j * m]);
        __float128 er = sr * alr - si * ali + cr * ber - ci * bei;
        __float128 ei = sr * ali + si * alr + cr * bei + ci * ber;
        if (!vt::is_complex<T>) er = sr * alr + cr * ber;
        __float128 slack = 4 * (k + 4) * ldexpq(mag * (fabsq(alr) + fabsq(ali)) + 4, -104);
        auto check = [&](double got, __float128 exact) {
          __float128 ulp = ldexpq(1, ilogbq(exact == 0 ? 1 : exact) - (std::is_same_v<R, float> ? 23 : 52));
          EXPECT_LE(fabsq(got - exact), ulp / 2 + slack + (std::is_same_v<R, float> ? ulp / 2 : 0))
              << what << " k " << k << " (" << i << "," << j << ")";
        };
        check(re_of(q.c[i + j * m]), er);
        if (vt::is_complex<T>) check(im_of(q.c[i + j * m]), ei);
      }
  }
}

TEST(XblasGemmOracles, ExtraPrecisionIsWithinTheDoubleDoubleBound) {
  extra_accuracy("dgemm_x", record_dgemm());
  extra_accuracy("zgemm_x", record_zgemm());
  extra_accuracy("sgemm_x", record_sgemm());
  extra_accuracy("cgemm_x", record_cgemm());
}

}  // namespace
