// The pump ramp: the pumps are raised to their launch power in steps of dB,
// one sweep per step, so that each fixed-point sweep starts close to its
// solution. The solver and the work estimate both take its length from here.
#ifndef LINK_TOOLKIT_PUMP_RAMP_H
#define LINK_TOOLKIT_PUMP_RAMP_H

#include <cstddef>
#include <vector>

namespace power_profile {

// The pump-to-signal ratio t >= 1 that sets the ramp: total pump power over
// total signal power, at least 1. A zero signal total gives +inf.
double pump_ratio(double signal_total, double pump_total);

// Entries of the ramp for ratio t: ceil(100·log10 t), at least 20 (so at
// least 19 sweeps). t = +inf gives 20.
std::size_t pump_ramp_length(double t);

// The ramp in dB: pump_ramp_length(t) entries falling linearly to 0 and
// summing to 10·log10(t). t = +inf gives NaN entries (the solve then comes
// out NaN and the driver reports divergence).
std::vector<double> pump_ramp(double t);

}  // namespace power_profile

#endif
