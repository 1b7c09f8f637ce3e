// How the extended-precision tests call one member in each of its forms: the C form and its twin
// (every argument by address, prec last), and, where the member has them, the plain form and its
// twin. Each family spells one call's arguments over its problem record through an ARGS macro
// (by value, the C forms) and a REFS macro (by address, the twins). The families whose names each
// carry one form (the band and triangular ones: a name is either plain or x) bind the C form and
// its twin of that one name.
#pragma once

#include <functional>
#include <string>

#include "vek_test.hpp"
#include "xblas/kernel/default/members.hpp"

namespace xt {

enum class form { x, twin_x, plain, twin_plain };

// The two calls of a member with one form per name: the C form or its twin.
enum class c_or_twin { c, twin };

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

// Sets r.has_prec and r.call for member nm of a table whose names carry one form each (forms:
// plain, the call without prec, or x, prec last).
#define XT_CALL_ONE_plain(f, t, p, prec, ARGS, REFS) fm == ::xt::c_or_twin::c ? f(ARGS(p)) : t(REFS(p))
#define XT_CALL_ONE_x(f, t, p, prec, ARGS, REFS) fm == ::xt::c_or_twin::c ? f(ARGS(p), prec) : t(REFS(p), &prec)
#define XT_BIND_ONE_FORM(r, Problem, nm, forms, ARGS, REFS)                  \
  do {                                                                       \
    r.has_prec = std::string(#forms) == "x";                                 \
    auto f = VEK_FN(vek_xblas_qj_BLAS_##nm);                                 \
    auto t = VEK_FN(vek_xblas_qj_blas_##nm);                                 \
    r.call = [=](Problem& p, ::xt::c_or_twin fm, int prec) {                 \
      (void)prec;                                                            \
      XT_CALL_ONE_##forms(f, t, p, prec, ARGS, REFS);                        \
    };                                                                       \
  } while (0)
