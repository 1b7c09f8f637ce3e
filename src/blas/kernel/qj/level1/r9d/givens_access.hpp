// Element access shared by the rotation kernels. A caller may hand over arrays or scalars that
// are not aligned to their element size, so every access goes through memcpy: the compiler turns
// it into one plain move, and no misaligned pointer is ever dereferenced as its element type.
#pragma once

#include <cstring>

namespace vek::givens {

template <class T>
inline T load(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
inline void store(T* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

}  // namespace vek::givens
