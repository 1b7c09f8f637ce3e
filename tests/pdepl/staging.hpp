// The staged commits of the Poisson solvers against the one-shot commit: a test's solver type
// (constructed from a problem, with param_ints in `pi`, `commit()`, `solve()`, `release()`, the
// status in `stat` and the grid in `f`) run with stage 0 equals 990 then 9, and 90 then 909, and
// one thread equals several, bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vek_test.hpp"

namespace staging {

// The solution after the commits of the stage values in order and the solve, on threads threads.
template <class Solver, class Problem>
auto staged(const Problem& p, std::initializer_list<int64_t> stages, int64_t threads) {
  Solver s(p);
  s.pi[22] = threads;
  for (int64_t st : stages) {
    s.pi[0] = st;
    s.commit();
    EXPECT_EQ(s.stat, 0) << st;
  }
  s.solve();
  EXPECT_GE(s.stat, 0);
  s.release();
  return s.f;
}

template <class Solver, class Problem>
void expect_same_bits(const Problem& p, int64_t threads, const std::string& what) {
  const auto full = staged<Solver>(p, {0}, 1);
  auto same = [&](const decltype(full)& other, const char* how) {
    for (size_t k = 0; k < full.size(); ++k) EXPECT_BITEQ(full[k], other[k]) << what << " " << how << " " << k;
  };
  same(staged<Solver>(p, {990, 9}, 1), "990 then 9");
  same(staged<Solver>(p, {90, 909}, 1), "90 then 909");
  same(staged<Solver>(p, {0}, threads), "several threads");
}

}  // namespace staging
