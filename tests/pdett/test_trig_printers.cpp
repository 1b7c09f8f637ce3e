// The four printers of the trigonometric transforms: the catalogue numbers and values of every
// code's report in each member's block, the flag each code follows, standard output or the log
// file (appended in the current directory, here a fresh temporary one), and an unopenable log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "trig_support.hpp"

namespace {

using tt::i64;

std::string real_text(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A row as the double _c member prints it: (number, value) per line after the header.
struct expected_row {
  i64 code;
  bool error;
  std::vector<std::pair<int, std::string>> lines;
};

// The values of the test's arrays: ints[k] = 100 + k, except n = ints[0] = 1000.
std::vector<expected_row> rows(double tol, const std::string& text) {
  const std::string tol_s = real_text(tol);
  return {
      {0, true, {{449, "106"}, {450, ""}}},
      {1, true, {{451, "1000"}, {452, ""}}},
      {3, true, {{453, "105"}, {454, ""}, {455, ""}, {456, ""}}},
      {4, true, {{457, ""}, {458, ""}, {459, ""}}},
      {5, true, {{460, ""}, {461, "106"}, {462, ""}, {463, ""}}},
      {6, true, {{464, ""}, {465, "1000"}, {466, ""}}},
      {300, false, {{467, tol_s}, {468, ""}, {469, ""}, {470, ""}, {471, real_text(1000 * 1e-12)}}},
      {302, false, {{472, text}, {473, tol_s}, {474, ""}}},
      {303, false, {{475, text}, {476, tol_s}, {477, ""}}},
      {307, false, {{478, text}, {479, tol_s}, {480, ""}}},
      {308, false, {{481, "109"}, {482, ""}, {483, "1"}}},
      {309, false, {{484, text}, {485, tol_s}, {486, ""}}},
      {1001, true, {{487, text}}},
      {2, true, {}},      // no row inside the error range: warning header, default line, error flag
      {33, false, {}},    // no row
      {-1, false, {}},    // a negative code follows the warning flag
  };
}

template <class R> struct member {
  tt::print_fn<R>* print;
  int offset;  // from the double _c numbers
};

template <class R> std::vector<member<R>> members() {
  tt::api<R> a = tt::api<R>::get(false);
  if (sizeof(R) == 8) return {{a.print_c, 0}, {a.print_f, -39}};
  return {{a.print_c, 78}, {a.print_f, 39}};
}

template <class R> class TrigPrinters : public tt::temporary_directory {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(TrigPrinters, precisions);

std::string read_log() { return tt::read_file("VEK_Trig_Transforms_Log.txt"); }

TYPED_TEST(TrigPrinters, EveryCodeInEveryMember) {
  using R = TypeParam;
  std::vector<i64> ints(11);
  for (int k = 0; k < 11; ++k) ints[k] = 100 + k;
  ints[0] = 1000;
  std::vector<R> reals = {static_cast<R>(3.25e-7), R(0), R(0)};
  const std::string text = "1.500000e+00";
  for (const member<R>& m : members<R>())
    for (const expected_row& row : rows(static_cast<double>(reals[0]), text)) {
      std::vector<std::string> want = {"", "396", row.lines.empty() ? "398" : (row.error ? "397" : "398")};
      if (row.lines.empty()) want.push_back("407");
      for (auto& [number, value] : row.lines)
        want.push_back(std::to_string(number + m.offset) + (value.empty() ? "" : " " + value));
      want.push_back("");
      // The flag follows the code: send the report to standard output through the flag it needs
      // and to the log file through the other.
      const bool error_flag = (row.code >= 0 && row.code <= 6) || row.code == 1001;
      ints[1] = error_flag ? 1 : -1;
      ints[2] = error_flag ? -1 : 1;
      tt::capture out;
      m.print(row.code, ints.data(), reals.data(), text.c_str());
      const std::string shown = out.text();
      EXPECT_EQ(tt::lines_of(shown), want) << "code " << row.code << " offset " << m.offset;
      EXPECT_EQ(read_log(), "") << "code " << row.code;
      // With both flags negative the same report is appended to the log file, whole.
      ints[1] = ints[2] = -1;
      tt::capture none;
      m.print(row.code, ints.data(), reals.data(), text.c_str());
      m.print(row.code, ints.data(), reals.data(), text.c_str());
      EXPECT_EQ(none.text(), "");
      EXPECT_EQ(read_log(), shown + shown);
      std::remove("VEK_Trig_Transforms_Log.txt");
    }
}

TYPED_TEST(TrigPrinters, UnopenableLogPrintsTheFailureMessages) {
  using R = TypeParam;
  ASSERT_EQ(mkdir("VEK_Trig_Transforms_Log.txt", 0700), 0);
  std::vector<i64> ints(11, 0);
  ints[1] = -1;
  R reals[3] = {};
  for (const member<R>& m : members<R>()) {
    tt::capture out;
    m.print(1, ints.data(), reals, "");
    EXPECT_EQ(tt::lines_of(out.text()), (std::vector<std::string>{"0", "408 VEK_Trig_Transforms_Log.txt", "409"}));
  }
}

// The commit's warnings reach the printer with the boundary entry formatted with "%e", through
// the member the selector picks.
TYPED_TEST(TrigPrinters, CommitWarningsThroughTheSelector) {
  using R = TypeParam;
  const int offset_c = sizeof(R) == 8 ? 0 : 78, offset_f = sizeof(R) == 8 ? -39 : 39;
  for (i64 selector : {1, 0}) {
    tt::transform<R> t(8, 0);
    t.ints[8] = selector;
    t.reals[0] = R(-1);
    t.ints[9] = -2;
    std::vector<R> f(9, R(0));
    f[0] = R(-2.5);
    f[8] = R(0.125);
    tt::capture out;
    EXPECT_EQ(t.commit(f.data()), 11);
    const std::vector<std::string> lines = tt::lines_of(out.text());
    const int o = selector ? offset_c : offset_f;
    std::vector<std::string> firsts;
    for (size_t i = 0; i + 3 < lines.size(); ++i)
      if (lines[i] == "396") firsts.push_back(lines[i + 2]);
    const std::string tol = real_text(static_cast<double>(t.reals[0]));
    EXPECT_EQ(firsts, (std::vector<std::string>{std::to_string(467 + o) + " " + real_text(-1.0),
                                                std::to_string(472 + o) + " 2.500000e+00",
                                                std::to_string(475 + o) + " 1.250000e-01",
                                                std::to_string(481 + o) + " -2"}));
    t.ints[6] = 0;
    t.release();
  }
}

}  // namespace
