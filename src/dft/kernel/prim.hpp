// The primitives' DFT operations as the bridge reaches them (bridge.cpp is the only file that
// names them); the single-transform backend goes through the three helpers at the end.
#pragma once

#include <cstdint>

namespace vek::dft::prim {

using init_fn = int32_t (*)(void** spec, int32_t length, int32_t scale_flag, int32_t pref_code);
using size_fn = int32_t (*)(const void* spec, int32_t* bytes);
using free_fn = int32_t (*)(void* spec);
using real_fn = int32_t (*)(const void* src, void* dst, const void* spec, void* buffer);
using cc_fn = int32_t (*)(const void* src, void* dst, const void* spec, void* buffer);
template <class R>
using split_fn = int32_t (*)(const R* src_re, const R* src_im, R* dst_re, R* dst_im, const void* spec, void* buffer);

// The single-transform backend: build a record with the given scale flag and ask its buffer
// size; release it; run one transform. Primitive statuses; an absent primitive answers -17.
int32_t single_init(bool single, void** spec, int32_t n, int32_t flag, int32_t* bytes);
int32_t single_free(bool single, void* spec);
int32_t single_run(bool single, bool forward, const void* in, void* out, const void* spec, void* work);

// The split-storage backends: the same for the split records (C_64f, C_32f).
int32_t split_init(bool single, void** spec, int32_t n, int32_t flag, int32_t* bytes);
int32_t split_free(bool single, void* spec);
int32_t split_run(bool single, bool forward, const void* sre, const void* sim, void* dre, void* dim, const void* spec,
                  void* work);

}  // namespace vek::dft::prim
