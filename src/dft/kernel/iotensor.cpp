// Iotensor: the nested loops of a DFT problem, one item {length, input stride, output stride} per
// loop. Arrays come from vek_serv_malloc (alignment 16) and go back through vek_serv_free.
#include <cstring>

#include "common/serv.h"
#include "dft/dft_node.hpp"

namespace {

// A null result therefore means only that the allocation failed, which is how the callers test it.
iotensor_item* new_items(int32_t count) {
  size_t n = count > 0 ? static_cast<size_t>(count) : 1;  // a tensor of no item still owns a block
  return static_cast<iotensor_item*>(vek_serv_malloc(n * sizeof(iotensor_item), 16));
}

}  // namespace

VEK_API int32_t vek_dft_qj_Iotensor_create(Iotensor* t, int32_t count) {
  t->items = new_items(count);
  // A failed creation leaves no count over a null array.
  t->count = t->items ? count : 0;
  return t->items ? 0 : 1;
}

// Nulling items makes a second call do nothing and sends a later copy or join into its allocating
// branch; count is left as it was.
VEK_API int32_t vek_dft_qj_Iotensor_destroy(Iotensor* t) {
  if (t->items) vek_serv_free(t->items);
  t->items = nullptr;
  return 0;
}

// The mode chooses which strides dst receives. An item {8, 1, 2} (length, input, output) becomes
// {8, 1, 1} in mode 1, {8, 2, 2} in mode 2, {8, 2, 1} in mode 3 and stays {8, 1, 2} in any other.
VEK_API int32_t vek_dft_qj_Iotensor_copy(Iotensor* dst, const Iotensor* src, int32_t mode) {
  // dst's count stands for its capacity. The new block is obtained before the old one is released,
  // so a failure leaves dst unchanged.
  if (src->count > dst->count || dst->items == nullptr) {
    iotensor_item* fresh = new_items(src->count);
    if (!fresh) return 1;
    vek_dft_qj_Iotensor_destroy(dst);
    dst->items = fresh;
  }
  dst->count = src->count;
  for (int32_t i = 0; i < src->count; ++i) {
    const iotensor_item& s = src->items[i];
    iotensor_item& d = dst->items[i];
    d.length = s.length;
    switch (mode) {
      case 1: d.input_stride = s.input_stride, d.output_stride = s.input_stride; break;
      case 2: d.input_stride = s.output_stride, d.output_stride = s.output_stride; break;
      case 3: d.input_stride = s.output_stride, d.output_stride = s.input_stride; break;
      default: d.input_stride = s.input_stride, d.output_stride = s.output_stride; break;
    }
  }
  return 0;
}

VEK_API int32_t vek_dft_qj_Iotensor_is_inplace(const Iotensor* t) {
  for (int32_t i = 0; i < t->count; ++i)
    if (t->items[i].input_stride != t->items[i].output_stride) return 0;
  return 1;
}

// Ascending by input stride alone; length and output stride travel with their item, and items with
// equal input strides may change their relative order.
VEK_API int32_t vek_dft_qj_Iotensor_sort(Iotensor* t) {
  for (int32_t i = 0; i + 1 < t->count; ++i)
    for (int32_t j = i + 1; j < t->count; ++j)
      if (t->items[i].input_stride > t->items[j].input_stride) {
        iotensor_item x = t->items[i];
        t->items[i] = t->items[j];
        t->items[j] = x;
      }
  return 0;
}

// Walking from the end means each move shifts only items already examined. One item always stays
// in a tensor that had any: lengths {1, 1, 1} end as the first item alone.
VEK_API int32_t vek_dft_qj_Iotensor_remove1(Iotensor* t) {
  for (int32_t i = t->count - 1; i >= 0; --i) {
    if (t->items[i].length != 1 || t->count <= 1) continue;
    std::memmove(t->items + i, t->items + i + 1, static_cast<size_t>(t->count - 1 - i) * sizeof(iotensor_item));
    --t->count;
  }
  return 0;
}

// Fuses neighbours where the second loop continues the first on both sides: {4, 1, 1} and {3, 4,
// 4} become {12, 1, 1}. Only adjacent items are compared, so the caller sorts first. Each fusion
// shortens the tensor, so the restarts end.
VEK_API int32_t vek_dft_qj_Iotensor_compress(Iotensor* t) {
  bool fused = true;
  while (fused) {
    fused = false;
    for (int32_t i = t->count - 1; i >= 1; --i) {
      iotensor_item& a = t->items[i - 1];
      const iotensor_item& b = t->items[i];
      if (a.length * a.input_stride == b.input_stride && a.length * a.output_stride == b.output_stride) {
        a.length *= b.length;
        std::memmove(t->items + i, t->items + i + 1, static_cast<size_t>(t->count - 1 - i) * sizeof(iotensor_item));
        --t->count;
        fused = true;
        break;
      }
    }
  }
  return 0;
}

// Puts the items of a before those of b; dst's former items are not kept, and a failed allocation
// leaves it with null items and count 0.
VEK_API int32_t vek_dft_qj_Iotensor_join(Iotensor* dst, const Iotensor* a, const Iotensor* b) {
  const int32_t total = a->count + b->count;
  if (total > dst->count || dst->items == nullptr) {
    vek_dft_qj_Iotensor_destroy(dst);
    if (vek_dft_qj_Iotensor_create(dst, total) != 0) return 1;
  }
  for (int32_t i = 0; i < a->count; ++i) dst->items[i] = a->items[i];
  for (int32_t i = 0; i < b->count; ++i) dst->items[a->count + i] = b->items[i];
  dst->count = total;
  return 0;
}

// Writes length:input:output per loop, joined by x, as in 4:1:1x3:4:4; a null tensor prints
// nothing and still answers 0.
VEK_API int32_t vek_dft_qj_Iotensor_print(const Iotensor* t, FILE* stream) {
  if (!t) return 0;
  for (int32_t i = 0; i < t->count; ++i)
    std::fprintf(stream, "%s%li:%ti:%ti", i == 0 ? "" : "x", static_cast<long>(t->items[i].length),
                 static_cast<ptrdiff_t>(t->items[i].input_stride), static_cast<ptrdiff_t>(t->items[i].output_stride));
  std::fflush(stream);
  return 0;
}
