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

// One element of a gain matrix: the curve at `delta`, rescaled to pump
// frequency p, with the curve and the areas each worked out once per
// frequency.
class GainElements {
 public:
  GainElements(double c, const Fibre& fibre, double fR, const GainCurve& curve)
      : fR_(fR),
        aref_p_(marcuse_area(c / (((kTwoPi * fibre.core_radius) * fibre.NA) * fR), fibre.core_radius)),
        area_(Area{c, (kTwoPi * fibre.core_radius) * fibre.NA, fibre.core_radius}),
        gain_(Gain{curve}) {}
  double operator()(double delta, double p) {
    const double d = fR_ - delta;
    if (d == 0.0) return 0.0;  // shift at the reference pump itself: no signal
    const double r = gain_(delta);
    const double s = p - delta;
    const double aref_s = area_(d);
    const double a_s = area_(s);
    const double a_p = area_(p);
    const double v = r * ((s / d) * ((aref_s + aref_p_) / (a_p + a_s)));
    return std::isfinite(v) ? v : 0.0;
  }

 private:
  struct Area {  // marcuse_area(c / (K·x), a)
    double c, K, a;
    double operator()(double x) const { return marcuse_area(c / (K * x), a); }
  };
  struct Gain {
    GainCurve curve;
    double operator()(double shift) const { return gain_curve_lookup(curve, shift); }
  };
  double fR_, aref_p_;
  BitsMemo<Area> area_;
  BitsMemo<Gain> gain_;
};

}  // namespace

std::vector<double> raman_gain_matrix(std::size_t N, double c, const Fibre& fibre, const double* dF, const double* Fp,
                                      double fR, const GainCurve& curve) {
  GainElements element(c, fibre, fR, curve);
  std::vector<double> G(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t at = i + k * N;
      G[at] = element(dF[at], Fp[at]);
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
  // C(k,i) = G1(k,i) for f_i >= f_k, else -(f_k/f_i)·G2(k,i), with G1 the
  // gain matrix at shifts dF1 and pump frequencies Fk and G2 the one at dF2
  // and Fi. G2(k,i) is G1(i,k), the same element worked out from the same
  // two numbers: each element of C needs one gain element, not two. Two
  // tasks take alternate columns; every element is the same bits whichever
  // task forms it.
  std::vector<double> C(N * N);
  pool.run(2, [&](std::size_t which, std::size_t) {
    GainElements element(c, fibre, fR, curve);
    for (std::size_t i = which; i < N; i += 2) {
      for (std::size_t k = 0; k < N; ++k) {
        const std::size_t at = k + i * N, mirrored = i + k * N;
        C[at] = f[i] >= f[k] ? element(fm.dF1[at], fm.Fk[at])
                             : -(f[k] / f[i]) * element(fm.dF1[mirrored], fm.Fk[mirrored]);
      }
    }
  });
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
