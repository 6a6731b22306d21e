// Numerical evaluation of the cross-channel (XCI) regions of the GN-model
// double integral for one span, as an independent reference for the closed
// form: rectangular channel spectra, the interferer's power profile in the link
// function, the full phase mismatch (β2, β3, β4) and the noise taken as
// locally white at the victim's centre frequency.
//
//   G_NLI(f_i) = 16/27·γ²·∫∫ G(f1)·G(f2)·G(f1+f2−f_i)·|LF(f1,f2,f_i)|² df1 df2,
//   LF = ∫_0^L p_k(z)·exp(i·Δβ(f1,f2,f_i)·z) dz,
//
// restricted to the two mirror regions in which two of the three frequencies
// lie in interferer k and one in victim i, summed over k ≠ i; the XCI power
// of the span is B_i·G_NLI(f_i).
//
// Everything is plain quadrature: 8-point Gauss–Legendre panels along z for
// the link function (each spanning at most π of the phase Δβ·z; tabulated on
// a grid of 32 points per 2π/L of Δβ and interpolated), and 8-point
// Gauss–Legendre panels over the two frequencies, each spanning at most 2π of
// the phase Δβ·L.
#ifndef LINK_TOOLKIT_TESTS_GN_INTEGRAL_H
#define LINK_TOOLKIT_TESTS_GN_INTEGRAL_H

#include <complex>
#include <cstddef>
#include <functional>
#include <vector>

namespace gn {

// One span: length and the dispersion expansion about f_ref, SI units.
struct Span {
  double L = 0.0;      // m
  double f_ref = 0.0;  // Hz
  double beta2 = 0.0;  // s²/m
  double beta3 = 0.0;  // s³/m
  double beta4 = 0.0;  // s⁴/m
};

// A channel with a rectangular spectrum of width B around f.
struct Channel {
  double f = 0.0;  // centre, Hz
  double B = 0.0;  // bandwidth, Hz
  double P = 0.0;  // launch power, W
};

// Normalised power profile P(z)/P(0) along the span, z in metres.
using Profile = std::function<double(double)>;

// Phase mismatch β(ω1) + β(ω2) − β(ω1+ω2−ω) − β(ω) (rad/m) of the triple
// f1, f2, f1+f2−f, from the expansion of β about f_ref, written so that
// nothing cancels: −u·v·[β2 + β3·s/2 + β4·(2s² − ω1ω2 − ω3ω)/12] with
// u = ω1−ω, v = ω2−ω and s = ω1+ω2, all angular and relative to f_ref.
double phase_mismatch(const Span& span, double f1, double f2, double f);

// The link function of one profile, LF(κ) = ∫_0^L p(z)·e^{iκz} dz, by
// Gauss–Legendre panels along z; `power` reads |LF(κ)|² from a table for
// |κ| ≤ kappa_max. `refine` multiplies every node count (2 halves every step).
class LinkFunction {
 public:
  LinkFunction(const Profile& p, double L, double kappa_max, int refine = 1);

  // The z quadrature itself at one κ (no table).
  std::complex<double> direct(double kappa) const;
  // |LF(κ)|², interpolated from the table (8-point Lagrange).
  double power(double kappa) const;

  double kappa_max() const { return kappa_max_; }

 private:
  double L_, kappa_max_, h_;
  std::vector<double> z_, w_;                // centred nodes z − L/2 and weights·p(z)
  std::vector<std::complex<double>> table_;  // LF(κ)·e^{−iκL/2} at κ = (n − kPad)·h
};

// ∫∫ |LF(Δβ(f1, f2, f_i))|² df1 df2 over ONE mirror region: f2 in the
// victim's band, f1 and f1+f2−f_i in the interferer's band (Hz²·m²). `lf`
// must be the interferer's link function, tabulated at least up to the
// largest |Δβ| of the region.
double xci_region(const Span& span, const Channel& victim, const Channel& interferer, const LinkFunction& lf,
                  int refine = 1);

// Largest |Δβ| (rad/m) over the region of (victim, interferer).
double xci_region_kappa_max(const Span& span, const Channel& victim, const Channel& interferer);

// XCI power (W) that each channel collects in the span: B_i·G_NLI(f_i) over
// both mirror regions of every interferer k ≠ i, with the interferer's
// profile in the link function. gamma[i] is the victim's nonlinear
// coefficient (1/(W·m)).
std::vector<double> xci_span_power(const Span& span, const std::vector<Channel>& channels,
                                   const std::vector<Profile>& profiles, const std::vector<double>& gamma,
                                   int refine = 1);

}  // namespace gn

#endif
