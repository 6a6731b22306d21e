function pt = sweep_point(p, launch_dBm)
% SWEEP_POINT  One point of a launch-power sweep: the link p with every
% signal launched at launch_dBm into every span (the amplifiers restore that
% power at every span end and at the link end), evaluated by run_link.
%
% Fields of pt (one entry per channel, at the link end):
%   launch_dBm   the launch power
%   P_W          signal power
%   gsnr_dB      GSNR as run_link computes it
%   osnr_dB      OSNR with the ASE in 12.5 GHz
%   term_name    names of the noise terms: {'ASE', 'SCI', 'XCI'}
%   term_W       one row per term: its power in the channel bandwidth (W)
%   term_nli     true for the nonlinear-interference terms
  p.P_signal_W(:) = 1e-3 * 10^(launch_dBm / 10);
  r = run_link(p, false, false);

  pt.launch_dBm = launch_dBm;
  pt.P_W = r.P_W;
  pt.gsnr_dB = r.gsnr_dB;
  pt.osnr_dB = r.osnr_dB;
  pt.term_name = {'ASE', 'SCI'};
  pt.term_W = [r.ase_W; r.sci_end_W];
  pt.term_nli = [false, true];
  pt.term_name{end + 1} = 'XCI';
  pt.term_W(end + 1, :) = r.xci_end_W;
  pt.term_nli(end + 1) = true;

  % The terms must add up to the noise in run_link's GSNR: a term counted
  % there but missing here is caught at once.
  gsnr_from_terms = 10 * log10(pt.P_W ./ sum(pt.term_W, 1));
  if max(abs(gsnr_from_terms - pt.gsnr_dB)) > 1e-9
    error('sweep_point:terms', ['The noise terms %s do not add up to the noise in run_link''s GSNR ', ...
                                '(off by up to %.3g dB): add the missing term in sweep_point.m.'], ...
          strjoin(pt.term_name, ', '), max(abs(gsnr_from_terms - pt.gsnr_dB)));
  end
end
