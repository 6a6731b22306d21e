// A small but complete link described as a parameter struct, with every field
// that any of the three modules reads, for module tests driven through our
// own host: `spans` spans of 10 km, `signals` signals around 193 THz and
// `pumps` counter-propagating pumps around 205 THz.
#ifndef LINK_TOOLKIT_LINK_FIXTURE_H
#define LINK_TOOLKIT_LINK_FIXTURE_H

#include <cstddef>

#include "own_host.h"

namespace fixture {

struct LinkShape {
  std::size_t spans = 2;
  std::size_t signals = 3;
  std::size_t pumps = 2;
  double span_km = 10.0;
  double deltaz = 500.0;
  double signal_W = 1e-3;
  double pump_W = 0.05;
};

// A new 1x1 struct; the caller owns it.
own_host::Array small_link(const LinkShape& shape = LinkShape{});

// Adds `SPPs_z` with synthetic profiles of the shape Quellor returns: signals
// decaying at 0.2 dB/km from their launch power, pumps rising towards the span
// end where they reach their launch power, and the z column.
void add_synthetic_profiles(mxArray* link, const LinkShape& shape = LinkShape{});

// Adds `fitting_coeffi` (spans x signals x planes) holding, for z in metres,
// the degree-9 Taylor polynomial of an unpumped 0.2 dB/km profile.
void add_exponential_fits(mxArray* link, std::size_t spans, std::size_t signals, std::size_t planes = 10);

// small_link(shape) with add_exponential_fits: what the interference modules read.
own_host::Array link_with_fits(const LinkShape& shape = LinkShape{});

// One span's profile matrix as add_synthetic_profiles stores it in SPPs_z.
mxArray* synthetic_profile(const LinkShape& shape);

}  // namespace fixture

#endif
