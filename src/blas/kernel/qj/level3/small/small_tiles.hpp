// The register tiling that the real and the complex small-matrix kernels share: how the rows and
// the columns of C are cut into tiles for the fixed-depth formula.
//
// A tile is RV vectors of rows by WC columns of C, all of whose elements stay in registers while
// the K terms are added; the op(B) values of a column block are broadcast once and shared by every
// row tile of the block. The cut decides the speed only, never a result: each element of C goes
// through exactly its own operations in its own order whatever tile holds it.
#pragma once

#include <type_traits>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace vek::small_tiles {

// The widest column block.
inline constexpr int max_block = 4;

template <int N>
using int_c = std::integral_constant<int, N>;

// Every row 0 .. m-1 of one column block, for vectors of L rows: tile(rv, part, i) with rv the
// vectors of the tile (two, then one) and part the rows of a partly filled vector (0: whole
// vectors). The rows left over after the whole vectors go in partly filled vectors of two and
// then one row (four lanes), or of one row (two lanes); with one row per vector none are left.
template <int L, class Tile>
VEK_INLINE void row_tiles(i64 m, Tile&& tile) {
  i64 i = 0;
  for (; i + 2 * L <= m; i += 2 * L) tile(int_c<2>{}, int_c<0>{}, i);
  if (i + L <= m) {
    tile(int_c<1>{}, int_c<0>{}, i);
    i += L;
  }
  if constexpr (L == 4) {
    if (i + 2 <= m) {
      tile(int_c<1>{}, int_c<2>{}, i);
      i += 2;
    }
  }
  if constexpr (L > 1) {
    if (i < m) tile(int_c<1>{}, int_c<1>{}, i);
  }
}

// Every column 0 .. n-1: block(wc, j) for blocks of four columns, then one of the three or two
// left, then single columns. Without blocks every column goes alone, each finished before the
// next begins (for a C whose columns are all the same storage).
template <class Block>
VEK_INLINE void column_blocks(i64 n, bool blocks, Block&& block) {
  i64 j = 0;
  if (blocks) {
    for (; j + max_block <= n; j += max_block) block(int_c<max_block>{}, j);
    switch (n - j) {
      case 3: block(int_c<3>{}, j); return;
      case 2: block(int_c<2>{}, j); return;
      default: break;
    }
  }
  for (; j < n; ++j) block(int_c<1>{}, j);
}

// Runs body<OpA, OpB>() for the two decoded options; a real family never sees trans::c (its rule
// reads every letter but N as the transpose), so only the complex one instantiates it.
template <bool Complex, class Body>
VEK_INLINE void by_case(opt::trans oa, opt::trans ob, Body&& body) {
  const auto with_b = [&]<opt::trans OpA>() VEK_INLINE_LAMBDA {
    if (ob == opt::trans::n)
      body.template operator()<OpA, opt::trans::n>();
    else if (!Complex || ob == opt::trans::t)
      body.template operator()<OpA, opt::trans::t>();
    else if constexpr (Complex)
      body.template operator()<OpA, opt::trans::c>();
  };
  if (oa == opt::trans::n)
    with_b.template operator()<opt::trans::n>();
  else if (!Complex || oa == opt::trans::t)
    with_b.template operator()<opt::trans::t>();
  else if constexpr (Complex)
    with_b.template operator()<opt::trans::c>();
}

}  // namespace vek::small_tiles
