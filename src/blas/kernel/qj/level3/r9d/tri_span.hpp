// The walk of a triangular operation over diagonal blocks in solve (or product) order.
//
// A cut of `total` rows or columns into blocks of `l`: block q of the walk, counted in the order
// in which the blocks are taken, forward from index 0 or backward from the last index. The last
// block of the walk is the short one. Besides the block's start and width the span names the part
// already done (before the block in walk order) and the part still to do (after it); either may
// be empty. Shared by the triangular solves and multiplies of every value type.
#pragma once

#include "common/vek_types.hpp"

namespace vek::tri {

struct block_span {
  i64 s, w, done0, done_n, rest0, rest_n;
};

inline block_span span_of_block(i64 q, i64 l, i64 total, bool forward) {
  block_span p;
  if (forward) {
    p.s = q * l;
    p.w = l < total - p.s ? l : total - p.s;
  } else {
    const i64 end = total - q * l;
    p.s = end > l ? end - l : 0;
    p.w = end - p.s;
  }
  p.done0 = forward ? 0 : p.s + p.w;
  p.done_n = forward ? p.s : total - p.s - p.w;
  p.rest0 = forward ? p.s + p.w : 0;
  p.rest_n = forward ? total - p.s - p.w : p.s;
  return p;
}

}  // namespace vek::tri
