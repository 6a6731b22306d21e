// The converged solver's two marches, written once over lanes and over plain
// views of the solver's state (PassViews): the forward pass from z[0] and
// the backward pass from z[nz-1], with the product and the series step of
// converged_product_kernel.h inline. A build for a processor with fused
// multiply-adds runs them inline (converged_product.cpp); a portable build
// runs them compiled once for AVX2 and once for AVX-512 as well
// (converged_product_block.cpp), because its own eight-lane loops fall
// apart into SSE2 steps that spill to the stack (half of a converged span's
// time there). Every form gives the same bits. Nothing here instantiates a
// template of the standard library: every inline function these files
// compile carries the instruction set in its name.
#ifndef LINK_TOOLKIT_CONVERGED_PASS_KERNEL_H
#define LINK_TOOLKIT_CONVERGED_PASS_KERNEL_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "power_profile/converged_product.h"
#include "power_profile/converged_product_kernel.h"
#include "power_profile/exact_exp.h"
#include "simd/lanes.h"

namespace power_profile {

// Corrections of one step of a march, at most (they gain three or more
// digits each; two are the rule).
inline constexpr std::size_t kMaxCorrections = 12;
// Corrections of an exponent up to this size are applied to the power by
// a second-order series instead of an exponential (error below d³/6).
inline constexpr double kSeriesLimit = 1e-4;
// A march step whose exponents all move by at most this much from the sample
// before predicts its powers from that sample's by a series (exp_series).
inline constexpr double kStepSeriesLimit = 1.0 / 64;

inline namespace LINK_SIMD_ISA {

// exp(arg)·scale, lane for lane as std::exp gives it.
inline Lanes exp_times(const VectorExp& e, Lanes arg, Lanes scale) {
  std::uint32_t flagged = 0;
  Lanes v = exp_times_or_arg(e, arg, scale, flagged);
  if (flagged != 0) {
    double t[kLanes];
    store_lanes(t, v);
    finish_flagged(t, flagged, scale);
    v = load_lanes(t);
  }
  return v;
}

// Lane by lane the larger of |a| and |d| (a holds magnitudes); a NaN in d
// is kept.
inline Lanes larger_magnitude(Lanes a, Lanes d) {
  const Lanes v = d < 0.0 ? -d : d;  // |d|; a NaN stays NaN
  return ((v <= a) | (a != a)) ? a : v;
}

// The largest lane of magnitudes (a NaN if any lane holds one).
inline double largest_lane(Lanes a) {
  double m = 0.0;
  for (std::size_t k = 0; k < kLanes; ++k)
    if (!(a[k] <= m)) m = a[k];
  return m;
}

// The integrals' end point as the samples before predict it: the last value
// for the first step, then the line through the last two, then the parabola
// through the last three.
inline Lanes predict(std::size_t steps, Lanes y1, Lanes y2, Lanes y3) {
  if (steps == 1) return y1;
  if (steps == 2) return y1 * 2.0 - y2;
  return (y1 - y2) * 3.0 + y3;
}

// The largest |a - b| over `blocks` lane blocks (padding rows hold zeros in
// both); a NaN is kept.
inline double max_abs_difference(const double* a, const double* b, std::size_t blocks) {
  Lanes m = broadcast(0.0);
  for (std::size_t k = 0; k < blocks; ++k)
    m = larger_magnitude(m, load_lanes(a + k * kLanes) - load_lanes(b + k * kLanes));
  return largest_lane(m);
}

inline void copy_doubles(const double* from, std::size_t n, double* to) {
  for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

// Y rows of the padded matrix C (ldc rows, N columns, `blocks` lane blocks)
// times column j of the profile, summed over the columns in ascending or
// descending order (a single block: always ascending).
inline void multiply(const PassViews& v, const double* C, std::size_t ldc, std::size_t blocks, std::size_t j,
                     bool descending, Lanes* y) {
  const double* pf = v.P + j * v.ld;
  coupled_product_kernel(C, ldc, blocks, pf, v.nf, pf + v.ldf, v.N - v.nf, descending, v.column,
                         reinterpret_cast<double*>(y));
}

// Row k at sample j: launch_k·exp(E_k(j)) with E_k(j) = slope_k·z_j +
// acc_k + Y_k(j)·h_j/2, then acc_k += Y_k(j)·(h_j + h_next)/2: the ramp's
// running integrals. E of the pass before is in v.E (when it is kept),
// which this pass overwrites after comparing.
inline ForwardPass forward_pass_kernel(const PassViews& v) {
  const std::size_t blocks = v.ldf / kLanes, nz = v.nz, ld = v.ld, ldf = v.ldf;
  const double* h = v.h;
  Lanes* const acc = reinterpret_cast<Lanes*>(v.work);
  Lanes *y = acc + blocks, *y1 = y + blocks, *y2 = y1 + blocks, *y3 = y2 + blocks, *next = y3 + blocks,
        *arg = next + blocks;
  for (std::size_t b = 0; b < 7 * blocks; ++b) acc[b] = broadcast(0.0);
  const VectorExp e;
  // The products run over the columns alternately ascending and descending:
  // the columns read last are still in the first-level cache when the next
  // product starts (a block of 96 rows does not fit in it whole).
  bool descending = true;
  ForwardPass pass;
  Lanes moved = broadcast(0.0);
  for (std::size_t j = 0; j < nz; ++j) {
    const double diag = h[j] * 0.5, upper = (h[j] + h[j + 1 < nz ? j + 1 : nz - 1]) * 0.5, zj = v.z[j];
    double* col = v.P + j * ld;
    // E is kept only while counter-propagating channels are mixed: without
    // them no pass is compared with another.
    double* E = v.E == nullptr ? nullptr : v.E + j * ldf;
    if (j == 0) {
      copy_doubles(v.launch, ldf, col);
      for (std::size_t r = 0; E != nullptr && r < ldf; ++r) E[r] = 0.0;
      multiply(v, v.CF, ldf, blocks, 0, descending = !descending, y);
    } else {
      const auto powers = [&](const Lanes* yj, double* out) {
        for (std::size_t b = 0; b < blocks; ++b) {
          arg[b] = load_lanes(v.slope + b * kLanes) * zj + (acc[b] + yj[b] * diag);
          store_lanes(out + b * kLanes, exp_times(e, arg[b], load_lanes(v.launch + b * kLanes)));
        }
      };
      for (std::size_t b = 0; b < blocks; ++b) next[b] = predict(j, y1[b], y2[b], y3[b]);
      // The predicted powers from those of the sample before: while no
      // exponent moves by more than kStepSeriesLimit they are the powers
      // before times the exponential's series of the move (y holds the
      // moves until the product below overwrites it).
      Lanes step = broadcast(0.0);
      for (std::size_t b = 0; b < blocks; ++b) {
        const Lanes a = load_lanes(v.slope + b * kLanes) * zj + (acc[b] + next[b] * diag);
        y[b] = a - arg[b];
        arg[b] = a;
        step = larger_magnitude(step, y[b]);
      }
      if (largest_lane(step) <= kStepSeriesLimit) {
        scale_by_series_kernel(col - ld, reinterpret_cast<const double*>(y), blocks, col);
      } else {
        powers(next, col);
      }
      double bound = 0.0;
      for (std::size_t it = 0; it < kMaxCorrections; ++it) {
        multiply(v, v.CF, ldf, blocks, j, descending = !descending, y);
        // The corrected exponents differ from those of the powers in `col`
        // by d = diag·(Y - Y_before). While every |d| <= kSeriesLimit the
        // new powers are col·(1 + d + d²/2), within 2e-13 of exp (the
        // tolerance of a step is 1e-11): one exponential per sample.
        Lanes largest = broadcast(0.0);
        for (std::size_t b = 0; b < blocks; ++b) {
          const Lanes d = (y[b] - next[b]) * diag;
          largest = larger_magnitude(largest, d);
          next[b] = d;
        }
        const double dmax = largest_lane(largest);
        double* out = reinterpret_cast<double*>(next);
        if (dmax <= kSeriesLimit) {
          for (std::size_t b = 0; b < blocks; ++b) {
            const Lanes d = next[b];
            arg[b] = arg[b] + d;
            store_lanes(out + b * kLanes, load_lanes(col + b * kLanes) * (1.0 + d * (1.0 + d * 0.5)));
          }
        } else {
          powers(y, out);
        }
        // The exponents of the new powers use Y of the old ones: they are
        // off by at most h/2 · max row sum · the largest change.
        bound = diag * v.rowsum_f * max_abs_difference(out, col, blocks);
        copy_doubles(out, ldf, col);
        for (std::size_t b = 0; b < blocks; ++b) next[b] = y[b];  // what the exponents now hold
        if (!(bound > v.inner_tol)) break;
      }
      if (!(bound <= pass.inner)) pass.inner = bound;
      // How far the exponents moved since the pass before, over the rows
      // with power.
      for (std::size_t b = 0; E != nullptr && b < blocks; ++b) {
        const Lanes d = (arg[b] - load_lanes(E + b * kLanes)) * load_lanes(v.counted + b * kLanes);
        moved = larger_magnitude(moved, d);
        store_lanes(E + b * kLanes, arg[b]);
      }
    }
    for (std::size_t b = 0; b < blocks; ++b) {
      acc[b] = acc[b] + y[b] * upper;
      y3[b] = y2[b];
      y2[b] = y1[b];
      y1[b] = y[b];
    }
  }
  pass.change = largest_lane(moved);
  return pass;
}

// Row k at sample j, from the end: launch_k·exp(slope_k·(z_j - z_L) -
// (acc_k + Y_k(j)·h_{j+1}/2)), then acc_k += Y_k(j)·(h_{j+1} + h_j)/2: the
// integral from z_j to z_L, trapezoid by trapezoid. Returns the largest
// exponent correction a step left undone; writes the log-powers of the
// mixed rows into v.gx.
inline double backward_pass_kernel(const PassViews& v) {
  const std::size_t ldb = v.ld - v.ldf, blocks = ldb / kLanes, nz = v.nz, last = nz - 1, na = v.na;
  if (blocks == 0) return 0.0;
  const double* h = v.h;
  const double zL = v.z[last];
  Lanes* const acc = reinterpret_cast<Lanes*>(v.work);
  Lanes *y = acc + blocks, *y1 = y + blocks, *y2 = y1 + blocks, *y3 = y2 + blocks, *next = y3 + blocks,
        *out = next + blocks;
  for (std::size_t b = 0; b < 7 * blocks; ++b) acc[b] = broadcast(0.0);
  const double* slope = v.slope + v.ldf;
  const double* launch = v.launch + v.ldf;
  const VectorExp e;
  double worst = 0.0;
  for (std::size_t step = 0; step < nz; ++step) {
    const std::size_t j = last - step;
    double* col = v.P + j * v.ld + v.ldf;
    const double zrel = v.z[j] - zL;
    double upper = h[j] * 0.5;
    if (step == 0) {
      copy_doubles(launch, ldb, col);
      multiply(v, v.CB, ldb, blocks, j, false, y);
    } else {
      const double diag = h[j + 1] * 0.5;
      upper = (h[j + 1] + h[j]) * 0.5;
      const auto powers = [&](const Lanes* yj, double* to) {
        for (std::size_t b = 0; b < blocks; ++b) {
          const Lanes arg = load_lanes(slope + b * kLanes) * zrel - (acc[b] + yj[b] * diag);
          store_lanes(to + b * kLanes, exp_times(e, arg, load_lanes(launch + b * kLanes)));
        }
      };
      for (std::size_t b = 0; b < blocks; ++b) next[b] = predict(step, y1[b], y2[b], y3[b]);
      powers(next, col);
      double bound = 0.0;
      for (std::size_t it = 0; it < kMaxCorrections; ++it) {
        multiply(v, v.CB, ldb, blocks, j, false, y);
        double* to = reinterpret_cast<double*>(out);
        powers(y, to);
        bound = diag * v.rowsum_b * max_abs_difference(to, col, blocks);
        copy_doubles(to, ldb, col);
        if (!(bound > v.inner_tol)) break;
      }
      if (!(bound <= worst)) worst = bound;
      // The log-powers of the mixed channels: the same exponent.
      for (std::size_t a = 0; a < na; ++a) {
        const std::size_t r = v.active[a] - v.ldf, b = r / kLanes, l = r % kLanes;
        v.gx[a + j * na] = v.log_launch[a] + (slope[r] * zrel - (acc[b][l] + y[b][l] * diag));
      }
    }
    if (step == 0)
      for (std::size_t a = 0; a < na; ++a) v.gx[a + j * na] = v.log_launch[a];
    for (std::size_t b = 0; b < blocks; ++b) {
      acc[b] = acc[b] + y[b] * upper;
      y3[b] = y2[b];
      y2[b] = y1[b];
      y1[b] = y[b];
    }
  }
  return worst;
}

}  // namespace LINK_SIMD_ISA
}  // namespace power_profile

#endif
