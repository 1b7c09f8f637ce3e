// The catalogue texts of the Poisson solver's diagnostics (10-395, 1171-1206) and of the
// trigonometric transforms' diagnostics: the banner, the two headers,
// the default line, the log-file failures and the four parallel blocks of code lines (410-448,
// 449-487, 488-526, 527-565), which share one wording. Every text starts with "#<number>" and
// ends with its values, each in angle brackets: a text value as given (integers arrive already
// formatted), a real with 17 significant digits. Tests read the number and the values back.
#include <cstdio>
#include <cstring>

namespace vek_core_messages {

namespace {

enum value { none, text, real };

struct line {
  int number;
  value kind;
  const char* words;
};

// The 449-487 block; the other three blocks are the same lines at -39, +39 and +78.
constexpr line code_lines[] = {
    {449, text, "the status word was nonzero on entry to commit:"},
    {450, none, "commit runs only after init or a successful free"},
    {451, text, "the transform length must be above 1:"},
    {452, none, "check the length given to init"},
    {453, text, "the transform kind must lie in 0 to 5:"},
    {454, none, "0 sine, 1 cosine, 2 staggered cosine"},
    {455, none, "3 staggered sine, 4 second staggered cosine"},
    {456, none, "5 second staggered sine"},
    {457, none, "a divisor taken from the staggered tables is zero"},
    {458, none, "the tables were not computed by commit"},
    {459, none, "commit with the table switch nonzero"},
    {460, none, "the transform is not ready"},
    {461, text, "the status word is"},
    {462, none, "commit the transform before computing"},
    {463, none, "and clear any warning status"},
    {464, none, "the transform length is zero"},
    {465, text, "the length is"},
    {466, none, "the result is not scaled"},
    {467, real, "the tolerance was negative:"},
    {468, none, "it has been replaced by its default"},
    {469, none, "which is the length times 1.0e-12"},
    {470, none, "in double precision"},
    {471, real, "the new tolerance:"},
    {472, text, "the first entry of f is larger than the tolerance:"},
    {473, real, "the tolerance is"},
    {474, none, "the sine transform assumes f[0] = 0"},
    {475, text, "the last entry of f is larger than the tolerance:"},
    {476, real, "the tolerance is"},
    {477, none, "the sine transform assumes f[n] = 0"},
    {478, text, "the last entry of f is larger than the tolerance:"},
    {479, real, "the tolerance is"},
    {480, none, "the staggered cosine transform assumes f[n] = 0"},
    {481, text, "the thread count was negative:"},
    {482, none, "it has been reset"},
    {483, text, "the thread count is now"},
    {484, text, "the first entry of f is larger than the tolerance:"},
    {485, real, "the tolerance is"},
    {486, none, "the staggered sine transform assumes f[0] = 0"},
    {487, text, "the transform interface failed:"},
};

struct fixed_line {
  int number;
  value kind;
  const char* words;
};

constexpr fixed_line fixed_lines[] = {
    {0, none, "VEK: a diagnostic report could not be written"},
    {396, none, "VEK trigonometric transforms diagnostics"},
    {397, none, "error:"},
    {398, none, "warning:"},
    {407, none, "an unknown diagnostic code"},
    {408, text, "the log file cannot be opened:"},
    {409, none, "the report is lost"},
};

thread_local char formats[160];

const char* compose(int number, value kind, const char* words, int count = 1) {
  char tail[64] = "";
  for (int i = 0; i < (kind == none ? 0 : count); ++i)
    std::snprintf(tail + std::strlen(tail), sizeof tail - std::strlen(tail), "%s", kind == text ? " <%s>" : " <%.17g>");
  std::snprintf(formats, sizeof formats, "#%d %s%s", number, words, tail);
  return formats;
}

// The Poisson solver's lines that take values, numbered in the _c block (10-202, 1171-1188); the
// _f block repeats them at +193 and +18. Every other number of the two blocks takes none.
struct poisson_line {
  int number;
  value kind;
  int count;
};
constexpr poisson_line poisson_values[] = {
    {13, text, 1},  {18, text, 1},  {23, text, 1},  {28, text, 1},  {33, text, 1},  {38, text, 1},
    {42, text, 1},  {46, text, 1},  {50, text, 1},  {54, real, 1},  {59, real, 1},  {64, real, 1},
    {69, real, 1},  {74, real, 1},  {79, text, 1},  {83, text, 1},  {87, text, 1},  {91, text, 1},
    {95, text, 1},  {99, text, 1},  {103, text, 1}, {107, text, 1}, {111, text, 1}, {115, text, 5},
    {118, text, 7}, {127, text, 1}, {130, text, 1}, {131, text, 1}, {134, text, 1}, {136, text, 1},
    {138, text, 1}, {140, text, 1}, {142, text, 1}, {144, text, 1}, {146, text, 1}, {149, text, 2},
    {152, text, 1}, {154, text, 2}, {162, real, 1}, {171, real, 1}, {175, text, 1}, {177, text, 2},
    {185, real, 1}, {194, real, 1}, {1171, text, 2}, {1177, text, 2}, {1183, text, 2},
};

const char* poisson_format(int number, int base) {
  for (const poisson_line& l : poisson_values)
    if (l.number == base) return compose(number, l.kind, "Poisson solver diagnostics line", l.count);
  return compose(number, none, "Poisson solver diagnostics line");
}

}  // namespace

// The printf format of catalogue message number, or null when the catalogue has no such number.
const char* pde_format(int number) {
  for (const fixed_line& f : fixed_lines)
    if (f.number == number) return compose(number, f.kind, f.words);
  if (number >= 10 && number <= 202) return poisson_format(number, number);
  if (number >= 203 && number <= 395) return poisson_format(number, number - 193);
  if (number >= 1171 && number <= 1188) return poisson_format(number, number);
  if (number >= 1189 && number <= 1206) return poisson_format(number, number - 18);
  if (number >= 410 && number <= 565) {
    const int base = 449 + (number - 410) % 39;
    const line& l = code_lines[base - 449];
    return compose(number, l.kind, l.words);
  }
  return nullptr;
}

}  // namespace vek_core_messages
