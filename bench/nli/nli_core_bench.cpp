// Timings of the interference kernel's numerical core: the special functions
// per evaluation, by argument range, and one module call's worth of kernel
// elements (10 spans × 96 channels).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "nli/interference_kernel.h"
#include "nli/special_functions.h"

namespace {

// 1024 arguments log-uniform in [lo, hi].
std::vector<double> arguments(double lo, double hi) {
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
  std::vector<double> x(1024);
  for (double& v : x) v = std::exp(u(gen));
  return x;
}

template <double (*F)(double)>
void special_function(benchmark::State& state, double lo, double hi) {
  const std::vector<double> x = arguments(lo, hi);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(x[i]));
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SineIntegral(benchmark::State& state, double lo, double hi) {
  special_function<nli::sine_integral>(state, lo, hi);
}
void BM_SineIntegralIntegral(benchmark::State& state, double lo, double hi) {
  special_function<nli::sine_integral_integral>(state, lo, hi);
}

BENCHMARK_CAPTURE(BM_SineIntegral, x_0_2, 1e-3, 2.0);
BENCHMARK_CAPTURE(BM_SineIntegral, x_2_40, 2.0, 40.0);
BENCHMARK_CAPTURE(BM_SineIntegral, x_40_1e5, 40.0, 1e5);
BENCHMARK_CAPTURE(BM_SineIntegralIntegral, x_0_2, 1e-3, 2.0);
BENCHMARK_CAPTURE(BM_SineIntegralIntegral, x_2_40, 2.0, 40.0);
BENCHMARK_CAPTURE(BM_SineIntegralIntegral, x_40_1e5, 40.0, 1e5);

// One call of the module: 10 spans of 80 km, 96 channels of 64 GBd with
// |β2| of about 21 ps²/km varying across the band, and span profiles fitted
// to 0.2 dB/km loss with a counter-pumped Raman rise of growing strength.
// x is about 68 for every element, the typical regime.
void BM_ProfileInterferenceIntegral(benchmark::State& state) {
  const std::size_t rows = 10, cols = 96, n = rows * cols;
  // Fits (coefficients for z in km) with no, half and full Raman recovery.
  const double fits[3][10] = {
      {0.99999988681093499, -0.04605153488057756, 0.0010603205933814007, -1.6268519915052123e-05,
       1.8668481015060916e-07, -1.6918295276722446e-09, 1.2219238522699116e-11, -6.7116618055174268e-14,
       2.465901757680683e-16, -4.4348089139816429e-19},
      {0.99999958228138752, -0.04553560644958686, 0.0010631468403707093, -1.6009473122674727e-05,
       1.8655791860378977e-07, -1.5939382218951776e-09, 1.076496244621013e-11, -3.8837723247318024e-14,
       2.7740847687399486e-17, 6.3809765284941952e-19},
      {0.99999928095020829, -0.045024786432270911, 0.0010659451632939628, -1.5752998005385138e-05,
       1.864327016522391e-07, -1.4970307780717836e-09, 9.3253900443711875e-12, -1.0842548219469967e-14,
       -1.8891690455834235e-16, 1.7088988203761896e-18},
  };
  std::vector<double> B(n), beta(n), L(n), coeff(10 * n), K(n);
  for (std::size_t ch = 0; ch < cols; ++ch) {
    for (std::size_t s = 0; s < rows; ++s) {
      const std::size_t k = s + ch * rows;
      B[k] = 0.064;
      beta[k] = 21.0 + 0.8 * (static_cast<double>(ch) / (cols - 1) - 0.5);
      L[k] = 80.0;
      const double w = static_cast<double>(ch) / (cols - 1);  // Raman strength across the band
      const double* lo = w < 0.5 ? fits[0] : fits[1];
      const double* hi = w < 0.5 ? fits[1] : fits[2];
      const double t = w < 0.5 ? 2 * w : 2 * w - 1;
      for (std::size_t m = 0; m < 10; ++m)
        coeff[k + m * n] = (1 - t) * lo[m] + t * hi[m] + 1e-4 * static_cast<double>(s) * lo[m];
    }
  }
  for (auto _ : state) {
    nli::profile_interference_integral(rows, cols, B.data(), beta.data(), L.data(), coeff.data(), K.data());
    benchmark::DoNotOptimize(K.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_ProfileInterferenceIntegral)->Unit(benchmark::kMicrosecond);

}  // namespace
