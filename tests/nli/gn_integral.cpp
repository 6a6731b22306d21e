#include "tests/nli/gn_integral.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gn {

namespace {

const double kPi = 3.141592653589793;
constexpr int kOrder = 8;             // Gauss–Legendre nodes per panel
constexpr int kPad = 4;               // table entries below κ = 0 (for the stencils there)
constexpr int kSamplesPerCycle = 32;  // table entries per 2π/L of κ, before refinement
constexpr int kReseed = 64;           // table steps between exact phasors
// Largest phase change across one panel: 2π over the frequencies, π along z
// (the link function is far smaller than ∫p at large κ, so its quadrature
// needs the more relative accuracy).
const double kFrequencyPanelPhase = 2.0 * kPi;
const double kZPanelPhase = kPi;

// Nodes and weights of the kOrder-point Gauss–Legendre rule on [−1, 1], by
// Newton's iteration on the Legendre polynomial.
struct Rule {
  double x[kOrder], w[kOrder];
  Rule() {
    for (int i = 0; i < kOrder; ++i) {
      double t = std::cos(kPi * (i + 0.75) / (kOrder + 0.5)), dp = 0.0;
      for (int iter = 0; iter < 100; ++iter) {
        double p0 = 1.0, p1 = t;
        for (int n = 2; n <= kOrder; ++n) {
          const double p2 = ((2.0 * n - 1.0) * t * p1 - (n - 1.0) * p0) / n;
          p0 = p1;
          p1 = p2;
        }
        dp = kOrder * (t * p1 - p0) / (t * t - 1.0);
        const double step = p1 / dp;
        t -= step;
        if (std::fabs(step) < 1e-17) break;
      }
      x[i] = t;
      w[i] = 2.0 / ((1.0 - t * t) * dp * dp);
    }
  }
};

const Rule& rule() {
  static const Rule r;
  return r;
}

// Σ over `panels` equal panels of [a, b] of the Gauss–Legendre sum of f.
template <class F>
double integrate(double a, double b, long panels, const F& f) {
  const Rule& r = rule();
  const double width = (b - a) / static_cast<double>(panels), half = 0.5 * width;
  double total = 0.0;
  for (long p = 0; p < panels; ++p) {
    const double mid = a + (static_cast<double>(p) + 0.5) * width;
    double sum = 0.0;
    for (int j = 0; j < kOrder; ++j) sum += r.w[j] * f(mid + half * r.x[j]);
    total += sum * half;
  }
  return total;
}

// Panels that keep each within `per_panel` of a phase that spans `phase`.
long panels_for(double phase, double per_panel, long at_least, int refine) {
  return std::max(at_least, static_cast<long>(std::ceil(phase / per_panel))) * refine;
}

}  // namespace

double phase_mismatch(const Span& span, double f1, double f2, double f) {
  const double w1 = 2.0 * kPi * (f1 - span.f_ref), w2 = 2.0 * kPi * (f2 - span.f_ref), w = 2.0 * kPi * (f - span.f_ref);
  const double w3 = w1 + w2 - w, u = 2.0 * kPi * (f1 - f), v = 2.0 * kPi * (f2 - f), s = w1 + w2;
  return -u * v * (span.beta2 + span.beta3 * s / 2.0 + span.beta4 * (2.0 * s * s - w1 * w2 - w3 * w) / 12.0);
}

LinkFunction::LinkFunction(const Profile& p, double L, double kappa_max, int refine)
    : L_(L), kappa_max_(kappa_max), h_(2.0 * kPi / (L * kSamplesPerCycle * refine)) {
  // Nodes along z, centred on the span's middle: the tabulated function
  // LF(κ)·e^{−iκL/2} then oscillates no faster than e^{±iκL/2}.
  const double table_top = kappa_max + (kPad + 1) * h_;
  const long panels = panels_for(table_top * L, kZPanelPhase, 16, refine);
  const Rule& r = rule();
  const double width = L / static_cast<double>(panels), half = 0.5 * width;
  for (long q = 0; q < panels; ++q) {
    const double mid = (static_cast<double>(q) + 0.5) * width;
    for (int j = 0; j < kOrder; ++j) {
      const double z = mid + half * r.x[j];
      z_.push_back(z - 0.5 * L);
      w_.push_back(r.w[j] * half * p(z));
    }
  }

  // Table at κ_n = (n − kPad)·h by phasor recurrence, re-seeded with exact
  // phasors every kReseed steps so that rounding cannot build up.
  const long entries = static_cast<long>(std::ceil(kappa_max / h_)) + 2 * kPad + 2;
  const std::size_t nodes = z_.size();
  std::vector<std::complex<double>> phasor(nodes), step(nodes);
  for (std::size_t j = 0; j < nodes; ++j) step[j] = std::polar(1.0, h_ * z_[j]);
  table_.resize(static_cast<std::size_t>(entries));
  for (long n = 0; n < entries; ++n) {
    if (n % kReseed == 0) {
      const double kappa = static_cast<double>(n - kPad) * h_;
      for (std::size_t j = 0; j < nodes; ++j) phasor[j] = std::polar(1.0, kappa * z_[j]);
    }
    std::complex<double> sum = 0.0;
    for (std::size_t j = 0; j < nodes; ++j) {
      sum += w_[j] * phasor[j];
      phasor[j] *= step[j];
    }
    table_[static_cast<std::size_t>(n)] = sum;
  }
}

std::complex<double> LinkFunction::direct(double kappa) const {
  std::complex<double> sum = 0.0;
  for (std::size_t j = 0; j < z_.size(); ++j) sum += w_[j] * std::polar(1.0, kappa * z_[j]);
  return sum * std::polar(1.0, 0.5 * kappa * L_);
}

double LinkFunction::power(double kappa) const {
  // |LF(−κ)| = |LF(κ)| for a real profile.
  const double k = std::fabs(kappa);
  if (k > kappa_max_ + h_) throw std::out_of_range("LinkFunction: kappa beyond the table");
  const double t = k / h_ + kPad;
  const long last = static_cast<long>(table_.size()) - kOrder;
  const long first = std::min(std::max(static_cast<long>(std::floor(t)) - (kOrder / 2 - 1), 0L), last);
  // Barycentric Lagrange on equispaced nodes: weights (−1)^j·C(7, j).
  static const double kWeights[kOrder] = {1, -7, 21, -35, 35, -21, 7, -1};
  std::complex<double> num = 0.0;
  double den = 0.0;
  for (int j = 0; j < kOrder; ++j) {
    const double d = t - static_cast<double>(first + j);
    const std::complex<double> y = table_[static_cast<std::size_t>(first + j)];
    if (d == 0.0) return std::norm(y);
    num += (kWeights[j] / d) * y;
    den += kWeights[j] / d;
  }
  return std::norm(num / den);
}

double xci_region_kappa_max(const Span& span, const Channel& victim, const Channel& interferer) {
  // |Δβ| ≈ |u·v|·|β2_eff|: its largest value lies on the region's edge; a
  // grid over the bounding box with a small margin covers it.
  const double vmax = std::min(0.5 * victim.B, interferer.B), df = interferer.f - victim.f;
  double largest = 0.0;
  const int n = 32;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b) {
      const double u = df - 0.5 * interferer.B + interferer.B * a / n, v = -vmax + 2.0 * vmax * b / n;
      largest = std::max(largest, std::fabs(phase_mismatch(span, victim.f + u, victim.f + v, victim.f)));
    }
  return 1.02 * largest;
}

double xci_region(const Span& span, const Channel& victim, const Channel& interferer, const LinkFunction& lf,
                  int refine) {
  // f2 = f_i + v with |v| ≤ B_i/2; f1 = f_i + u with both u and u + v within
  // the interferer's band: the f1 interval shrinks by |v|.
  const double vmax = std::min(0.5 * victim.B, interferer.B), df = interferer.f - victim.f;
  const double kmax = xci_region_kappa_max(span, victim, interferer);
  if (kmax > lf.kappa_max()) throw std::invalid_argument("xci_region: link function tabulated too short");
  const long v_panels = panels_for(kmax * span.L, kFrequencyPanelPhase, 8, refine);
  const long u_panels =
      panels_for(kmax * span.L * interferer.B / (std::fabs(df) + 0.5 * interferer.B), kFrequencyPanelPhase, 4, refine);
  auto over_f1 = [&](double v) {
    const double lo = df - 0.5 * interferer.B + std::max(0.0, -v), hi = df + 0.5 * interferer.B - std::max(0.0, v);
    return integrate(lo, hi, u_panels,
                     [&](double u) { return lf.power(phase_mismatch(span, victim.f + u, victim.f + v, victim.f)); });
  };
  // Split at v = 0, where the f1 interval has its kink.
  return integrate(-vmax, 0.0, v_panels, over_f1) + integrate(0.0, vmax, v_panels, over_f1);
}

std::vector<double> xci_span_power(const Span& span, const std::vector<Channel>& channels,
                                   const std::vector<Profile>& profiles, const std::vector<double>& gamma, int refine) {
  const std::size_t n = channels.size();
  std::vector<double> xci(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    double kappa_max = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      if (i != k) kappa_max = std::max(kappa_max, xci_region_kappa_max(span, channels[i], channels[k]));
    const LinkFunction lf(profiles[k], span.L, kappa_max, refine);
    const double Gk = channels[k].P / channels[k].B;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      const double Gi = channels[i].P / channels[i].B;
      const double region = xci_region(span, channels[i], channels[k], lf, refine);
      // Two mirror regions, each 16/27·γ²·G_k²·G_i·region; noise white over B_i.
      xci[i] += channels[i].B * 2.0 * (16.0 / 27.0) * gamma[i] * gamma[i] * Gk * Gk * Gi * region;
    }
  }
  return xci;
}

}  // namespace gn
