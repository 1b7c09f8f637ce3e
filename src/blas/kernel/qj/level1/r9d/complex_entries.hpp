// The plain-named complex entries: processor-variant dispatch between the _wep and _vyr builds.
#pragma once

#include "common/serv.h"
#include "common/vek_types.hpp"

namespace vek::entries {

// Whether this processor runs the _vyr builds: class 2 with the feature set. The class is asked
// on every call and the feature query is made only when the class is 2; nothing is cached.
inline bool processor_takes_vyr() {
  if (vek_serv_cpu_detect() != 2) return false;
  return vek_serv_cpuhaskql() != 0;
}

// A processor-variant entry: the chosen build receives the caller's arguments unchanged and ends
// the call. An operation that has no _vyr build names its _wep build for both answers; the
// processor is still asked, as for every other entry.
template <auto Wep, auto Vyr, class... Args>
inline void run_variant(Args... args) {
  if (processor_takes_vyr()) return Vyr(args...);
  return Wep(args...);
}

}  // namespace vek::entries
