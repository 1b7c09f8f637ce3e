// The four printers of the Poisson solver (double and single, _c and _f catalogue blocks). A
// report is composed in one local buffer: one blank, the banner (10), the header of the code's
// row (11 error, 12 warning), the row's lines; each catalogue text is cut to 512 characters and
// ends its line, so the longest row (8 lines) fits 4105 characters. Integer values are formatted
// with "%lli" and passed as texts; a real value is passed as one double (the single printers
// widen). The flag the code follows (param_ints[1] for codes 0 to 899 and 10000 to 10899, tested
// as unsigned differences, else param_ints[2]) sends the report to standard output when
// positive, else appends it to "VEK_Poisson_Library_Log.txt" in the current directory; a log
// file that cannot be opened costs the report and prints messages 0 and the member's two
// failure messages instead. The _f members number their lines 193 above the _c ones (18 above
// for 1171-1188). The printers change none of their arguments and allocate nothing.
#include <stdint.h>

#include <cstdio>
#include <cstring>

#include "common/serv.h"
#include "common/vek_types.hpp"

namespace vek::pdepl {
namespace {

using i64 = int64_t;

enum class value { none, ints, reals };

struct line {
  int number;  // of the _c block
  value kind;
  int count;
  int index[7];
};

constexpr line plain(int number) { return {number, value::none, 0, {}}; }
constexpr line ints1(int number, int a) { return {number, value::ints, 1, {a}}; }
constexpr line ints2(int number, int a, int b) { return {number, value::ints, 2, {a, b}}; }
constexpr line real1(int number, int a) { return {number, value::reals, 1, {a}}; }

struct row {
  i64 code;
  bool error;
  int count;
  line lines[6];
};

// The status word of the transform window that holds a periodic direction's second (cosine)
// transform, shown by the rows of its failures.
constexpr int second_window_status = 86;

constexpr row rows[] = {
    {0, true, 5, {ints1(13, 10), plain(14), plain(15), plain(16), plain(17)}},
    {1, true, 5, {ints1(18, 11), plain(19), plain(20), plain(21), plain(22)}},
    {2, true, 4, {ints1(38, 10), plain(39), plain(40), plain(41)}},
    {3, true, 5, {real1(54, 0), plain(55), plain(56), plain(57), plain(58)}},
    {4, true, 5, {real1(59, 1), plain(60), plain(61), plain(62), plain(63)}},
    {5, true, 4, {ints1(79, 3), plain(80), plain(81), plain(82)}},
    {6, true, 4, {ints1(87, 4), plain(88), plain(89), plain(90)}},
    {7, true, 4, {ints1(91, 5), plain(92), plain(93), plain(94)}},
    {8, true, 4, {ints1(95, 6), plain(96), plain(97), plain(98)}},
    {9, true, 4, {ints1(99, 7), plain(100), plain(101), plain(102)}},
    {10, true, 3, {{115, value::ints, 5, {3, 4, 5, 6, 7}}, plain(116), plain(117)}},
    {11, true, 5, {ints1(33, 12), plain(34), plain(35), plain(36), plain(37)}},
    {12, true, 3, {plain(121), plain(122), plain(123)}},
    {13, true, 2, {ints1(127, 3), plain(128)}},
    {14, true, 2, {plain(151), ints1(152, 46)}},
    {15, true, 3, {real1(162, 1), plain(163), plain(164)}},
    {16, true, 2, {plain(165), plain(166)}},
    {17, true, 4, {ints1(50, 11), plain(51), plain(52), plain(53)}},
    {18, true, 5, {real1(74, 2), plain(75), plain(76), plain(77), plain(78)}},
    {19, true, 4, {ints1(83, 3), plain(84), plain(85), plain(86)}},
    {20, true, 4, {ints1(107, 8), plain(108), plain(109), plain(110)}},
    {21, true, 4, {ints1(111, 9), plain(112), plain(113), plain(114)}},
    {22, true, 3, {{118, value::ints, 7, {3, 4, 5, 6, 7, 8, 9}}, plain(119), plain(120)}},
    {23, true, 2, {plain(129), ints1(130, 46)}},
    {24, true, 2, {plain(133), ints1(134, 46)}},
    {25, true, 2, {plain(145), ints1(146, 46)}},
    {26, true, 2, {plain(156), plain(157)}},
    {27, true, 2, {plain(158), plain(159)}},
    {28, true, 2, {plain(160), plain(161)}},
    {29, true, 2, {plain(131), ints1(132, 66)}},
    {30, true, 2, {plain(135), ints1(136, 66)}},
    {31, true, 3, {plain(148), ints2(149, 46, 66), plain(150)}},
    {32, true, 3, {plain(153), ints2(154, 46, 66), plain(155)}},
    {900, false, 2, {plain(167), plain(168)}},
    {903, false, 2, {plain(169), plain(170)}},
    {904, false, 3, {real1(171, 3), plain(172), plain(173)}},
    {10000, true, 5, {ints1(23, 10), plain(24), plain(25), plain(26), plain(27)}},
    {10001, true, 5, {ints1(28, 11), plain(29), plain(30), plain(31), plain(32)}},
    {10002, true, 4, {ints1(46, 10), plain(47), plain(48), plain(49)}},
    {10003, true, 5, {real1(64, 0), plain(65), plain(66), plain(67), plain(68)}},
    {10004, true, 5, {real1(69, 1), plain(70), plain(71), plain(72), plain(73)}},
    {10009, true, 4, {ints1(103, 2), plain(104), plain(105), plain(106)}},
    {10012, true, 3, {plain(124), plain(125), plain(126)}},
    {10014, true, 2, {plain(174), ints1(175, 46)}},
    {10015, true, 3, {real1(185, 1), plain(186), plain(187)}},
    {10016, true, 2, {plain(188), plain(189)}},
    {10020, true, 6, {ints2(1183, 8, 9), plain(1184), plain(1185), plain(1186), plain(1187), plain(1188)}},
    {10023, true, 2, {plain(137), ints1(138, 46)}},
    {10024, true, 2, {plain(141), ints1(142, 46)}},
    {10026, true, 2, {plain(179), plain(180)}},
    {10027, true, 2, {plain(181), plain(182)}},
    {10028, true, 2, {plain(183), plain(184)}},
    {10029, true, 2, {plain(139), ints1(140, second_window_status)}},
    {10030, true, 2, {plain(143), ints1(144, second_window_status)}},
    {10032, true, 3, {plain(176), ints2(177, 46, second_window_status), plain(178)}},
    {10067, true, 6, {ints2(1171, 4, 5), plain(1172), plain(1173), plain(1174), plain(1175), plain(1176)}},
    {10089, true, 6, {ints2(1177, 6, 7), plain(1178), plain(1179), plain(1180), plain(1181), plain(1182)}},
    {10202, true, 4, {ints1(42, 10), plain(43), plain(44), plain(45)}},
    {10900, false, 2, {plain(190), plain(191)}},
    {10903, false, 2, {plain(192), plain(193)}},
    {10904, false, 3, {real1(194, 3), plain(195), plain(196)}},
};

constexpr row default_row = {-1, false, 4, {plain(197), plain(198), plain(199), plain(200)}};

constexpr char log_name[] = "VEK_Poisson_Library_Log.txt";
constexpr int line_limit = 512;
constexpr int report_size = 1 + 8 * (line_limit + 1) + 1;

enum class block { c, f };

template <block B>
constexpr int own_number(int number) {
  if (B == block::c || number == 0) return number;
  return number >= 1171 ? number + 18 : number + 193;
}

void append(char* report, const char* text) {
  std::strncat(report, text, line_limit);
  std::strcat(report, "\n");
}

bool follows_error_flag(i64 code) {
  return static_cast<uint64_t>(code) <= 899 || static_cast<uint64_t>(code - 10000) <= 899;
}

template <class R, block B>
void print(const i64* code_at, const i64* pi, const R* pr) {
  const i64 code = *code_at;
  char report[report_size] = " ";
  append(report, vek_serv_get_msg(own_number<B>(10), 0));
  const row* r = &default_row;
  for (const row& candidate : rows)
    if (candidate.code == code) r = &candidate;
  append(report, vek_serv_get_msg(own_number<B>(r->error ? 11 : 12), 0));
  for (int i = 0; i < r->count; ++i) {
    const line& l = r->lines[i];
    const int number = own_number<B>(l.number);
    if (l.kind == value::none) {
      append(report, vek_serv_get_msg(number, 0));
    } else if (l.kind == value::reals) {
      append(report, vek_serv_get_msg(number, 1, static_cast<double>(pr[l.index[0]])));
    } else {
      char fields[7][24];
      for (int k = 0; k < l.count; ++k)
        std::snprintf(fields[k], sizeof fields[k], "%lli", static_cast<long long>(pi[l.index[k]]));
      append(report,
             vek_serv_get_msg(number, l.count, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                              fields[6]));
    }
  }
  const i64 flag = follows_error_flag(code) ? pi[1] : pi[2];
  if (flag > 0) {
    std::printf("%.4105s", report);
    std::fflush(B == block::c ? stdout : nullptr);
    return;
  }
  FILE* log = std::fopen(log_name, "a+");
  if (!log) {
    vek_serv_print(1, 0, 0);
    vek_serv_print(1, own_number<B>(201), 0);
    vek_serv_print(1, own_number<B>(202), 0);
    if (B == block::f) std::fflush(nullptr);
    return;
  }
  std::fprintf(log, "%s", report);
  std::fclose(log);
}

}  // namespace
}  // namespace vek::pdepl

using vek::pdepl::block;
#define VEK_PL_PRINTER(p, R, b)                                                                            \
  VEK_API void vek_pdepl_qj_##p##_pl_print_diagnostics_##b(const int64_t* code, const int64_t* param_ints, \
                                                           const R* param_reals, const char* label) {      \
    (void)label;                                                                                           \
    vek::pdepl::print<R, block::b>(code, param_ints, param_reals);                                         \
  }
VEK_PL_PRINTER(d, double, c)
VEK_PL_PRINTER(d, double, f)
VEK_PL_PRINTER(s, float, c)
VEK_PL_PRINTER(s, float, f)
