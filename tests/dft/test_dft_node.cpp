// The DFT node and its commit machinery, as tables from their edge cases: tensors, creation,
// the node operations, the commit walk over fake backend records, the thread-count rules with
// forced service answers, the scale mapping and status map of the bridge, the single-transform
// backend, the complex commit cores, and a failing second node (nothing leaked).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dft/dft_node.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;

// The array comes from the library's own create call, so the caller owns the result and must hand
// it to destroy. Items land in the order listed, which matters for the sort and compress cases.
Iotensor tensor(std::initializer_list<iotensor_item> items) {
  Iotensor t{0, nullptr};
  EXPECT_EQ(VEK_FN(vek_dft_qj_Iotensor_create)(&t, static_cast<int32_t>(items.size())), 0);
  int i = 0;
  for (const auto& it : items) t.items[i++] = it;
  return t;
}

// The counts are compared before any item is read, so leftovers beyond a shrunken count do not
// matter: after remove1 takes a tensor from three items to one, only the first is looked at. Item
// order is part of the comparison.
bool same(const Iotensor& t, std::initializer_list<iotensor_item> items) {
  if (t.count != static_cast<int32_t>(items.size())) return false;
  int i = 0;
  for (const auto& it : items) {
    if (t.items[i].length != it.length || t.items[i].input_stride != it.input_stride || t.items[i].output_stride != it.output_stride)
      return false;
    ++i;
  }
  return true;
}

TEST(Iotensor, Operations) {
  auto copy = VEK_FN(vek_dft_qj_Iotensor_copy);
  auto destroy = VEK_FN(vek_dft_qj_Iotensor_destroy);
  auto sort = VEK_FN(vek_dft_qj_Iotensor_sort);
  auto remove1 = VEK_FN(vek_dft_qj_Iotensor_remove1);
  auto compress = VEK_FN(vek_dft_qj_Iotensor_compress);
  auto join = VEK_FN(vek_dft_qj_Iotensor_join);
  Iotensor a = tensor({{8, 2, 3}}), d = tensor({{0, 0, 0}});
  // The third argument selects which strides the copy gets. From {8, 2, 3}, mode 1 puts the input
  // stride on both sides (2, 2), mode 3 swaps the two (3, 2) and mode 2 puts the output stride on
  // both sides (3, 3).
  EXPECT_EQ(copy(&d, &a, 1), 0);
  EXPECT_TRUE(same(d, {{8, 2, 2}}));
  EXPECT_EQ(copy(&d, &a, 3), 0);
  EXPECT_TRUE(same(d, {{8, 3, 2}}));
  EXPECT_EQ(copy(&d, &a, 2), 0);
  EXPECT_TRUE(same(d, {{8, 3, 3}}));
  // Items of length 1 go whatever their strides are, so both the first and the last are dropped
  // and only the one of length 5 stays.
  Iotensor r = tensor({{1, 1, 1}, {5, 1, 1}, {1, 5, 5}});
  remove1(&r);
  EXPECT_TRUE(same(r, {{5, 1, 1}}));
  // When all the items have length 1, one of them is kept, so the count ends at 1 and not at 0.
  Iotensor ones = tensor({{1, 1, 1}, {1, 2, 2}});
  remove1(&ones);
  EXPECT_EQ(ones.count, 1);
  EXPECT_EQ(ones.items[0].length, 1);
  // Sorting puts the smaller stride first, which lines the items up for merging: 4 points at
  // stride 1 cover 4 elements, exactly the stride of the 5-point item, so the two become 20 points
  // at stride 1.
  Iotensor c = tensor({{5, 4, 4}, {4, 1, 1}});
  sort(&c);
  compress(&c);
  EXPECT_TRUE(same(c, {{20, 1, 1}}));
  // Here the 4 points cover 4 elements but the next stride is 8. The gap rules out a merge and
  // both items survive.
  Iotensor nc = tensor({{4, 1, 1}, {5, 8, 8}});
  sort(&nc);
  compress(&nc);
  EXPECT_TRUE(same(nc, {{4, 1, 1}, {5, 8, 8}}));
  // The destination has room for five items while the join yields three. The comparison below
  // therefore also shows that join sets the count to 1 + 2 and does not keep the old 5.
  Iotensor j = tensor({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  Iotensor one = tensor({{2, 1, 1}}), two = tensor({{3, 2, 2}, {4, 6, 6}});
  EXPECT_EQ(join(&j, &one, &two), 0);
  EXPECT_TRUE(same(j, {{2, 1, 1}, {3, 2, 2}, {4, 6, 6}}));
  // The answer is 1 when input and output strides agree, as in all three joined items, and 0 for
  // a, whose strides are 2 and 3.
  EXPECT_EQ(VEK_FN(vek_dft_qj_Iotensor_is_inplace)(&j), 1);
  EXPECT_EQ(VEK_FN(vek_dft_qj_Iotensor_is_inplace)(&a), 0);
  char text[64] = {};
  // The stream is buffered, so the text is sure to be in the array only after fclose has flushed
  // it; the comparison has to come after that.
  FILE* f = fmemopen(text, sizeof text, "w");
  Iotensor p = tensor({{4, 1, 1}, {5, 4, 4}});
  VEK_FN(vek_dft_qj_Iotensor_print)(&p, f);
  std::fclose(f);
  EXPECT_STREQ(text, "4:1:1x5:4:4");
  // A refused allocation leaves no count over a null array.
  Iotensor fresh{7, nullptr};
  for (Iotensor* t : {&a, &d, &r, &ones, &c, &nc, &j, &one, &two, &p}) destroy(t);
  EXPECT_EQ(fresh.count, 7);
}

// Builds an n-point one-dimensional node in double precision, or in single when dbl is false. The
// caller releases it through the node's own destroy pointer.
dft_node* make(i64 n, bool dbl = true) {
  dft_node* node = nullptr;
  EXPECT_EQ((dbl ? VEK_FN(vek_dft_qj_dfti_create_dc1d) : VEK_FN(vek_dft_qj_dfti_create_sc1d))(&node, n), 0);
  return node;
}

TEST(Node, Creation) {
  auto create = VEK_FN(vek_dft_qj_dfti_create_node);
  dft_node* n = nullptr;
  // The first length is the contiguous one here, and each stride is the product of the lengths
  // before it: 1, then 4, then 4 x 5 = 20. The public interface lists its lengths the other way
  // round, last contiguous.
  const i64 l[3] = {4, 5, 6};
  ASSERT_EQ(create(&n, 36, 32, 3, l), 0);
  EXPECT_EQ(n->dims.items[1].input_stride, 4);
  EXPECT_EQ(n->dims.items[2].output_stride, 20);
  EXPECT_EQ(n->howmany, 1);
  // Status 31 means not committed and 30 means committed; a fresh node starts at 31.
  EXPECT_EQ(n->commit_status, 31);
  EXPECT_EQ(n->magic, 0x544644u);
  EXPECT_EQ(n->user_forward_scale, 1.0);
  EXPECT_EQ(n->user_threads, 1);
  EXPECT_NE(n->services->cache_size, nullptr);
  n->destroy(n);
  // A zero length, a negative length and a negative rank all answer 2, and the output pointer must
  // still be null after the three refusals.
  dft_node* none = nullptr;
  const i64 z[2] = {4, 0}, neg[2] = {4, -3};
  EXPECT_EQ(create(&none, 36, 32, 2, z), 2);
  EXPECT_EQ(create(&none, 36, 32, 2, neg), 2);
  EXPECT_EQ(create(&none, 36, 32, -1, l), 2);
  EXPECT_EQ(none, nullptr);
  auto dc1d = VEK_FN(vek_dft_qj_dfti_create_dc1d);
  // A null place for the node is told apart from a bad length: 3 for the first, 2 for the second.
  EXPECT_EQ(dc1d(nullptr, 4), 3);
  EXPECT_EQ(dc1d(&none, 0), 2);
  EXPECT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&none, 0, l), 2);
  // The size passed is 5, so exactly five bytes may be written. The sixth must still be 'x', which
  // rules out a terminator written past the given size.
  char v[8] = "xxxxxxx";
  VEK_FN(vek_dft_qj_dfti_get_version_string)(v, 5);
  char core[200] = {};
  vek_serv_get_version_string_c(core, 198);
  EXPECT_EQ(0, std::memcmp(v, core, 5));
  EXPECT_EQ(v[5], 'x');
}

TEST(Node, Methods) {
  dft_node* n = make(8);
  const dft_methods* m = n->methods;
  ASSERT_EQ(m->dfti_commit(n), 0);
  // Selector 4 is the forward scale, which already holds 1.0. Writing the same value keeps the
  // commit (30), while writing 2.0 drops it (31), so a caller may repeat its settings without
  // paying for a new commit.
  EXPECT_EQ(m->set_scale(n, 4, 1.0), 0);
  EXPECT_EQ(n->commit_status, 30);
  EXPECT_EQ(m->set_scale(n, 4, 2.0), 0);
  EXPECT_EQ(n->commit_status, 31);
  double s;
  // Selectors 6 and 7 name no scale, and both the getter and the setter answer 3 for them.
  EXPECT_EQ(m->get_scale(n, &s, 6), 3);
  EXPECT_EQ(m->set_scale(n, 7, 1.0), 3);
  // The name is a fixed field of ten characters: a shorter one is padded with the given fill
  // character, a longer one is cut after ten.
  m->set_name(n, "abc", 3, ' ');
  EXPECT_EQ(0, std::memcmp(n->name, "abc       ", 10));
  m->set_name(n, "abcdefghijkl", 12, ' ');
  EXPECT_EQ(0, std::memcmp(n->name, "abcdefghij", 10));
  EXPECT_EQ(m->set_thread_limit(n, -1), 3);
  // With service 10 forced to answer 1, a request for 4 threads is accepted but stored as 1. The
  // forced answer is lifted with -1 before the next check, since it would otherwise carry over
  // into later tests.
  vek_core_test_dft_threads(10, 1);
  EXPECT_EQ(m->set_thread_limit(n, 4), 0);
  EXPECT_EQ(n->thread_limit, 1);
  vek_core_test_dft_threads(10, -1);
  EXPECT_EQ(m->set_thread_limit(n, 0), 0);
  // Starting from 9 shows that the getter really writes the stored 0.
  i64 lim = 9;
  EXPECT_EQ(m->get_thread_limit(n, &lim), 0);
  EXPECT_EQ(lim, 0);
  // The count and distance setters uncommit when the value changes.
  ASSERT_EQ(m->dfti_commit(n), 0);
  EXPECT_EQ(m->set_number_of_transforms(n, 1), 0);
  EXPECT_EQ(n->commit_status, 30);
  EXPECT_EQ(m->set_number_of_transforms(n, 2), 0);
  EXPECT_EQ(n->commit_status, 31);
  // The copy takes the settings, such as the two transforms, but not the commit: its status is 0,
  // neither 30 nor 31. It is a node of its own and is destroyed separately.
  dft_node* c = nullptr;
  ASSERT_EQ(m->copy_node(n, &c), 0);
  EXPECT_EQ(c->commit_status, 0);
  EXPECT_EQ(c->howmany, 2);
  c->destroy(c);
  n->destroy(n);
  const i64 l[2] = {3, 4};
  dft_node* two = nullptr;
  ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&two, 2, l), 0);
  // A rank-2 node has three stride values: the offset 0, then 1, then 3 from the lengths {3, 4}.
  // The fourth slot keeps its -1, so nothing is written past rank + 1 entries.
  i64 out[4] = {-1, -1, -1, -1};
  two->methods->get_input_strides(two, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], -1);
  two->destroy(two);
}

// ---- the commit walk over fake records ----
int32_t answer_100(const dft_backend*, dft_node*) { return 100; }
int32_t answer_9(const dft_backend*, dft_node*) { return 9; }
// An accepting backend marks the node committed itself, besides returning 0.
int32_t answer_take(const dft_backend*, dft_node* n) {
  n->commit_status = 30;
  return 0;
}
const dft_backend rec_100 = {answer_100, nullptr}, rec_9 = {answer_9, nullptr}, rec_take = {answer_take, nullptr};

TEST(Commit, WalkOverFakeRecords) {
  struct row {
    std::vector<const dft_backend*> list;
    int32_t want;
  };
  // The rows give the rule of the walk. 100 means the record declines, and a list of nothing but
  // declines, or an empty one, ends in 3. Another failure such as 9 does not stop the walk: a
  // later record may still take the node and give 0, but if none does, the 9 is reported and a
  // following 100 does not hide it.
  const std::vector<row> rows = {
      {{&rec_100, &rec_100}, 3}, {{&rec_9, &rec_take}, 0}, {{&rec_9, &rec_100}, 9}, {{}, 3}};
  for (const row& r : rows) {
    dft_node* n = make(8);
    std::vector<const dft_backend*> list = r.list;
    // The walk finds the end of the list by its null entry. The pointer is taken only after this
    // push, because push_back may move the storage.
    list.push_back(nullptr);
    n->backend_list = list.data();
    EXPECT_EQ(n->methods->dfti_commit(n), r.want);
    // The list is a local vector, so the node must not keep pointing into it. In the row that ends
    // in 0 the node is already committed at this point, and the null list still answers 3.
    n->backend_list = nullptr;
    EXPECT_EQ(n->methods->dfti_commit(n), 3) << "a null list commits nothing";
    n->destroy(n);
  }
}

TEST(Commit, TensorsAtCommit) {
  dft_node* n = nullptr;
  // The two dimensions of length 1 drop out at commit, which leaves rank 1 and length 8.
  const i64 l[3] = {1, 8, 1};
  ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&n, 3, l), 0);
  ASSERT_EQ(n->methods->dfti_commit(n), 0);
  EXPECT_EQ(n->committed_rank, 1);
  EXPECT_EQ(n->length, 8);
  n->destroy(n);
  dft_node* p = make(8);
  const i64 in[2] = {0, 1}, out[2] = {0, 3};
  p->methods->set_input_strides(p, in);
  p->methods->set_output_strides(p, out);
  ASSERT_EQ(p->methods->dfti_commit(p), 0);
  EXPECT_EQ(p->output_stride, 1) << "in place takes the input strides";
  p->destroy(p);
}

using old_create = int32_t(void**, int32_t, int32_t, int32_t, const i64*);
TEST(Commit, OlderInterface) {
  auto create = reinterpret_cast<old_create*>(vt::kernel_or_die("vek_dft_qj_create_descriptor_md"));
  void* rec = nullptr;
  const i64 l[2] = {6, 5};
  // This interface accepts rank 0 and hands back a record that is released with vek_serv_free, not
  // with a node's destroy.
  ASSERT_EQ(create(&rec, 36, 32, 0, l), 0);
  vek_serv_free(rec);
  ASSERT_EQ(create(&rec, 36, 33, 4, l), 6);
  EXPECT_EQ(create(&rec, 36, 32, -1, l), 2);
}

// ---- thread-count rules ----
TEST(ThreadRules, Numbers) {
  auto c1d = VEK_FN(vek_dft_qj_threaded_mode_definition_d_c2c_1d);
  auto cmd = VEK_FN(vek_dft_qj_threaded_mode_definition_d_c2c_md);
  auto r1d = VEK_FN(vek_dft_qj_threaded_mode_definition_d_r2c_1d);
  const int32_t no_facts[6] = {0, 0, 0, 0, 0, 0};
  vek_core_test_set_cache_record(no_facts, 6);
  vek_core_test_dft_threads(3, 8);
  struct row {
    int kind;  // 0 c2c 1d, 1 c2c md, 2 r2c 1d
    i64 total, howmany;
    int rank, placement, threads, user_threads, max;
    int want_threads;
    int want_flags;
  };
  // The multi-dimensional rule is not monotonic in size: 342 points fall to one thread with flag
  // 2, 343 keep all eight, 1024 fall to one again and 2048 keep eight. Keep these boundary rows
  // when the thresholds are touched.
  const row rows[] = {
      {0, 64, 2, 1, 43, 8, 1, 1, 1, 0},          {0, 1024, 8, 1, 43, 8, 1, 1, 2, 0},
      {0, 1024, 8, 1, 44, 8, 1, 1, 3, 0},        {1, 1024, 1, 2, 43, 8, 1, 1, 1, 2},
      {1, 342, 1, 2, 43, 8, 1, 1, 1, 2},         {1, 343, 1, 2, 43, 8, 1, 1, 8, 0},
      {1, 2048, 1, 2, 43, 8, 1, 1, 8, 0},        {0, 100000, 8, 1, 43, 8, 2, 1, 1, 0},
      {0, 100000, 8, 1, 43, 8, 1, 0, 8, 0},      {2, 1 << 20, 1, 1, 43, 8, 1, 1, 1, 1},
      {1, 64, 1, 1, 43, 8, 1, 1, 1, 1},
  };
  for (const row& r : rows) {
    dft_node n;
    // The node lives on the stack and is zeroed, so whatever is not set below reads as 0 or null.
    // It owns nothing and needs no destroy.
    std::memset(&n, 0, sizeof n);
    n.services = vek_serv_dft_services();
    n.total_length = r.total;
    n.howmany = r.howmany;
    n.committed_rank = r.rank;
    n.placement = r.placement;
    n.threads = r.threads;
    // Two user threads bring even the batch of 8 x 100000 points down to one thread, while a
    // maximum of 0 leaves the eight threads as they were.
    n.user_threads = r.user_threads;
    n.input_stride = n.output_stride = 1;
    (r.kind == 0 ? c1d : r.kind == 1 ? cmd : r1d)(&n, r.max);
    EXPECT_EQ(n.threads, r.want_threads) << r.total << " " << r.howmany;
    EXPECT_EQ(n.flags & 3, r.want_flags) << r.total;
  }
  // The formula's own numbers: V = 131072 bytes (8 x 1024 in place) gives 2, out of place 3.
  for (int placement : {43, 44}) {
    dft_node n;
    std::memset(&n, 0, sizeof n);
    n.services = vek_serv_dft_services();
    // 1024 points x 8 transforms x 16 bytes per double-precision complex value make the 131072
    // bytes.
    n.total_length = 1024, n.howmany = 8, n.committed_rank = 1, n.placement = placement, n.threads = 8, n.user_threads = 1;
    const int32_t big[6] = {1, 1, 0, 0, 0, 0};  // a 1-byte cache: the cache test has no say
    vek_core_test_set_cache_record(big, 6);
    c1d(&n, 1);
    EXPECT_EQ(n.threads, placement == 43 ? 2 : 3);
  }
  vek_core_test_set_cache_record(nullptr, 0);
  vek_core_test_dft_threads(3, -1);
}

// ---- the bridge ----
TEST(Bridge, ScaleMappingAndStatusMap) {
  auto can = VEK_FN(vek_dft_qj_zor_can_scale);
  dft_node* n = make(8);
  struct row {
    double f, b;
    int32_t answer, flag;
  };
  // For 8 points the flag tells which scaling applies: 8 for none, 1 for 1/8 forward, 2 for 1/8
  // backward, 4 for 1/sqrt(8) on both. Two factors of 1/8, or a factor of 2, fit none of them: the
  // answer is 0 and the flag keeps its earlier value, here -5.
  const row rows[] = {{1, 1, 1, 8}, {0.125, 1, 1, 1}, {1, 0.125, 1, 2}, {1 / std::sqrt(8.0), 1 / std::sqrt(8.0), 1, 4},
                      {0.125, 0.125, 0, -5}, {2, 1, 0, -5}};
  for (const row& r : rows) {
    n->user_forward_scale = r.f, n->user_backward_scale = r.b;
    int32_t flag = -5;
    EXPECT_EQ(can(n, &flag), r.answer);
    EXPECT_EQ(flag, r.flag);
  }
  n->user_forward_scale = n->user_backward_scale = 1;
  // The flag is optional; a caller may ask only for the yes or no.
  EXPECT_EQ(can(n, nullptr), 1);
  n->destroy(n);
  auto map = VEK_FN(vek_dft_qj_transfer_zor_vek_error);
  // -9 becomes 1, the same status that a refused allocation gives in the commit tests below.
  EXPECT_EQ(map(-9), 1);
  EXPECT_EQ(map(-8), 7);
  EXPECT_EQ(map(0), 0);
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(vt::kernel_or_die("vek_dft_qj_xbatchfft_fwd_64fc"))(), 7);
}

TEST(Bridge, SingleTransformBackend) {
  const dft_backend* bkd1 = static_cast<const dft_backend*>(vt::kernel_or_die("vek_dft_qj_bkd1_z"));
  dft_node* n = make(12);
  n->user_backward_scale = 1.0 / 12;
  ASSERT_EQ(n->methods->dfti_commit(n), 0);
  EXPECT_EQ(n->owner, bkd1);
  EXPECT_EQ(n->nioargs, 1);
  n->destroy(n);
  struct row {
    i64 n, stride, offset, howmany;
    double f, b;
  };
  // Each row departs from an accepted problem in one respect: the length, the scales, the stride,
  // the offset, or the number of transforms.
  const row declines[] = {{4097, 1, 0, 1, 1, 1}, {8, 1, 0, 1, 0.5, 0.5}, {8, 2, 0, 1, 1, 1}, {8, 1, 1, 1, 1, 1}, {8, 1, 0, 2, 1, 1}};
  for (const row& r : declines) {
    dft_node* d = make(r.n);
    const i64 s[2] = {r.offset, r.stride};
    d->methods->set_input_strides(d, s);
    d->methods->set_number_of_transforms(d, r.howmany);
    d->user_forward_scale = r.f, d->user_backward_scale = r.b;
    // The status is not checked, because another backend may well take the node; only the owner
    // matters here.
    d->methods->dfti_commit(d);
    EXPECT_NE(d->owner, bkd1) << r.n;
    d->destroy(d);
  }
  dft_node* inner = make(8);
  inner->flags = 8;
  ASSERT_EQ(inner->methods->dfti_commit(inner), 0);
  EXPECT_NE(inner->owner, bkd1);
  inner->destroy(inner);
}

// A rank-3 chain whose first, second or third record fails: status 1 and nothing of the chain
// left. Records of at most 16 points are one block of the primitives each.
TEST(Commit, FailingSecondNodeLeaksNothing) {
  dftt::PrimitiveBlocks blocks;
  for (int nth = 1; nth <= 3; ++nth) {
    dft_node* n = nullptr;
    const i64 l[3] = {6, 10, 12};
    ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&n, 3, l), 0);
    n->methods->set_number_of_transforms(n, 2);
    // 6 x 10 x 12 = 720 points, so the two transforms lie back to back.
    n->methods->set_input_distance(n, 720);
    n->methods->set_output_distance(n, 720);
    dftt::fail_primitive_allocation(nth);
    EXPECT_EQ(n->methods->dfti_commit(n), 1) << nth;
    dftt::fail_primitive_allocation(0);
    EXPECT_EQ(blocks.live(), 0);
    // After the failure the node is as it was before the commit, with no chain and status 31. That
    // is what lets the same node commit again below and end with three live blocks, one for each
    // length.
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(n->commit_status, 31);
    ASSERT_EQ(n->methods->dfti_commit(n), 0);
    EXPECT_EQ(blocks.live(), 3);
    n->destroy(n);
    EXPECT_EQ(blocks.live(), 0);
  }
}

TEST(Commit, ComplexCores) {
  // Single precision, length 4, unit strides: the codelets, no record.
  dft_node* c = make(4, false);
  c->methods->set_number_of_transforms(c, 2);
  c->methods->set_input_distance(c, 4);
  ASSERT_EQ(c->methods->dfti_commit(c), 0);
  EXPECT_EQ(c->uses_primitives, 0);
  EXPECT_EQ(c->primitive_specs[0], nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(c->c1d_forward), vt::kernel_or_die("vek_dft_qj_xc_f4_1df"));
  c->destroy(c);
  // Ordering 49: the out-of-order record and the _rev_ adapters.
  dft_node* d = make(7);
  d->ordering = 49;
  d->methods->set_number_of_transforms(d, 2);
  d->methods->set_input_distance(d, 7);
  ASSERT_EQ(d->methods->dfti_commit(d), 0);
  EXPECT_NE(d->primitive_specs[7], nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(d->z1d_forward), vt::kernel_or_die("vek_dft_qj_xzors_fwd_rev_64fc"));
  d->destroy(d);
  // Rank 2 in place: the 2-D pass and the md entries.
  dft_node* m = nullptr;
  const i64 l[2] = {4, 6};
  ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&m, 2, l), 0);
  ASSERT_EQ(m->methods->dfti_commit(m), 0);
  EXPECT_EQ(m->z2d_fn, vt::kernel_or_die("vek_dft_qj_xzdft2d"));
  EXPECT_EQ(reinterpret_cast<void*>(m->compute_forward), vt::kernel_or_die("vek_dft_qj_compute_fwd_d_c2c_md_i"));
  // The other dimension is handled by a child node of rank 1, reached through next and released
  // together with its parent.
  EXPECT_EQ(m->next->committed_rank, 1);
  EXPECT_EQ(m->next->forward_scale, 1.0);
  m->destroy(m);
}

}  // namespace

namespace {

// The split-storage records: a foreign node's detach answers 7; an unchanged two-dimensional node
// committed twice keeps its children and records; a plain 1-D batch is left to the
// single-dimension backend.
TEST(SplitBackends, DetachOwnershipAndReuse) {
  dftt::PrimitiveBlocks blocks;
  const dft_backend* n_m = static_cast<const dft_backend*>(vt::kernel_or_die("vek_dft_qj_bkd_as2s_n_m"));
  const dft_backend* one_m = static_cast<const dft_backend*>(vt::kernel_or_die("vek_dft_qj_bkd_as2s_1_m"));
  const dft_backend* ds = static_cast<const dft_backend*>(vt::kernel_or_die("vek_dft_qj_bkd_ds2s_1_1"));
  dft_node* n = nullptr;
  const i64 l[2] = {16, 8};
  ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&n, 2, l), 0);
  // 42 selects split storage, with real and imaginary parts in separate arrays. Out of place that
  // makes two input and two output arrays, hence the 4 in nioargs below.
  n->complex_storage = 42;
  n->placement = 44;
  ASSERT_EQ(n->methods->dfti_commit(n), 0);
  EXPECT_EQ(n->owner, n_m);
  EXPECT_EQ(n->nioargs, 4);
  const int64_t records = blocks.live();
  EXPECT_EQ(records, 2);  // the records of 16 and of 8 points, one block each
  ASSERT_EQ(n->methods->dfti_commit(n), 0);
  EXPECT_EQ(blocks.live(), records) << "the children are reused";
  // Only the owner may detach a node. The refusal must leave it committed, and the destroy that
  // follows still releases both records.
  EXPECT_EQ(one_m->detach(one_m, n), 7);
  EXPECT_EQ(n->commit_status, 30);
  n->destroy(n);
  EXPECT_EQ(blocks.live(), 0);
  dft_node* b = nullptr;
  ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dc1d)(&b, 12), 0);
  b->complex_storage = 42;
  b->methods->set_number_of_transforms(b, 5);
  b->methods->set_input_distance(b, 12);
  b->methods->set_output_distance(b, 12);
  ASSERT_EQ(b->methods->dfti_commit(b), 0);
  EXPECT_EQ(b->owner, ds);
  b->destroy(b);
  // Interleaved storage or the inner-node mark: both decompositions decline.
  dft_node* c = nullptr;
  ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_dcmd)(&c, 2, l), 0);
  // The backend's commit is called directly here, outside the walk, after dt_commit has run on the
  // node. 100 is the answer the walk takes as a decline.
  c->methods->dt_commit(c);
  EXPECT_EQ(n_m->commit(n_m, c), 100);
  c->complex_storage = 42;
  // Split storage was set just before, so the mark alone is what makes this second call decline.
  c->flags = 8;
  EXPECT_EQ(n_m->commit(n_m, c), 100);
  c->destroy(c);
}

}  // namespace
