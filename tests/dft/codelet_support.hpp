// Test support of the codelet backends: nodes from the real create functions, committed through
// their lists or handed to one backend directly, and a run of a node's compute function at a byte
// offset from 16-byte alignment (out of place from a separate input, in place on a copy).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

namespace codt {

using dftt::i64;

template <class R> dft_node* make_node(i64 n) {
  dft_node* node = nullptr;
  auto create = sizeof(R) == 8 ? VEK_FN(vek_dft_qj_dfti_create_dc1d) : VEK_FN(vek_dft_qj_dfti_create_sc1d);
  EXPECT_EQ(create(&node, n), 0);
  return node;
}

// A node committed through its list, then handed to the backend rec directly.
template <class R> dft_node* committed_node(const dft_backend& rec, i64 n, bool in_place) {
  dft_node* node = make_node<R>(n);
  node->placement = in_place ? 43 : 44;
  EXPECT_EQ(node->methods->dfti_commit(node), 0);
  EXPECT_EQ(rec.commit(&rec, node), 0) << n;
  return node;
}

template <class R> std::vector<R> random_values(int n, uint64_t seed) {
  std::vector<R> v(2 * n);
  vt::Rng(seed).fill(v.data(), v.size());
  return v;
}

template <class R> bool same_bits(const R* a, const R* b, size_t count) {
  return std::memcmp(a, b, count * sizeof(R)) == 0;
}

// Runs a committed node's compute function with its data at misalign bytes past a 16-byte
// boundary: in place on a copy of x, or out of place from a copy of x (which must stay unchanged)
// into an output whose neighbouring bytes must stay unchanged too.
template <class R>
std::vector<R> run(dft_node* node, bool forward, const std::vector<R>& x, size_t misalign) {
  const size_t n = x.size();
  const size_t guard = 32;
  std::vector<unsigned char> in_buf(n * sizeof(R) + 64), out_buf(n * sizeof(R) + 64 + 2 * guard, 0xA5);
  auto align = [&](std::vector<unsigned char>& b, size_t skip) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(b.data()) + skip;
    return reinterpret_cast<R*>(((p + 15) & ~uintptr_t(15)) + misalign);
  };
  R* in = align(in_buf, 0);
  R* out = align(out_buf, guard);
  std::memcpy(in, x.data(), n * sizeof(R));
  compute_fn f = forward ? node->compute_forward : node->compute_backward;
  std::vector<R> y(n);
  if (node->nioargs == 1) {
    EXPECT_EQ(f(node, in, nullptr, nullptr, nullptr), 0);
    std::memcpy(y.data(), in, n * sizeof(R));
  } else {
    EXPECT_EQ(f(node, in, out, nullptr, nullptr), 0);
    EXPECT_TRUE(same_bits(in, x.data(), n)) << "the input is only read";
    const unsigned char* o = reinterpret_cast<const unsigned char*>(out);
    for (size_t b = 1; b <= guard; ++b) {
      EXPECT_EQ(o[-static_cast<ptrdiff_t>(b)], 0xA5) << "byte before the output";
      EXPECT_EQ(o[n * sizeof(R) + b - 1], 0xA5) << "byte after the output";
    }
    std::memcpy(y.data(), out, n * sizeof(R));
  }
  return y;
}

// b is the complex conjugate of g value by value (compared with ==, so the sign of a zero is free).
template <class R> void expect_conjugates(const std::vector<R>& b, const std::vector<R>& g) {
  ASSERT_EQ(b.size(), g.size());
  for (size_t k = 0; k + 1 < b.size(); k += 2) {
    EXPECT_EQ(b[k], g[k]) << b.size() / 2 << " " << k / 2;
    EXPECT_EQ(b[k + 1], -g[k + 1]) << b.size() / 2 << " " << k / 2;
  }
}

// The commit of a codelet backend on a node of length n committed through its list, then edited:
// the accept and decline table (a declined node byte-identical, an accepted one committed with the
// pair of its placement, no owner, no private data).
template <class R> void check_commit_cases(const dft_backend& rec, i64 n) {
  using change = void (*)(dft_node*);
  struct row {
    const char* what;
    change edit;
    int32_t want;
  };
  const row rows[] = {
      {"as committed", [](dft_node*) {}, 0},
      {"other precision", [](dft_node* q) { q->precision = q->precision == 35 ? 36 : 35; }, 101},
      {"real domain", [](dft_node* q) { q->forward_domain = 33; }, 101},
      {"split storage", [](dft_node* q) { q->complex_storage = 42; }, 101},
      {"rank 2", [](dft_node* q) { q->committed_dims.count = 2; }, 101},
      {"input offset", [](dft_node* q) { q->input_offset = 1; }, 101},
      {"inner node", [](dft_node* q) { q->flags |= 8; }, 101},
      {"output offset in place", [](dft_node* q) { q->output_offset = 3; }, 0},
      {"output offset out of place", [](dft_node* q) { q->placement = 44, q->output_offset = 3; }, 101},
      {"forward scale 0.5", [](dft_node* q) { q->user_forward_scale = 0.5; }, 101},
      {"backward scale NaN", [](dft_node* q) { q->user_backward_scale = std::nan(""); }, 101},
      {"two transforms", [](dft_node* q) { q->committed_howmany.items[0].length = 2; }, 101},
      {"one transform, any distances",
       [](dft_node* q) { q->committed_howmany.items[0].input_stride = 99, q->committed_howmany.items[0].output_stride = 7; },
       0},
      {"no howmany item", [](dft_node* q) { q->committed_howmany.count = 0; }, 0},
      {"input stride 2", [](dft_node* q) { q->committed_dims.items[0].input_stride = 2; }, 101},
      {"output stride 2 in place", [](dft_node* q) { q->committed_dims.items[0].output_stride = 2; }, 0},
      {"output stride 2 out of place",
       [](dft_node* q) { q->placement = 44, q->committed_dims.items[0].output_stride = 2; }, 101},
  };
  for (const row& r : rows) {
    dft_node* node = make_node<R>(n);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    ASSERT_EQ(node->committed_howmany.count, 1);
    r.edit(node);
    // The node and its committed tensors as they were.
    std::vector<unsigned char> before(sizeof(dft_node));
    std::memcpy(before.data(), node, sizeof(dft_node));
    const iotensor_item dim = node->committed_dims.items[0];
    EXPECT_EQ(rec.commit(&rec, node), r.want) << r.what;
    if (r.want != 0) {
      EXPECT_EQ(std::memcmp(before.data(), node, sizeof(dft_node)), 0) << r.what << ": a declined node is unchanged";
      EXPECT_EQ(std::memcmp(&dim, node->committed_dims.items, sizeof dim), 0) << r.what;
    } else {
      EXPECT_EQ(node->commit_status, 30) << r.what;
      EXPECT_EQ(node->nioargs, node->placement == 43 ? 1 : 2) << r.what;
      EXPECT_NE(node->compute_forward, nullptr);
      EXPECT_NE(node->compute_backward, node->compute_forward);
      EXPECT_EQ(node->owner, nullptr) << r.what << ": the codelet backends own nothing";
      EXPECT_EQ(node->backend_data, nullptr) << r.what << ": the earlier owner's data were released";
    }
    node->committed_dims.count = 1;
    node->committed_howmany.count = 1;
    node->destroy(node);
  }
  EXPECT_EQ(rec.detach(&rec, nullptr), 0);
}

// Asked directly, the record declines the node with 100 and leaves every byte of it as it was.
inline void expect_declined_unchanged(const dft_backend& rec, dft_node* node, const std::string& what = "") {
  std::vector<unsigned char> before(sizeof(dft_node));
  std::memcpy(before.data(), node, sizeof(dft_node));
  EXPECT_EQ(rec.commit(&rec, node), 100) << what;
  EXPECT_EQ(std::memcmp(before.data(), node, sizeof(dft_node)), 0) << what << ": a declined node is unchanged";
}

// The detach rules of a record owning private data, on a node it took: 7 from another record with
// the node unchanged, then 0 from its own, leaving the node uncommitted without data or computes
// (still naming its owner), and 0 again.
inline void expect_detach_rules(const dft_backend& rec, const dft_backend& other, dft_node* node) {
  std::vector<unsigned char> before(sizeof(dft_node));
  std::memcpy(before.data(), node, sizeof(dft_node));
  EXPECT_EQ(other.detach(&other, node), 7);
  EXPECT_EQ(std::memcmp(before.data(), node, sizeof(dft_node)), 0);
  EXPECT_EQ(rec.detach(&rec, node), 0);
  EXPECT_EQ(node->backend_data, nullptr);
  EXPECT_EQ(node->commit_status, 31);
  EXPECT_EQ(node->compute_forward, nullptr);
  EXPECT_EQ(node->compute_backward, nullptr);
  EXPECT_EQ(node->owner, &rec);
  EXPECT_EQ(rec.detach(&rec, node), 0);
}

}  // namespace codt
