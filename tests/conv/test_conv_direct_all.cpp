// The direct multi-dimensional convolution and correlation: every output bit for bit against a
// scalar model of the walk (common rows term by term, edge rows and lone outputs through the
// partial-overlap sum with each member's grouping of long rows), over ranks 2 to 7, strides of
// either sign and zero, and the copies the entries make; the fixtures that show precision and
// order; the checks in their order; the scratch blocks.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "conv_model.hpp"
#include "support/vek_test.hpp"

namespace {

using cm::i64;
using cm::op;
using cm::pair;

// The argument order is rank, then data, extents and strides for x and for y, then data, extents
// and strides for z, then start and decimation. The arrays hold one int per dimension.
template <class E>
using all_fn = int(int, const E*, const int*, const int*, const E*, const int*, const int*, E*, const int*,
                   const int*, const int*, const int*);

const char* name_of(pair p) {
  switch (p) {
    case pair::cc: return "cc";
    case pair::cz: return "cz";
    case pair::dd: return "dd";
    case pair::sd: return "sd";
    case pair::ss: return "ss";
    case pair::zz: return "zz";
  }
  return "";
}
// The symbol is composed from the pair and the operation and looked up by name. cc and cz share
// one signature, as do sd and ss, so only the name selects the working precision.
template <pair P>
all_fn<typename cm::types<P>::elem>* entry(op o) {
  const std::string n = std::string("vek_conv_qj_") + name_of(P) + "direct_all_" + (o == op::conv ? "conv" : "corr") + "_de";
  return vt::fn<all_fn<typename cm::types<P>::elem>>(n.c_str());
}

using dims = std::vector<i64>;

// The product is formed in 64 bits, and an empty list of extents gives 1.
i64 total(const dims& n) {
  i64 t = 1;
  for (i64 v : n) t *= v;
  return t;
}
// Horner's rule from the last dimension down, so dimension 0 varies fastest: extents {3, 4} and
// index {2, 1} give 1 * 3 + 2 = 5. No index is checked against its extent.
i64 dense_index(const dims& n, const dims& i) {
  i64 k = 0;
  for (size_t d = n.size(); d-- > 0;) k = k * n[d] + i[d];
  return k;
}
// Visits every index vector of extents n from `from` to `to` inclusive, dimension `first` fastest.
template <class F>
void odometer(const dims& from, const dims& to, size_t first, F&& f) {
  // The visit comes before any limit is tested, so from must not exceed to in the visited
  // dimensions. Dimensions below first keep their from value, and first equal to the rank gives
  // exactly one visit.
  dims i = from;
  for (;;) {
    f(i);
    size_t d = first;
    for (; d < i.size(); ++d) {
      if (i[d] < to[d]) {
        ++i[d];
        break;
      }
      // A dimension at its limit goes back to its start and carries into the next one. Only when
      // every visited dimension has carried does d reach the rank and end the walk.
      i[d] = from[d];
    }
    if (d == i.size()) return;
  }
}

// ---- the model ----

template <pair P>
struct model {
  using E = typename cm::types<P>::elem;
  using W = typename cm::types<P>::work;
  // Both operands are held by reference, so the vectors must outlive the model. For a convolution
  // x is the kernel already reversed, which lets one correlation formula serve both operations.
  const std::vector<E>& x;  // dense element order
  const std::vector<E>& y;
  dims xn, yn;
  // These flags steer only the grouping in row. The model itself reads dense data whatever the
  // strides of the call were.
  bool contiguous, nonzero;  // the dimension-0 strides the core reads: both 1; both nonzero

  // Both factors are widened before the product, so cz and sd multiply in double. The caller must
  // keep i inside the overlap bounds, because j = i + lag is used as an index unchecked.
  W term(const dims& i, const dims& lag) const {
    dims j(i.size());
    for (size_t d = 0; d < i.size(); ++d) j[d] = i[d] + lag[d];
    return cm::times(cm::wide<W>(x[size_t(dense_index(xn, i))]), cm::wide<W>(y[size_t(dense_index(yn, j))]));
  }
  // The grouping of a row of five or more terms added to s.
  W row(W s, const std::vector<W>& t) const {
    // k is shared by all the branches below: a grouping consumes a prefix of the row and the last
    // loop adds the rest one by one. Rows of up to four terms, and cz rows of any length, go
    // straight to that loop.
    const i64 m = i64(t.size());
    const W z{};
    i64 k = 0;
    // The even terms are added onto the incoming s and only the odd ones start from zero, so s
    // takes part in the rounding of the even lane. With s = 10 and terms 1 to 5: s = 10 + 1 + 3 =
    // 14, o = 2 + 4 = 6, then 20, and the last loop adds 5 for 25.
    auto pairs = [&] {
      W o = z;
      for (; k + 2 <= m; k += 2) {
        s = cm::plus(s, t[k]);
        o = cm::plus(o, t[k + 1]);
      }
      s = cm::plus(s, o);
    };
    if (m >= 5) {
      // With a zero dimension-0 stride on either operand no branch applies to cc, and the row is
      // added left to right.
      if (P == pair::cc && nonzero) {
        W b = z;
        for (; k + 4 <= m; k += 4) {
          s = cm::plus(cm::plus(s, t[k]), t[k + 2]);
          b = cm::plus(cm::plus(b, t[k + 1]), t[k + 3]);
        }
        // The ss test is on contiguous alone, so a zero stride also takes pairs there. sd takes
        // them only when both strides are 1.
        s = cm::plus(s, b);
      } else if (P == pair::dd || P == pair::zz || (P == pair::sd && contiguous) || (P == pair::ss && !contiguous)) {
        pairs();
      } else if (P == pair::sd && m >= 8 && nonzero) {
        // Here s stays out of the lanes and joins once they are folded, unlike in the pairwise
        // form. An sd row of 19 terms puts 16 in the lanes and leaves 3 to the last loop; one of 5
        // to 7 terms at these strides is summed in order.
        W q[4] = {z, z, z, z};
        for (; k < m / 8 * 8; ++k) q[k % 4] = cm::plus(q[k % 4], t[k]);
        s = cm::plus(s, cm::plus(cm::plus(q[0], q[2]), cm::plus(q[1], q[3])));
      } else if (P == pair::ss && contiguous && m >= 8) {
        // Eight lanes fold to four by adding lane r + 4 to lane r, then even and odd halves are
        // added separately before they meet. Changing this order changes the last bits that the
        // test compares.
        W l[8] = {z, z, z, z, z, z, z, z};
        for (; k < m / 8 * 8; ++k) l[k % 8] = cm::plus(l[k % 8], t[k]);
        W a[4];
        for (int r = 0; r < 4; ++r) a[r] = cm::plus(l[r], l[r + 4]);
        s = cm::plus(s, cm::plus(cm::plus(a[0], a[2]), cm::plus(a[1], a[3])));
      }
    }
    for (; k < m; ++k) s = cm::plus(s, t[k]);
    return s;
  }
  // The partial-overlap sum over dimension-1 rows r0..r1 at the combination c of dimensions 2 up.
  W simple(const dims& lag, const dims& lo, const dims& hi, i64 r0, i64 r1, const dims& c) const {
    // The sum starts at zero for each call and runs on through the rows, so the result is rounded
    // on its own before output adds it to its accumulator. An empty row range returns zero.
    W s{};
    for (i64 r = r0; r <= r1; ++r) {
      std::vector<W> t;
      for (i64 i0 = lo[0]; i0 <= hi[0]; ++i0) {
        dims i = c;
        i[0] = i0;
        i[1] = r;
        t.push_back(term(i, lag));
      }
      s = row(s, t);
    }
    return s;
  }
  // Output k of the core (shift, decimation, zshape as handed to it).
  W output(const dims& k, const dims& shift, const dims& dec, const dims& zn) const {
    // An output is computed in one of two ways, decided by its dimension-1 index: as a member of a
    // full group of four, whose common rows are summed first, or alone through simple.
    const size_t rank = k.size();
    auto bounds = [&](const dims& kk, dims& lag, dims& lo, dims& hi) {
      lag.resize(rank);
      lo.resize(rank);
      hi.resize(rank);
      for (size_t d = 0; d < rank; ++d) {
        // lo and hi are the inclusive x indices for which i and i + lag both lie inside their
        // operands. With extents 3 and 5 and lag -2, lo = 2 and hi = min(2, 6) = 2, a single term.
        lag[d] = shift[d] + kk[d] * dec[d];
        lo[d] = std::max<i64>(0, -lag[d]);
        hi[d] = std::min<i64>(xn[d] - 1, yn[d] - 1 - lag[d]);
      }
    };
    W acc{};
    dims lag, lo, hi;
    auto each_combination = [&](auto&& f) {
      // Dimensions 0 and 1 are pinned to 0 because the callers either overwrite them or pass them
      // on to simple, which does. lo and hi are read when this is called, so bounds must have run
      // first. Rank 2 has no further dimensions and gets one visit.
      dims from = lo, to = hi;
      from[0] = to[0] = 0;
      from[1] = to[1] = 0;
      odometer(from, to, 2, f);
    };
    // Groups are formed along dimension 1 only: with 9 outputs there, 0 to 7 fall into two groups
    // and 8 is computed alone.
    const i64 blocks = zn[1] / 4 * 4;
    if (k[1] < blocks) {
      dims first = k;
      // The bounds are taken for the first output of the group. The other three differ from it
      // only in dimension 1, so the limits of the remaining dimensions hold for all four.
      first[1] = k[1] / 4 * 4;
      const i64 t = k[1] % 4;
      bounds(first, lag, lo, hi);
      i64 lo1[4], hi1[4], lag1[4];
      // clo and chi become the intersection of the four row ranges: the largest low limit and the
      // smallest high limit. With x extent 4, y extent 9, lags -3 to 0, the low limits are 3, 2,
      // 1, 0 and every high limit is 3, so row 3 alone is common.
      i64 clo = -1, chi = 1 << 30;
      for (int u = 0; u < 4; ++u) {
        lag1[u] = lag[1] + u * dec[1];
        lo1[u] = std::max<i64>(0, -lag1[u]);
        hi1[u] = std::min<i64>(xn[1] - 1, yn[1] - 1 - lag1[u]);
        clo = std::max(clo, lo1[u]);
        chi = std::min(chi, hi1[u]);
      }
      // lag still belongs to the first output of the group; the terms need the dimension-1 lag of
      // output t itself.
      dims lagt = lag;
      lagt[1] = lag1[t];
      if (clo <= chi) {
        // Common terms go one at a time onto a single accumulator that carries over from row to
        // row and combination to combination, without the grouping of row.
        each_combination([&](const dims& c) {
          for (i64 r = clo; r <= chi; ++r)
            for (i64 i0 = lo[0]; i0 <= hi[0]; ++i0) {
              dims i = c;
              i[0] = i0;
              i[1] = r;
              acc = cm::plus(acc, term(i, lagt));
            }
        });
        // The low edge rows of every combination come after all the common rows and before any
        // high edge row. This order is part of the expected bits.
        if (lo1[t] < clo) each_combination([&](const dims& c) { acc = cm::plus(acc, simple(lagt, lo, hi, lo1[t], clo - 1, c)); });
        if (chi < hi1[t]) each_combination([&](const dims& c) { acc = cm::plus(acc, simple(lagt, lo, hi, chi + 1, hi1[t], c)); });
      } else {
        // The four ranges need not intersect. With x extent 2, y extent 9 and lags -1, 2, 5, 8,
        // clo is 1 and chi is 0, so each output sums its own whole range through simple.
        each_combination([&](const dims& c) { acc = cm::plus(acc, simple(lagt, lo, hi, lo1[t], hi1[t], c)); });
      }
    } else {
      bounds(k, lag, lo, hi);
      each_combination([&](const dims& c) { acc = cm::plus(acc, simple(lag, lo, hi, lo[1], hi[1], c)); });
    }
    return acc;
  }
};

// ---- layouts ----

// Strides of a layout kind over extents n: dense; gapped (every dimension twice the dense step);
// first negative; second negative; first zero (the data must then be constant along it).
enum class layout { dense, gapped, neg0, neg1, zero0 };
// For extents {3, 4}, dense gives {1, 3} and gapped gives {2, 12}, since the doubling of each
// dimension is carried into the step of the next. The sign or zero is applied last, so it leaves
// the steps of the other dimensions unchanged.
std::vector<int> strides_of(layout l, const dims& n) {
  std::vector<int> s(n.size());
  i64 step = 1;
  for (size_t d = 0; d < n.size(); ++d) {
    s[d] = int(l == layout::gapped ? 2 * step : step);
    step *= n[d] * (l == layout::gapped ? 2 : 1);
  }
  if (l == layout::neg0) s[0] = -s[0];
  if (l == layout::neg1) s[1] = -s[1];
  if (l == layout::zero0) s[0] = 0;
  return s;
}
template <class E>
std::vector<E> lay_out(const std::vector<E>& dense, const dims& n, const std::vector<int>& s) {
  // The buffer starts at the lowest address touched, and base is the place of element 0 in it.
  // Extents {3, 4} with strides {-1, 3} give span 1 + 2 + 9 = 12 and base 2: element (0, 0) lies
  // at 2 and (2, 0) at 0.
  i64 span = 1, base = 0;
  for (size_t d = 0; d < n.size(); ++d) {
    span += std::abs(i64(s[d])) * (n[d] - 1);
    if (s[d] < 0) base += -i64(s[d]) * (n[d] - 1);
  }
  // The gaps hold a recognisable value, so an entry that reads between the elements gets a
  // different sum. With a zero stride several elements share a slot and the last one written
  // stays.
  std::vector<E> buf(size_t(span), vt::make<E>(-55.0, 5.0));
  odometer(dims(n.size(), 0), [&] {
    dims t = n;
    for (i64& v : t) --v;
    return t;
  }(), 0, [&](const dims& i) {
    i64 off = base;
    for (size_t d = 0; d < n.size(); ++d) off += s[d] * i[d];
    buf[size_t(off)] = dense[size_t(dense_index(n, i))];
  });
  return buf;
}

template <class E>
E random_value(vt::Rng& rng) {
  auto part = [&] { return rng.uniform() * std::ldexp(1.0, int(rng.uniform(-10, 10))); };
  if constexpr (vt::is_complex<E>) {
    // Two separate declarators fix the order of the draws; as function arguments they could be
    // evaluated in either order and the data would depend on the compiler.
    const double re = part(), im = part();
    return vt::make<E>(re, im);
  } else {
    return E(part());
  }
}

// A problem states wishes that check_against_model cuts to what the operation admits: the start is
// clamped to the last position and zwant to the outputs that fit, so a large zwant asks for all of
// them.
struct problem {
  dims xn, yn;
  std::vector<int> start_offset;  // from the first admissible position
  dims dec, zwant;
};

template <pair P>
void check_against_model(op o, const problem& pr, layout lx, layout ly, int zsign, vt::Rng& rng, int& failures) {
  using E = typename cm::types<P>::elem;
  // The steps are: draw dense data, lay it out by the strides, call the entry, work out which
  // operands and strides its core should see, and compare every output with the model.
  const size_t rank = pr.xn.size();
  std::vector<int> xs = strides_of(lx, pr.xn), ys = strides_of(ly, pr.yn);
  std::vector<E> x(size_t(total(pr.xn))), y(size_t(total(pr.yn)));
  for (E& v : x) v = random_value<E>(rng);
  for (E& v : y) v = random_value<E>(rng);
  // A zero stride in dimension 0 repeats one element along it.
  auto flatten0 = [](std::vector<E>& v, const dims& n) {
    // k - k % n[0] is the first element of the row holding k. That element is only ever assigned
    // to itself, so the vector can be flattened in place.
    for (size_t k = 0; k < v.size(); ++k) v[k] = v[k - k % size_t(n[0])];
  };
  if (lx == layout::zero0) flatten0(x, pr.xn);
  if (ly == layout::zero0) flatten0(y, pr.yn);
  std::vector<int> start(rank), dec(rank), zn(rank), xn(rank), yn(rank);
  dims zd(rank);
  for (size_t d = 0; d < rank; ++d) {
    // The admissible positions are those with at least one overlapping term: 0 to xn + yn - 2 for
    // the convolution, 1 - xn to yn - 1 for the correlation. This also keeps the model's ranges
    // nonempty in every dimension.
    const i64 first = o == op::conv ? 0 : 1 - pr.xn[d];
    const i64 last = o == op::conv ? pr.xn[d] + pr.yn[d] - 2 : pr.yn[d] - 1;
    start[d] = int(std::min<i64>(first + pr.start_offset[d], last));
    dec[d] = int(pr.dec[d]);
    // For a convolution of extents 6 and 4 starting at 2 with decimation 2, last is 8 and (8 - 2)
    // / 2 + 1 = 4 outputs fit, at 2, 4, 6 and 8.
    zd[d] = std::min<i64>(pr.zwant[d], (last - start[d]) / dec[d] + 1);
    zn[d] = int(zd[d]);
    xn[d] = int(pr.xn[d]);
    yn[d] = int(pr.yn[d]);
  }
  std::vector<int> zs(rank);
  i64 step = 1;
  for (size_t d = 0; d < rank; ++d) {
    zs[d] = int(step) * (d == 1 ? zsign : 1);
    step *= zd[d];
  }
  const std::vector<E> xb = lay_out(x, pr.xn, xs), yb = lay_out(y, pr.yn, ys);
  std::vector<E> zb(size_t(total(zd)), vt::make<E>(99.0, 9.0));
  ASSERT_EQ(entry<P>(o)(int(rank), xb.data(), xn.data(), xs.data(), yb.data(), yn.data(), ys.data(), zb.data(),
                        zn.data(), zs.data(), start.data(), dec.data()),
            0);

  // What the core receives: the convolution's kernel reversed and dense, the shift lowered; copies
  // of the operands that fail the dense test when the work outweighs them.
  auto dense_test = [&](const dims& n, const std::vector<int>& s) {
    i64 st = 1;
    for (size_t d = 0; d < rank; ++d) {
      // Dimension 0 is never examined, so a stride of 0 or -1 there still passes and reaches the
      // core. The gapped and neg1 layouts fail at dimension 1.
      if (d >= 1 && s[d] != st) return false;
      st *= n[d];
    }
    return true;
  };
  const double zt = double(total(zd));
  std::vector<E> mx = x, my = y;
  dims mxn = pr.xn, myn = pr.yn, shift(rank), decd(rank);
  int xs0 = xs[0], ys0 = ys[0];
  std::vector<int> mxs = xs, mys = ys;
  for (size_t d = 0; d < rank; ++d) decd[d] = dec[d];
  if (o == op::conv) {
    // The kernel is the operand with fewer elements in total, and equal totals leave x as the
    // kernel. Extents and strides must be swapped along with the data.
    if (total(pr.xn) > total(pr.yn)) {
      std::swap(mx, my);
      std::swap(mxn, myn);
      std::swap(mxs, mys);
    }
    // Reversing the dense order reverses every dimension at once, because element total - 1 - k
    // has the index n - 1 - i in each of them.
    std::vector<E> reversed(mx.rbegin(), mx.rend());
    mx = reversed;
    xs0 = 1;
    // For {3, 4} by {5, 9} with all 7 * 12 = 84 outputs, 84 * 12 = 1008 exceeds 2 * 45 = 90, so a
    // y that fails the dense test is copied and its stride becomes 1.
    const bool copy_y = !dense_test(myn, mys) && zt * double(total(mxn)) > 2.0 * double(total(myn));
    ys0 = copy_y ? 1 : mys[0];
    // Reversing the kernel turns convolution position start into correlation lag start - n + 1:
    // position 0 with a kernel of 3 is lag -2, where only one term overlaps.
    for (size_t d = 0; d < rank; ++d) shift[d] = start[d] - mxn[d] + 1;
  } else {
    const double xt = double(total(pr.xn)), yt = double(total(pr.yn));
    const bool in_place = 2.0 * yt > xt * zt || 2.0 * xt > yt * zt;
    if (!in_place) {
      // Only an operand that fails the test is copied and gets stride 1. One that passes keeps its
      // own dimension-0 stride, which may be 0 or negative, and so still affects the grouping.
      if (!dense_test(pr.xn, xs)) xs0 = 1;
      if (!dense_test(pr.yn, ys)) ys0 = 1;
    }
    for (size_t d = 0; d < rank; ++d) shift[d] = start[d];
  }
  const model<P> m{mx, my, mxn, myn, xs0 == 1 && ys0 == 1, xs0 != 0 && ys0 != 0};
  // As with the inputs, the entry is given the lowest address, so with a negative stride output 0
  // lies away from the start of the buffer.
  i64 zbase = 0;
  for (size_t d = 0; d < rank; ++d)
    if (zs[d] < 0) zbase += -i64(zs[d]) * (zd[d] - 1);
  dims to = zd;
  for (i64& v : to) --v;
  odometer(dims(rank, 0), to, 0, [&](const dims& k) {
    i64 off = zbase;
    for (size_t d = 0; d < rank; ++d) off += zs[d] * k[d];
    const E want = cm::narrow<E>(m.output(k, shift, decd, zd));
    // The counter moves only on a mismatch, since the comparison comes first. All mismatches are
    // counted, but only the first five are printed.
    if (!vt::same_bits(zb[size_t(off)], want) && ++failures <= 5) {
      std::string ks;
      for (i64 v : k) ks += std::to_string(v) + " ";
      ADD_FAILURE() << name_of(P) << (o == op::conv ? " conv" : " corr") << " rank " << rank << " layouts "
                    << int(lx) << "/" << int(ly) << " output " << ks << ": " << vt::hex(zb[size_t(off)]) << " want "
                    << vt::hex(want);
    }
  });
}

// The {9, 2} by {12, 7} problem is the only one whose rows can exceed four terms, so it alone
// reaches the groupings of row, including those that need eight. Keep a problem with long rows and
// edge rows when changing this table.
const problem problems[] = {
    {{3, 4}, {5, 9}, {0, 0}, {1, 1}, {100, 100}},
    {{1, 4}, {1, 6}, {0, 0}, {1, 1}, {1, 4}},
    {{1, 5}, {1, 3}, {0, 0}, {1, 1}, {1, 4}},
    {{3, 6}, {4, 6}, {0, 4}, {1, 1}, {9, 4}},  // outputs with low and high edge rows both
    {{6, 3}, {4, 11}, {2, 1}, {2, 3}, {9, 9}},
    {{9, 2}, {12, 7}, {5, 0}, {1, 2}, {8, 5}},
    {{2, 3, 2}, {4, 9, 3}, {0, 1, 0}, {1, 1, 1}, {9, 9, 9}},
    {{3, 2, 3}, {2, 5, 4}, {1, 0, 2}, {1, 2, 1}, {4, 8, 3}},
    {{2, 2, 1, 2}, {3, 7, 2, 2}, {0, 0, 0, 1}, {1, 1, 1, 1}, {9, 9, 9, 9}},
    {{1, 2, 1, 1, 1, 1, 2}, {2, 6, 1, 2, 1, 1, 2}, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1}, {3, 8, 1, 3, 1, 1, 3}},
};

template <pair P>
void sweep(op o, int& failures) {
  // The generator is created anew for each sweep with a seed per pair, so a member's data does not
  // depend on which sweeps ran before it.
  vt::Rng rng(P == pair::cc ? 11 : P == pair::cz ? 12 : P == pair::dd ? 13 : P == pair::sd ? 14 : P == pair::ss ? 15 : 16);
  int n = 0;
  for (const problem& pr : problems)
    for (layout lx : {layout::dense, layout::gapped, layout::neg0, layout::zero0})
      for (layout ly : {layout::dense, layout::gapped, layout::neg1, layout::zero0}) {
        if (std::getenv("VEK_EMULATED") && ++n % 5) continue;
        check_against_model<P>(o, pr, lx, ly, (n & 1) ? -1 : 1, rng, failures);
      }
}

TEST(DirectAll, EveryMemberMatchesTheModelBitForBit) {
  vt::NoLeakedBlocks blocks;
  // One counter serves all twelve sweeps, so the limit of five printed mismatches holds for the
  // whole test.
  int failures = 0;
  for (op o : {op::conv, op::corr}) {
    sweep<pair::cc>(o, failures);
    sweep<pair::cz>(o, failures);
    sweep<pair::dd>(o, failures);
    sweep<pair::sd>(o, failures);
    sweep<pair::ss>(o, failures);
    sweep<pair::zz>(o, failures);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

// Rank 2, real data given as doubles; z as doubles (real parts).
template <pair P>
std::vector<double> run2(op o, const std::vector<double>& xd, std::vector<int> xn, const std::vector<double>& yd,
                         std::vector<int> yn, std::vector<int> start, std::vector<int> zn, std::vector<int> dec = {1, 1}) {
  using E = typename cm::types<P>::elem;
  std::vector<E> x, y, z(size_t(zn[0] * zn[1]));
  for (double v : xd) x.push_back(vt::make<E>(v));
  for (double v : yd) y.push_back(vt::make<E>(v));
  // All three arrays are dense with dimension 0 fastest, so the data vectors list one dimension-0
  // row after another.
  const std::vector<int> xs = {1, xn[0]}, ys = {1, yn[0]}, zs = {1, zn[0]};
  EXPECT_EQ(entry<P>(o)(2, x.data(), xn.data(), xs.data(), y.data(), yn.data(), ys.data(), z.data(), zn.data(),
                        zs.data(), start.data(), dec.data()),
            0);
  std::vector<double> out;
  for (const E& v : z) out.push_back(double(vt::re(v)));
  return out;
}

TEST(DirectAll, FixturesOfPrecisionAndOrder) {
  using V = std::vector<double>;
  // Above 2^24 neighbouring floats are 2 apart, so in single precision 2^24 + 1 rounds back to
  // 2^24, while double keeps the 1.
  const double t24 = 16777216.0;
  // The worked example: (1, 2, 3) by (1, 1) along dimension 0; start (1, 0), decimation (2, 1).
  EXPECT_EQ(run2<pair::dd>(op::conv, {1, 2, 3}, {3, 1}, {1, 1}, {2, 1}, {1, 0}, {2, 1}, {2, 1}), (V{3, 3}));
  // The lags run from -2 to 1: 3 * 1 = 3, 2 + 3 = 5, 1 + 2 = 3 and 1 * 1 = 1.
  EXPECT_EQ(run2<pair::ss>(op::corr, {1, 2, 3}, {3, 1}, {1, 1}, {2, 1}, {-2, 0}, {4, 1}), (V{3, 5, 3, 1}));
  // sd against ss: a common row adding 2^24, 1, 1 in this order.
  V y(12);
  // Each of the four outputs reads its own column of y. Together they form one full group with a
  // single common row, so the terms are added in plain order.
  for (int c = 0; c < 4; ++c) {
    y[size_t(3 * c)] = t24;
    y[size_t(3 * c + 1)] = 1;
    y[size_t(3 * c + 2)] = 1;
  }
  // In single precision both ones are lost in turn. The double sums reach 2^24 + 2, which a float
  // can hold, so sd shows the difference even after its store.
  EXPECT_EQ(run2<pair::ss>(op::corr, {1, 1, 1}, {3, 1}, y, {3, 4}, {0, 0}, {1, 4}), V(4, t24));
  EXPECT_EQ(run2<pair::sd>(op::corr, {1, 1, 1}, {3, 1}, y, {3, 4}, {0, 0}, {1, 4}), V(4, t24 + 2));
  EXPECT_EQ(run2<pair::dd>(op::corr, {1, 1, 1}, {3, 1}, y, {3, 4}, {0, 0}, {1, 4}), V(4, t24 + 2));
  // cz against cc: 2^24 + 1 - 2^24, alone and in a row block.
  EXPECT_EQ(run2<pair::cz>(op::corr, {1, 1, 1}, {3, 1}, {t24, 1, -t24}, {3, 1}, {0, 0}, {1, 1}), V{1.0});
  // A lone output with three terms is below the grouping threshold, so the order is left to right
  // in every pair and only the precision decides between 1 and 0.
  EXPECT_EQ(run2<pair::zz>(op::corr, {1, 1, 1}, {3, 1}, {t24, 1, -t24}, {3, 1}, {0, 0}, {1, 1}), V{1.0});
  EXPECT_EQ(run2<pair::cc>(op::corr, {1, 1, 1}, {3, 1}, {t24, 1, -t24}, {3, 1}, {0, 0}, {1, 1}), V{0.0});
  V y4;
  for (int c = 0; c < 4; ++c) y4.insert(y4.end(), {t24, 1, -t24});
  EXPECT_EQ(run2<pair::cz>(op::corr, {1, 1, 1}, {3, 1}, y4, {3, 4}, {0, 0}, {1, 4}), V(4, 1.0));
  EXPECT_EQ(run2<pair::cc>(op::corr, {1, 1, 1}, {3, 1}, y4, {3, 4}, {0, 0}, {1, 4}), V(4, 0.0));
  // 1e30 products cancel exactly in double (cz stores 0) and overflow in single (cc stores NaN).
  EXPECT_EQ(run2<pair::cz>(op::corr, {1e30, 1e30}, {2, 1}, {1e30, -1e30}, {2, 1}, {0, 0}, {1, 1}), V{0.0});
  EXPECT_TRUE(std::isnan(run2<pair::cc>(op::corr, {1e30, 1e30}, {2, 1}, {1e30, -1e30}, {2, 1}, {0, 0}, {1, 1})[0]));
  // Twice FLT_MAX rounds to +infinity at the store of cz.
  EXPECT_EQ(run2<pair::cz>(op::corr, {FLT_MAX, FLT_MAX}, {2, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 1})[0], INFINITY);
  // Products of -0.0 store +0.0 (the sum starts at +0.0).
  const V neg = run2<pair::dd>(op::corr, {-0.0, -0.0}, {2, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 1});
  // The sign bit has to be tested, because -0.0 compares equal to 0.0.
  EXPECT_FALSE(std::signbit(neg[0]));
  // No conjugation: i times i is -1.
  {
    const vek_complex16 i1{0, 1};
    vek_complex16 z{7, 7};
    const int one[2] = {1, 1}, zero[2] = {0, 0};
    // The array of ones serves as extents, strides and decimation alike. A conjugated factor would
    // give +1 in the real part.
    ASSERT_EQ(entry<pair::zz>(op::corr)(2, &i1, one, one, &i1, one, one, &z, one, one, zero, one), 0);
    EXPECT_EQ(z.re, -1.0);
    EXPECT_EQ(z.im, 0.0);
  }
}

// Convolution of x with y equals the correlation of x reversed with y at the shifted start, and
// conv(x, y) = conv(y, x) (the kernel is the smaller operand either way).
TEST(DirectAll, ConvolutionIdentities) {
  vt::Rng rng(3);
  const std::vector<int> xn = {3, 4}, yn = {7, 9}, zn = {9, 12}, s1 = {1, 1}, xs = {1, 3}, ys = {1, 7}, zs = {1, 9};
  std::vector<double> x(12), y(63), xr(12), z1(108), z2(108), z3(108);
  rng.fill(x.data(), x.size());
  rng.fill(y.data(), y.size());
  for (size_t i = 0; i < 12; ++i) xr[i] = x[11 - i];
  // The lag is the start lowered by the kernel extent less one: 0 - 3 + 1 = -2 and 0 - 4 + 1 = -3.
  // The output extents 9 and 12 cover every position.
  const std::vector<int> start = {0, 0}, lag = {-2, -3};
  ASSERT_EQ(entry<pair::dd>(op::conv)(2, x.data(), xn.data(), xs.data(), y.data(), yn.data(), ys.data(), z1.data(),
                                      zn.data(), zs.data(), start.data(), s1.data()),
            0);
  ASSERT_EQ(entry<pair::dd>(op::corr)(2, xr.data(), xn.data(), xs.data(), y.data(), yn.data(), ys.data(), z2.data(),
                                      zn.data(), zs.data(), lag.data(), s1.data()),
            0);
  ASSERT_EQ(entry<pair::dd>(op::conv)(2, y.data(), yn.data(), ys.data(), x.data(), xn.data(), xs.data(), z3.data(),
                                      zn.data(), zs.data(), start.data(), s1.data()),
            0);
  for (size_t i = 0; i < z1.size(); ++i) {
    // Bit equality is expected rather than closeness: all three calls come down to the same
    // reversed 12-element kernel against the same 63 elements, summed in the same order.
    EXPECT_BITEQ(z1[i], z2[i]) << i;
    EXPECT_BITEQ(z1[i], z3[i]) << i;
  }
}

TEST(DirectAll, ChecksInOrder) {
  double x[64] = {}, y[64] = {}, z[64] = {};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  auto* conv = entry<pair::dd>(op::conv);
  auto* corr = entry<pair::dd>(op::corr);
  // Only ranks 2 to 7 are admitted.
  for (int rank : {1, 0, -1, 8}) EXPECT_EQ(conv(rank, x, one, one, y, one, one, z, one, one, one, one), -2301);
  const int n0[2] = {0, 1}, st0[2] = {0, 0}, sbad[2] = {5, 0}, n1[2] = {2, 0}, n2[2] = {2, 2};
  // The x extent is 0 in all three calls, yet the null pointer is what gets reported: all three
  // pointers are checked before any extent.
  EXPECT_EQ(conv(2, nullptr, n0, one, y, one, one, z, one, one, st0, one), -2331);
  EXPECT_EQ(conv(2, x, n0, one, nullptr, one, one, z, one, one, st0, one), -2332);
  EXPECT_EQ(conv(2, x, n0, one, y, one, one, nullptr, one, one, st0, one), -2333);
  // Dimension 0's start is out of range before dimension 1's extent 0 is seen.
  EXPECT_EQ(conv(2, x, n2, one, y, n1, one, z, one, one, sbad, one), -2302);
  // Two statuses are needed because the admissible starts differ: with extents 3 and 3 the
  // convolution takes 0 to 4 and the correlation -2 to 2, so a start of 4 passes only in the
  // first.
  struct row {
    int xn, yn, zn, zs, start, dec, conv_status, corr_status;
  };
  // One dimension varied, dimension 1 all ones.
  const row rows[] = {
      {0, 3, 1, 1, 0, 1, -2311, -2311}, {3, 0, 1, 1, 0, 1, -2312, -2312}, {3, 3, 0, 1, 0, 1, -2313, -2313},
      {3, 3, 1, 0, 0, 1, -2323, -2323}, {3, 3, 1, 1, 4, 1, 0, -2302},      {3, 3, 1, 1, 5, 1, -2302, -2302},
      {3, 3, 1, 1, -2, 1, -2302, 0},    {3, 3, 1, 1, -3, 1, -2302, -2302}, {3, 3, 1, 1, 0, 0, -2303, -2303},
      {2, 3, 3, 1, 0, 2, -2303, -2303}, {3, 3, 5, 1, 0, 1, 0, -2303},      {3, 3, 2, 1, 0, 2147483647, -2303, -2303},
  };
  for (const row& r : rows) {
    const int xn[2] = {r.xn, 1}, yn[2] = {r.yn, 1}, zn[2] = {r.zn, 1}, zs[2] = {r.zs, 1}, st[2] = {r.start, 0},
              dec[2] = {r.dec, 1};
    EXPECT_EQ(conv(2, x, xn, one, y, yn, one, z, zn, zs, st, dec), r.conv_status) << r.start << " " << r.dec;
    EXPECT_EQ(corr(2, x, xn, one, y, yn, one, z, zn, zs, st, dec), r.corr_status) << r.start << " " << r.dec;
  }
  // ss belongs in this list, although its one-dimensional direct entries without decimation do
  // have a kernel.
  for (const char* p : {"cc", "cz", "dd", "sd", "ss", "zz"})
    for (const char* m : {"direct_all", "fft_1d", "fft_all"})
      for (const char* o : {"conv", "corr"}) {
        const std::string name = std::string("vek_conv_qj_") + p + m + "_" + o + "_nd";
        EXPECT_EQ(vt::fn<int()>(name.c_str())(), -2000) << name;
      }
}

// The blocks: the kernel always (reversed), the other operand when it is not dense and the work
// outweighs it; the correlation copies nothing when one operand is long against the other's work.
TEST(DirectAll, ScratchBlocksAndFailures) {
  std::vector<float> x(400, 1.0f), y(4000, 1.0f), z(4000, 5.0f);
  const int xn[2] = {3, 3}, yn[2] = {20, 20}, gapped[2] = {1, 40}, xs[2] = {1, 3}, dense_y[2] = {1, 20},
            zn[2] = {22, 22}, zs[2] = {1, 22}, st[2] = {0, 0}, dec[2] = {1, 1};
  auto* conv = entry<pair::sd>(op::conv);
  auto calls = [] { return vek_core_test_malloc_calls(); };
  int64_t c0 = calls();
  ASSERT_EQ(conv(2, x.data(), xn, xs, y.data(), yn, dense_y, z.data(), zn, zs, st, dec), 0);
  // The dense y is used where it lies, so the only block is the reversed kernel of 9 floats.
  EXPECT_EQ(calls() - c0, 1);
  EXPECT_EQ(vek_core_test_malloc_last_bytes(), 9 * 4);
  EXPECT_EQ(vek_core_test_malloc_last_alignment(), 128);
  c0 = calls();
  ASSERT_EQ(conv(2, x.data(), xn, xs, y.data(), yn, gapped, z.data(), zn, zs, st, dec), 0);
  // A dimension-1 stride of 40 against an extent of 20 fails the dense test, and 484 outputs * 9
  // exceeds 2 * 400, so y is copied too. Its 400 floats are the last request, after the kernel.
  EXPECT_EQ(calls() - c0, 2);
  EXPECT_EQ(vek_core_test_malloc_last_bytes(), 400 * 4);
  for (int nth : {1, 2}) {
    std::vector<float> w(4000, 5.0f);
    // The first failure hits the kernel block and the second the copy of y, when the kernel block
    // is already held and has to be released.
    vek_core_test_fail_malloc(nth, 0);
    EXPECT_EQ(conv(2, x.data(), xn, xs, y.data(), yn, gapped, w.data(), zn, zs, st, dec), -2001);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
    for (float v : w) EXPECT_EQ(v, 5.0f);
  }
  // Correlation: in place (2 * 400 > 9 * 4) whatever the strides.
  auto* corr = entry<pair::sd>(op::corr);
  // The start -2 is the lowest a kernel extent of 3 admits, and four outputs keep the work small
  // enough for the in-place rule.
  const int zn1[2] = {2, 2}, zs1[2] = {1, 2}, lag[2] = {-2, -2};
  c0 = calls();
  ASSERT_EQ(corr(2, x.data(), xn, xs, y.data(), yn, gapped, z.data(), zn1, zs1, lag, dec), 0);
  EXPECT_EQ(calls() - c0, 0);
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

}  // namespace
