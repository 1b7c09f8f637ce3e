// The reference LAPACK of either integer build, as the oracles and the core open it, calls the
// reference BLAS of its build, whatever the system's alternatives bind the sonames libblas.so.3
// and libblas64.so.3 to (OpenBLAS, whose bits differ, on a machine with its packages installed):
// once the core has opened its LAPACK (through one of its routines) and the oracles both builds',
// every loaded object that answers to one of those sonames is the reference BLAS of that build.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lapack_oracle.hpp"
#include "oracles.hpp"

// The core's machine-constant routine, which opens its reference LAPACK on the first call.
extern "C" double vek_lapack_dlamch(const char* letter, int64_t length);

namespace {

std::string real_path(const char* p) {
  char buf[PATH_MAX];
  return realpath(p, buf) ? std::string(buf) : std::string(p);
}

// The loaded objects with a soname: (soname, resolved path).
std::vector<std::pair<std::string, std::string>> loaded_sonames() {
  std::vector<std::pair<std::string, std::string>> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* list = static_cast<std::vector<std::pair<std::string, std::string>>*>(data);
        // objects loaded from a file (not the program itself, not the vdso)
        if (!info->dlpi_name || !std::strchr(info->dlpi_name, '/')) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
          const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          const char* strtab = nullptr;
          ElfW(Xword) soname = 0;
          bool has_soname = false;
          for (; dyn->d_tag != DT_NULL; ++dyn) {
            if (dyn->d_tag == DT_STRTAB) {  // relocated by the dynamic linker, or an offset still
              ElfW(Addr) a = dyn->d_un.d_ptr;
              if (a < info->dlpi_addr) a += info->dlpi_addr;
              strtab = reinterpret_cast<const char*>(a);
            }
            if (dyn->d_tag == DT_SONAME) {
              soname = dyn->d_un.d_val;
              has_soname = true;
            }
          }
          if (strtab && has_soname)
            list->emplace_back(strtab + soname, real_path(info->dlpi_name));
        }
        return 0;
      },
      &out);
  return out;
}

TEST(ReferenceLapack, CallsTheReferenceBlasOfItsBuild) {
  const char letter[] = "E";
  EXPECT_GT(vek_lapack_dlamch(letter, 1), 0.0);  // the core's LAPACK is open now
  ASSERT_NE(lapack_oracle::need("dgetc2_"), nullptr);
  ASSERT_NE(oracle::lapack(oracle::lib::ref32), nullptr);
  const std::string ref32 = real_path(oracle::path(oracle::lib::ref32));
  const std::string ref64 = real_path(oracle::path(oracle::lib::ref64));
  int seen32 = 0, seen64 = 0;
  for (const auto& [soname, file] : loaded_sonames()) {
    if (soname == "libblas.so.3") {
      ++seen32;
      EXPECT_EQ(file, ref32) << "the 32-bit LAPACK's BLAS";
    }
    if (soname == "libblas64.so.3") {
      ++seen64;
      EXPECT_EQ(file, ref64) << "the 64-bit LAPACK's BLAS";
    }
  }
  EXPECT_EQ(seen32, 1);
  EXPECT_EQ(seen64, 1);
}

}  // namespace
