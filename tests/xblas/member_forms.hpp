// How the extended-precision tests call one member in each of its forms: the C form and its twin
// (every argument by address, prec last), and, where the member has them, the plain form and its
// twin. Each family spells one call's arguments over its problem record through an ARGS macro
// (by value, the C forms) and a REFS macro (by address, the twins).
#pragma once

#include <functional>

#include "vek_test.hpp"
#include "xblas/kernel/default/members.hpp"

namespace xt {

enum class form { x, twin_x, plain, twin_plain };

}  // namespace xt

// Sets r.call, and r.has_plain where the member has the plain forms, for member nm of the
// members' table (forms: its plain_and_x / x_only column). Problem names the family's problem
// type in one token (a type with commas goes in through an alias).
#define XT_BIND_FORMS(r, Problem, nm, forms, ARGS, REFS)                                                          \
  do {                                                                                                            \
    auto fx = VEK_FN(vek_xblas_qj_BLAS_##nm##_x);                                                                 \
    auto tx = VEK_FN(vek_xblas_qj_blas_##nm##_x);                                                                 \
    std::function<void(Problem&)> plain, twin_plain;                                                              \
    VEK_XBLAS_IF_##forms(                                                                                         \
        r.has_plain = true; auto fpl = VEK_FN(vek_xblas_qj_BLAS_##nm); auto tpl = VEK_FN(vek_xblas_qj_blas_##nm); \
        plain = [fpl](Problem& p) { fpl(ARGS(p)); }; twin_plain = [tpl](Problem& p) { tpl(REFS(p)); };)           \
        r.call = [=](Problem& p, ::xt::form f, int prec) {                                                        \
      switch (f) {                                                                                                \
        case ::xt::form::x: fx(ARGS(p), prec); break;                                                             \
        case ::xt::form::twin_x: tx(REFS(p), &prec); break;                                                       \
        case ::xt::form::plain: plain(p); break;                                                                  \
        case ::xt::form::twin_plain: twin_plain(p); break;                                                        \
      }                                                                                                           \
    };                                                                                                            \
  } while (0)
