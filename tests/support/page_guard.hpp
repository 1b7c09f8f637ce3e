// Arrays placed against a no-access page: vt::PageGuarded<T>(count, vt::page_side::end) ends
// exactly where an inaccessible page begins, vt::PageGuarded<T>(count, vt::page_side::start) begins
// exactly where one ends. Any read or write one byte past the chosen side faults (SIGSEGV) in every
// build, the optimised one included, where the sanitizer does not look and where wide loads that
// run past an array are born. The other side is open memory filled with a canary byte, checked by
// canaries_intact(), so a stray write there is seen too.
//
// The array's address is as aligned as its placement makes it: at the end side it is
// count * sizeof(T) bytes before a page boundary (pass a count that gives the alignment to test),
// at the start side it is page-aligned unless `shift` asks it `shift` bytes further on (the guard
// then lies `shift` bytes before it). A count of 0 gives a pointer at the guard itself.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vt {

enum class page_side { end, start };

template <class T>
class PageGuarded {
 public:
  PageGuarded(size_t count, page_side side, size_t shift = 0) : count_(count), side_(side) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = count * sizeof(T) + shift;
    const size_t open = (bytes + page_ - 1) / page_ * page_ + page_;  // at least one open page of canaries
    span_ = open + page_;
    void* p = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    if (base_ == nullptr) return;
    if (side == page_side::end) {
      std::memset(base_, canary_byte, open);
      mprotect(base_ + open, page_, PROT_NONE);
      data_ = base_ + open - count * sizeof(T) - shift;
      open_lo_ = base_;
      open_hi_ = base_ + open;
    } else {
      mprotect(base_, page_, PROT_NONE);
      std::memset(base_ + page_, canary_byte, open);
      data_ = base_ + page_ + shift;
      open_lo_ = base_ + page_;
      open_hi_ = base_ + span_;
    }
  }
  ~PageGuarded() {
    if (base_ != nullptr) munmap(base_, span_);
  }
  PageGuarded(const PageGuarded&) = delete;
  PageGuarded& operator=(const PageGuarded&) = delete;

  explicit operator bool() const { return base_ != nullptr; }
  T* data() { return reinterpret_cast<T*>(data_); }
  const T* data() const { return reinterpret_cast<const T*>(data_); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  size_t size() const { return count_; }
  page_side side() const { return side_; }

  void assign(const T* v, size_t n) {
    if (n > count_) n = count_;
    if (n != 0) std::memcpy(data_, v, n * sizeof(T));
  }
  void assign(const std::vector<T>& v) { assign(v.data(), v.size()); }
  std::vector<T> values() const {
    std::vector<T> v(count_);
    if (count_ != 0) std::memcpy(v.data(), data_, count_ * sizeof(T));
    return v;
  }
  // True while every open byte outside the array still holds the canary.
  bool canaries_intact() const {
    const unsigned char* lo = data_;
    const unsigned char* hi = data_ + count_ * sizeof(T);
    for (const unsigned char* p = open_lo_; p < open_hi_; ++p)
      if ((p < lo || p >= hi) && *p != canary_byte) return false;
    return true;
  }

  static constexpr unsigned char canary_byte = 0xA5;

 private:
  size_t count_;
  page_side side_;
  size_t page_ = 0, span_ = 0;
  unsigned char* base_ = nullptr;
  unsigned char* data_ = nullptr;
  unsigned char* open_lo_ = nullptr;
  unsigned char* open_hi_ = nullptr;
};

// Both placements, for tables of cases that run each array once against either side.
inline constexpr page_side page_sides[] = {page_side::end, page_side::start};

}  // namespace vt
