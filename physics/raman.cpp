#include "physics/raman.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "parallel/thread_pool.h"
#include "physics/constants.h"

namespace physics {

namespace {

// marcuse_area(c / (K·x), a) for the frequencies x a gain matrix meets, each
// worked out once: a link's channel frequencies and their differences take
// far fewer values than there are channel pairs. A value is the same bits
// however often it is asked for.
class AreaMemo {
 public:
  AreaMemo(double c, double K, double a) : c_(c), K_(K), a_(a) {}
  double operator()(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const auto found = seen_.find(bits);
    if (found != seen_.end()) return found->second;
    const double area = marcuse_area(c_ / (K_ * x), a_);
    seen_.emplace(bits, area);
    return area;
  }

 private:
  double c_, K_, a_;
  std::unordered_map<std::uint64_t, double> seen_;  // by the frequency's bits
};

}  // namespace

std::vector<double> raman_gain_matrix(std::size_t N, double c, const Fibre& fibre, const double* dF, const double* Fp,
                                      double fR, const GainCurve& curve) {
  const double a = fibre.core_radius;
  const double K = (kTwoPi * a) * fibre.NA;
  const double aref_p = marcuse_area(c / (K * fR), a);
  AreaMemo area(c, K, a);
  std::vector<double> G(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t at = i + k * N;
      const double delta = dF[at];
      const double p = Fp[at];
      const double d = fR - delta;
      if (d == 0.0) continue;  // shift at the reference pump itself: no signal
      const double r = gain_curve_lookup(curve, delta);
      const double s = p - delta;
      const double aref_s = area(d);
      const double a_s = area(s);
      const double a_p = area(p);
      const double v = r * ((s / d) * ((aref_s + aref_p) / (a_p + a_s)));
      G[at] = std::isfinite(v) ? v : 0.0;
    }
  }
  return G;
}

FrequencyMatrices frequency_matrices(std::size_t N, const double* f) {
  FrequencyMatrices m;
  m.Fk.resize(N * N);
  m.Fi.resize(N * N);
  m.dF1.resize(N * N);
  m.dF2.resize(N * N);
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = i + k * N;
      m.Fk[at] = f[k];
      m.Fi[at] = f[i];
      m.dF1[at] = f[k] - f[i];
      m.dF2[at] = f[i] - f[k];
    }
  }
  return m;
}

std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          const Fibre& fibre, double fR, const GainCurve& curve,
                                          parallel::ThreadPool& pool) {
  // The two gain matrices are independent: one task each.
  std::vector<double> G1, G2;
  pool.run(2, [&](std::size_t which, std::size_t) {
    if (which == 0)
      G1 = raman_gain_matrix(N, c, fibre, fm.dF1.data(), fm.Fk.data(), fR, curve);
    else
      G2 = raman_gain_matrix(N, c, fibre, fm.dF2.data(), fm.Fi.data(), fR, curve);
  });
  std::vector<double> C(N * N);
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = k + i * N;
      C[at] = f[i] >= f[k] ? G1[at] : -(f[k] / f[i]) * G2[at];
    }
  }
  return C;
}

std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, const FrequencyMatrices& fm, double c,
                                          const Fibre& fibre, double fR, const GainCurve& curve) {
  parallel::ThreadPool inline_pool(1);
  return raman_coupling_matrix(N, f, fm, c, fibre, fR, curve, inline_pool);
}

std::vector<double> raman_coupling_matrix(std::size_t N, const double* f, double c, const Fibre& fibre, double fR,
                                          const GainCurve& curve) {
  return raman_coupling_matrix(N, f, frequency_matrices(N, f), c, fibre, fR, curve);
}

}  // namespace physics
