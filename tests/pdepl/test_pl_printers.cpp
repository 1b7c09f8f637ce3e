// The four printers of the Poisson solver: the catalogue numbers and values of a table of codes
// in each member's block (the _f numbers 193 above the _c ones, 18 above for 1171-1188), the flag
// each code follows, standard output or the log file (appended in a fresh temporary current
// directory), an unopenable log file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../pdett/trig_support.hpp"

namespace {

using i64 = int64_t;
// Takes the code, the integers, the reals and a string. The destination follows the flag a code
// uses, ints[1] or ints[2]: in these tests 1 gives standard output and -1 the log file.
template <class R>
using printer = void(const i64*, const i64*, const R*, const char*);

std::string real_text(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// Heading and flag are separate fields because code 33 mixes them: it has the heading 12 of a
// non-error row but follows ints[1]. An empty value in lines means that the number stands alone.
struct expected_row {
  i64 code;
  bool error_header;
  bool error_flag;
  std::vector<std::pair<int, std::string>> lines;  // _c numbers and their values
};

// With ints[k] = 1000 + k (the flags 1 and 2 as the test sets them) and reals[k] = 0.5 + k.
std::vector<expected_row> rows(double r0, double r3) {
  // So 1003 to 1009 stand for ints[3] to ints[9], and the -1 of code 10009 equals what the test
  // puts in ints[2] for an error-flag row.
  return {
      {0, true, true, {{13, "1010"}, {14, ""}, {15, ""}, {16, ""}, {17, ""}}},
      {3, true, true, {{54, real_text(r0)}, {55, ""}, {56, ""}, {57, ""}, {58, ""}}},
      {10, true, true, {{115, "1003 1004 1005 1006 1007"}, {116, ""}, {117, ""}}},
      {22, true, true, {{118, "1003 1004 1005 1006 1007 1008 1009"}, {119, ""}, {120, ""}}},
      {31, true, true, {{148, ""}, {149, "1046 1066"}, {150, ""}}},
      {27, true, true, {{158, ""}, {159, ""}}},
      {900, false, false, {{167, ""}, {168, ""}}},
      {904, false, false, {{171, real_text(r3)}, {172, ""}, {173, ""}}},
      {10009, true, true, {{103, "-1"}, {104, ""}, {105, ""}, {106, ""}}},
      {10020, true, true, {{1183, "1008 1009"}, {1184, ""}, {1185, ""}, {1186, ""}, {1187, ""}, {1188, ""}}},
      {10067, true, true, {{1171, "1004 1005"}, {1172, ""}, {1173, ""}, {1174, ""}, {1175, ""}, {1176, ""}}},
      {10904, false, false, {{194, real_text(r3)}, {195, ""}, {196, ""}}},
      {33, false, true, {{197, ""}, {198, ""}, {199, ""}, {200, ""}}},
      {5000, false, false, {{197, ""}, {198, ""}, {199, ""}, {200, ""}}},
      {-1, false, false, {{197, ""}, {198, ""}, {199, ""}, {200, ""}}},
  };
}

// For example, 10 becomes 203, 201 becomes 394 and 1171 becomes 1189, while 0 stays 0 in both
// blocks.
int f_number(int n) { return n == 0 ? 0 : n >= 1171 ? n + 18 : n + 193; }

// The captured report read back: a leading blank, then one catalogue line each.
std::vector<std::string> report_lines(const std::string& s) {
  EXPECT_FALSE(s.empty());
  // The check above does not stop the function, and substr(1) throws on an empty string.
  if (s.empty()) return {};
  EXPECT_EQ(s[0], ' ');
  return tt::lines_of(s.substr(1));
}

template <class R>
class PoissonPrinters : public tt::temporary_directory {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(PoissonPrinters, precisions);

// An absent log has to read as an empty string, since the test compares with "" before anything is
// logged.
std::string read_log() { return tt::read_file("VEK_Poisson_Library_Log.txt"); }

template <class R>
std::vector<std::pair<printer<R>*, bool>> members() {
  const std::string p = std::string("vek_pdepl_qj_") + (sizeof(R) == 8 ? "d" : "s") + "_pl_print_diagnostics_";
  return {{vt::fn<printer<R>>((p + "c").c_str()), false}, {vt::fn<printer<R>>((p + "f").c_str()), true}};
}

TYPED_TEST(PoissonPrinters, RowsOfBothBlocks) {
  using R = TypeParam;
  std::vector<i64> ints(100);
  for (int k = 0; k < 100; ++k) ints[k] = 1000 + k;
  std::vector<R> reals(8);
  // These values are exact in float as well, so one expected text serves both precisions.
  for (int k = 0; k < 8; ++k) reals[k] = static_cast<R>(0.5 + k);
  for (auto [print, f_block] : members<R>())
    for (const expected_row& row : rows(reals[0], reals[3])) {
      auto num = [&](int n) { return std::to_string(f_block ? f_number(n) : n); };
      // For code 0 the _f block expects 203, 204 and then "206 1010", from 10, 11 and 13 plus 193.
      std::vector<std::string> want = {num(10), num(row.error_header ? 11 : 12)};
      for (auto& [n, v] : row.lines) want.push_back(num(n) + (v.empty() ? "" : " " + v));
      // The two flags get opposite signs, so a printer that followed the wrong one would write to
      // the log and fail both checks below.
      ints[1] = row.error_flag ? 1 : -1;
      ints[2] = row.error_flag ? -1 : 1;
      tt::capture out;
      print(&row.code, ints.data(), reals.data(), " ");
      const std::string shown = out.text();
      EXPECT_EQ(report_lines(shown), want) << "code " << row.code << (f_block ? " _f" : " _c");
      EXPECT_EQ(read_log(), "");
      // With both flags negative each code goes to the log, whichever flag it follows.
      ints[1] = ints[2] = -1;
      tt::capture none;
      print(&row.code, ints.data(), reals.data(), "");
      print(&row.code, ints.data(), reals.data(), "");
      EXPECT_EQ(none.text(), "");
      EXPECT_EQ(read_log(), shown + shown) << "the log file receives the same report, appended";
      // The log is removed so that the next row starts without one; otherwise its first check for
      // an empty log would fail.
      std::remove("VEK_Poisson_Library_Log.txt");
      ints[1] = ints[2] = 1000;
    }
}

TYPED_TEST(PoissonPrinters, UnopenableLog) {
  using R = TypeParam;
  // A directory of the same name makes opening the log for writing fail. The flags of -1 ask for
  // the log, and the expected output is then the notice alone, 201 and 202 plus 193 in the _f
  // block, without the report.
  ASSERT_EQ(mkdir("VEK_Poisson_Library_Log.txt", 0700), 0);
  std::vector<i64> ints(100, -1);
  R reals[8] = {};
  const i64 code = 0;
  for (auto [print, f_block] : members<R>()) {
    tt::capture out;
    print(&code, ints.data(), reals, " ");
    const std::vector<std::string> want =
        f_block ? std::vector<std::string>{"0", "394", "395"} : std::vector<std::string>{"0", "201", "202"};
    EXPECT_EQ(tt::lines_of(out.text()), want);
  }
}

}  // namespace
