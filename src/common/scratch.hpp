// Scratch blocks of one call, taken from the core and given back on every path.
//
// A kernel that needs work memory asks the core's vek_serv_allocate for it and holds the answer in
// a scratch guard for the rest of its scope: the guard gives the block back when the scope ends,
// whichever return or branch ends it, and gives back only a block it really got (the core promises
// nothing of vek_serv_deallocate for a null block). The order in which blocks are asked for stays
// the order of the guards' construction, which the tests that refuse the n-th allocation count on.
//
//   vek::scratch work(bytes, 128, "xtrsm");   // asks, then asks vek_serv_check_ptr
//   if (!work) return plain_path();            // refused: the path without buffers
//   double* w = work.as<double>();
//
// Routines whose contract does not consult vek_serv_check_ptr take the form without a name.
#pragma once

#include <cstddef>

#include "common/serv.h"

namespace vek {

class scratch {
 public:
  // A block of bytes at the given alignment (a power of two from 64 to 4096). Usable when the core
  // returned one.
  scratch(std::size_t bytes, int alignment) : block_(vek_serv_allocate(bytes, alignment)), usable_(block_ != nullptr) {}
  // The same, and usable only when vek_serv_check_ptr(block, name) answers zero as well. A block
  // that the check refuses is still given back.
  scratch(std::size_t bytes, int alignment, const char* name)
      : block_(vek_serv_allocate(bytes, alignment)), usable_(vek_serv_check_ptr(block_, name) == 0) {}
  // No block: for a guard that is filled later by adopt() or that a branch leaves empty.
  scratch() = default;

  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  ~scratch() { release(); }

  // A block that some other protocol obtained from vek_serv_allocate (a work block carved into
  // buffers, for instance); the guard now gives it back.
  void adopt(void* block) {
    release();
    block_ = block;
    usable_ = block != nullptr;
  }
  // Gives the block back now rather than at the end of the scope. Safe to repeat.
  void release() {
    if (block_ != nullptr) vek_serv_deallocate(block_);
    block_ = nullptr;
    usable_ = false;
  }
  // The block leaves the guard's care: the caller (or the record it is stored in) gives it back.
  void* take() {
    void* b = block_;
    block_ = nullptr;
    usable_ = false;
    return b;
  }

  explicit operator bool() const { return usable_; }
  void* get() const { return usable_ ? block_ : nullptr; }
  template <class T>
  T* as() const {
    return static_cast<T*>(get());
  }

 private:
  void* block_ = nullptr;
  bool usable_ = false;
};

// The same guard over the heap pair vek_serv_malloc / vek_serv_free, for the routines whose
// contract takes their blocks from there (the convolution entries, for instance): a null answer is
// the only failure; blocks held by several guards go back in the reverse order of their
// construction when the scope ends.
class heap_scratch {
 public:
  heap_scratch(std::size_t bytes, int alignment) : block_(vek_serv_malloc(bytes, alignment)) {}
  heap_scratch() = default;
  heap_scratch(const heap_scratch&) = delete;
  heap_scratch& operator=(const heap_scratch&) = delete;
  ~heap_scratch() { release(); }

  void release() {
    if (block_ != nullptr) vek_serv_free(block_);
    block_ = nullptr;
  }
  // Asks for a block now (for a guard declared before the branch that decides whether it is
  // needed); true when the core gave one.
  bool acquire(std::size_t bytes, int alignment) {
    release();
    block_ = vek_serv_malloc(bytes, alignment);
    return block_ != nullptr;
  }
  explicit operator bool() const { return block_ != nullptr; }
  void* get() const { return block_; }
  template <class T>
  T* as() const {
    return static_cast<T*>(block_);
  }

 private:
  void* block_ = nullptr;
};

}  // namespace vek
