#include "tests/power_profile/raman_reference.h"

#include <cmath>
#include <stdexcept>

namespace raman_reference {

namespace {

// du/dz at u.
void slope(const Span& s, const std::vector<double>& u, std::vector<double>& p, std::vector<double>& du) {
  const std::size_t N = s.N;
  for (std::size_t i = 0; i < N; ++i) p[i] = std::exp(u[i]);
  for (std::size_t k = 0; k < N; ++k) du[k] = -s.Dir[k] * s.A2[k];
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) du[k] += s.Cd[k + i * N] * p[i];
}

// Integrates from the log-powers u at z = 0 to z = L; `out`, when given,
// receives the powers at every sample.
std::vector<double> integrate(const Span& s, std::vector<double> u, std::size_t substeps, double* out) {
  const std::size_t N = s.N;
  const double h = s.deltaz / static_cast<double>(substeps);
  std::vector<double> p(N), k1(N), k2(N), k3(N), k4(N), w(N);
  for (std::size_t j = 0; j < s.nz; ++j) {
    if (out != nullptr)
      for (std::size_t i = 0; i < N; ++i) out[i + j * N] = std::exp(u[i]);
    if (j + 1 == s.nz) break;
    for (std::size_t m = 0; m < substeps; ++m) {
      slope(s, u, p, k1);
      for (std::size_t i = 0; i < N; ++i) w[i] = u[i] + 0.5 * h * k1[i];
      slope(s, w, p, k2);
      for (std::size_t i = 0; i < N; ++i) w[i] = u[i] + 0.5 * h * k2[i];
      slope(s, w, p, k3);
      for (std::size_t i = 0; i < N; ++i) w[i] = u[i] + h * k3[i];
      slope(s, w, p, k4);
      for (std::size_t i = 0; i < N; ++i) u[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
    }
  }
  return u;
}

// Solves A·x = b (n×n, column-major) by elimination with partial pivoting.
std::vector<double> linear_solve(std::vector<double> A, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t best = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r + c * n]) > std::fabs(A[best + c * n])) best = r;
    for (std::size_t k = 0; k < n; ++k) std::swap(A[c + k * n], A[best + k * n]);
    std::swap(b[c], b[best]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = A[r + c * n] / A[c + c * n];
      for (std::size_t k = c; k < n; ++k) A[r + k * n] -= f * A[c + k * n];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (std::size_t c = n; c-- > 0;) {
    double v = b[c];
    for (std::size_t k = c + 1; k < n; ++k) v -= A[c + k * n] * x[k];
    x[c] = v / A[c + c * n];
  }
  return x;
}

}  // namespace

std::vector<double> solve(const Span& s, std::size_t substeps) {
  const std::size_t N = s.N;
  const double L = s.deltaz * static_cast<double>(s.nz - 1);
  std::vector<double> u0(N);
  std::vector<std::size_t> at_end;  // launched at z = L
  for (std::size_t i = 0; i < N; ++i) {
    u0[i] = std::log(s.P0[i]);
    if (i >= s.Ns && !(s.Dir[i] > 0)) at_end.push_back(i);
  }
  const std::size_t n = at_end.size();
  const auto norm = [](const std::vector<double>& r) {
    double m = 0.0;
    for (double v : r)
      if (!(std::fabs(v) <= m)) m = std::fabs(v);  // keeps a NaN
    return m;
  };
  // Newton shooting at a fraction `lift` of the powers launched at z = L,
  // from the log-powers at z = 0 in u0; whether it converged.
  std::vector<double> r(n);
  const auto shoot = [&](double lift) {
    const auto mismatch = [&](const std::vector<double>& u) {
      const std::vector<double> uL = integrate(s, u, substeps, nullptr);
      std::vector<double> m(n);
      for (std::size_t a = 0; a < n; ++a) m[a] = uL[at_end[a]] - std::log(lift * s.P0[at_end[a]]);
      return m;
    };
    r = mismatch(u0);
    for (int it = 0; it < 30 && !(norm(r) <= 1e-11); ++it) {
      // Jacobian by forward differences, then a Newton step, halved while
      // it does not reduce the mismatch.
      std::vector<double> J(n * n);
      const double step = 1e-7;
      for (std::size_t b = 0; b < n; ++b) {
        std::vector<double> u = u0;
        u[at_end[b]] += step;
        const std::vector<double> rb = mismatch(u);
        for (std::size_t a = 0; a < n; ++a) J[a + b * n] = (rb[a] - r[a]) / step;
      }
      const std::vector<double> dx = linear_solve(J, r);
      for (double scale = 1.0;; scale *= 0.5) {
        if (scale < 1e-4) return false;
        std::vector<double> u = u0;
        for (std::size_t a = 0; a < n; ++a) u[at_end[a]] -= scale * dx[a];
        const std::vector<double> rt = mismatch(u);
        if (norm(rt) < norm(r)) {
          u0 = u;
          r = rt;
          break;
        }
      }
    }
    return norm(r) <= 1e-11;
  };
  // From the channels attenuated only; if that start is too poor (strong
  // pumps integrated from it overflow), by continuation: the powers at
  // z = L raised from 1% of their value in steps of 10^(1/4), each
  // shooting starting from the solution before.
  const auto attenuated_only = [&](double lift) {
    for (std::size_t i : at_end) u0[i] = std::log(lift * s.P0[i]) + s.Dir[i] * s.A2[i] * L;
  };
  attenuated_only(1.0);
  if (n > 0 && !shoot(1.0)) {
    attenuated_only(0.01);
    for (int level = 8; level >= 0; --level) {
      if (level < 8)
        for (std::size_t i : at_end) u0[i] += 0.25 * std::log(10.0);
      if (!shoot(std::pow(10.0, -0.25 * level))) throw std::runtime_error("reference shooting did not converge");
    }
  }
  std::vector<double> result(N * s.nz);
  integrate(s, u0, substeps, result.data());
  return result;
}

}  // namespace raman_reference
