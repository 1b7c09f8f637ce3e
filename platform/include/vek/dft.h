/* The stand-in core's transform interface: one descriptor type under two name forms, the DFT
   service table that every kernel node points to, and the controls tests use to steer them.

   By-value family (64-bit statuses): vek_dft_dfticreatedescriptor_{s,d}_{1d,md}, the variadic
   vek_dft_dftisetvalue / vek_dft_dftigetvalue and compute entries, commit, free, the error class
   and the message. By-address family (32-bit statuses, every integer 64-bit and passed by
   address): vek_dft_dfti_create_descriptor_{s,d}_1d, vek_dft_dfti_set_value_intval,
   vek_dft_dfti_commit_descriptor_external, vek_dft_dfti_compute_{forward,backward}_{s,d},
   vek_dft_dfti_free_descriptor_external and vek_dft_dfti_error_message_external.

   Multi-dimensional lengths are listed last-contiguous: the last listed length is the dimension
   of unit stride. Stride arrays are {offset, stride of listed dimension 0, ..., of listed
   dimension rank-1}. Defaults are dense.

   Parameter codes. The callers' codes: 4 forward scale, 5 backward scale (a double whatever the
   precision), 10 conjugate-even storage, 11 placement, 21 packed format, 26 number of user
   threads. The layer's own: 1 precision (get), 2 forward domain (get), 3 rank (get), 6 lengths
   (get, int64 array), 7 number of transforms (int64), 8 complex storage, 9 real storage, 12 input
   strides (int64 array), 13 output strides (int64 array), 14 input distance (int64), 15 output
   distance (int64), 16 ordering, 17 workspace, 18 thread limit, 19 commit status (get), 20
   descriptor name (char*, set only), 22 transposition (53 only). Through the variadic set the
   codes are int (32-bit), 7, 14, 15 and 18 int64_t, 4 and 5 double, arrays and names pointers;
   the variadic get takes the address of the same type. Through vek_dft_dfti_set_value_intval
   every value is an int64_t by address.

   Statuses: 0 no error, 1 memory, 2 invalid argument, 3 inconsistent configuration, 4 descriptor
   not committed, 5 unknown parameter, 6 not implemented, 7 internal error, 8 null handle, 9 length
   above the limit, 10 forced failure (test control). A set uncommits the descriptor; compute
   reads as many arrays as the committed kernel node takes (`nioargs`) and writes nothing in the
   descriptor, so several threads may compute with one committed descriptor. A committed compute
   given a null array among those answers 2 and reads and writes nothing. */
#ifndef VEK_CORE_DFT_H
#define VEK_CORE_DFT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vek_dft_descriptor* VEK_DFT_HANDLE;

enum {
  VEK_DFT_NO_ERROR = 0,
  VEK_DFT_MEMORY = 1,
  VEK_DFT_INVALID = 2,
  VEK_DFT_INCONSISTENT = 3,
  VEK_DFT_NOT_COMMITTED = 4,
  VEK_DFT_UNKNOWN_PARAMETER = 5,
  VEK_DFT_UNIMPLEMENTED = 6,
  VEK_DFT_INTERNAL = 7,
  VEK_DFT_NULL_HANDLE = 8,
  VEK_DFT_TOO_LONG = 9,
  VEK_DFT_FORCED = 10
};

int64_t vek_dft_dfticreatedescriptor_s_1d(VEK_DFT_HANDLE* handle, int32_t domain, int64_t length);
int64_t vek_dft_dfticreatedescriptor_d_1d(VEK_DFT_HANDLE* handle, int32_t domain, int64_t length);
int64_t vek_dft_dfticreatedescriptor_s_md(VEK_DFT_HANDLE* handle, int32_t domain, int64_t rank, const int64_t* lengths);
int64_t vek_dft_dfticreatedescriptor_d_md(VEK_DFT_HANDLE* handle, int32_t domain, int64_t rank, const int64_t* lengths);
int64_t vek_dft_dftisetvalue(VEK_DFT_HANDLE handle, int32_t parameter, ...);
int64_t vek_dft_dftigetvalue(VEK_DFT_HANDLE handle, int32_t parameter, ...);
int64_t vek_dft_dfticommitdescriptor(VEK_DFT_HANDLE handle);
int64_t vek_dft_dfticomputeforward(VEK_DFT_HANDLE handle, ...);
int64_t vek_dft_dfticomputebackward(VEK_DFT_HANDLE handle, ...);
int64_t vek_dft_dftifreedescriptor(VEK_DFT_HANDLE* handle);
/* Nonzero when status belongs to class cls: class 0 is success, class 1 every failure. */
int64_t vek_dft_dftierrorclass(int64_t status, int64_t cls);
const char* vek_dft_dftierrormessage(int64_t status);

int32_t vek_dft_dfti_create_descriptor_d_1d(VEK_DFT_HANDLE* handle, const double* precision, const int64_t* domain,
                                            const int64_t* rank, const int64_t* length);
int32_t vek_dft_dfti_create_descriptor_s_1d(VEK_DFT_HANDLE* handle, const float* precision, const int64_t* domain,
                                            const int64_t* rank, const int64_t* length);
int32_t vek_dft_dfti_set_value_intval(VEK_DFT_HANDLE* handle, const int64_t* parameter, const int64_t* value);
int32_t vek_dft_dfti_commit_descriptor_external(VEK_DFT_HANDLE* handle);
int32_t vek_dft_dfti_compute_forward_d(VEK_DFT_HANDLE* handle, double* data);
int32_t vek_dft_dfti_compute_backward_d(VEK_DFT_HANDLE* handle, double* data);
int32_t vek_dft_dfti_compute_forward_s(VEK_DFT_HANDLE* handle, float* data);
int32_t vek_dft_dfti_compute_backward_s(VEK_DFT_HANDLE* handle, float* data);
int32_t vek_dft_dfti_free_descriptor_external(VEK_DFT_HANDLE* handle);
const char* vek_dft_dfti_error_message_external(const char* text, int64_t parameter, const int64_t* status);

/* ---- test controls ---- */
/* Thread facts of the service table: slot 0 (maximum threads), 2 (thread count), 3 (machine
   threads), 10 (single-thread query); a negative value restores the default answer. */
void vek_core_test_dft_threads(int slot, int answer);
/* A primitive of the signal-processing layer for the kernel library's bridge to find by name when
   the library carries none (null removes it). */
void vek_core_test_set_dft_primitive(const char* name, void* fn);
/* The next call of the named public operation (e.g. "commit", "compute", "create", "set") fails
   with VEK_DFT_FORCED before it does anything; null clears. A forced "free" releases the
   descriptor all the same and then answers VEK_DFT_FORCED. */
void vek_core_test_dft_fail_next(const char* operation);
/* The same for the nth call of the operation from now on (1 = the next); 0 or null clears. */
void vek_core_test_dft_fail_nth(const char* operation, int nth);
/* The log of by-value creations and settings since the last reset: "create <s|d> <domain> <rank>
   <lengths...>" and "set <parameter> <value>" (scales printed with 17 digits), at most 4096 lines;
   a line outside the log is null. Lines stay valid until the next reset. */
void vek_core_test_dft_log_reset(void);
int64_t vek_core_test_dft_log_size(void);
const char* vek_core_test_dft_log_line(int64_t index);
/* The kernel node behind a descriptor (its settings as the kernel sees them), or null. */
void* vek_core_test_dft_node(VEK_DFT_HANDLE handle);
/* Descriptors alive. */
int64_t vek_core_test_dft_live_descriptors(void);
/* Which backend took a committed descriptor's node: the owner record (null for the backends that
   keep none, such as the codelets), the two compute functions and the number of data pointers the
   compute entries pass them. Answers 0, or -1 (view untouched) for an invalid or uncommitted
   descriptor. */
typedef struct {
  const void* owner;
  const void* compute_forward;
  const void* compute_backward;
  int32_t nioargs;
} vek_core_dft_backend_view;
int32_t vek_core_test_dft_backend_view(VEK_DFT_HANDLE handle, vek_core_dft_backend_view* view);

#ifdef __cplusplus
}
#endif

#endif
