/* The GEMM kernel descriptor, the exported kernel-table entry and the codes shared by the four
   GEMM engines (double, single, single complex, double complex) and every level-3 driver that
   runs on them. One record serves every value type: element pointers are untyped here and each
   engine reads them in its own precision. */
#ifndef VEK_GEMM_DESC_H
#define VEK_GEMM_DESC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct gemm_kernel_desc gemm_kernel_desc;

/* Operation slots, in the calling forms the engines use. Counts are 64-bit, by address. */
typedef void (*gemm_blks_size_fn)(const int64_t* m, const int64_t* n, const int64_t* k, gemm_kernel_desc* desc);
typedef int32_t (*gemm_bufs_size_fn)(int32_t set_code, int32_t size_mode, const int64_t* m, const int64_t* n,
                                     const int64_t* k, gemm_kernel_desc* desc);
typedef int32_t (*gemm_bufs_fn)(int32_t set_code, void** handle, gemm_kernel_desc* desc);
/* A packers: (rows, depth, a, lda, dst, panel_len, alpha); B packers: (depth, cols, b, ldb, dst,
   panel_len, null). */
typedef void (*gemm_copy_fn)(const int64_t* count1, const int64_t* count2, const void* src, const int64_t* ld,
                             void* dst, const int64_t* panel_len, const void* alpha);
/* External packing: (op code, trans, three reserved, m or k, k or n, src, ld, destination list, ldp, alpha). */
typedef int32_t (*gemm_ext_fn)(int32_t op, const char* trans, const void* r0, const void* r1, const void* r2,
                               const int64_t* count1, const int64_t* count2, const void* src, const int64_t* ld,
                               void* const* dst, const int64_t* ldp, const void* alpha);
/* Micro-kernel driver: the fourteen register-kernel arguments and the B layout by value. */
typedef void (*gemm_micro_fn)(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                              const int64_t* k, const void* alpha, const void* a, const int64_t* lda, const void* b,
                              const int64_t* ldb, const void* beta, void* c, const int64_t* ldc, void* work,
                              int32_t b_layout);

struct gemm_kernel_desc {
  int32_t reserved;        /* cleared by zeroing; read by no operation */
  int32_t kernel_index;    /* table entry loaded: 0 plain set, 1 vyr set */
  int32_t strategies;      /* bit of value s set when loop strategy s is supported */
  int32_t preset_strategy; /* a driver's chosen strategy for its engine calls; 0 = none */
  int64_t mb, nb, kb;      /* block sizes; 0 = not chosen yet */
  int64_t mr, nr, kr;      /* register rows, register columns, depth unroll */
  int64_t min_m, min_n, min_k;
  void* a_buf;
  int64_t a_panel_len, a_bytes, a_align_shift;
  void* b_buf;
  int64_t b_panel_len, b_bytes, b_align_shift;
  gemm_blks_size_fn get_blks_size;
  gemm_bufs_size_fn get_bufs_size;
  gemm_bufs_fn get_bufs;
  gemm_copy_fn copy_a_n, copy_a_t, copy_a_c;
  gemm_copy_fn copy_b_n, copy_b_t, copy_b_c;
  gemm_ext_fn copy_a_ext, copy_b_ext;
  int32_t scratch_mult;
  gemm_micro_fn micro_kernel;
  void* scratch_buf;
  int64_t scratch_bytes, scratch_align_shift;
};

/* One entry of an exported kernel table: 160 bytes, laid out exactly as outside callers read it. */
typedef struct gemm_kernel_entry {
  int64_t mr, nr, kr;
  int32_t scratch_mult, zero0;
  int64_t min_m, min_n, min_k;
  int32_t strategies, zero1;
  gemm_blks_size_fn get_blks_size;
  gemm_bufs_size_fn get_bufs_size;
  gemm_bufs_fn get_bufs;
  gemm_copy_fn copy_a_n, copy_a_t, copy_a_c;
  gemm_copy_fn copy_b_n, copy_b_t, copy_b_c;
  gemm_micro_fn micro_kernel;
  gemm_ext_fn copy_a_ext, copy_b_ext;
} gemm_kernel_entry;

/* Loop strategies of the engines. */
enum {
  GEMM_STRATEGY_CHOOSE = 0,
  GEMM_STRATEGY_2 = 2,     /* columns, depth, rows; A and B packed by the engine */
  GEMM_STRATEGY_4 = 4,     /* columns, depth, rows; A packed, B read in place */
  GEMM_STRATEGY_8 = 8,     /* A packed by the caller, B packed by the engine */
  GEMM_STRATEGY_16 = 16,   /* A packed by the caller, B in place */
  GEMM_STRATEGY_32 = 32,   /* A packed by the engine, B packed by the caller */
  GEMM_STRATEGY_64 = 64,   /* both packed by the caller: one micro-kernel call */
  GEMM_STRATEGY_128 = 128, /* rows, depth, columns; packed row block reused */
  GEMM_STRATEGY_256 = 256  /* columns, depth, rows; packed column block reused */
};

/* Buffer sets (first argument of get_bufs_size and get_bufs) and size modes (second argument). */
enum {
  GEMM_BUFS_A_SCRATCH_B = 100,
  GEMM_BUFS_A = 101,
  GEMM_BUFS_B = 102,
  GEMM_BUFS_A_B = 103, /* sizes only */
  GEMM_BUFS_SCRATCH_B = 104,
  GEMM_BUFS_A_SCRATCH = 105,
  GEMM_BUFS_SCRATCH = 106,
  GEMM_SIZE_CLAMPED = 107,
  GEMM_SIZE_FULL = 108
};

/* B layout, the last argument of the micro-kernel driver. */
enum { GEMM_B_PACKED = 2, GEMM_B_IN_PLACE = 3 };

/* Op codes of the external packing entries. */
enum { EXT_OP_SPLIT3 = 256, EXT_OP_MIXED = 4096 };

/* How the engines choose for the processor. The index tables (vek_qj_?_opt_gemm_ker) name the
   kernel-table entry to load when the processor-feature query answers zero (element 0) or nonzero
   (element 1); the vyr sets take their smaller row block when the core reports a cache of at most
   GEMM_SMALL_CACHE_BYTES (third word of its cache record). */
#define GEMM_PREFERRED_ENTRIES {0, 1}
#define GEMM_SMALL_CACHE_BYTES (3 << 20)

#ifdef __cplusplus
}
static_assert(sizeof(gemm_kernel_entry) == 160, "kernel-table entries are 160 bytes");
static_assert(__builtin_offsetof(gemm_kernel_entry, strategies) == 56, "entry layout");
static_assert(__builtin_offsetof(gemm_kernel_entry, get_blks_size) == 64, "entry layout");
static_assert(__builtin_offsetof(gemm_kernel_entry, micro_kernel) == 136, "entry layout");
static_assert(__builtin_offsetof(gemm_kernel_desc, mb) == 16, "descriptor layout");
#endif

#endif
