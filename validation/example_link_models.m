% EXAMPLE_LINK_MODELS  The example link's GSNR against the number of spans and
% its reach at a required GSNR, with the 'gn' closed forms and with the 'egn'
% model for 16QAM symbols (format_Phi = 0.68).
%   octave-cli --no-gui --norc --quiet --no-history validation/example_link_models.m
% with build/octave and examples/ on the path (the script adds them).
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'build', 'octave'));
addpath(fullfile(here, '..', 'examples'));
if ~exist('required_gsnr_dB', 'var'), required_gsnr_dB = [21 22 23]; end
p = example_link_params(10, 100);
q = Quellor(p);
[raman_ase, amp_ase] = Brenvik(q);
ase = raman_ase + amp_ase;
P = q.P_signal_W(2:end, :);
S = q.Nspan;
% 'gn': Varnoth's second output holds the SCI of every shorter link; the
% rows of XCI and ASE already are those of the shorter links.
xci_gn = Varnex(q);
[~, sci_gn] = Varnoth(q);
qe = q;
qe.nli_model = 'egn';
qe.format_Phi = 0.68 * ones(1, q.Nch_signal);
t = tic; sci_egn = Varnoth(qe); t_sci = toc(t);
t = tic; xci_egn = Varnex(qe); t_xci = toc(t);
g_gn = 10 * log10(P ./ (ase + sci_gn + xci_gn));
g_egn = 10 * log10(P ./ (ase + sci_egn + xci_egn));
fprintf('egn run times: Varnoth %.1f s, Varnex %.1f s\n', t_sci, t_xci);
fprintf('spans | GSNR gn worst / mean (dB) | GSNR egn 16QAM worst / mean (dB)\n');
for s = 1:S
  fprintf('%5d | %6.2f / %6.2f | %6.2f / %6.2f\n', s, min(g_gn(s, :)), mean(g_gn(s, :)), ...
          min(g_egn(s, :)), mean(g_egn(s, :)));
end
for req = required_gsnr_dB
  reach_gn = find(min(g_gn, [], 2) >= req, 1, 'last');
  reach_egn = find(min(g_egn, [], 2) >= req, 1, 'last');
  if isempty(reach_gn), reach_gn = 0; end
  if isempty(reach_egn), reach_egn = 0; end
  fprintf('reach at a required GSNR of %g dB (worst channel): gn %d spans, egn 16QAM %d spans\n', req, reach_gn, reach_egn);
end
