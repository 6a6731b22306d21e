function s = collect_sweep_points(pts)
% COLLECT_SWEEP_POINTS  The results of sweep_point, one cell per launch
% power (in any order of evaluation, on any machine), as one sweep.
%
% Fields of s (n = numel(pts) rows, in the order of pts; one column per channel):
%   launch_dBm            n x 1
%   gsnr_dB, osnr_dB      n x Ns, at the link end
%   term_name, term_nli   the noise terms (see sweep_point) and which of
%                         them are nonlinear interference
%   term_snr_dB           one n x Ns matrix per term: signal over that term
%   ase_W, nli_W          n x Ns, the linear and the nonlinear noise (W)
%   snr_ase_dB, snr_nli_dB  n x Ns, signal over each of them
  n = numel(pts);
  ns = numel(pts{1}.P_W);
  s.launch_dBm = zeros(n, 1);
  s.term_name = pts{1}.term_name;
  s.term_nli = pts{1}.term_nli;
  s.gsnr_dB = zeros(n, ns);
  s.osnr_dB = zeros(n, ns);
  s.ase_W = zeros(n, ns);
  s.nli_W = zeros(n, ns);
  P_W = zeros(n, ns);
  s.term_snr_dB = repmat({zeros(n, ns)}, 1, numel(s.term_name));
  for k = 1:n
    pt = pts{k};
    s.launch_dBm(k) = pt.launch_dBm;
    P_W(k, :) = pt.P_W;
    s.gsnr_dB(k, :) = pt.gsnr_dB;
    s.osnr_dB(k, :) = pt.osnr_dB;
    s.ase_W(k, :) = sum(pt.term_W(~pt.term_nli, :), 1);
    s.nli_W(k, :) = sum(pt.term_W(pt.term_nli, :), 1);
    for t = 1:numel(s.term_name)
      s.term_snr_dB{t}(k, :) = 10 * log10(pt.P_W ./ pt.term_W(t, :));
    end
  end
  s.snr_ase_dB = 10 * log10(P_W ./ s.ase_W);
  s.snr_nli_dB = 10 * log10(P_W ./ s.nli_W);
end
