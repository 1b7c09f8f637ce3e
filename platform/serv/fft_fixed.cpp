// The fixed order-10 sine tables of the power-of-two FFT, exported by the core: sin(2 pi j / 1024)
// for j = 0 .. 256, each the double (float) nearest to the true value. They are evaluated while
// compiling, by the Taylor series in binary128 arithmetic (113-bit significand, the argument at most
// pi/2, so the sum is good to far below half a unit of the last place of a double), then rounded
// once to the stored precision; entries 0 and 256 are exactly 0 and 1.
#include <array>

namespace {

// pi to about 160 bits as three doubles.
constexpr __float128 pi_q =
    static_cast<__float128>(3.141592653589793) + static_cast<__float128>(1.2246467991473532e-16) +
    static_cast<__float128>(-2.9947698097183397e-33);

constexpr __float128 sin_q(__float128 x) {
  __float128 term = x, sum = x;
  const __float128 x2 = x * x;
  for (int k = 1; k < 40; ++k) {
    term = -term * x2 / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

template <class R>
constexpr std::array<R, 257> fixed_sines() {
  std::array<R, 257> t{};
  for (int j = 1; j < 256; ++j) t[j] = static_cast<R>(sin_q(2 * pi_q * j / 1024));
  t[0] = R(0);
  t[256] = R(1);
  return t;
}

}  // namespace

// Defined as arrays of the same layout as the double[257] and float[257] that vek/fft_fixed.h
// declares (that header is not included here, as the two spellings of the type differ).
#define CORE_DATA extern "C" __attribute__((visibility("default")))
CORE_DATA const std::array<double, 257> fft_fix_twiddle_table_64f = fixed_sines<double>();
CORE_DATA const std::array<float, 257> fft_fix_twiddle_table_32f = fixed_sines<float>();
