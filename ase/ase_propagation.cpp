#include "ase/ase_propagation.h"

#include <cmath>
#include <limits>

#include "contract/contract.h"
#include "simd/lanes.h"

namespace ase {

namespace {

constexpr double kSixth = 1.0 / 6.0;  // the doubles nearest 1/6 and 1/3
constexpr double kThird = 1.0 / 3.0;
constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

// One Runge-Kutta step with any right-hand side deriv(z, A, dA).  The trial
// states and the final weighted sum are formed in a deliberate order (k2's
// half step as (k2·0.5)·H, the four weights added k1 to k4): the results are
// checked bit for bit between evaluations and to a few ulp against
// references, so keep it.
template <class Deriv>
void rk4_step_with(Deriv& deriv, double z, double* A, double H, std::size_t N, double* scratch) {
  double* k1 = scratch;
  double* k2 = k1 + N;
  double* k3 = k2 + N;
  double* k4 = k3 + N;
  double* trial = k4 + N;
  const double half = 0.5 * H;
  const double z_half = 0.5 * H + z;

  deriv(z, A, k1);
  for (std::size_t i = 0; i < N; ++i) trial[i] = k1[i] * half + A[i];
  deriv(z_half, trial, k2);
  for (std::size_t i = 0; i < N; ++i) trial[i] = (k2[i] * 0.5) * H + A[i];
  deriv(z_half, trial, k3);
  for (std::size_t i = 0; i < N; ++i) trial[i] = k3[i] * H + A[i];
  deriv(z + H, trial, k4);
  for (std::size_t i = 0; i < N; ++i)
    A[i] = (k1[i] * kSixth + k2[i] * kThird + k3[i] * kThird + k4[i] * kSixth) * H + A[i];
}

// The stepping over one span, shared by the evaluations and by the pass that
// only notes which rows are read, so that all of them see the same positions.
// record(q, A) is called once for every sample row reached.
template <class Deriv, class Record>
void integrate(const double* zg, std::size_t R, std::size_t N, double* A, double* scratch, Deriv& deriv,
               Record& record) {
  const double z0 = zg[0], zend = zg[R - 1];
  if (!(zend > z0)) return;
  const double H = (zend - z0) / static_cast<double>(kSpanSteps);
  double z = z0;
  std::size_t q = 0;
  do {
    // A step too small to move z (a span far shorter than the rounding of
    // its position) would never reach the end.
    if (!(z + H > z)) return;
    rk4_step_with(deriv, z, A, H, N, scratch);
    z = z + H;  // running sum, as the recording tolerance assumes
    while (q < R && z + kRecordTolerance >= zg[q]) {
      record(q, A);
      ++q;
    }
  } while (zend > z);
}

// A block of channels i whose running sums live in one vector register each
// (AVX-512; narrower machines split it).
using simd::kLanes;
using simd::Lanes;
using simd::load_lanes;
using simd::store_lanes;

// S1 and S2 of B profile rows at once.  K and K*Theta come padded to Np rows
// (a multiple of kLanes, zeros below row N), so that every block of kLanes
// channels keeps the 2*B running sums of its B rows in registers while k runs
// over the columns, and each column block is loaded once for all B rows.  For
// each (row, i) both sums run over k in ascending order from 0, exactly as
// ase_derivative forms them.  Row b of the results goes to S1 and S2 at b*Np.
template <std::size_t B>
void row_sums_block(std::size_t N, std::size_t Np, std::size_t R, const double* P, const double* Kp, const double* KTp,
                    const std::size_t* rows, double* powers, double* S1, double* S2) {
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t b = 0; b < B; ++b) powers[k * B + b] = P[rows[b] + k * R];
  for (std::size_t i0 = 0; i0 < Np; i0 += kLanes) {
    Lanes s1[B], s2[B];
    for (std::size_t b = 0; b < B; ++b) s1[b] = s2[b] = Lanes{};
    for (std::size_t k = 0; k < N; ++k) {
      const Lanes kc = load_lanes(Kp + k * Np + i0);
      const Lanes tc = load_lanes(KTp + k * Np + i0);
      for (std::size_t b = 0; b < B; ++b) {
        const double p = powers[k * B + b];
        s1[b] += kc * p;
        s2[b] += tc * p;
      }
    }
    for (std::size_t b = 0; b < B; ++b) {
      store_lanes(S1 + b * Np + i0, s1[b]);
      store_lanes(S2 + b * Np + i0, s2[b]);
    }
  }
}

}  // namespace

std::vector<double> thermal_occupancy_matrix(std::size_t N, const double* f, double h_Planck, double k_Boltz,
                                             double T_room) {
  std::vector<double> theta(N * N);
  const double kT = k_Boltz * T_room;
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t i = 0; i < N; ++i) {
      const double d = f[k] - f[i];
      double value = -0.0;
      if (d != 0.0) {  // a NaN difference takes this branch and is cleared below
        const double x = (std::fabs(d) * h_Planck) / kT;
        const double n = 1.0 / (std::exp(x) - 1.0);
        value = f[k] > f[i] ? n + 1.0 : -n;
      }
      theta[i + k * N] = value;
    }
  for (double& v : theta)
    if (std::isnan(v)) v = 0.0;
  return theta;
}

std::size_t profile_row(double z, double dz, std::size_t R) {
  const double r = std::trunc(z / dz);
  if (!(r > 0.0)) return 0;  // negative, zero or NaN
  const double last = static_cast<double>(R - 1);
  if (r >= last) return R - 1;
  return static_cast<std::size_t>(r);
}

void ase_derivative(double z, const double* A, const SpanData& sp, double* dA) {
  const std::size_t N = sp.N, R = sp.R;
  const double* p = sp.Pprof + profile_row(z, sp.dz, R);  // channel k at p[k * R]
  for (std::size_t i = 0; i < N; ++i) {
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t k = 0; k < N; ++k) {
      const double pk = p[k * R];
      const double kik = sp.K[i + k * N];
      s1 += kik * pk;
      s2 += (kik * sp.Theta[i + k * N]) * pk;
    }
    dA[i] = s2 * ((sp.nu[i] * (2.0 * sp.h)) * sp.B[i]) + (A[i] * s1 - sp.alpha[i] * A[i]);
  }
}

void rk4_step(double z, double* A, double H, const SpanData& span, double* scratch) {
  auto deriv = [&span](double at, const double* x, double* dx) { ase_derivative(at, x, span, dx); };
  rk4_step_with(deriv, z, A, H, span.N, scratch);
}

void propagate_ase(const double* zg, const double* A0, const SpanData& sp, double* Rec, Evaluation how) {
  const std::size_t N = sp.N, R = sp.R;
  if (R == 0) return;
  LINK_EXPECT(zg && Rec && (N == 0 || (A0 && sp.Pprof && sp.K && sp.Theta && sp.alpha && sp.nu && sp.B)),
              "propagate_ase: an array of the span is missing");
  std::vector<double> A(A0, A0 + N), scratch(5 * N);
  auto record = [&](std::size_t q, const double* state) {
    for (std::size_t i = 0; i < N; ++i) Rec[q + i * R] = state[i];
  };

  if (how == Evaluation::plain) {
    auto deriv = [&sp](double z, const double* x, double* dx) { ase_derivative(z, x, sp, dx); };
    integrate(zg, R, N, A.data(), scratch.data(), deriv, record);
    return;
  }

  // The sums S1, S2 depend on the profile row only, and the state enters the
  // derivative linearly: form them once for every row the steps will read.
  // A dry run with no channels gives those rows in order of first use.
  std::vector<std::size_t> slot(R, kNoSlot), rows;
  auto note_row = [&](double z, const double*, double*) {
    const std::size_t r = profile_row(z, sp.dz, R);
    if (slot[r] == kNoSlot) {
      slot[r] = rows.size();
      rows.push_back(r);
    }
  };
  auto ignore = [](std::size_t, const double*) {};
  integrate(zg, R, 0, nullptr, nullptr, note_row, ignore);
  if (rows.empty()) return;

  // K and K*Theta with their columns padded to a multiple of kLanes.
  const std::size_t Np = (N + kLanes - 1) / kLanes * kLanes;
  std::vector<double> Kp(Np * N, 0.0), KTp(Np * N, 0.0), source(N);
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t i = 0; i < N; ++i) {
      Kp[i + k * Np] = sp.K[i + k * N];
      KTp[i + k * Np] = sp.K[i + k * N] * sp.Theta[i + k * N];
    }
  for (std::size_t i = 0; i < N; ++i) source[i] = (sp.nu[i] * (2.0 * sp.h)) * sp.B[i];

  // The sums of a run of kChunk slots at a time, formed when a derivative
  // needs a slot outside the run held: the steps read the slots in ascending
  // order, so each run is formed once and the buffers stay in cache.  Slot s
  // (first <= s < last) has S1 at S1[(s-first)*Np ..] and the spontaneous term
  // S2 * source at Q[(s-first)*Np ..].
  constexpr std::size_t kChunk = 32;
  const std::size_t count = rows.size();
  std::vector<double> S1(kChunk * Np), Q(kChunk * Np), powers(8 * N);
  std::size_t first = kNoSlot, last = 0;
  auto form_sums = [&](std::size_t from) {
    // The steps read only rows the dry run listed.
    LINK_EXPECT(from < count, "propagate_ase: a profile row the dry run did not list");
    const std::size_t to = count - from < kChunk ? count : from + kChunk;
    std::size_t s = from;
    for (; s + 8 <= to; s += 8)
      row_sums_block<8>(N, Np, R, sp.Pprof, Kp.data(), KTp.data(), rows.data() + s, powers.data(),
                        S1.data() + (s - from) * Np, Q.data() + (s - from) * Np);
    for (; s + 4 <= to; s += 4)
      row_sums_block<4>(N, Np, R, sp.Pprof, Kp.data(), KTp.data(), rows.data() + s, powers.data(),
                        S1.data() + (s - from) * Np, Q.data() + (s - from) * Np);
    for (; s < to; ++s)
      row_sums_block<1>(N, Np, R, sp.Pprof, Kp.data(), KTp.data(), rows.data() + s, powers.data(),
                        S1.data() + (s - from) * Np, Q.data() + (s - from) * Np);
    for (std::size_t r = 0; r < to - from; ++r)
      for (std::size_t i = 0; i < N; ++i) Q[r * Np + i] = Q[r * Np + i] * source[i];
    first = from;
    last = to;
  };

  auto deriv = [&](double z, const double* x, double* dx) {
    const std::size_t s = slot[profile_row(z, sp.dz, R)];
    if (s < first || s >= last) form_sums(s);
    const std::size_t at = (s - first) * Np;
    const double* s1 = S1.data() + at;
    const double* q = Q.data() + at;
    for (std::size_t i = 0; i < N; ++i) dx[i] = q[i] + (x[i] * s1[i] - sp.alpha[i] * x[i]);
  };
  integrate(zg, R, N, A.data(), scratch.data(), deriv, record);
}

}  // namespace ase
