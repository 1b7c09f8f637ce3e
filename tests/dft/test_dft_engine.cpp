// The complex engine's data movement and drivers, bit for bit: gathers and scatters, row block
// copies, strided copies and scalings against their index definitions (arrays end at a PROT_NONE
// page, so a read past the end faults); a fake 1-D function (invertible, position-dependent,
// logging its calls, failing on a chosen call) through the drivers, batched copies and 2-D passes:
// each transform gets exactly its elements, sentinels stay, the first failure stops the run and
// leaves its block unwritten; the length-2 and length-4 codelets exactly.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;

// Memory whose last byte is followed by an inaccessible page.
class fenced {
 public:
  // Maps whole pages plus one fence page and places the buffer as close below the fence as the
  // requested alignment allows, so an access past the fence faults at once instead of reading
  // neighbouring heap memory.
  fenced(size_t bytes, size_t align_offset) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t need = bytes + align_offset + 64;
    // Rounds up to whole pages, then adds the fence page: with 4096-byte pages, a need of 100
    // gives a span of 8192, of which the first 4096 bytes are usable.
    span_ = (need + page - 1) / page * page + page;
    base_ = static_cast<unsigned char*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + span_ - page, page, PROT_NONE);
    // End exactly at the fence; then step back to the requested alignment modulo 16.
    uintptr_t end = reinterpret_cast<uintptr_t>(base_ + span_ - page);
    // The fence is 16-byte aligned, so the start modulo 16 equals align_offset. With bytes = 24
    // and offset 8, this rounds end - 24 down to end - 32, and adding 8 gives end - 24, which
    // touches the fence exactly.
    uintptr_t start = (end - bytes) & ~uintptr_t{15};
    start += align_offset;
    // Adding the offset can push the buffer over the fence: bytes = 16 with offset 8 gives end -
    // 8, so it moves back to end - 24. The slack before the fence is always under 16 bytes.
    if (start + bytes > end) start -= 16;
    data_ = reinterpret_cast<unsigned char*>(start);
    // Fills everything below the fence, not just the buffer, with a known byte. The gap checks
    // below rely on blocks starting out with this pattern.
    std::memset(base_, 0x5a, span_ - page);
  }
  // Unmaps the full span, including the fence page; pointers obtained from as() end with the
  // object.
  ~fenced() { munmap(base_, span_); }
  template <class T> T* as() { return reinterpret_cast<T*>(data_); }

 private:
  unsigned char* base_;
  unsigned char* data_;
  size_t span_;
};

struct z {
  uint64_t re, im;
  bool operator==(const z& o) const { return re == o.re && im == o.im; }
};

TEST(Movement, GatherScatterAgainstTheIndexDefinition) {
  auto gz = VEK_FN(vek_dft_qj_gather_z_z);
  auto sz = VEK_FN(vek_dft_qj_scatter_z_z);
  auto gc = VEK_FN(vek_dft_qj_gather_c_c);
  auto sc = VEK_FN(vek_dft_qj_scatter_c_c);
  // Zero must move nothing; the other counts cover the small lengths one by one and both sides of
  // 32.
  std::vector<i64> counts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33};
  for (i64 rows = 1; rows <= 17; ++rows)
    for (i64 count : counts)
      for (size_t off : {0, 4, 8, 12}) {
        for (bool dbl : {true, false}) {
          const i64 E = dbl ? 16 : 8;
          struct shape {
            i64 stride, dist, step;
          };
          // In order: sequences interleaved element by element; contiguous sequences with gaps of
          // two elements in the data and one in the block; all sequences on the same elements; and
          // a negative stride that walks down from the base pointer.
          const shape shapes[] = {{rows, 1, count}, {1, count + 2, count + 1}, {3, 0, count}, {-2, 1, count}};
          for (const shape& sh : shapes) {
            // Lowest index reached relative to the base pointer, and below it one past the
            // highest. For rows = 3, count = 4, stride -2, distance 1, lo = -6 and hi = 3, so nine
            // elements are allocated. With count 0 the range may only come out larger than needed.
            const i64 lo = std::min<i64>(0, std::min<i64>(sh.stride * (count - 1), 0) + std::min<i64>(sh.dist * (rows - 1), 0));
            const i64 hi = std::max<i64>(0, sh.stride * std::max<i64>(count - 1, 0)) + std::max<i64>(0, sh.dist * (rows - 1)) + 1;
            const i64 data_elems = hi - lo;
            // The extra element after the last row gives that row a gap cell to check when step
            // exceeds count.
            const i64 block_elems = (rows - 1) * sh.step + count + 1;
            fenced data(static_cast<size_t>(data_elems * E), off);
            fenced block(static_cast<size_t>(block_elems * E), off);
            // Shifts the base so that logical index lo falls on the first allocated element;
            // negative indices from d0 then stay inside the buffer.
            unsigned char* d0 = data.as<unsigned char>() - lo * E;
            // 7 is odd, so the bytes repeat only after 256 and neighbouring elements differ; a
            // copy from the element next door is noticed.
            for (i64 i = 0; i < data_elems * E; ++i) data.as<unsigned char>()[i] = static_cast<unsigned char>(i * 7 + 1);
            std::vector<unsigned char> before(block.as<unsigned char>(), block.as<unsigned char>() + block_elems * E);
            if (dbl) gz(count, rows, block.as<void>(), sh.step, d0, sh.stride, sh.dist);
            else gc(count, rows, block.as<void>(), sh.step, d0, sh.stride, sh.dist);
            // Row r of the block starts at r * step, and its element k comes from data index r *
            // dist + k * stride.
            for (i64 r = 0; r < rows; ++r)
              for (i64 k = 0; k < count; ++k)
                ASSERT_EQ(0, std::memcmp(block.as<unsigned char>() + (r * sh.step + k) * E, d0 + (r * sh.dist + k * sh.stride) * E, E))
                    << rows << " " << count << " " << off;
            // Gaps in the block stay.
            for (i64 r = 0; r < rows; ++r)
              for (i64 k = count; k < sh.step && r * sh.step + k < block_elems; ++k)
                ASSERT_EQ(0, std::memcmp(block.as<unsigned char>() + (r * sh.step + k) * E, before.data() + (r * sh.step + k) * E, E));
            // Scatter of a changed block writes exactly the mapped elements (distance 0 maps many
            // sequences on one: skipped).
            if (sh.dist == 0 && rows > 1) continue;
            std::vector<unsigned char> dbefore(data.as<unsigned char>(), data.as<unsigned char>() + data_elems * E);
            // Flips every bit, so each element the scatter writes differs from what the data held
            // before. Without this, a scatter that did nothing would pass, because the block still
            // equals the gathered data.
            for (i64 i = 0; i < block_elems * E; ++i) block.as<unsigned char>()[i] ^= 0xff;
            if (dbl) sz(count, rows, block.as<void>(), sh.step, d0, sh.stride, sh.dist);
            else sc(count, rows, block.as<void>(), sh.step, d0, sh.stride, sh.dist);
            // One flag per allocated element, indexed from lo because logical indices may be
            // negative.
            std::vector<char> hit(static_cast<size_t>(data_elems), 0);
            for (i64 r = 0; r < rows; ++r)
              for (i64 k = 0; k < count; ++k) {
                const i64 at = r * sh.dist + k * sh.stride;
                hit[static_cast<size_t>(at - lo)] = 1;
                // With stride -2 and distance 1, several block cells share one data element: r =
                // 2, k = 1 and r = 0, k = 0 both map to index 0. They were gathered from the same
                // place and flipped alike, so the order of the writes does not affect this check.
                ASSERT_EQ(0, std::memcmp(d0 + at * E, block.as<unsigned char>() + (r * sh.step + k) * E, E));
              }
            // Elements the mapping never names must still hold their bytes from before the
            // scatter, which exposes writes into the gaps between sequences.
            for (i64 i = 0; i < data_elems; ++i)
              if (!hit[static_cast<size_t>(i)]) ASSERT_EQ(0, std::memcmp(data.as<unsigned char>() + i * E, dbefore.data() + i * E, E));
          }
        }
      }
}

// Runs each pair of kernels on identical copies of data and block, and compares both arrays
// afterwards. Since the side that was only read is compared too, the same code serves the copies
// into the block and the copies back.
TEST(Movement, RowBlockKernelsEqualTheGeneralCopies) {
  struct kernel {
    const char* aligned;
    const char* general;
    i64 rows, bytes;
    bool back;
  };
  const kernel ks[] = {
      {"vek_dft_qj_dft_row_ccopy_16_r_mod8", "vek_dft_qj_dft_row_ccopy_16", 16, 8, false},
      {"vek_dft_qj_dft_row_ccopy_8_r_mod8", "vek_dft_qj_dft_row_ccopy_8", 8, 8, false},
      {"vek_dft_qj_dft_row_ccopy_back_16_rout_mod8", "vek_dft_qj_dft_row_ccopy_back_16", 16, 8, true},
      {"vek_dft_qj_dft_row_ccopy_back_8_rout_mod8", "vek_dft_qj_dft_row_ccopy_back_8", 8, 8, true},
      {"vek_dft_qj_dft_row_zcopy_8_r_mod8", "vek_dft_qj_dft_row_zcopy_8", 8, 16, false},
      {"vek_dft_qj_dft_row_zcopy_4_r_mod8", "vek_dft_qj_dft_row_zcopy_4", 4, 16, false},
      {"vek_dft_qj_dft_row_zcopy_back_8_rout_mod8", "vek_dft_qj_dft_row_zcopy_back_8", 8, 16, true},
      {"vek_dft_qj_dft_row_zcopy_back_4_rout_mod8", "vek_dft_qj_dft_row_zcopy_back_4", 4, 16, true},
  };
  using fn = void (*)(void*, const i64*, const i64*, void*);
  for (const kernel& k : ks) {
    auto a = reinterpret_cast<fn>(vt::kernel_or_die(k.aligned));
    auto g = reinterpret_cast<fn>(vt::kernel_or_die(k.general));
    for (i64 count : {0, 1, 2, 3, 4, 5, 6, 9, 10, 17})
      for (i64 stride : {k.rows, k.rows + 1, k.rows + 2})
        for (size_t off : {0, 8}) {
          // Stride separates the starts of consecutive groups of rows elements: rows = 8, count =
          // 3, stride 9 gives 2 * 9 + 8 = 26. For count 0 the formula is not positive, so it is
          // raised to one element.
          const i64 data_elems = std::max<i64>(1, (count - 1) * stride + k.rows);
          fenced d1(static_cast<size_t>(data_elems * k.bytes), off), d2(static_cast<size_t>(data_elems * k.bytes), off);
          // The 16 extra bytes keep the block from being empty when count is 0.
          fenced b1(static_cast<size_t>(k.rows * count * k.bytes + 16), 0), b2(static_cast<size_t>(k.rows * count * k.bytes + 16), 0);
          for (i64 i = 0; i < data_elems * k.bytes; ++i) d1.as<unsigned char>()[i] = d2.as<unsigned char>()[i] = static_cast<unsigned char>(i * 13);
          // Uses a different pattern from the data, so the comparison after the call can tell
          // which side was copied to the other.
          for (i64 i = 0; i < k.rows * count * k.bytes; ++i) b1.as<unsigned char>()[i] = b2.as<unsigned char>()[i] = static_cast<unsigned char>(i * 5 + 3);
          a(d1.as<void>(), &stride, &count, b1.as<void>());
          g(d2.as<void>(), &stride, &count, b2.as<void>());
          // Covers the whole data range, so for strides larger than rows the elements between
          // groups are compared as well.
          EXPECT_EQ(0, std::memcmp(d1.as<void>(), d2.as<void>(), static_cast<size_t>(data_elems * k.bytes))) << k.aligned;
          // Equality of the two kernels alone would accept a shared mistake, so the mapping is
          // checked separately: with count = 3 and stride 9, row 2 of group 1 sits at block index
          // 7 and data index 11.
          EXPECT_EQ(0, std::memcmp(b1.as<void>(), b2.as<void>(), static_cast<size_t>(k.rows * count * k.bytes))) << k.aligned;
          // And the mapping itself.
          for (i64 r = 0; r < k.rows; ++r)
            for (i64 p = 0; p < count; ++p)
              ASSERT_EQ(0, std::memcmp(b1.as<unsigned char>() + (r * count + p) * k.bytes, d1.as<unsigned char>() + (p * stride + r) * k.bytes, k.bytes));
        }
  }
}

TEST(Movement, CopiesAndScalings) {
  auto zcopy = VEK_FN(vek_dft_qj_dft_zcopy);
  auto ccopy = VEK_FN(vek_dft_qj_dft_ccopy);
  auto zdscal = VEK_FN(vek_dft_qj_dft_zdscal);
  auto csscal = VEK_FN(vek_dft_qj_dft_csscal);
  auto sscal = VEK_FN(vek_dft_qj_dft_sscal);
  // A negative increment walks down from the pointer given.
  std::vector<std::complex<double>> x(10), y(10, {9, 9});
  // The negative zero shows whether the copy keeps the sign bit; comparing values cannot, because
  // -0.0 == 0.0.
  for (int i = 0; i < 10; ++i) x[i] = {1.0 * i, -0.0};
  const i64 n = 3, m1 = -1, two = 2, zero = 0;
  // Reads x[5], x[4], x[3] into y[0], y[2], y[4]. Reference BLAS would instead start a negative
  // increment at the far end of the vector.
  zcopy(&n, x.data() + 5, &m1, y.data(), &two);
  EXPECT_EQ(y[0], x[5]);
  EXPECT_EQ(y[2], x[4]);
  EXPECT_EQ(y[4], x[3]);
  EXPECT_EQ(y[1], std::complex<double>(9, 9));
  EXPECT_TRUE(std::signbit(y[0].imag()));
  std::vector<std::complex<double>> before = y;
  zcopy(&n, x.data(), &zero, y.data(), &two);  // increment 0: nothing
  EXPECT_TRUE(y == before);
  std::vector<std::complex<float>> xs(8, {1.5f, 2.5f}), ys(8);
  const i64 eight = 8, one = 1;
  ccopy(&eight, xs.data(), &one, ys.data(), &one);
  EXPECT_TRUE(xs == ys);
  // Scaling by 1 still multiplies; increment 0 scales the first element n times.
  std::vector<std::complex<double>> s = {{2, 3}, {4, 5}};
  const double half = 0.5;
  // Three multiplications by 0.5 hit the same element: 2 * 0.125 = 0.25 and 3 * 0.125 = 0.375. The
  // second element must stay.
  zdscal(&n, &half, s.data(), &zero);
  EXPECT_EQ(s[0], std::complex<double>(0.25, 0.375));
  EXPECT_EQ(s[1], std::complex<double>(4, 5));
  const float q = 0.25f;
  std::vector<std::complex<float>> cs = {{4, 8}, {12, 16}, {1, 1}};
  const i64 n2 = 2;
  // Only two of the three elements are scaled; the last one guards against running over.
  csscal(&n2, &q, cs.data(), &one);
  EXPECT_EQ(cs[0], std::complex<float>(1, 2));
  EXPECT_EQ(cs[1], std::complex<float>(3, 4));
  EXPECT_EQ(cs[2], std::complex<float>(1, 1));
  // Lengths on both sides of 8 and 16, at four alignments. The products are exact in float, so
  // equality is the right comparison.
  for (i64 len : {7, 8, 9, 15, 16, 17})
    for (size_t off : {0, 4, 8, 12}) {
      fenced f(static_cast<size_t>(len * 4), off);
      for (i64 i = 0; i < len; ++i) f.as<float>()[i] = static_cast<float>(i) + 0.5f;
      const float a = 3.0f;
      sscal(&len, &a, f.as<float>(), &one);
      for (i64 i = 0; i < len; ++i) ASSERT_EQ(f.as<float>()[i], (static_cast<float>(i) + 0.5f) * 3.0f);
    }
}

TEST(Movement, SplitGatherScatter) {
  auto g = VEK_FN(vek_dft_qj_gather_dd_dd);
  auto s = VEK_FN(vek_dft_qj_scatter_dd_dd);
  std::vector<double> re(40), im(40), bre(8, -1), bim(8, -1);
  for (int i = 0; i < 40; ++i) re[i] = i, im[i] = 100 + i;
  // Three elements from each of two sequences, at data indices 0 to 2 and 10 to 12, go to block
  // rows that start 4 apart. Cells 3 and 7 are gaps and keep their -1.
  g(3, 2, bre.data(), bim.data(), 4, re.data(), im.data(), 1, 10);
  const double want_re[8] = {0, 1, 2, -1, 10, 11, 12, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bre[i], want_re[i]);
  // A negative expected real part marks a gap cell; the imaginary data is the real data plus 100.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bim[i], want_re[i] < 0 ? -1 : want_re[i] + 100);
  // Also turns the gap cells into 999, so a scatter that copied the gap would overwrite re[3],
  // which must stay 3. Element re[12] comes from block cell 6 and becomes 1012.
  for (auto& v : bre) v += 1000;
  s(3, 2, bre.data(), bim.data(), 4, re.data(), im.data(), 1, 10);
  EXPECT_EQ(re[0], 1000);
  EXPECT_EQ(re[12], 1012);
  EXPECT_EQ(re[3], 3);
}

// ---- the fake 1-D function ----
// y[k] = x[k] * (k + 1) + call index * 0.0 ... made position-dependent and invertible: element k
// becomes (re + k + 1, im - 2k) and the call is logged with the first element it saw.
struct fake_log {
  std::vector<double> first;
  int calls = 0;
  int fail_at = -1;  // call index that fails with 77
};
// The fake function finds its log here, so a test must point this at a live log before calling a
// driver.
fake_log* fake_state = nullptr;

int32_t fake_1d(void* in, void* out, dft_node* node, void*) {
  // The counter advances before the failure check, so a failing call is counted too: a run that
  // stops at call index 2 leaves calls at 3.
  const int call = fake_state->calls++;
  auto* x = static_cast<std::complex<double>*>(in);
  auto* y = static_cast<std::complex<double>*>(out);
  fake_state->first.push_back(x[0].real());
  // Returns before writing any output, so whatever the caller finds in out is what was there
  // before.
  if (call == fake_state->fail_at) return 77;
  // Each output depends only on the input at the same index, so in and out may be the same array.
  // Passing wrong elements, or the right ones in the wrong order, changes the result.
  for (i64 k = 0; k < node->length; ++k) y[k] = {x[k].real() + static_cast<double>(k) + 1, x[k].imag() - 2.0 * k};
  return 0;
}

// A committed-looking chain built by hand: lengths and strides per dimension.
struct chain {
  std::vector<dft_node> nodes;
  // The vector gets its final size before any next pointer is taken; growing it later, or copying
  // the chain, would leave those pointers aimed at the wrong storage.
  chain(const std::vector<i64>& n, const std::vector<i64>& is, const std::vector<i64>& os, i64 idist, i64 odist) : nodes(n.size()) {
    i64 total = 1;
    for (i64 v : n) total *= v;
    for (size_t d = 0; d < n.size(); ++d) {
      dft_node& q = nodes[d];
      std::memset(&q, 0, sizeof q);
      q.length = n[d];
      q.input_stride = is[d];
      q.output_stride = os[d];
      q.input_distance = idist;
      q.output_distance = odist;
      // Counts the dimensions from this node to the end of the chain: three lengths give 3, 2, 1.
      // The total length, in contrast, is the full product in every node.
      q.committed_rank = static_cast<int32_t>(n.size() - d);
      q.total_length = total;
      q.complex_storage = 39;
      q.ordering = 48;
      q.z1d_forward = q.z1d_backward = fake_1d;
      q.next = d + 1 < n.size() ? &nodes[d + 1] : nullptr;
    }
  }
  dft_node* head() { return &nodes[0]; }
};

// Expected result of the fake function applied along every dimension, for one transform.
void model_apply(std::vector<std::complex<double>>& data, i64 base, const std::vector<i64>& n, const std::vector<i64>& s,
                 size_t d_limit = 99) {
  const size_t r = n.size();
  // The fake function only adds offsets, so the order of dimensions does not matter. For lengths 4
  // and 5, element (1, 2) gains 2 + 3 = 5 in the real part and loses 2 + 4 = 6 in the imaginary
  // part.
  for (size_t d = 0; d < r && d < d_limit; ++d) {
    // every line along d
    std::vector<i64> idx(r, 0);
    for (;;) {
      if (idx[d] == 0) {
        i64 off = base;
        for (size_t e = 0; e < r; ++e) off += idx[e] * s[e];
        for (i64 k = 0; k < n[d]; ++k) {
          auto& v = data[static_cast<size_t>(off + k * s[d])];
          v = {v.real() + static_cast<double>(k) + 1, v.imag() - 2.0 * k};
        }
      }
      // Advances the indices of the other dimensions like an odometer, carrying on overflow. When
      // all have wrapped, e reaches r and the dimension is done; for rank 1 that happens after a
      // single line.
      size_t e = 0;
      for (; e < r; ++e) {
        if (e == d) continue;
        if (++idx[e] < n[e]) break;
        idx[e] = 0;
      }
      if (e == r) break;
    }
  }
}

TEST(Drivers, FakeFunctionThroughEveryPath) {
  vt::NoLeakedBlocks leaks;
  auto fwd = VEK_FN(vek_dft_qj_xzforward);
  auto fwd_out = VEK_FN(vek_dft_qj_xzforward_out);
  struct row {
    std::vector<i64> n, s;
    i64 howmany, dist;
  };
  // Covers a count of zero, contiguous and interleaved batches, length 1, gaps between elements, a
  // first dimension with the larger stride, and ranks up to 8.
  const std::vector<row> rows = {
      {{8}, {1}, 0, 8},  {{8}, {1}, 7, 8},        {{8}, {9}, 9, 1},         {{5}, {9}, 9, 1},      {{6}, {3}, 4, 20},
      {{1}, {1}, 3, 1},  {{4, 5}, {1, 4}, 1, 0},   {{4, 5}, {5, 1}, 2, 20},  {{4, 5}, {3, 12}, 3, 1}, {{2, 3, 4}, {1, 2, 6}, 1, 0},
      {{2, 3, 4}, {1, 3, 9}, 2, 50}, {{3, 2, 2, 2}, {1, 3, 6, 12}, 1, 0},
      {{2, 2, 2, 2, 2, 2, 2, 2}, {1, 2, 4, 8, 16, 32, 64, 128}, 1, 0},
  };
  for (const row& r : rows) {
    for (bool out_of_place : {false, true}) {
      // Packs the case into one number: rank 2, two transforms, out of place reads 221.
      SCOPED_TRACE(r.n.size() * 100 + r.howmany * 10 + out_of_place);
      i64 span = 1;
      // Index of the last element of one transform plus one; the size below adds the batch offsets
      // and four spare elements. Length 6, stride 3, four transforms at distance 20 give 16 + 60 +
      // 4 = 80.
      for (size_t d = 0; d < r.n.size(); ++d) span += (r.n[d] - 1) * r.s[d];
      const i64 size = span + std::max<i64>(0, r.howmany - 1) * r.dist + 4;
      std::vector<std::complex<double>> x(static_cast<size_t>(size)), y(static_cast<size_t>(size), {-7, -7});
      // Multiples of 1000 and 0.5 stay exact under the fake function's additions, so results can
      // be compared for equality.
      for (i64 i = 0; i < size; ++i) x[i] = {1000.0 * i, 0.5 * i};
      auto want = x;
      chain c(r.n, r.s, r.s, r.dist, r.dist);
      fake_log log;
      fake_state = &log;
      int32_t s;
      if (!out_of_place) s = fwd(c.head(), x.data(), r.howmany, nullptr);
      else s = fwd_out(c.head(), x.data(), y.data(), r.howmany, nullptr);
      ASSERT_EQ(s, 0);
      for (i64 t = 0; t < r.howmany; ++t) model_apply(want, t * r.dist, r.n, r.s);
      const auto& got = out_of_place ? y : x;
      // Every transformed element equals the model; elements no transform touches keep their
      // value (in place) or stay unwritten (out of place).
      std::vector<char> touched(static_cast<size_t>(size), 0);
      // Walks every index tuple of each transform to mark the elements it owns; with no transforms
      // nothing is marked.
      for (i64 t = 0; t < r.howmany; ++t) {
        std::vector<i64> idx(r.n.size(), 0);
        for (;;) {
          i64 off = t * r.dist;
          for (size_t d = 0; d < idx.size(); ++d) off += idx[d] * r.s[d];
          touched[static_cast<size_t>(off)] = 1;
          size_t d = 0;
          for (; d < idx.size(); ++d) {
            if (++idx[d] < r.n[d]) break;
            idx[d] = 0;
          }
          if (d == idx.size()) break;
        }
      }
      for (i64 i = 0; i < size; ++i) {
        if (touched[i]) ASSERT_EQ(got[i], want[i]) << i;
        else ASSERT_EQ(got[i], out_of_place ? std::complex<double>(-7, -7) : x[i]) << i;
      }
      // Samples the input to see that an out-of-place run left it alone; the spare elements
      // guarantee that index 1 exists.
      if (out_of_place) EXPECT_EQ(x[1], std::complex<double>(1000, 0.5));
    }
  }
}

TEST(Drivers, FirstFailureStopsAndLeavesItsBlockUnwritten) {
  auto copy = VEK_FN(vek_dft_qj_xzdft1d_copy);
  // The failures fall on the first row, inside the block of four, on the second row of the block
  // of two, and on the final single row.
  for (int fail_at : {0, 2, 5, 6}) {
    // 7 rows of 4, element stride 7 with distance 1 (interleaved element by element), e = 2:
    // blocks of 4, 2, 1 rows.
    std::vector<std::complex<double>> x(28);
    for (int i = 0; i < 28; ++i) x[i] = {1.0 * i, 0};
    auto before = x;
    chain c({4}, {7}, {7}, 1, 1);
    fake_log log;
    log.fail_at = fail_at;
    fake_state = &log;
    const int32_t s = copy(x.data(), 7, fake_1d, c.head(), 7, 1, 2, nullptr);
    EXPECT_EQ(s, 77);
    // Maps the failing call to the first row of its block. For fail_at = 5, row 4 was already
    // transformed, but its block covers rows 4 and 5 and is written back as a unit, so both must
    // keep their old values.
    const int block_start = fail_at < 4 ? 0 : (fail_at < 6 ? 4 : 6);
    EXPECT_EQ(log.calls, fail_at + 1) << "the run stops at the first failure";
    for (int row = 0; row < 7; ++row)
      for (int k = 0; k < 4; ++k) {
        const auto v = x[static_cast<size_t>(row + 7 * k)];
        if (row < block_start) EXPECT_EQ(v, std::complex<double>(before[row + 7 * k].real() + k + 1, -2.0 * k));
        else EXPECT_EQ(v, before[static_cast<size_t>(row + 7 * k)]) << "failed block written back";
      }
  }
  // Strided rank-1 in place: a failing row is not scattered.
  auto fwd = VEK_FN(vek_dft_qj_xzforward);
  std::vector<std::complex<double>> x(30);
  for (int i = 0; i < 30; ++i) x[i] = {1.0 * i, 1};
  auto before = x;
  chain c({5}, {3}, {3}, 15, 15);
  fake_log log;
  log.fail_at = 1;
  // Needed again, because the logs used in the loop above no longer exist.
  fake_state = &log;
  EXPECT_EQ(fwd(c.head(), x.data(), 2, nullptr), 77);
  // The second transform owns indices 15 to 27 in steps of 3; the check spans the entire second
  // half, gaps included.
  for (int i = 15; i < 30; ++i) EXPECT_EQ(x[i], before[i]);
}

TEST(Drivers, SplitRankTwoIsRefused) {
  chain c({4, 4}, {1, 4}, {1, 4}, 0, 0);
  // Only the head node is changed; the input is then passed as a pair of pointers to separate real
  // and imaginary arrays.
  c.head()->complex_storage = 42;
  double re[16], im[16];
  double* pair[2] = {re, im};
  EXPECT_EQ(VEK_FN(vek_dft_qj_xzforward)(c.head(), pair, 1, nullptr), 6);
}

// ---- codelets ----
TEST(Codelets, LengthTwoAndFourExactly) {
  auto f4 = VEK_FN(vek_dft_qj_xc_f4_1df);
  auto b4 = VEK_FN(vek_dft_qj_xc_f4_1db);
  auto f2 = VEK_FN(vek_dft_qj_xc_f2_1df);
  dft_node n;
  std::memset(&n, 0, sizeof n);
  // The memset leaves the scales at 0, which would wipe out the results, so they are set to 1
  // before the unscaled checks.
  n.forward_scale_f = n.backward_scale_f = 1.0f;
  using C = std::complex<float>;
  // An impulse at index 1 brings out the roots of unity themselves: 1, -i, -1, i forward, and
  // their conjugates backward.
  C imp1[4] = {{0, 0}, {1, 0}, {0, 0}, {0, 0}}, out[4];
  f4(imp1, out, &n, nullptr);
  const C want_f[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], want_f[i]);
  b4(imp1, out, &n, nullptr);
  const C want_b[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], want_b[i]);
  C imp0[4] = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
  f4(imp0, imp0, &n, nullptr);  // in place
  for (int i = 0; i < 4; ++i) EXPECT_EQ(imp0[i], C(1, 0));
  // Random data against the stated order of operations.
  vt::Rng rng(2);
  C x[4];
  for (auto& v : x) v = {static_cast<float>(rng.uniform()), static_cast<float>(rng.uniform())};
  n.backward_scale_f = 0.25f;
  b4(x, out, &n, nullptr);
  C s[4];
  for (int i = 0; i < 4; ++i) s[i] = {x[i].real() * 0.25f, x[i].imag() * 0.25f};
  // Float addition is not associative, so the exact comparison also fixes the pairing: 0 with 2
  // and 1 with 3 first, then the two halves.
  const C t1 = s[0] + s[2], t2 = s[0] - s[2], t3 = s[1] + s[3], t4 = s[1] - s[3];
  EXPECT_EQ(out[0], t1 + t3);
  EXPECT_EQ(out[2], t1 - t3);
  // This is t2 + i * t4 written out, since i * (a + bi) = -b + ai; output 3 takes the opposite
  // sign.
  EXPECT_EQ(out[1], C(t2.real() - t4.imag(), t2.imag() + t4.real()));
  EXPECT_EQ(out[3], C(t2.real() + t4.imag(), t2.imag() - t4.real()));
  // A NaN scale must reach the outputs, which shows that the length-2 codelet really multiplies by
  // the forward scale.
  n.forward_scale_f = std::nanf("");
  C two[2] = {{1, 2}, {3, 4}};
  f2(two, two, &n, nullptr);
  EXPECT_TRUE(std::isnan(two[0].real()) && std::isnan(two[1].imag()));
  // Replaces the NaN, which would otherwise spoil the sum and difference checked next: (1, 2) and
  // (3, 5) give (4, 7) and (-2, -3).
  n.forward_scale_f = 1.0f;
  C pair[2] = {{1, 2}, {3, 5}};
  f2(pair, pair, &n, nullptr);
  EXPECT_EQ(pair[0], C(4, 7));
  EXPECT_EQ(pair[1], C(-2, -3));
}

}  // namespace
