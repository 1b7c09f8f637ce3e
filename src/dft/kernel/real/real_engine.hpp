// What the real engine's codelets, copies, batched paths and drivers share: the layout record of a
// conjugate-even spectrum (decoded once per call from the node's packed format, conjugate-even
// storage, placement and the direction), the per-precision facts, and the declarations of the
// engine's exported entries.
//
// One effective layout everywhere: complex-complex storage (39) is the CCS arrangement whatever
// `packed_format` says, and CCE (57) is CCS too. Places of one spectrum of length n (h = n/2):
//   CCS:  Re X_0 at 0, 0 at 1, X_k at 2k, 2k + 1 (0 < k < h, and k = h for odd n), X_h at n and 0
//         at n + 1 (even n): n + 2 places;
//   Pack: Re X_0 at 0, X_k at 2k - 1, 2k, X_h at n - 1 (even n): n places;
//   Perm: Re X_0 at 0, X_h at 1 (even n), X_k at 2k, 2k + 1: n places (odd n: Pack's).
// The engine moves elements bit for bit and does no arithmetic outside the 1-D functions, so every
// path (strided, batched, one at a time) gives the bits of the node's 1-D function on each row.
#pragma once

#include <cstdint>

#include "common/serv.h"
#include "dft/dft_node.hpp"

namespace vek::dft::real {

enum class way { forward, backward };
enum class place { in, out };
enum class format { ccs, pack, perm };

inline format effective_format(const dft_node* q) {
  if (q->conjugate_even_storage == complex_complex) return format::ccs;
  if (q->packed_format == pack_format) return format::pack;
  if (q->packed_format == perm_format) return format::perm;
  return format::ccs;
}

// Places a 1-D function writes for a CCS spectrum of length n: n + 2 for even n (X_h at n, its
// zero at n + 1), n + 1 for odd n (the last pair ends at n). The place after that is not part of
// the spectrum: the passes move nothing there.
inline int64_t ccs_written(int64_t n) { return n % 2 == 0 ? n + 2 : n + 1; }

// The layout record of one call.
struct layout {
  format fmt;        // effective layout of the spectrum
  bool in_place;     // the node's placement is INPLACE
  int64_t n;         // the real length
  int64_t places;    // places of one spectrum the drivers move: n + 2 in CCS, n otherwise
  int64_t gathered;  // places the batched path gathers per transform (direction given)
  int64_t scattered; // places it scatters
  int64_t half;      // complex values of the half spectrum, n/2 + 1
};

template <way W> inline layout decode(const dft_node* q) {
  layout l;
  l.fmt = effective_format(q);
  l.in_place = q->placement == inplace;
  l.n = q->length;
  l.half = l.n / 2 + 1;
  l.places = l.fmt == format::ccs ? l.n + 2 : l.n;
  if (l.fmt != format::ccs) {
    l.gathered = l.scattered = l.n;
  } else if (l.in_place) {
    l.gathered = l.scattered = l.n + 2;
  } else {
    l.gathered = W == way::forward ? l.n : l.n + 2;
    l.scattered = W == way::forward ? l.n + 2 : l.n;
  }
  return l;
}

// Work blocks of the engine: 4096-byte aligned on processor class 4, 256 otherwise (asked at
// every allocation).
inline int block_alignment() { return vek_serv_cpu_detect() == 4 ? 4096 : 256; }

template <class T> inline T* advance(T* p, int64_t elements, int64_t bytes) {
  return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(p) + elements * bytes);
}

}  // namespace vek::dft::real

extern "C" {

// Codelets (one line per length of VEK_REAL_CODELET_LENGTHS).
#define VEK_REAL_CODELET_DECL(N)                                    \
  int32_t vek_dft_qj_xd_f##N##_1df(void*, void*, dft_node*, void*); \
  int32_t vek_dft_qj_xd_f##N##_1db(void*, void*, dft_node*, void*); \
  int32_t vek_dft_qj_xs_f##N##_1df(void*, void*, dft_node*, void*); \
  int32_t vek_dft_qj_xs_f##N##_1db(void*, void*, dft_node*, void*);
VEK_REAL_CODELET_DECL(2)
VEK_REAL_CODELET_DECL(4)
VEK_REAL_CODELET_DECL(8)
VEK_REAL_CODELET_DECL(16)
VEK_REAL_CODELET_DECL(32)
VEK_REAL_CODELET_DECL(64)
#undef VEK_REAL_CODELET_DECL

// Batched real 1-D transforms side by side.
int32_t vek_dft_qj_xddft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int32_t direction,
                                  int64_t howmany, void* work);
int32_t vek_dft_qj_xsdft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int32_t direction,
                                  int64_t howmany, void* work);
int32_t vek_dft_qj_xddft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                    int64_t howmany, int64_t idist, int64_t odist, int32_t direction, void* scratch,
                                    int32_t e, void* work);
int32_t vek_dft_qj_xsdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                    int64_t howmany, int64_t idist, int64_t odist, int32_t direction, void* scratch,
                                    int32_t e, void* work);

// Batched rows of the complex-storage drivers.
int32_t vek_dft_qj_xdzdft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xscdft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xzddft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xcsdft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work);
int32_t vek_dft_qj_xdzdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                     int64_t howmany, int64_t idist, int64_t odist, void* unused, int32_t e, void* work);
int32_t vek_dft_qj_xscdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                     int64_t howmany, int64_t idist, int64_t odist, void* unused, int32_t e, void* work);
int32_t vek_dft_qj_xzddft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                     int64_t howmany, int64_t idist, int64_t odist, void* unused, int32_t e, void* work);
int32_t vek_dft_qj_xcsdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node,
                                     int64_t howmany, int64_t idist, int64_t odist, void* unused, int32_t e, void* work);
int32_t vek_dft_qj_xzddft1d_copy(void* in, void* out, int64_t is, int64_t os, kernel_1d_fn fn, dft_node* node,
                                 int64_t howmany, int64_t idist, void* unused, int32_t e, void* work);
int32_t vek_dft_qj_xcsdft1d_copy(void* in, void* out, int64_t is, int64_t os, kernel_1d_fn fn, dft_node* node,
                                 int64_t howmany, int64_t idist, void* unused, int32_t e, void* work);

// Serial drivers: packed formats (complex-real storage) and complex storage.
int32_t vek_dft_qj_xdforward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xdbackward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xdforward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xdbackward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xsforward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xsbackward(dft_node* node, void* data, int64_t howmany, void* work);
int32_t vek_dft_qj_xsforward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xsbackward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xdzforward(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xdzforward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xscforward(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xscforward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xzdbackward(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xzdbackward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xcsbackward(dft_node* node, void* in, void* out, int64_t howmany, void* work);
int32_t vek_dft_qj_xcsbackward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work);

// Two-dimensional passes: complex storage (dzz, zzd, scc, ccs) and the packed formats (dz, zd, sc, cs).
#define VEK_REAL_PASS_DECL(name)                                                                          \
  int32_t vek_dft_qj_x##name##dft2d(void* in, void* out, const int64_t* A, const int64_t* B, const int64_t* C, \
                                    const int64_t* D, dft_node* node, void* work);
VEK_REAL_PASS_DECL(dzz)
VEK_REAL_PASS_DECL(zzd)
VEK_REAL_PASS_DECL(scc)
VEK_REAL_PASS_DECL(ccs)
VEK_REAL_PASS_DECL(dz)
VEK_REAL_PASS_DECL(zd)
VEK_REAL_PASS_DECL(sc)
VEK_REAL_PASS_DECL(cs)
#undef VEK_REAL_PASS_DECL
int32_t vek_dft_qj_xdzzdft2d_tmp(void* in, void* out, const int64_t* A, const int64_t* B, const int64_t* C,
                                 const int64_t* D, void* staging, dft_node* node, void* work);
int32_t vek_dft_qj_xsccdft2d_tmp(void* in, void* out, const int64_t* A, const int64_t* B, const int64_t* C,
                                 const int64_t* D, void* staging, dft_node* node, void* work);

// The threading layer's entries of real descriptors (the core provides them): the batch over the
// node's threads; (node address, input, output, workspace), the output ignored in place with the
// packed formats.
#define VEK_REAL_PAR_DECL(dir, p)                                                         \
  int32_t vek_dft_compute_##dir##_##p##_par(dft_node** h, void* in, void* out, void* work); \
  int32_t vek_dft_compute_##dir##_##p##_out_par(dft_node** h, void* in, void* out, void* work);
VEK_REAL_PAR_DECL(forward, d)
VEK_REAL_PAR_DECL(backward, d)
VEK_REAL_PAR_DECL(forward, s)
VEK_REAL_PAR_DECL(backward, s)
VEK_REAL_PAR_DECL(forward, dz)
VEK_REAL_PAR_DECL(forward, sc)
VEK_REAL_PAR_DECL(backward, zd)
VEK_REAL_PAR_DECL(backward, cs)
#undef VEK_REAL_PAR_DECL

// Conjugate-even column transforms: real input (d, c) or complex input (zd, cs), real output.
#define VEK_REAL_COLUMNS_DECL(name)                                                                                \
  int32_t vek_dft_qj_##name##_complex_for_real_by_row(void* in, void* out, const int64_t* s_in, const int64_t* d_in, \
                                                      const int64_t* s_out, const int64_t* d_out, dft_node* node,   \
                                                      kernel_1d_fn fn, void* scratch, void* work, int64_t a, int64_t b, \
                                                      int64_t m);
VEK_REAL_COLUMNS_DECL(d)
VEK_REAL_COLUMNS_DECL(c)
VEK_REAL_COLUMNS_DECL(zd)
VEK_REAL_COLUMNS_DECL(cs)
#undef VEK_REAL_COLUMNS_DECL

// Per-thread bodies of the real multi-dimensional transforms (the threading layer's slices).
#define VEK_REAL_ROW_BODY_DECL(name)                                                                         \
  void vek_dft_qj_##name##2_c_dft(void* data, const int64_t* s, const int64_t* d, const int64_t* m, kernel_1d_fn fn, \
                                  dft_node* q, int32_t* status, void* work);
#define VEK_REAL_COLUMN_BODY_DECL(name)                                                                      \
  void vek_dft_qj_##name##2_r_dft(void* data, const int64_t* s, const int64_t* d, const int64_t* m, kernel_1d_fn fn, \
                                  dft_node* q, int32_t* status, void* work);
#define VEK_REAL_COLUMN_OUT_BODY_DECL(name)                                                                  \
  void vek_dft_qj_##name##2_r_out_dft(void* in, void* out, const int64_t* m, kernel_1d_fn fn, dft_node* q,    \
                                      int32_t* status, void* work);
#define VEK_REAL_PLANE_BODY_DECL(name)                                                                       \
  int32_t vek_dft_qj_##name##2_nd_out_par(void* in, void* out, const int64_t* h, kernel_1d_fn, kernel_1d_fn, \
                                          dft_node* q, void* work);
VEK_REAL_ROW_BODY_DECL(dz)
VEK_REAL_ROW_BODY_DECL(zd)
VEK_REAL_ROW_BODY_DECL(sc)
VEK_REAL_ROW_BODY_DECL(cs)
VEK_REAL_ROW_BODY_DECL(zzd)
VEK_REAL_ROW_BODY_DECL(ccs)
VEK_REAL_COLUMN_BODY_DECL(dz)
VEK_REAL_COLUMN_BODY_DECL(zd)
VEK_REAL_COLUMN_BODY_DECL(sc)
VEK_REAL_COLUMN_BODY_DECL(cs)
VEK_REAL_COLUMN_OUT_BODY_DECL(zd)
VEK_REAL_COLUMN_OUT_BODY_DECL(cs)
VEK_REAL_COLUMN_OUT_BODY_DECL(zzd)
VEK_REAL_COLUMN_OUT_BODY_DECL(ccs)
VEK_REAL_PLANE_BODY_DECL(ddz)
VEK_REAL_PLANE_BODY_DECL(ssc)
VEK_REAL_PLANE_BODY_DECL(zzd)
VEK_REAL_PLANE_BODY_DECL(ccs)
#undef VEK_REAL_ROW_BODY_DECL
#undef VEK_REAL_COLUMN_BODY_DECL
#undef VEK_REAL_COLUMN_OUT_BODY_DECL
#undef VEK_REAL_PLANE_BODY_DECL
void vek_dft_qj_ddz2_c_out_dft(void* in, void* out, const int64_t* A, const int64_t* B, const int64_t* C, const int64_t* D,
                               const int64_t* m, kernel_1d_fn fn, dft_node* q, int32_t* status, void* work);
void vek_dft_qj_ssc2_c_out_dft(void* in, void* out, const int64_t* A, const int64_t* B, const int64_t* C, const int64_t* D,
                               const int64_t* m, kernel_1d_fn fn, dft_node* q, int32_t* status, void* work);
int32_t vek_dft_qj_ddz1_nd_out_par(void* data, const int64_t* h, const int64_t* k, dft_node* q, kernel_1d_fn fn,
                                   dft_node* qk, void* work);
int32_t vek_dft_qj_ssc1_nd_out_par(void* data, const int64_t* h, const int64_t* k, dft_node* q, kernel_1d_fn fn,
                                   dft_node* qk, void* work);
int32_t vek_dft_qj_zzd1_nd_out_par(void* in, void* out, const int64_t* h, const int64_t* k, dft_node* q, kernel_1d_fn fn,
                                   dft_node* qk, void* work);
int32_t vek_dft_qj_ccs1_nd_out_par(void* in, void* out, const int64_t* h, const int64_t* k, dft_node* q, kernel_1d_fn fn,
                                   dft_node* qk, void* work);

}  // extern "C"
