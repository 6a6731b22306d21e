function s = sweep_launch_power(p, launch_dBm, workers)
% SWEEP_LAUNCH_POWER  Evaluates the link p at every per-channel launch power
% of launch_dBm (dBm), each point through run_link (sweep_point), the points
% in parallel (parallel_map; workers = 1 evaluates them in a plain loop).
%
% Fields of s (n = numel(launch_dBm) rows, one column per channel):
%   launch_dBm            n x 1
%   gsnr_dB, osnr_dB      n x Ns, at the link end
%   term_name, term_nli   the noise terms (see sweep_point) and which of
%                         them are nonlinear interference
%   term_snr_dB           one n x Ns matrix per term: signal over that term
%   ase_W, nli_W          n x Ns, the linear and the nonlinear noise (W)
%   snr_ase_dB, snr_nli_dB  n x Ns, signal over each of them
%   engine, workers       how the points were evaluated
%   time_s                wall-clock time of the sweep
  if nargin < 3
    workers = [];
  end
  launch_dBm = launch_dBm(:);
  n = numel(launch_dBm);
  t0 = tic;
  [pts, s.engine, s.workers] = parallel_map(@(P) sweep_point(p, P), num2cell(launch_dBm), workers, 'points');
  s.time_s = toc(t0);

  s.launch_dBm = launch_dBm;
  s.term_name = pts{1}.term_name;
  s.term_nli = pts{1}.term_nli;
  ns = numel(pts{1}.P_W);
  s.gsnr_dB = zeros(n, ns);
  s.osnr_dB = zeros(n, ns);
  s.ase_W = zeros(n, ns);
  s.nli_W = zeros(n, ns);
  P_W = zeros(n, ns);
  s.term_snr_dB = repmat({zeros(n, ns)}, 1, numel(s.term_name));
  for k = 1:n
    pt = pts{k};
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
