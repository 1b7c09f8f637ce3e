// The four printers of the trigonometric transforms (double and single, _c and _f catalogue
// blocks). A report is composed in one local buffer: a line feed, the banner (396), the header of
// the code's row (397 error, 398 warning), the row's lines, a closing line feed; each catalogue
// text is cut to 512 characters and ends its line. Integer values are formatted with "%lli" and
// passed as texts; a real value is passed as one double (the single printers widen). The flag the
// code needs (param_ints[1] for codes 0 to 6 and 1001, else param_ints[2]) sends the report to
// standard output when positive, else appends it to "VEK_Trig_Transforms_Log.txt" in the current
// directory; a log file that cannot be opened costs the report and prints messages 0, 408 (the
// file's name) and 409 instead. The printers change none of their arguments and allocate nothing.
#include <cstdio>
#include <cstring>

#include "pdett/kernel/default/trig.hpp"

namespace vek::pdett {
namespace {

// What a line substitutes: nothing, param_ints[index], param_reals[index], the text argument,
// the double product n * 1e-12, or the literal integer 1.
enum class value { none, ints, reals, text, default_tolerance, one };

struct line {
  int number;  // of the double _c block (449-487), or a shared number
  value kind;
  int index;
};

struct row {
  i64 code;
  bool error;
  int count;
  line lines[5];
};

constexpr row rows[] = {
    {0, true, 2, {{449, value::ints, 6}, {450, value::none, 0}}},
    {1, true, 2, {{451, value::ints, 0}, {452, value::none, 0}}},
    {3, true, 4, {{453, value::ints, 5}, {454, value::none, 0}, {455, value::none, 0}, {456, value::none, 0}}},
    {4, true, 3, {{457, value::none, 0}, {458, value::none, 0}, {459, value::none, 0}}},
    {5, true, 4, {{460, value::none, 0}, {461, value::ints, 6}, {462, value::none, 0}, {463, value::none, 0}}},
    {6, true, 3, {{464, value::none, 0}, {465, value::ints, 0}, {466, value::none, 0}}},
    {300, false, 5,
     {{467, value::reals, 0}, {468, value::none, 0}, {469, value::none, 0}, {470, value::none, 0},
      {471, value::default_tolerance, 0}}},
    {302, false, 3, {{472, value::text, 0}, {473, value::reals, 0}, {474, value::none, 0}}},
    {303, false, 3, {{475, value::text, 0}, {476, value::reals, 0}, {477, value::none, 0}}},
    {307, false, 3, {{478, value::text, 0}, {479, value::reals, 0}, {480, value::none, 0}}},
    {308, false, 3, {{481, value::ints, 9}, {482, value::none, 0}, {483, value::one, 0}}},
    {309, false, 3, {{484, value::text, 0}, {485, value::reals, 0}, {486, value::none, 0}}},
    {1001, true, 1, {{487, value::text, 0}}},
};

constexpr row default_row = {-1, false, 1, {{407, value::none, 0}}};

constexpr char log_name[] = "VEK_Trig_Transforms_Log.txt";
constexpr int line_limit = 512;
// A line feed, banner, header, at most five code lines, each at most 512 characters and a line
// feed, and the closing line feed.
constexpr int report_size = 1 + 7 * (line_limit + 1) + 1 + 1;

enum class block { c, f };

// The catalogue number of a code line of the double _c block in the member's own block.
template <class R, block B> constexpr int own_number(int number) {
  if (number < 449) return number;  // a shared line
  if constexpr (sizeof(R) == 8) return B == block::c ? number : number - 39;
  else return B == block::c ? number + 78 : number + 39;
}

void append(char* report, const char* text) {
  std::strncat(report, text, line_limit);
  std::strcat(report, "\n");
}

template <class R, block B> void print(i64 code, const i64* pi, const R* pr, const char* text) {
  char report[report_size];
  report[0] = '\n';
  report[1] = '\0';
  append(report, vek_serv_get_msg(396, 0));
  const row* r = &default_row;
  for (const row& candidate : rows)
    if (candidate.code == code) r = &candidate;
  append(report, vek_serv_get_msg(r->error ? 397 : 398, 0));
  for (int i = 0; i < r->count; ++i) {
    const line& l = r->lines[i];
    const int number = own_number<R, B>(l.number);
    char field[24];
    switch (l.kind) {
      case value::none: append(report, vek_serv_get_msg(number, 0)); break;
      case value::ints:
        std::snprintf(field, sizeof field, "%lli", static_cast<long long>(pi[l.index]));
        append(report, vek_serv_get_msg(number, 1, field));
        break;
      case value::one:
        std::snprintf(field, sizeof field, "%lli", 1LL);
        append(report, vek_serv_get_msg(number, 1, field));
        break;
      case value::reals: append(report, vek_serv_get_msg(number, 1, static_cast<double>(pr[l.index]))); break;
      case value::default_tolerance:
        append(report, vek_serv_get_msg(number, 1, static_cast<double>(pi[0]) * 1e-12));
        break;
      case value::text: append(report, vek_serv_get_msg(number, 1, text)); break;
    }
  }
  std::strcat(report, "\n");
  // The flag follows the code: the error ranges are tested as unsigned differences.
  const i64 flag = is_error_code(code) ? pi[1] : pi[2];
  if (flag > 0) {
    // The whole report: its longest row (code 300) has seven lines.
    std::printf("%s", report);
    std::fflush(nullptr);
    return;
  }
  FILE* log = std::fopen(log_name, "a+");
  if (!log) {
    vek_serv_print(1, 0, 0);
    vek_serv_print(1, 408, 1, log_name);
    vek_serv_print(1, 409, 0);
    std::fflush(nullptr);
    return;
  }
  std::fprintf(log, "%s", report);
  std::fclose(log);
}

}  // namespace
}  // namespace vek::pdett

using vek::pdett::block;
VEK_API void vek_pdett_qj_d_print_diagnostics_c(int64_t code, const int64_t* pi, const double* pr, const char* text) {
  vek::pdett::print<double, block::c>(code, pi, pr, text);
}
VEK_API void vek_pdett_qj_d_print_diagnostics_f(int64_t code, const int64_t* pi, const double* pr, const char* text) {
  vek::pdett::print<double, block::f>(code, pi, pr, text);
}
VEK_API void vek_pdett_qj_s_print_diagnostics_c(int64_t code, const int64_t* pi, const float* pr, const char* text) {
  vek::pdett::print<float, block::c>(code, pi, pr, text);
}
VEK_API void vek_pdett_qj_s_print_diagnostics_f(int64_t code, const int64_t* pi, const float* pr, const char* text) {
  vek::pdett::print<float, block::f>(code, pi, pr, text);
}
