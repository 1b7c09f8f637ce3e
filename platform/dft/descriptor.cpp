// The stand-in core's transform interface: one descriptor type under the by-value and the
// by-address name forms (vek/dft.h). A descriptor holds one kernel node of the library, created
// through its create functions and configured through the node's operations and fields, as the
// family's core does. A set uncommits; compute reads as many arrays as the committed node takes
// and writes nothing in the descriptor. A compute with a null array among them answers the
// invalid-argument status before the node runs, so nothing is read or written.
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <cstdio>
#include <vector>
#include <new>
#include <string>

#include "dft/dft_node.hpp"
#include "serv/fork_guard.hpp"
#include "vek/core.h"
#include "vek/dft.h"

// Both name families reduce their arguments to plain values and pass them to the same create, set,
// commit and free_descriptor helpers, while compute has a variadic route and a one-array route. A
// descriptor goes through create, optional settings, commit, any number of computes, then free. A
// setting that touches the node's configuration drops the commit, so another commit must come
// before the next compute. Process-wide state is limited to the live count, the log of by-value
// events and one armed test failure, which the helpers consult before doing their work.
#define CORE_API extern "C" __attribute__((visibility("default")))

using namespace vek::dft;

// The descriptor owns its node: create attaches it and free_descriptor destroys it just before
// deleting the descriptor. Precision and domain are fixed at creation and kept for the value
// queries, while rank also drives the reordering of length and stride arrays.
struct vek_dft_descriptor {
  uint64_t magic;
  int32_t precision;
  int32_t domain;
  int64_t rank;
  dft_node* node;
  // This is the gate for compute. It becomes true only at the end of a fully checked commit, and
  // is cleared before the node is changed, so a failure midway leaves it false.
  bool committed;
};

namespace {

constexpr uint64_t descriptor_magic = 0x766b646674647363ULL;
// Counts descriptors created and not yet released. It rises only after both the node and the
// descriptor exist, so failed creations do not disturb it.
std::atomic<int64_t> live{0};
// Both locks are held across fork (fork_guard): a child may create and set descriptors while
// another parent thread did when the process forked.
std::mutex fail_lock;
const vek::core::fork_guard<fail_lock> fail_lock_across_fork;
std::string fail_next;
int fail_countdown = 0;  // calls of fail_next still to pass; the one that brings it to 0 fails

// Set while a failure is armed, so that the calls of a run with none (every compute of a
// benchmark) pass without taking the lock.
std::atomic<bool> fail_armed{false};

// Answers true once for an armed operation, then disarms itself. Calls of other operations pass
// without counting. With "set" armed at 3, the first two set calls take the countdown to 2 and 1
// and pass, and the third reaches 0 and fails.
bool forced(const char* op) {
  if (!fail_armed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> g(fail_lock);
  // The name is tested again under the lock because another thread may have used up the failure
  // between the flag check and here.
  if (fail_next.empty() || fail_next != op) return false;
  if (--fail_countdown > 0) return false;
  fail_next.clear();
  fail_armed.store(false, std::memory_order_release);
  return true;
}

// The log of by-value creations and settings since the last reset: one line per event,
// "create <s|d> <domain> <rank> <lengths...>" or "set <parameter> <value>".
std::mutex log_lock;
const vek::core::fork_guard<log_lock> log_lock_across_fork;
std::vector<std::string> by_value_log;
void log_event(const std::string& line) {
  std::lock_guard<std::mutex> g(log_lock);
  if (by_value_log.capacity() < 4096) by_value_log.reserve(4096);  // no reallocation: lines stay put
  // Events past 4096 are dropped rather than growing the vector, since growth would move the
  // strings whose character pointers vek_core_test_dft_log_line hands out.
  if (by_value_log.size() < 4096) by_value_log.push_back(line);
}
// Runs before create has validated anything, so refused creations are logged too, and the loop
// must cope with null lengths and an out-of-range rank. A double creation of rank 2 with lengths 8
// and 4 ends in "2 8 4" after the domain code.
void log_create(int32_t precision, int32_t domain, int64_t rank, const int64_t* lengths) {
  std::string line = std::string("create ") + (precision == single_precision ? "s " : "d ") + std::to_string(domain) +
                     " " + std::to_string(rank);
  for (int64_t i = 0; lengths && i < rank && i < 64; ++i) {
    line += ' ';
    line += std::to_string(lengths[i]);
  }
  log_event(line);
}

// The cast is unchecked: F must match the real signature of the named kernel. Callers test the
// result for null before calling it.
template <class F> F kernel(const char* name) { return reinterpret_cast<F>(vek_core_kernel(name)); }

// Kernel statuses keep their numbers; anything the layer does not know is internal.
int64_t from_kernel(int32_t s) {
  switch (s) {
    // Gaps in this list matter: a kernel status of 4, 5, 8 or a negative number is reported as
    // VEK_DFT_INTERNAL.
    case 0: case 1: case 2: case 3: case 6: case 7: case 9: return s;
    default: return VEK_DFT_INTERNAL;
  }
}

// The null test must come first, as the other two read through the pointer.
bool valid(const vek_dft_descriptor* d) { return d && d->magic == descriptor_magic && d->node; }

// All arguments are checked before a kernel is looked up, and the handle is written only on
// success, so a failed call leaves the caller's variable as it was.
int64_t create(VEK_DFT_HANDLE* handle, int32_t precision, int32_t domain, int64_t rank, const int64_t* lengths) {
  if (!handle) return VEK_DFT_NULL_HANDLE;
  if (forced("create")) return VEK_DFT_FORCED;
  // The limit of 64 is the size of node_lengths. The 64-entry length buffer and the 65-entry
  // stride buffers elsewhere rely on it too, so raising it means enlarging them all.
  if (rank < 1 || rank > 64 || !lengths) return VEK_DFT_INVALID;
  if (domain != complex_domain && domain != real_domain) return VEK_DFT_INVALID;
  int64_t node_lengths[64];
  for (int64_t i = 0; i < rank; ++i) {
    if (lengths[i] <= 0) return VEK_DFT_INVALID;
    // For rank 3 and lengths 4, 6, 8, index 0 takes lengths[2] = 8, and the node receives 8, 6, 4.
    node_lengths[i] = lengths[rank - 1 - i];  // the last listed length is dimension 0 (unit stride)
  }
  // Precision is not validated: the entry points pass one of the two constants, and a value other
  // than double_precision would select the single kernels.
  const bool dbl = precision == double_precision;
  const bool cx = domain == complex_domain;
  dft_node* node = nullptr;
  int32_t s;
  if (rank == 1) {
    using fn = int32_t (*)(dft_node**, int64_t);
    // The rank-1 kernels take the length by value and no rank, so their function type differs from
    // the multi-dimensional one below. The letters before the suffix follow the two flags: d or s
    // for precision, then c or r for domain.
    auto f = kernel<fn>(dbl ? (cx ? "vek_dft_qj_dfti_create_dc1d" : "vek_dft_qj_dfti_create_dr1d")
                            : (cx ? "vek_dft_qj_dfti_create_sc1d" : "vek_dft_qj_dfti_create_sr1d"));
    if (!f) return VEK_DFT_INTERNAL;
    s = f(&node, node_lengths[0]);
  } else {
    using fn = int32_t (*)(dft_node**, int32_t, const int64_t*);
    auto f = kernel<fn>(dbl ? (cx ? "vek_dft_qj_dfti_create_dcmd" : "vek_dft_qj_dfti_create_drmd")
                            : (cx ? "vek_dft_qj_dfti_create_scmd" : "vek_dft_qj_dfti_create_srmd"));
    if (!f) return VEK_DFT_INTERNAL;
    s = f(&node, static_cast<int32_t>(rank), node_lengths);
  }
  if (s != 0) return from_kernel(s);
  // The non-throwing new turns exhausted memory into a status, so no exception leaves through the
  // C entry points.
  auto* d = new (std::nothrow) vek_dft_descriptor{descriptor_magic, precision, domain, rank, node, false};
  if (!d) {
    // No descriptor exists to own the node at this point, so it has to be destroyed here or it
    // would leak.
    node->destroy(node);
    return VEK_DFT_MEMORY;
  }
  ++live;
  *handle = d;
  return VEK_DFT_NO_ERROR;
}

// Clears both the descriptor's flag and the node's own commit state. Callers run it before the
// node's setter, so a value the node then refuses still leaves the descriptor uncommitted.
void uncommit(vek_dft_descriptor* d) {
  d->committed = false;
  d->node->uncommit(d->node);
}

// Stride arrays arrive in listed order; the node wants dimension 0 (the last listed) first.
void to_node_order(const vek_dft_descriptor* d, const int64_t* user, int64_t* node) {
  node[0] = user[0];
  // Entry 0 stays in place and the remaining rank entries are reversed, so the caller's array must
  // hold rank + 1 values. For rank 2, the listed 0, 10, 1 becomes 0, 1, 10.
  for (int64_t i = 0; i < d->rank; ++i) node[i + 1] = user[d->rank - i];
}
// The same reversal in the other direction: a node array of 0, 1, 10 comes back as 0, 10, 1. The
// output needs room for rank + 1 values.
void to_user_order(const vek_dft_descriptor* d, const int64_t* node, int64_t* user) {
  user[0] = node[0];
  for (int64_t i = 0; i < d->rank; ++i) user[i + 1] = node[d->rank - i];
}

bool one_of(int64_t v, std::initializer_list<int64_t> allowed) {
  for (int64_t a : allowed)
    if (v == a) return true;
  return false;
}

// One setting; `integer` holds codes and counts, `real` the scales, `pointer` arrays and names.
int64_t set(vek_dft_descriptor* d, int32_t param, int64_t integer, double real, const void* pointer) {
  // Values this layer can judge are checked before uncommit, so a refusal here leaves an earlier
  // commit usable. Once uncommit has run, a new commit is needed even if the value equals the old
  // one.
  dft_node* n = d->node;
  const dft_methods* m = n->methods;
  switch (param) {
    case 4:
    case 5:
      uncommit(d);
      return from_kernel(m->set_scale(n, param, real));
    case 7:
      if (integer < 1) return VEK_DFT_INVALID;
      uncommit(d);
      return from_kernel(m->set_number_of_transforms(n, integer));
    case 14:
      uncommit(d);
      return from_kernel(m->set_input_distance(n, integer));
    case 15:
      uncommit(d);
      return from_kernel(m->set_output_distance(n, integer));
    case 12:
    case 13: {
      if (!pointer) return VEK_DFT_INVALID;
      // Room for the leading entry plus the largest rank create accepts, 64.
      int64_t s[65];
      to_node_order(d, static_cast<const int64_t*>(pointer), s);
      uncommit(d);
      return from_kernel(param == 12 ? m->set_input_strides(n, s) : m->set_output_strides(n, s));
    }
    case 8:
      if (!one_of(integer, {complex_complex, real_real})) return VEK_DFT_INVALID;
      uncommit(d);
      // Settings stored straight into a node field get no status from the node, so the list of
      // allowed values above is their only check at this point.
      n->complex_storage = static_cast<int32_t>(integer);
      return 0;
    case 9:
      // Only one value is accepted here, as for parameter 22. Nothing changes, so the commit is
      // kept.
      if (integer != real_real) return VEK_DFT_INVALID;
      return 0;
    case 10:
      if (!one_of(integer, {complex_complex, complex_real})) return VEK_DFT_INVALID;
      uncommit(d);
      n->conjugate_even_storage = static_cast<int32_t>(integer);
      return 0;
    case 11:
      if (!one_of(integer, {inplace, not_inplace})) return VEK_DFT_INVALID;
      uncommit(d);
      n->placement = static_cast<int32_t>(integer);
      return 0;
    case 16:
      if (!one_of(integer, {ordered, backward_scrambled})) return VEK_DFT_INVALID;
      uncommit(d);
      n->ordering = static_cast<int32_t>(integer);
      return 0;
    case 17:
      if (!one_of(integer, {workspace_allow, workspace_avoid})) return VEK_DFT_INVALID;
      uncommit(d);
      n->workspace_setting = static_cast<int32_t>(integer);
      return 0;
    case 18:
      uncommit(d);
      return from_kernel(m->set_thread_limit(n, integer));
    case 20:
      if (!pointer) return VEK_DFT_INVALID;
      // Naming the descriptor does not uncommit it. The length comes from strlen, so the text must
      // be null-terminated.
      return from_kernel(m->set_name(n, static_cast<const char*>(pointer), std::strlen(static_cast<const char*>(pointer)), ' '));
    case 21:
      if (!one_of(integer, {ccs_format, pack_format, perm_format, cce_format})) return VEK_DFT_INVALID;
      uncommit(d);
      n->packed_format = static_cast<int32_t>(integer);
      return 0;
    case 22:
      if (integer != no_transpose) return VEK_DFT_INVALID;
      return 0;
    case 26:
      // The upper bound protects the narrowing to the node's 32-bit field: 2147483648 would
      // otherwise turn negative.
      if (integer < 1 || integer > INT32_MAX) return VEK_DFT_INVALID;
      uncommit(d);
      n->user_threads = static_cast<int32_t>(integer);
      return 0;
    // These can be queried through vek_dft_dftigetvalue, so setting them answers invalid rather
    // than unknown parameter.
    case 1: case 2: case 3: case 6: case 19:
      return VEK_DFT_INVALID;  // read-only
    default:
      return VEK_DFT_UNKNOWN_PARAMETER;
  }
}

int64_t commit(vek_dft_descriptor* d) {
  if (!valid(d)) return VEK_DFT_NULL_HANDLE;
  if (forced("commit")) return VEK_DFT_FORCED;
  // Cleared before the node is asked, so a failed recommit cannot leave the flag from an earlier
  // success.
  d->committed = false;
  const int32_t s = d->node->methods->dfti_commit(d->node);
  if (s != 0) return from_kernel(s);
  // A zero status alone is not enough: compute calls these two pointers without testing them, so
  // both must be present before the flag is set. The bare name committed is the library's
  // constant, not the descriptor's field.
  if (d->node->commit_status != committed || !d->node->compute_forward || !d->node->compute_backward)
    return VEK_DFT_INTERNAL;
  d->committed = true;
  return 0;
}

// The caller owns the argument list: it starts it before the call and ends it afterwards. Handle,
// forced failure and commit state are settled before any argument is read.
int64_t compute(const vek_dft_descriptor* d, bool forward, va_list ap) {
  if (!valid(d)) return VEK_DFT_NULL_HANDLE;
  if (forced("compute")) return VEK_DFT_FORCED;
  if (!d->committed) return VEK_DFT_NOT_COMMITTED;
  dft_node* n = d->node;
  // The compute function takes four pointers whatever the node uses, so unused places stay null.
  // With nioargs of 2, p holds the two caller arrays followed by two nulls.
  void* p[4] = {nullptr, nullptr, nullptr, nullptr};
  const int32_t k = n->nioargs < 4 ? n->nioargs : 4;
  for (int32_t i = 0; i < k; ++i) {
    // The caller must pass at least k pointers, since reading a variadic argument that was not
    // passed is undefined behaviour. The count comes from the committed node, not from the call.
    p[i] = va_arg(ap, void*);
    if (!p[i]) return VEK_DFT_INVALID;
  }
  compute_fn f = forward ? n->compute_forward : n->compute_backward;
  return from_kernel(f(n, p[0], p[1], p[2], p[3]));
}

int64_t free_descriptor(VEK_DFT_HANDLE* handle) {
  if (!handle) return VEK_DFT_NULL_HANDLE;
  // An unset handle has nothing to release (the transform and Poisson frees pass theirs after a
  // refused commit); a handle that is neither null nor live (released, never created) fails.
  if (!*handle) return 0;
  if (!valid(*handle)) return VEK_DFT_NULL_HANDLE;
  // A forced failure of free still releases the descriptor (so that the caller's failure path
  // leaves nothing behind) and answers the failure.
  const bool fail = forced("free");
  vek_dft_descriptor* d = *handle;
  // The node goes first, while the descriptor that holds its pointer still exists. The handle is
  // then nulled, so a second free through the same variable returns 0 and does not lower the live
  // count again.
  d->node->destroy(d->node);
  d->magic = 0;
  delete d;
  --live;
  *handle = nullptr;
  return fail ? VEK_DFT_FORCED : 0;
}

// Returns string literals, so callers must not free them, and they stay valid for the life of the
// program. Unlisted statuses get a text too, never null.
const char* message(int64_t s) {
  switch (s) {
    case VEK_DFT_NO_ERROR: return "no error";
    case VEK_DFT_MEMORY: return "memory allocation failed";
    case VEK_DFT_INVALID: return "invalid argument or configuration value";
    case VEK_DFT_INCONSISTENT: return "inconsistent configuration";
    case VEK_DFT_NOT_COMMITTED: return "descriptor is not committed";
    case VEK_DFT_UNKNOWN_PARAMETER: return "unknown configuration parameter";
    case VEK_DFT_UNIMPLEMENTED: return "combination of settings not implemented";
    case VEK_DFT_INTERNAL: return "internal error";
    case VEK_DFT_NULL_HANDLE: return "null or freed descriptor handle";
    case VEK_DFT_TOO_LONG: return "length above the limit of the transform";
    case VEK_DFT_FORCED: return "failure forced by a test control";
    default: return "unknown status";
  }
}

}  // namespace

// The single length is passed as an array of one through the address of the parameter. That is
// enough because create copies the lengths into its own buffer before calling a kernel.
CORE_API int64_t vek_dft_dfticreatedescriptor_s_1d(VEK_DFT_HANDLE* h, int32_t domain, int64_t length) {
  log_create(single_precision, domain, 1, &length);
  return create(h, single_precision, domain, 1, &length);
}
CORE_API int64_t vek_dft_dfticreatedescriptor_d_1d(VEK_DFT_HANDLE* h, int32_t domain, int64_t length) {
  log_create(double_precision, domain, 1, &length);
  return create(h, double_precision, domain, 1, &length);
}
CORE_API int64_t vek_dft_dfticreatedescriptor_s_md(VEK_DFT_HANDLE* h, int32_t domain, int64_t rank, const int64_t* lengths) {
  log_create(single_precision, domain, rank, lengths);
  return create(h, single_precision, domain, rank, lengths);
}
CORE_API int64_t vek_dft_dfticreatedescriptor_d_md(VEK_DFT_HANDLE* h, int32_t domain, int64_t rank, const int64_t* lengths) {
  log_create(double_precision, domain, rank, lengths);
  return create(h, double_precision, domain, rank, lengths);
}

// The parameter number decides which C type is read from the variadic list, so the caller must
// pass exactly that type. The event is logged before set judges the value, so refused settings
// appear in the log, but forced failures return earlier and do not.
CORE_API int64_t vek_dft_dftisetvalue(VEK_DFT_HANDLE h, int32_t param, ...) {
  if (!valid(h)) return VEK_DFT_NULL_HANDLE;
  if (forced("set")) return VEK_DFT_FORCED;
  va_list ap;
  va_start(ap, param);
  int64_t integer = 0;
  double real = 0;
  const void* pointer = nullptr;
  switch (param) {
    // A float passed through an ellipsis is promoted to double, so scales are read as double for
    // both precisions.
    case 4: case 5: real = va_arg(ap, double); break;
    case 7: case 14: case 15: case 18: integer = va_arg(ap, int64_t); break;
    case 12: case 13: case 20: pointer = va_arg(ap, const void*); break;
    // The remaining codes, unknown ones included, are read as a plain int. A new 64-bit or pointer
    // setting must be added to the cases above.
    default: integer = va_arg(ap, int); break;
  }
  va_end(ap);
  if (param == 4 || param == 5) {
    char buf[64];
    // Seventeen significant digits are enough to recover the exact double from the log.
    std::snprintf(buf, sizeof buf, "set %d %.17g", param, real);
    log_event(buf);
  } else if (!pointer) {
    // Array and name settings are left out of the log, except when their pointer is null:
    // parameter 12 with a null pointer is logged as "set 12 0".
    log_event("set " + std::to_string(param) + " " + std::to_string(integer));
  }
  return set(h, param, integer, real, pointer);
}

// The caller's pointer must match the type of the parameter: int for codes, int64_t for rank,
// counts and arrays, double for scales. Queries work before and after commit and do not consult
// the armed failure.
CORE_API int64_t vek_dft_dftigetvalue(VEK_DFT_HANDLE h, int32_t param, ...) {
  if (!valid(h)) return VEK_DFT_NULL_HANDLE;
  dft_node* n = h->node;
  va_list ap;
  va_start(ap, param);
  void* out = va_arg(ap, void*);
  va_end(ap);
  if (!out) return VEK_DFT_INVALID;
  auto put_int = [out](int v) { *static_cast<int*>(out) = v; };
  auto put_i64 = [out](int64_t v) { *static_cast<int64_t*>(out) = v; };
  switch (param) {
    case 1: put_int(h->precision); return 0;
    case 2: put_int(h->domain); return 0;
    case 3: put_i64(h->rank); return 0;
    case 4: case 5: return from_kernel(n->methods->get_scale(n, static_cast<double*>(out), param));
    case 6: {
      int64_t l[64];
      n->methods->get_lengths(n, l);
      // Undoes the reversal made in create, and writes rank values to the caller's array.
      for (int64_t i = 0; i < h->rank; ++i) static_cast<int64_t*>(out)[i] = l[h->rank - 1 - i];
      return 0;
    }
    case 7: return from_kernel(n->methods->get_number_of_transforms(n, static_cast<int64_t*>(out)));
    case 8: put_int(n->complex_storage); return 0;
    case 9: put_int(n->real_storage); return 0;
    case 10: put_int(n->conjugate_even_storage); return 0;
    case 11: put_int(n->placement); return 0;
    case 12: case 13: {
      int64_t s[65];
      (param == 12 ? n->methods->get_input_strides : n->methods->get_output_strides)(n, s);
      to_user_order(h, s, static_cast<int64_t*>(out));
      return 0;
    }
    case 14: return from_kernel(n->methods->get_input_distance(n, static_cast<int64_t*>(out)));
    case 15: return from_kernel(n->methods->get_output_distance(n, static_cast<int64_t*>(out)));
    case 16: put_int(n->ordering); return 0;
    case 17: put_int(n->workspace_setting); return 0;
    case 18: return from_kernel(n->methods->get_thread_limit(n, static_cast<int64_t*>(out)));
    // Reports the descriptor's own flag, the same one compute tests, rather than the node's
    // commit_status.
    case 19: put_int(h->committed ? committed : not_committed); return 0;
    case 21: put_int(n->packed_format); return 0;
    case 22: put_int(n->transpose); return 0;
    case 26: put_int(n->user_threads); return 0;
    default: return VEK_DFT_UNKNOWN_PARAMETER;
  }
}

CORE_API int64_t vek_dft_dfticommitdescriptor(VEK_DFT_HANDLE h) { return commit(h); }

// The handle is the last named parameter, which va_start needs. The status is held in a variable
// so that va_end runs before the return.
CORE_API int64_t vek_dft_dfticomputeforward(VEK_DFT_HANDLE h, ...) {
  va_list ap;
  va_start(ap, h);
  const int64_t s = compute(h, true, ap);
  va_end(ap);
  return s;
}
CORE_API int64_t vek_dft_dfticomputebackward(VEK_DFT_HANDLE h, ...) {
  va_list ap;
  va_start(ap, h);
  const int64_t s = compute(h, false, ap);
  va_end(ap);
  return s;
}
CORE_API int64_t vek_dft_dftifreedescriptor(VEK_DFT_HANDLE* h) { return free_descriptor(h); }
// Class 0 asks whether the status is success and class 1 whether it is a failure. Status 3 gives 0
// for class 0 and 1 for class 1, and other classes always give 0.
CORE_API int64_t vek_dft_dftierrorclass(int64_t status, int64_t cls) {
  if (cls == 0) return status == 0 ? 1 : 0;
  if (cls == 1) return status != 0 ? 1 : 0;
  return 0;
}
CORE_API const char* vek_dft_dftierrormessage(int64_t status) { return message(status); }

// ---- the by-address family ----

namespace {
int32_t create_by_address(VEK_DFT_HANDLE* h, int32_t precision, const int64_t* domain, const int64_t* rank,
                          const int64_t* length) {
  // These pointers are dereferenced below, so they are tested first. A null among them therefore
  // answers invalid even when the handle address is null as well.
  if (!domain || !rank || !length) return VEK_DFT_INVALID;
  return static_cast<int32_t>(create(h, precision, static_cast<int32_t>(*domain), *rank, length));
}
// Repeats the checks of compute in the same order, because this family passes one typed pointer
// instead of a variadic list.
int32_t compute_one(VEK_DFT_HANDLE* h, bool forward, void* data) {
  if (!h) return VEK_DFT_NULL_HANDLE;
  const vek_dft_descriptor* d = *h;
  if (!valid(d)) return VEK_DFT_NULL_HANDLE;
  if (forced("compute")) return VEK_DFT_FORCED;
  if (!d->committed) return VEK_DFT_NOT_COMMITTED;
  dft_node* n = d->node;
  // The node would expect further arrays that this form cannot supply, so a descriptor committed
  // for two or more is refused before the data pointer is looked at.
  if (n->nioargs != 1) return VEK_DFT_INCONSISTENT;  // one array: the in-place form only
  if (!data) return VEK_DFT_INVALID;
  return static_cast<int32_t>(from_kernel((forward ? n->compute_forward : n->compute_backward)(n, data, nullptr, nullptr, nullptr)));
}
}  // namespace

CORE_API int32_t vek_dft_dfti_create_descriptor_d_1d(VEK_DFT_HANDLE* h, const double* precision, const int64_t* domain,
                                                     const int64_t* rank, const int64_t* length) {
  // The comparison is exact, which works because 36.0 has an exact binary form. Creations through
  // this family do not reach log_create and so leave no line in the log.
  if (!precision || *precision != 36.0) return VEK_DFT_INVALID;
  return create_by_address(h, double_precision, domain, rank, length);
}
CORE_API int32_t vek_dft_dfti_create_descriptor_s_1d(VEK_DFT_HANDLE* h, const float* precision, const int64_t* domain,
                                                     const int64_t* rank, const int64_t* length) {
  if (!precision || *precision != 35.0f) return VEK_DFT_INVALID;
  return create_by_address(h, single_precision, domain, rank, length);
}
CORE_API int32_t vek_dft_dfti_set_value_intval(VEK_DFT_HANDLE* h, const int64_t* param, const int64_t* value) {
  if (!h || !valid(*h)) return VEK_DFT_NULL_HANDLE;
  if (!param || !value) return VEK_DFT_INVALID;
  if (forced("set")) return VEK_DFT_FORCED;
  // This form carries only an integer, while these parameters take a real or a pointer. Without
  // the test, parameter 4 would reach set with a real of 0.0 and set a scale to zero.
  if (*param == 4 || *param == 5 || *param == 12 || *param == 13 || *param == 20) return VEK_DFT_INVALID;
  return static_cast<int32_t>(set(*h, static_cast<int32_t>(*param), *value, 0.0, nullptr));
}
CORE_API int32_t vek_dft_dfti_commit_descriptor_external(VEK_DFT_HANDLE* h) {
  return h ? static_cast<int32_t>(commit(*h)) : VEK_DFT_NULL_HANDLE;
}
CORE_API int32_t vek_dft_dfti_compute_forward_d(VEK_DFT_HANDLE* h, double* x) { return compute_one(h, true, x); }
CORE_API int32_t vek_dft_dfti_compute_backward_d(VEK_DFT_HANDLE* h, double* x) { return compute_one(h, false, x); }
CORE_API int32_t vek_dft_dfti_compute_forward_s(VEK_DFT_HANDLE* h, float* x) { return compute_one(h, true, x); }
CORE_API int32_t vek_dft_dfti_compute_backward_s(VEK_DFT_HANDLE* h, float* x) { return compute_one(h, false, x); }
CORE_API int32_t vek_dft_dfti_free_descriptor_external(VEK_DFT_HANDLE* h) { return static_cast<int32_t>(free_descriptor(h)); }
// The first two arguments are ignored, and a null status address reads as 0, giving "no error".
CORE_API const char* vek_dft_dfti_error_message_external(const char*, int64_t, const int64_t* status) {
  return message(status ? *status : 0);
}

// ---- test controls ----
CORE_API void vek_core_test_dft_fail_next(const char* op) {
  std::lock_guard<std::mutex> g(fail_lock);
  // A null or empty name disarms. A new call replaces whatever was armed before, as only one
  // failure can be pending.
  fail_next = op ? op : "";
  fail_countdown = 1;
  // Stored last: the release pairs with the acquire in forced, so a thread that sees the flag goes
  // on to take the lock and finds the name and countdown in place.
  fail_armed.store(!fail_next.empty(), std::memory_order_release);
}
CORE_API void vek_core_test_dft_fail_nth(const char* op, int nth) {
  std::lock_guard<std::mutex> g(fail_lock);
  // A count of zero or less disarms, and 1 behaves like vek_core_test_dft_fail_next.
  fail_next = op && nth > 0 ? op : "";
  fail_countdown = nth;
  fail_armed.store(!fail_next.empty(), std::memory_order_release);
}
CORE_API void vek_core_test_dft_log_reset(void) {
  std::lock_guard<std::mutex> g(log_lock);
  // Destroys the strings, so pointers obtained from vek_core_test_dft_log_line must not be used
  // after a reset.
  by_value_log.clear();
}
CORE_API int64_t vek_core_test_dft_log_size(void) {
  std::lock_guard<std::mutex> g(log_lock);
  return static_cast<int64_t>(by_value_log.size());
}
CORE_API const char* vek_core_test_dft_log_line(int64_t index) {
  std::lock_guard<std::mutex> g(log_lock);
  if (index < 0 || index >= static_cast<int64_t>(by_value_log.size())) return nullptr;
  // The pointer outlives the lock and stays usable until the next reset, because stored lines are
  // neither changed nor moved.
  return by_value_log[static_cast<size_t>(index)].c_str();
}
// The node is lent, not handed over: it is destroyed with its descriptor, so the caller must not
// destroy it or keep it past the free.
CORE_API void* vek_core_test_dft_node(VEK_DFT_HANDLE h) { return valid(h) ? h->node : nullptr; }
CORE_API int64_t vek_core_test_dft_live_descriptors(void) { return live.load(); }
CORE_API int32_t vek_core_test_dft_backend_view(VEK_DFT_HANDLE h, vek_core_dft_backend_view* view) {
  // An uncommitted descriptor is refused because the compute pointers are only checked by commit.
  // On -1 the view is left untouched.
  if (!valid(h) || !h->committed || !view) return -1;
  const dft_node* n = h->node;
  view->owner = n->owner;
  view->compute_forward = reinterpret_cast<const void*>(n->compute_forward);
  view->compute_backward = reinterpret_cast<const void*>(n->compute_backward);
  view->nioargs = n->nioargs;
  return 0;
}
