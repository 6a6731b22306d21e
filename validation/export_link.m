function export_link(file, nspan, pumped, P_dBm, egn)
% EXPORT_LINK  Writes a validation link, its power profiles from Quellor and
% the interference of Varnoth and Varnex to a JSON file for the split-step
% solver (manakov_ssf.py) and the validation table.
%   export_link(file, nspan, pumped, P_dBm)
%
% JSON fields: every scalar and vector the solver needs (SI units), the
% normalised sampled profiles P(z)/P(0) of every signal in every span
% (profiles{s}: nz x Nch, z{s}: nz), the on-off gain at each span end (dB),
% and the interference at the link end (W) with nli_model 'gn' and 'egn' for
% the formats in `formats` (struct of format_Phi vectors).
  if nargin < 5, egn = true; end
  p = validation_link(nspan, pumped, P_dBm);
  q = Quellor(p);
  out = struct();
  out.nspan = nspan;
  out.pumped = pumped;
  out.P_dBm = P_dBm;
  out.center_signal = p.center_signal;
  out.freq_beta = p.freq_beta;
  out.CH_BR = p.CH_BR;
  out.roll_off = p.roll_off;
  out.Ls_km = p.Ls_km;
  out.beta2_ps_2_per_km = p.beta2_ps_2_per_km;
  out.beta3_ps_3_per_km = p.beta3_ps_3_per_km;
  out.n2_1e20 = p.n2 * 1e20;   % jsonencode writes numbers below about 1e-15 as 0
  out.a_fiber = p.a_fiber;
  out.NA = p.NA;
  out.c = p.c;
  out.P_signal_W = p.P_signal_W;
  ns = p.Nch_signal;
  out.profiles = cell(1, nspan);
  out.z = cell(1, nspan);
  for s = 1:nspan
    P = q.SPPs_z{s}(:, 1:ns);
    out.profiles{s} = P ./ P(1, :);
    out.z{s} = q.SPPs_z{s}(:, end).';
  end
  q0 = Quellor(link_without_pumps(p));
  out.onoff_gain_dB = zeros(nspan, ns);
  for s = 1:nspan
    out.onoff_gain_dB(s, :) = 10 * log10(q.SPPs_z{s}(end, 1:ns) ./ q0.SPPs_z{s}(end, 1:ns));
  end
  formats = struct('gaussian', 0, 'qam16', 0.68, 'qpsk', 1);
  names = fieldnames(formats);
  out.toolkit = struct();
  out.toolkit.gn_sci = Varnoth(q)(end, :);
  out.toolkit.gn_xci = Varnex(q)(end, :);
  for k = 1:numel(names) * egn
    qe = q;
    qe.nli_model = 'egn';
    qe.format_Phi = formats.(names{k}) * ones(1, ns);
    sci = Varnoth(qe);
    xci = Varnex(qe);
    out.toolkit.(['egn_sci_' names{k}]) = sci(end, :);
    out.toolkit.(['egn_xci_' names{k}]) = xci(end, :);
  end
  fid = fopen(file, 'w');
  fputs(fid, jsonencode(out));
  fclose(fid);
end
