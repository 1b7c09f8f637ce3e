// The kinds of the CSR matrix-matrix kernels as the tests' models read them: the code after
// `csr0` / `csr1`, the family, the triangle and diagonal, and which stored values are conjugated;
// the same for the one-based (layout letter f) and the zero-based (layout letter c) kernels.
//
//   kinds_of(complex, layout)   every kind of a real (s, d: 18) or complex (c, z: 43) type
//   K.own_term(i, q)            entry (i, q) gives a term to its own row (tg, tt: its scattered term)
//   K.mirrored(i, q)            entry (i, q) is mirrored (symmetric, Hermitian, anti-symmetric)
//   K.excluded(i, q)            entry (i, q) is one the kind leaves out
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace csr_mm_kinds {

enum class fam { ng, tg, sym, na, nt, tt, ndn, ndu };

struct Kind {
  std::string code;
  fam f;
  bool lower = false, unit = false;
  bool own = false;     // the stored value is conjugated in its own row's term (and in a scatter)
  bool mirror = false;  // symmetric and Hermitian: conjugated in the mirror term
  bool seq() const { return f == fam::ndn || f == fam::ndu; }
  bool transposed() const { return f == fam::tg || f == fam::tt; }
  bool own_term(std::int64_t i, std::int64_t q) const {
    switch (f) {
      case fam::ng:
      case fam::tg: return true;
      case fam::na: return lower ? q < i : q > i;
      case fam::sym:
      case fam::nt:
      case fam::tt: return lower ? (unit ? q < i : q <= i) : (unit ? q > i : q >= i);
      case fam::ndn: return q == i;
      case fam::ndu: return false;
    }
    return false;
  }
  bool mirrored(std::int64_t i, std::int64_t q) const {
    return (f == fam::sym || f == fam::na) && (lower ? q < i : q > i);
  }
  bool excluded(std::int64_t i, std::int64_t q) const { return !own_term(i, q); }
};

inline std::vector<Kind> kinds_of(bool cx, char layout) {
  const std::string L(1, layout);
  std::vector<Kind> k;
  k.push_back({"ng__" + L, fam::ng});
  if (cx) k.push_back({"sg__" + L, fam::ng, false, false, true});
  k.push_back({"tg__" + L, fam::tg});
  if (cx) k.push_back({"cg__" + L, fam::tg, false, false, true});
  struct sym_op {
    const char* op;
    bool own, mirror;
  };
  std::vector<sym_op> sy = {{"ns", false, false}};
  if (cx) sy.insert(sy.end(), {{"cs", true, true}, {"nh", false, true}, {"th", true, false}});
  for (auto s : sy)
    for (bool lo : {true, false})
      for (bool un : {false, true})
        k.push_back({std::string(s.op) + (lo ? "l" : "u") + (un ? "u" : "n") + L, fam::sym, lo, un, s.own, s.mirror});
  for (bool c : cx ? std::vector<bool>{false, true} : std::vector<bool>{false})
    for (bool lo : {true, false}) k.push_back({std::string(c ? "ca" : "na") + (lo ? "l" : "u") + "_" + L, fam::na, lo, false, c});
  for (fam f : {fam::nt, fam::tt})
    for (bool c : cx ? std::vector<bool>{false, true} : std::vector<bool>{false})
      for (bool lo : {true, false})
        for (bool un : {false, true}) {
          const char* op = f == fam::nt ? (c ? "st" : "nt") : (c ? "ct" : "tt");
          k.push_back({std::string(op) + (lo ? "l" : "u") + (un ? "u" : "n") + L, f, lo, un, c});
        }
  k.push_back({"nd_n" + L, fam::ndn});
  if (cx) k.push_back({"cd_n" + L, fam::ndn, false, false, true});
  k.push_back({"nd_u" + L, fam::ndu, false, true});
  return k;
}

}  // namespace csr_mm_kinds
