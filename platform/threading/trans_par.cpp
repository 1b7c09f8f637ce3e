// The threading layer's share of matrix transposition: the out-of-place copy and transposition
// split into slices of lines, each slice handed to the kernel library's serial dispatcher on its
// own thread, and the square in-place transposition run by the library's per-thread body on every
// thread, with the lines and columns beyond the body's whole blocks exchanged here.
//
// Each element's arithmetic in the kernels does not depend on how the lines are grouped, so the
// slices leave B exactly as one serial call would; characters the serial path does not accept go
// to it unsplit, and it returns without writing.
//
// Should the loaded library not export its serial routine, B is still written: the copy runs here
// in one plain loop with the kernels' element rule, and the missing routine is reported through
// vek_serv_xerbla (position 0), so that the fault is seen rather than B left as it was.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/options.hpp"
#include "common/scalar.hpp"
#include "trans/kernel/default/trans.h"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

using u64 = std::uint64_t;

char letter(char c) { return vek::opt::fold(c); }

// Test control: the serial routines are asked for under names no library exports.
std::atomic<int> hide_serial{0};

void* serial_routine(const char* name) {
  if (hide_serial.load() == 0) return vek_core_kernel(name);
  return vek_core_kernel((std::string(name) + "_hidden").c_str());
}

// B := alpha*op(A) in the row-major view of the kernels (m lines of n elements), by the kernels'
// element rule: conjugated first when op conjugates; multiplied by alpha, except that a
// transposition with alpha one moves the (conjugated) elements unchanged.
template <class T>
void plain_copy(vek::opt::matop op, u64 m, u64 n, T alpha, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  const bool tr = vek::opt::transposes(op), cj = vek::opt::conjugates(op);
  const bool moves = tr && vek::is_one(alpha);
  for (u64 i = 0; i < m; ++i)
    for (u64 j = 0; j < n; ++j) {
      T x = a[i * lda + j * sa];
      if (cj) x = vek::conj(x);
      b[tr ? j * ldb + i * sb : i * ldb + j * sb] = moves ? x : vek::mul(alpha, x);
    }
}

template <class T>
void serial_missing(const char* seq_name, char ordering, char trans, u64 rows, u64 cols, T alpha, const T* a,
                    u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  const std::int64_t position = 0;
  vek_serv_xerbla(seq_name, &position, static_cast<int>(std::strlen(seq_name)));
  vek::opt::matop op;
  vek::opt::order ord;
  if (!vek::opt::decode_matop<vek::is_complex_v<T>>(trans, op) || !vek::opt::decode_order(ordering, ord)) return;
  const bool by_rows = ord == vek::opt::order::row;
  plain_copy(op, by_rows ? rows : cols, by_rows ? cols : rows, alpha, a, lda, sa, b, ldb, sb);
}

// Lines of one slice at the least, so that a thread has a share worth starting it for.
constexpr u64 min_lines_per_thread = 16;

template <class T>
using seq_fn = void(char, char, u64, u64, T, const T*, u64, u64, T*, u64, u64);

template <class T>
struct copy_job {
  seq_fn<T>* seq;
  char ordering, trans;
  u64 rows, cols;
  T alpha;
  const T* a;
  u64 lda, sa;
  T* b;
  u64 ldb, sb;
  u64 lines;      // lines of the kernel's row-major view: rows for 'R', cols for 'C'
  u64 b_advance;  // elements of B between consecutive lines
};

template <class T>
void copy_slice(void* arg, int t, int count) {
  const auto& j = *static_cast<const copy_job<T>*>(arg);
  const u64 per = (j.lines + static_cast<u64>(count) - 1) / static_cast<u64>(count);
  const u64 lo = std::min(j.lines, per * static_cast<u64>(t)), hi = std::min(j.lines, lo + per);
  if (lo >= hi) return;
  const bool by_rows = letter(j.ordering) == 'R';
  j.seq(j.ordering, j.trans, by_rows ? hi - lo : j.rows, by_rows ? j.cols : hi - lo, j.alpha, j.a + lo * j.lda,
        j.lda, j.sa, j.b + lo * j.b_advance, j.ldb, j.sb);
}

template <class T>
void omatcopy2_par(const char* seq_name, char ordering, char trans, u64 rows, u64 cols, T alpha, const T* a, u64 lda,
                   u64 sa, T* b, u64 ldb, u64 sb) {
  auto* seq = reinterpret_cast<seq_fn<T>*>(serial_routine(seq_name));
  if (!seq) {
    serial_missing(seq_name, ordering, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb);
    return;
  }
  const char o = letter(ordering), t = letter(trans);
  const bool valid = (o == 'R' || o == 'C') && (t == 'N' || t == 'T' || t == 'R' || t == 'C');
  if (!valid) {
    seq(ordering, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb);
    return;
  }
  const bool transposing = t == 'T' || t == 'C';
  copy_job<T> job{seq, ordering, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb,
                  o == 'R' ? rows : cols, transposing ? sb : ldb};
  const u64 most = std::max<u64>(1, job.lines / min_lines_per_thread);
  const int threads = static_cast<int>(std::min<u64>(static_cast<u64>(vek_thr_max_threads()), most));
  vek_thr_run(threads, &copy_slice<T>, &job);
}

template <class T>
using team_fn = void(u64, T*, u64, std::int32_t, std::int32_t);

template <class T>
struct square_job {
  team_fn<T>* team;
  u64 n;
  T* ab;
  u64 lda;
};

template <class T>
void square_slice(void* arg, int t, int count) {
  const auto& j = *static_cast<const square_job<T>*>(arg);
  j.team(j.n, j.ab, j.lda, t, count);
}

template <class T>
void swap_elements(T* ab, u64 i, u64 j, u64 lda) {
  T x;
  std::memcpy(&x, ab + i * lda + j, sizeof(T));
  std::memcpy(ab + i * lda + j, ab + j * lda + i, sizeof(T));
  std::memcpy(ab + j * lda + i, &x, sizeof(T));
}

// Nonzero: the whole n × n square has been transposed. The per-thread body covers the leading
// b·⌊n/b⌋ square (b elements in 64 bytes); the strips beyond it and the trailing corner are
// exchanged here after the threads have finished, elements moving as raw bits.
template <class T>
std::int32_t square_t_par(u64 n, T* ab, u64 lda, team_fn<T>* team) {
  if (!team || !ab) return 0;
  constexpr u64 b = 64 / sizeof(T);
  const u64 nb = n / b, m = nb * b;
  const int threads = static_cast<int>(std::clamp<u64>(nb / 2, 1, static_cast<u64>(vek_thr_max_threads())));
  square_job<T> job{team, n, ab, lda};
  vek_thr_run(threads, &square_slice<T>, &job);
  for (u64 i = 0; i < m; ++i)
    for (u64 j = m; j < n; ++j) swap_elements(ab, i, j, lda);
  for (u64 r = m; r + 1 < n; ++r)
    for (u64 c = r + 1; c < n; ++c) swap_elements(ab, r, c, lda);
  return 1;
}

}  // namespace

CORE_API void vek_core_test_hide_trans_serial(int hide) { hide_serial.store(hide); }

#define VEK_TRANS_PAR(x, T)                                                                                  \
  CORE_API void vek_trans_vek_##x##omatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,    \
                                                 T alpha, const T* a, uint64_t lda, uint64_t stridea, T* b,  \
                                                 uint64_t ldb, uint64_t strideb) {                           \
    omatcopy2_par<T>("vek_trans_qj_vek_" #x "omatcopy2_seq", ordering, trans, rows, cols, alpha, a, lda,     \
                     stridea, b, ldb, strideb);                                                              \
  }                                                                                                          \
  CORE_API int32_t vek_trans_vek_##x##imatcopy_square_t_par(uint64_t n, T* ab, uint64_t lda,                 \
                                                            void (*team)(uint64_t, T*, uint64_t, int32_t,    \
                                                                         int32_t)) {                         \
    return square_t_par<T>(n, ab, lda, team);                                                                \
  }

VEK_TRANS_PAR(s, float)
VEK_TRANS_PAR(d, double)
VEK_TRANS_PAR(c, vek_complex8)
VEK_TRANS_PAR(z, vek_complex16)
