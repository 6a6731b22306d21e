#include "physics/raman.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parallel/thread_pool.h"
#include "physics/constants.h"

namespace physics {

namespace {

// A function of one double, each value worked out once and kept by the
// argument's bits: a link's channel frequencies and their differences take
// far fewer values than there are channel pairs, and a value is the same
// bits however often it is asked for. Open addressing in a power-of-two
// table kept at most half full (a lookup per channel pair must be cheap).
template <class F>
class BitsMemo {
 public:
  explicit BitsMemo(F f) : f_(f), keys_(64), values_(64), used_(64, 0) {}
  double operator()(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    std::size_t at = slot(bits);
    while (used_[at] != 0) {
      if (keys_[at] == bits) return values_[at];
      at = (at + 1) & (keys_.size() - 1);
    }
    const double v = f_(x);
    keys_[at] = bits;
    values_[at] = v;
    used_[at] = 1;
    if (2 * ++count_ > keys_.size()) grow();
    return v;
  }

 private:
  std::size_t slot(std::uint64_t bits) const {
    bits ^= bits >> 29;
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(bits >> 32) & (keys_.size() - 1);
  }
  void grow() {
    std::vector<std::uint64_t> keys(keys_.size() * 2);
    std::vector<double> values(keys.size());
    std::vector<unsigned char> used(keys.size(), 0);
    keys.swap(keys_);
    values.swap(values_);
    used.swap(used_);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (used[k] == 0) continue;
      std::size_t at = slot(keys[k]);
      while (used_[at] != 0) at = (at + 1) & (keys_.size() - 1);
      keys_[at] = keys[k];
      values_[at] = values[k];
      used_[at] = 1;
    }
  }

  F f_;
  std::vector<std::uint64_t> keys_;
  std::vector<double> values_;
  std::vector<unsigned char> used_;
  std::size_t count_ = 0;
};

template <class F>
BitsMemo<F> memo(F f) {
  return BitsMemo<F>(f);
}

}  // namespace

std::vector<double> raman_gain_matrix(std::size_t N, double c, const Fibre& fibre, const double* dF, const double* Fp,
                                      double fR, const GainCurve& curve) {
  const double a = fibre.core_radius;
  const double K = (kTwoPi * a) * fibre.NA;
  const double aref_p = marcuse_area(c / (K * fR), a);
  // marcuse_area(c / (K·x), a) and the gain curve, by frequency.
  auto area = memo([&](double x) { return marcuse_area(c / (K * x), a); });
  auto gain = memo([&](double shift) { return gain_curve_lookup(curve, shift); });
  std::vector<double> G(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t at = i + k * N;
      const double delta = dF[at];
      const double p = Fp[at];
      const double d = fR - delta;
      if (d == 0.0) continue;  // shift at the reference pump itself: no signal
      const double r = gain(delta);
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
