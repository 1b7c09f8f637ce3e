// The serial drivers' template, instantiated for both precisions and directions.
#pragma once

#include "dft/kernel/f_dft/engine.hpp"

namespace vek::dft {

template <class R, way W> int32_t serial_in(dft_node* head, void* data, int64_t howmany, void* work);
template <class R, way W> int32_t serial_out(dft_node* head, void* in, void* out, int64_t howmany, void* work);

}  // namespace vek::dft
