// A recorder for the extended-precision error hook, bound in the test program only.
//
// The routines reach vek_xblas_qj_BLAS_error through the kernel library's procedure linkage
// table, the one binding a program could interpose. The recorder rebinds that slot of the loaded
// library for its own lifetime (and restores it after): it finds the jump-slot relocation that
// names the hook, checks that the slot holds the library's exported hook, and writes its own
// function there. No relocation, or a slot holding something else, means the routines call the
// hook without the dynamic symbol: the recorder then reports itself unbound, and the positive
// control of the tests fails.
#pragma once

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "vek_test.hpp"

namespace xt {

struct report {
  std::string name;
  std::int64_t code = 0, value = 0;
  const char* format = nullptr;
};

class hook_recorder {
 public:
  hook_recorder() {
    current() = this;
    void* any = vt::kernel_or_die("vek_xblas_qj_BLAS_error");
    Dl_info info{};
    if (!dladdr(any, &info)) return;
    struct search {
      void* base;
      void** slot;
    } s{info.dli_fbase, nullptr};
    dl_iterate_phdr(
        [](dl_phdr_info* p, size_t, void* data) -> int {
          auto* s = static_cast<search*>(data);
          if (reinterpret_cast<void*>(p->dlpi_addr) != s->base) return 0;
          for (int i = 0; i < p->dlpi_phnum; ++i) {
            if (p->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
            auto* dyn = reinterpret_cast<ElfW(Dyn)*>(p->dlpi_addr + p->dlpi_phdr[i].p_vaddr);
            ElfW(Addr) jmprel = 0, strtab = 0, symtab = 0;
            size_t relsz = 0;
            for (; dyn->d_tag != DT_NULL; ++dyn) {
              if (dyn->d_tag == DT_JMPREL) jmprel = dyn->d_un.d_ptr;
              if (dyn->d_tag == DT_PLTRELSZ) relsz = dyn->d_un.d_val;
              if (dyn->d_tag == DT_STRTAB) strtab = dyn->d_un.d_ptr;
              if (dyn->d_tag == DT_SYMTAB) symtab = dyn->d_un.d_ptr;
            }
            auto fix = [&](ElfW(Addr) a) { return a < p->dlpi_addr ? a + p->dlpi_addr : a; };
            auto* rel = reinterpret_cast<ElfW(Rela)*>(fix(jmprel));
            auto* sym = reinterpret_cast<ElfW(Sym)*>(fix(symtab));
            auto* str = reinterpret_cast<const char*>(fix(strtab));
            for (size_t k = 0; jmprel && k < relsz / sizeof(ElfW(Rela)); ++k) {
              if (ELF64_R_TYPE(rel[k].r_info) != R_X86_64_JUMP_SLOT) continue;
              if (std::strcmp(str + sym[ELF64_R_SYM(rel[k].r_info)].st_name, "vek_xblas_qj_BLAS_error") == 0)
                s->slot = reinterpret_cast<void**>(p->dlpi_addr + rel[k].r_offset);
            }
          }
          return 1;
        },
        &s);
    if (!s.slot || *s.slot != any) return;
    slot_ = s.slot;
    saved_ = *slot_;
    write_slot(reinterpret_cast<void*>(&record));
  }
  ~hook_recorder() {
    if (slot_) write_slot(saved_);
    current() = nullptr;
  }
  hook_recorder(const hook_recorder&) = delete;
  hook_recorder& operator=(const hook_recorder&) = delete;

  // Whether the routines' calls of the hook now reach the recorder.
  bool bound() const { return slot_ != nullptr; }
  int count() const { return count_; }
  const report& last() const { return last_; }
  void clear() {
    count_ = 0;
    last_ = report{};
  }

 private:
  static hook_recorder*& current() {
    static hook_recorder* r = nullptr;
    return r;
  }
  static void record(const char* name, std::int64_t code, std::int64_t value, const char* format, ...) {
    hook_recorder* r = current();
    if (!r) return;
    ++r->count_;
    r->last_ = report{name ? name : "", code, value, format};
  }
  void write_slot(void* v) {
    long page = sysconf(_SC_PAGESIZE);
    auto start = reinterpret_cast<uintptr_t>(slot_) & ~static_cast<uintptr_t>(page - 1);
    mprotect(reinterpret_cast<void*>(start), page, PROT_READ | PROT_WRITE);
    *slot_ = v;
    mprotect(reinterpret_cast<void*>(start), page, PROT_READ);
  }
  void** slot_ = nullptr;
  void* saved_ = nullptr;
  int count_ = 0;
  report last_;
};

}  // namespace xt
