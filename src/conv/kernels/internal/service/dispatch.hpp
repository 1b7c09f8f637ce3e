// The dispatch of task execution: which computational entry a task reaches, as one table over the
// rank class, the method, the domain, the two precisions and the kind.
//
// Rank 1 takes the one-dimensional entries, every other rank the multi-dimensional ones. `mode` 1
// is the direct method, any other value the FFT method; `domain` 2 is complex data, any other
// value real; precision 1 is single, any other value double. `kind` 1 is the convolution, every
// other kind the correlation. Double-precision data with single-precision arithmetic has no
// one-dimensional entry; the multi-dimensional entries ignore the arithmetic precision of double
// data. Of the one-dimensional direct entries only the single-precision real pair has a form
// without decimation, taken when the task holds no decimation steps.
#pragma once

#include "conv/kernels/internal/direct_1d/direct_1d.hpp"

namespace vek::conv {

enum class method { direct, fft };
enum class dims { one, all };
enum class form { de, nd };

// A row of the table: the data (domain, data precision) and the arithmetic it asks for.
enum class arithmetic { single, dbl, any };

struct route {
  bool runs;  // false: no entry exists for the combination (-2000)
  type_pair pair;
  method how;
  dims rank_class;
  operation op;
  form with;
};

struct dispatch_row {
  dims rank_class;
  bool complex;
  bool single_data;
  arithmetic arith;
  bool runs;
  type_pair pair;
};

inline constexpr dispatch_row dispatch_table[] = {
    {dims::one, true, true, arithmetic::single, true, type_pair::cc},
    {dims::one, true, true, arithmetic::dbl, true, type_pair::cz},
    {dims::one, true, false, arithmetic::single, false, type_pair::zz},
    {dims::one, true, false, arithmetic::dbl, true, type_pair::zz},
    {dims::one, false, true, arithmetic::single, true, type_pair::ss},
    {dims::one, false, true, arithmetic::dbl, true, type_pair::sd},
    {dims::one, false, false, arithmetic::single, false, type_pair::dd},
    {dims::one, false, false, arithmetic::dbl, true, type_pair::dd},
    {dims::all, true, true, arithmetic::single, true, type_pair::cc},
    {dims::all, true, true, arithmetic::dbl, true, type_pair::cz},
    {dims::all, true, false, arithmetic::any, true, type_pair::zz},
    {dims::all, false, true, arithmetic::single, true, type_pair::ss},
    {dims::all, false, true, arithmetic::dbl, true, type_pair::sd},
    {dims::all, false, false, arithmetic::any, true, type_pair::dd},
};

constexpr route choose_route(int rank, int mode, int domain, int data_precision, int internal_precision, int kind,
                             bool has_decimation) {
  const dims rc = rank == 1 ? dims::one : dims::all;
  const bool cplx = domain == 2, single_data = data_precision == 1;
  const arithmetic arith = internal_precision == 1 ? arithmetic::single : arithmetic::dbl;
  const method how = mode == 1 ? method::direct : method::fft;
  const operation op = kind == 1 ? operation::conv : operation::corr;
  for (const dispatch_row& r : dispatch_table) {
    if (r.rank_class != rc || r.complex != cplx || r.single_data != single_data) continue;
    if (r.arith != arithmetic::any && r.arith != arith) continue;
    const form with = rc == dims::one && how == method::direct && r.pair == type_pair::ss && !has_decimation
                          ? form::nd
                          : form::de;
    return route{r.runs, r.pair, how, rc, op, with};
  }
  return route{false, type_pair::dd, how, rc, op, form::de};
}

}  // namespace vek::conv
