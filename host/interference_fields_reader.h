// Glue side of both interference modules: the fields that the self- and the
// cross-channel interference read alike, with the same messages.
#ifndef LINK_TOOLKIT_INTERFERENCE_FIELDS_READER_H
#define LINK_TOOLKIT_INTERFERENCE_FIELDS_READER_H

#include "host/link_reader.h"
#include "nli/interference_fields.h"
#include "nli/interference_kernel.h"

namespace host {

// Fills the fields that Varnoth and Varnex share.
inline void read_interference_fields(LinkReader& r, nli::InterferenceFields& in) {
  in.c = r.scalar("c", positive("speeds of light in m/s"));
  in.Nspan = r.spans();
  in.Ls_km = r.span_lengths_km("Ls_km");
  in.Nch = r.signals();
  in.center_signal = r.per_signal("center_signal", positive("frequencies in Hz"));
  in.freq_beta = r.scalar("freq_beta", positive("frequencies in Hz"));
  in.CH_BR = r.per_signal("CH_BR", positive("bandwidths in Hz"));
  in.P_signal_W = r.launch_by_signal("P_signal_W");
  in.beta2_ps_2_per_km = r.per_span("beta2_ps_2_per_km", finite("dispersion coefficients"));
  in.beta3_ps_3_per_km = r.per_span("beta3_ps_3_per_km", finite("dispersion coefficients"));
  in.beta4_ps_4_per_km = r.per_span("beta4_ps_4_per_km", finite("dispersion coefficients"));
  in.n2 = r.per_span("n2", non_negative("nonlinear indices in m^2/W"));
  in.NA = r.per_span("NA", positive("numerical apertures"));
  in.a_fiber = r.per_span("a_fiber", positive("core radii in m"));
  in.fitting_coeffi = r.profile_fits(nli::kProfileCoefficients);
}

}  // namespace host

#endif
