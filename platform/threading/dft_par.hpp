// The threaded transform computes' side of a commit.
#pragma once

namespace vek::core {

// Finds the kernel library's entries of the threaded computes by name, once for the process (the
// first call; later calls only read the table). Answers false when no memory is left for the
// table (each compute then tries again).
bool dft_par_prepare();

}  // namespace vek::core
