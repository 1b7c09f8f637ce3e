/* Services of the family's core library. The kernel library only imports them: they are bound
   from the core that loads it. Sizes are 64-bit and pass by value. */
#ifndef VEK_SERV_H
#define VEK_SERV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Aligned scratch for one call: alignment is a power of two from 64 to 4096; null on failure. */
void* vek_serv_allocate(size_t bytes, int alignment);
void vek_serv_deallocate(void* block);
/* Zero when the block may be used; nonzero (always so for a null block) when the caller must
   take its path without work buffers. */
int vek_serv_check_ptr(const void* block, const char* name);

/* Records that outlive a call. */
void* vek_serv_malloc(size_t bytes, int alignment);
void* vek_serv_calloc(size_t count, size_t size, int alignment);
void vek_serv_free(void* block);

/* Processor class (2 for this edition's processors) and the feature answer of the _vyr builds. */
int vek_serv_cpu_detect(void);
int vek_serv_cpuhaskql(void);

/* Fills at least six 32-bit words: [0] positive when the record holds facts, [1] a size read by
   the DFT thread-count rule, [2] a cache size in bytes. */
void vek_serv_cache_info(int32_t* record);
int64_t vek_serv_get_cache_size(int level);
int vek_serv_cbwr_get(int what);

int vek_serv_lsame(const char* a, const char* b, int la, int lb);
void vek_serv_xerbla(const char* name, const int64_t* position, int name_length);
/* The catalogue's text of message number with count values substituted (texts for integers, or
   one double); valid until the calling thread's next call. */
const char* vek_serv_get_msg(int number, int count, ...);
void vek_serv_print(int channel, int number, int count, ...);
void vek_serv_get_version_string_c(char* buffer, int length);

double vek_serv_d_sign(const double* a, const double* b);
float vek_serv_s_sign(const float* a, const float* b);
void vek_serv_libm_sincos(double x, double* sin_out, double* cos_out);
void vek_serv_libm_sincosf(float x, float* sin_out, float* cos_out);

/* The core's transform interface, by-value form (64-bit statuses; see the core's header for the
   codes): descriptors are created, set, committed, used and freed through these. */
typedef struct vek_dft_descriptor* vek_dft_handle;
int64_t vek_dft_dfticreatedescriptor_s_1d(vek_dft_handle* handle, int32_t domain, int64_t length);
int64_t vek_dft_dfticreatedescriptor_d_1d(vek_dft_handle* handle, int32_t domain, int64_t length);
int64_t vek_dft_dfticreatedescriptor_s_md(vek_dft_handle* handle, int32_t domain, int64_t rank, const int64_t* lengths);
int64_t vek_dft_dfticreatedescriptor_d_md(vek_dft_handle* handle, int32_t domain, int64_t rank, const int64_t* lengths);
int64_t vek_dft_dftisetvalue(vek_dft_handle handle, int32_t parameter, ...);
int64_t vek_dft_dfticommitdescriptor(vek_dft_handle handle);
int64_t vek_dft_dfticomputeforward(vek_dft_handle handle, ...);
int64_t vek_dft_dfticomputebackward(vek_dft_handle handle, ...);
int64_t vek_dft_dftifreedescriptor(vek_dft_handle* handle);
int64_t vek_dft_dftierrorclass(int64_t status, int64_t cls);

/* The same interface, by-address form (32-bit statuses, every integer 64-bit and passed by
   address): real 1-D descriptors, parameter settings, in-place compute, release, error texts. */
int32_t vek_dft_dfti_create_descriptor_d_1d(vek_dft_handle* handle, const double* precision, const int64_t* domain,
                                            const int64_t* rank, const int64_t* length);
int32_t vek_dft_dfti_create_descriptor_s_1d(vek_dft_handle* handle, const float* precision, const int64_t* domain,
                                            const int64_t* rank, const int64_t* length);
int32_t vek_dft_dfti_set_value_intval(vek_dft_handle* handle, const int64_t* parameter, const int64_t* value);
int32_t vek_dft_dfti_commit_descriptor_external(vek_dft_handle* handle);
int32_t vek_dft_dfti_compute_forward_d(vek_dft_handle* handle, double* data);
int32_t vek_dft_dfti_compute_backward_d(vek_dft_handle* handle, double* data);
int32_t vek_dft_dfti_compute_forward_s(vek_dft_handle* handle, float* data);
int32_t vek_dft_dfti_compute_backward_s(vek_dft_handle* handle, float* data);
int32_t vek_dft_dfti_free_descriptor_external(vek_dft_handle* handle);
const char* vek_dft_dfti_error_message_external(const char* text, int64_t parameter, const int64_t* status);

#ifdef __cplusplus
}
#endif

#endif
