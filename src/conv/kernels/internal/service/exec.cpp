// Executing a task: the status test, the commit, the defaults of strides, start positions and
// decimation steps, one entry chosen by the dispatch table, its status stored as the task's.
//
// A task whose rank passes the inline arrays' seven entries, or that was created without one of
// its shape arrays, cannot run: execution answers -2301 or -5 before computing any default and
// stores it as the status.
#include <cstdint>

#include "conv/kernels/internal/service/conv_task.hpp"
#include "conv/kernels/internal/service/dispatch.hpp"

using namespace vek::conv;

extern "C" {
// Token pasting builds the names: pair `cc` with op `conv` declares
// vek_conv_qj_ccdirect_1d_conv_de. The parameter list has to stay identical to `entry_1d` below,
// because the tables store these functions without a cast.
#define VEK_CONV_DE_DECL(pair, op)                                                                      \
  int vek_conv_qj_##pair##direct_1d_##op##_de(const void* x, int xstride, const void* y, int ystride, void* z, \
                                               int zstride, int xshape, int yshape, int start, int zshape,    \
                                               int decimation);
VEK_CONV_DE_DECL(cc, conv)
VEK_CONV_DE_DECL(cc, corr)
VEK_CONV_DE_DECL(cz, conv)
VEK_CONV_DE_DECL(cz, corr)
VEK_CONV_DE_DECL(dd, conv)
VEK_CONV_DE_DECL(dd, corr)
VEK_CONV_DE_DECL(sd, conv)
VEK_CONV_DE_DECL(sd, corr)
VEK_CONV_DE_DECL(ss, conv)
VEK_CONV_DE_DECL(ss, corr)
VEK_CONV_DE_DECL(zz, conv)
VEK_CONV_DE_DECL(zz, corr)
#define VEK_CONV_FFT_DECL(pair, op)                                                                     \
  int vek_conv_qj_##pair##fft_1d_##op##_de(const void* x, int xstride, const void* y, int ystride, void* z, \
                                           int zstride, int xshape, int yshape, int start, int zshape,     \
                                           int decimation);
VEK_CONV_FFT_DECL(cc, conv)
VEK_CONV_FFT_DECL(cc, corr)
VEK_CONV_FFT_DECL(cz, conv)
VEK_CONV_FFT_DECL(cz, corr)
VEK_CONV_FFT_DECL(dd, conv)
VEK_CONV_FFT_DECL(dd, corr)
VEK_CONV_FFT_DECL(sd, conv)
VEK_CONV_FFT_DECL(sd, corr)
VEK_CONV_FFT_DECL(ss, conv)
VEK_CONV_FFT_DECL(ss, corr)
VEK_CONV_FFT_DECL(zz, conv)
VEK_CONV_FFT_DECL(zz, corr)
#undef VEK_CONV_FFT_DECL
#undef VEK_CONV_DE_DECL
#define VEK_CONV_ALL_DECL(pair, op)                                                                          \
  int vek_conv_qj_##pair##direct_all_##op##_de(int rank, const void* x, const int* xshape, const int* xstride,  \
                                               const void* y, const int* yshape, const int* ystride, void* z,  \
                                               const int* zshape, const int* zstride, const int* start,        \
                                               const int* decimation);
VEK_CONV_ALL_DECL(cc, conv)
VEK_CONV_ALL_DECL(cc, corr)
VEK_CONV_ALL_DECL(cz, conv)
VEK_CONV_ALL_DECL(cz, corr)
VEK_CONV_ALL_DECL(dd, conv)
VEK_CONV_ALL_DECL(dd, corr)
VEK_CONV_ALL_DECL(sd, conv)
VEK_CONV_ALL_DECL(sd, corr)
VEK_CONV_ALL_DECL(ss, conv)
VEK_CONV_ALL_DECL(ss, corr)
VEK_CONV_ALL_DECL(zz, conv)
VEK_CONV_ALL_DECL(zz, corr)
#define VEK_CONV_FFT_ALL_DECL(pair, op)                                                                      \
  int vek_conv_qj_##pair##fft_all_##op##_de(int rank, const void* x, const int* xshape, const int* xstride,     \
                                            const void* y, const int* yshape, const int* ystride, void* z,     \
                                            const int* zshape, const int* zstride, const int* start,           \
                                            const int* decimation);
VEK_CONV_FFT_ALL_DECL(cc, conv)
VEK_CONV_FFT_ALL_DECL(cc, corr)
VEK_CONV_FFT_ALL_DECL(cz, conv)
VEK_CONV_FFT_ALL_DECL(cz, corr)
VEK_CONV_FFT_ALL_DECL(dd, conv)
VEK_CONV_FFT_ALL_DECL(dd, corr)
VEK_CONV_FFT_ALL_DECL(sd, conv)
VEK_CONV_FFT_ALL_DECL(sd, corr)
VEK_CONV_FFT_ALL_DECL(ss, conv)
VEK_CONV_FFT_ALL_DECL(ss, corr)
VEK_CONV_FFT_ALL_DECL(zz, conv)
VEK_CONV_FFT_ALL_DECL(zz, corr)
#undef VEK_CONV_FFT_ALL_DECL
#undef VEK_CONV_ALL_DECL
int vek_conv_qj_ssdirect_1d_conv_nd(const void* x, int xstride, const void* y, int ystride, void* z, int zstride,
                                    int xshape, int yshape, int start, int zshape);
// Same parameters as the conv form above, so one pointer type, `entry_1d_nd`, covers both. Neither
// takes a decimation step.
int vek_conv_qj_ssdirect_1d_corr_nd(const void* x, int xstride, const void* y, int ystride, void* z, int zstride,
                                    int xshape, int yshape, int start, int zshape);
}

namespace {

using entry_1d = int (*)(const void*, int, const void*, int, void*, int, int, int, int, int, int);
using entry_1d_nd = int (*)(const void*, int, const void*, int, void*, int, int, int, int, int);

using entry_all = int (*)(int, const void*, const int*, const int*, const void*, const int*, const int*, void*,
                          const int*, const int*, const int*, const int*);

// The entries of one method by kind (conv, corr) and pair, in the order of type_pair.
#define VEK_CONV_ROW(method, op)                                                                     \
  {vek_conv_qj_cc##method##_##op##_de, vek_conv_qj_cz##method##_##op##_de, vek_conv_qj_dd##method##_##op##_de, \
   vek_conv_qj_sd##method##_##op##_de, vek_conv_qj_ss##method##_##op##_de, vek_conv_qj_zz##method##_##op##_de}
// Row 0 is conv and row 1 is corr; `entry_of` relies on that order.
#define VEK_CONV_TABLE(method) {VEK_CONV_ROW(method, conv), VEK_CONV_ROW(method, corr)}
constexpr entry_1d direct_1d_entries[2][6] = VEK_CONV_TABLE(direct_1d);
constexpr entry_1d fft_1d_entries[2][6] = VEK_CONV_TABLE(fft_1d);
constexpr entry_all direct_all_entries[2][6] = VEK_CONV_TABLE(direct_all);
constexpr entry_all fft_all_entries[2][6] = VEK_CONV_TABLE(fft_all);
#undef VEK_CONV_TABLE
#undef VEK_CONV_ROW

// Templated on the pointer type, so one lookup serves the one-dimensional tables and the any-rank
// tables. Taking the table by reference keeps its 2 by 6 size part of the type.
template <class F>
F entry_of(const F (&table)[2][6], type_pair p, operation op) {
  // An operation other than conv selects row 1. The pair is used as the column without a test, so
  // type_pair has to number its values from 0 to 5 in the order of VEK_CONV_ROW: conv with sd, for
  // example, reads table[0][3].
  return table[op == operation::conv ? 0 : 1][static_cast<int>(p)];
}

// Decimation steps for a task that has none set. It is long enough for the largest rank that `run`
// lets through.
constexpr int32_t ones[max_rank] = {1, 1, 1, 1, 1, 1, 1};
// Default start positions for kinds other than 2.
constexpr int32_t zeros[max_rank] = {0, 0, 0, 0, 0, 0, 0};

// Stride 0 is 1, stride k the stride before times the length of dimension k-1, in 32-bit products.
void default_strides(int32_t* s, const int32_t* shape, int32_t rank) {
  // Lengths {4, 3, 2} give strides 1, 4, 12; the last length is not read. The product is formed in
  // unsigned arithmetic because a signed overflow would be undefined, while this one wraps. A rank
  // of 0 writes nothing.
  for (int32_t k = 0; k < rank; ++k)
    s[k] = k == 0 ? 1 : int32_t(uint32_t(s[k - 1]) * uint32_t(shape[k - 1]));
}

// Reads the task but changes nothing in it: defaults go into locals, and the return value becomes
// the task's status in `vek_conv_qj_exec`. Null strides mean contiguous data in the order of
// `default_strides`; given strides are used as passed.
int run(conv_task* task, const void* x, const int* xstride, const void* y, const int* ystride, void* z,
        const int* zstride) {
  const int32_t rank = task->rank;
  // Has to come before the defaults, which write `rank` entries into stack arrays of max_rank
  // entries.
  if (rank > max_rank) return task_bad_rank;
  // The defaults below and the calls at the end read the shape arrays directly, so a null one must
  // stop here.
  if (!task->xshape || !task->yshape || !task->zshape) return task_null;
  // Filled only for arguments that were not given. Pointers to these arrays are handed to the
  // chosen entry, which is called before `run` returns, so they are still alive then.
  int32_t xs[max_rank], ys[max_rank], zs[max_rank], st[max_rank];
  if (!xstride) {
    default_strides(xs, task->xshape, rank);
    xstride = xs;
  }
  if (!ystride) {
    default_strides(ys, task->yshape, rank);
    ystride = ys;
  }
  if (!zstride) {
    default_strides(zs, task->zshape, rank);
    zstride = zs;
  }
  // The task's own pointer stays null, because the route is chosen on whether decimation was set
  // at all. Steps of 1 set through an edit therefore still count as decimation there, although the
  // values equal the default.
  const int32_t* decimation = task->decimation ? task->decimation : ones;
  const int32_t* start = task->start;
  if (!start) {
    // Kind 2 starts at 1 minus the length of x in each dimension, so a length of 5 gives a start
    // of -4. This is computed at each execution and not stored in the task.
    if (task->kind == 2) {
      for (int32_t k = 0; k < rank; ++k) st[k] = 1 - task->xshape[k];
      start = st;
    } else {
      start = zeros;
    }
  }
  // Everything the choice depends on goes in here; the strides, start positions and lengths do
  // not. The result names the method, rank class, form, pair and operation that the branches below
  // test in turn.
  const route r = choose_route(rank, task->mode, task->domain, task->data_precision, task->internal_precision,
                               task->kind, task->decimation != nullptr);
  // Tested before the other fields of the route are used to index a table.
  if (!r.runs) return status_no_kernel;
  if (r.how == method::fft) {
    if (r.rank_class == dims::all)
      return entry_of(fft_all_entries, r.pair, r.op)(rank, x, task->xshape, xstride, y, task->yshape, ystride, z, task->zshape,
                                   zstride, start, decimation);
    // The one-dimensional entries take entry 0 of every array by value, so this path needs a rank
    // of at least 1 for the defaults to have been filled in.
    return entry_of(fft_1d_entries, r.pair, r.op)(x, xstride[0], y, ystride[0], z, zstride[0], task->xshape[0], task->yshape[0],
                                start[0], task->zshape[0], decimation[0]);
  }
  if (r.rank_class == dims::all)
    return entry_of(direct_all_entries, r.pair, r.op)(rank, x, task->xshape, xstride, y, task->yshape, ystride, z, task->zshape,
                                    zstride, start, decimation);
  const int32_t* xn = task->xshape;
  const int32_t* yn = task->yshape;
  const int32_t* zn = task->zshape;
  // Reached by direct one-dimensional routes alone, since the branches above have returned. The
  // pair is not consulted here: both candidates are ss functions, so the route may ask for this
  // form for that pair only. Decimation is dropped because these functions have no such parameter.
  if (r.with == form::nd) {
    const entry_1d_nd f = r.op == operation::conv ? vek_conv_qj_ssdirect_1d_conv_nd : vek_conv_qj_ssdirect_1d_corr_nd;
    return f(x, xstride[0], y, ystride[0], z, zstride[0], xn[0], yn[0], start[0], zn[0]);
  }
  return entry_of(direct_1d_entries, r.pair, r.op)(x, xstride[0], y, ystride[0], z, zstride[0], xn[0], yn[0], start[0], zn[0],
                                 decimation[0]);
}

}  // namespace

// A nonzero result sticks: if `run` returns -2301, the next call returns -2301 from the status
// test without running, and edits are refused with the same value.
VEK_API int vek_conv_qj_exec(vek_conv_task* task, const void* x, const int* xstride, const void* y,
                             const int* ystride, void* z, const int* zstride) {
  if (!task) return task_null;
  if (const int st = task->status) {
    vek_conv_qj_ccsetstatus(task, st);
    return st;
  }
  // The commit's return value can be ignored, because the status is known to be 0 here and the
  // commit then succeeds. After an edit `committed` is 0, so the next execution commits again.
  if (!task->committed) vek_conv_qj_committask(task);
  const int result = run(task, x, xstride, y, ystride, z, zstride);
  vek_conv_qj_ccsetstatus(task, result);
  return result;
}

// Runs with the x given at creation. Unlike `vek_conv_qj_exec`, it must test the task itself,
// since it reads two fields before passing the call on.
VEK_API int vek_conv_qj_execx(vek_conv_task* task, const void* y, const int* ystride, void* z, const int* zstride) {
  if (!task) return task_null;
  // A task created without x strides has a null pointer here, and `run` then derives them from the
  // x shape.
  return vek_conv_qj_exec(task, task->x, task->xstride, y, ystride, z, zstride);
}
