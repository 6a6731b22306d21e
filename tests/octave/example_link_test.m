% The example link, shortened to 3 spans sampled every 400 m: what a user
% checks of the figures the main job prints and draws.
nspan = 3;
p = example_link_params(nspan, 400);
ns = p.Nch_signal;
np = p.Nch_pump;
r = run_link(p);

% Noise matrices of every module: one row per span, one column per channel.
assert(isequal(size(r.raman_ase_W), [nspan ns]) && isequal(size(r.amp_ase_W), [nspan ns]));
assert(isequal(size(r.sci_W), [nspan ns]) && isequal(size(r.xci_W), [nspan ns]));

% The link-end figures are those of a working link.
assert(isequal(size(r.gsnr_dB), [1 ns]));
assert(all(isfinite(r.gsnr_dB)), 'every GSNR is finite');
assert(all(r.gsnr_dB > 5 & r.gsnr_dB < 40), 'GSNR between 5 and 40 dB, found %.2f to %.2f dB', ...
       min(r.gsnr_dB), max(r.gsnr_dB));
assert(all(r.ase_raman_W > 0 & r.ase_amp_W > 0 & r.sci_end_W > 0 & r.xci_end_W > 0), ...
       'both ASE sources, SCI and XCI are present');
% ASE, SCI and XCI add as powers: 1/GSNR = 1/SNR_ASE + 1/SNR_NLI with
% 1/SNR_NLI = 1/SNR_SCI + 1/SNR_XCI, where the OSNR counts the ASE in
% 12.5 GHz and the SNRs the channel bandwidth.
snr_ase = 10 .^ (r.osnr_dB / 10) * 12.5e9 ./ p.CH_BR;
inv_nli = 10 .^ (-r.snr_sci_dB / 10) + r.xci_end_W ./ r.P_W;
assert(max(abs(10 * log10(1 ./ inv_nli) - r.snr_nli_dB)) < 1e-9, 'SNR from NLI counts SCI and XCI');
inv_sum = 1 ./ snr_ase + inv_nli;
assert(max(abs(10 * log10(1 ./ inv_sum) - r.gsnr_dB)) < 1e-9, 'GSNR combines the OSNR and the SNR from NLI');
% With 96 channels the interference of the others is of the order of the
% channel's own: XCI between about 0.5 and 2 times the SCI everywhere.
ratio = r.xci_end_W ./ r.sci_end_W;
assert(all(ratio > 0.5 & ratio < 2), 'XCI / SCI %.2f to %.2f', min(ratio), max(ratio));

% Row s of the noise and of the GSNR is what the link of the first s spans
% gives at its end: the SCI bit for bit (Varnoth's second output against the
% shorter link's last row), the GSNR to rounding (the sums are grouped
% differently).
assert(isequal(size(r.gsnr_span_dB), [nspan ns]));
for s = 1:nspan - 1
  shorter = run_link(example_link_params(s, 400), false, false);
  assert(isequal(r.sci_W(s, :), shorter.sci_end_W), 'SCI at the end of span %d', s);
  assert(max(abs(r.gsnr_span_dB(s, :) - shorter.gsnr_dB)) < 1e-9, 'GSNR at the end of span %d', s);
end
assert(isequal(r.sci_W(end, :), r.sci_end_W));
assert(max(abs(r.gsnr_span_dB(end, :) - r.gsnr_dB)) < 1e-9, 'GSNR at the link end');
% In one span the SCI and the XCI of a channel in the middle of a band are
% of the same order, not several dB apart.
assert(all(abs(10 * log10(r.xci_W(1, :) ./ r.sci_W(1, :))) < 3), 'XCI / SCI after one span');

% The reach: spans up to which every channel meets the requirement.
reach_cases = {
  [30; 25; 20],             22, 2   % the third span misses it
  [30; 25; 20],             31, 0   % the first span misses it already
  [30; 25; 20],             20, 3   % the whole link meets it, at equality too
  [30 30; 25 21; 20 20],    22, 1   % the second channel misses it after two spans
};
for k = 1:size(reach_cases, 1)
  [g, need, expected] = reach_cases{k, :};
  assert(link_reach(g, need) == expected, 'reach case %d: %d spans, expected %d', k, link_reach(g, need), expected);
end

% Noise accumulates: every channel's ASE and SCI grow from span to span.
assert(all(all(diff(r.raman_ase_W + r.amp_ase_W, 1, 1) > 0)), 'accumulated ASE grows with the span index');
assert(all(all(diff(r.sci_W, 1, 1) > 0)), 'accumulated SCI grows with the span index');
assert(all(all(diff(r.xci_W, 1, 1) > 0)), 'accumulated XCI grows with the span index');

% The pumps lift every signal at every span end above the same link without
% pumps, and run_link reports that difference as the on-off gain.
dark = p;
dark.Nch_pump = 0;
dark.freq_pump_Hz = [];
dark.direction_pump = [];
dark.P_pump_W = zeros(nspan + 1, 0);
dark.alpha_pump = zeros(nspan, 0);
qd = Quellor(dark);
for s = 1:nspan
  lit = r.q.SPPs_z{s}(end, 1:ns);
  unlit = qd.SPPs_z{s}(end, 1:ns);
  assert(isequal(size(r.q.SPPs_z{s}), [80e3 / 400 + 1, ns + np + 1]));
  assert(all(lit > unlit), 'span %d: the pumps raise the end-of-span power', s);
  assert(max(abs(10 * log10(lit ./ unlit) - r.onoff_gain_dB(s, :))) < 1e-9, 'span %d: on-off gain', s);
end
% The tuned pumps give a marked gain that is larger in the C band than in
% the L band, which flattens the span-end tilt left by the signals' own
% Raman scattering.
c_band = p.center_signal > 191e12;
assert(min(r.onoff_gain_dB(:)) > 5 && max(r.onoff_gain_dB(:)) < 15, 'on-off gain %.1f to %.1f dB', ...
       min(r.onoff_gain_dB(:)), max(r.onoff_gain_dB(:)));
assert(mean(r.onoff_gain_dB(1, c_band)) > mean(r.onoff_gain_dB(1, ~c_band)) + 1);
tilt = @(P) abs(mean(10 * log10(P(c_band))) - mean(10 * log10(P(~c_band))));
assert(tilt(r.q.SPPs_z{1}(end, 1:ns)) < tilt(qd.SPPs_z{1}(end, 1:ns)) / 2, 'the pumps flatten the C-L tilt');

% The four figures are written without a display.
figure_dir = tempname();
mkdir(figure_dir);
files = {fullfile(figure_dir, 'profiles.png'), fullfile(figure_dir, 'snr.png'), fullfile(figure_dir, 'noise.png'), ...
         fullfile(figure_dir, 'gsnr.png')};
if exist('OCTAVE_VERSION', 'builtin')
  warning('off', 'Octave:gnuplot-graphics');
end
link_figures(p, r, files, 25);
for k = 1:numel(files)
  info = dir(files{k});
  assert(numel(info) == 1 && info.bytes > 1000, 'figure %s written', files{k});
end
if exist('OCTAVE_VERSION', 'builtin')
  confirm_recursive_rmdir(false);
end
rmdir(figure_dir, 's');

% The enhanced GN model reaches the modules through run_link: with 16QAM
% symbols both SCI and XCI fall below the closed forms' in every row, as
% the split-step validation shows (the closed forms are 2.4 to 4.5 dB high
% there for 16QAM); the bounds here only catch a model that was not applied
% or a result off by orders of magnitude.
pe = p;
pe.nli_model = 'egn';
pe.format_Phi = 0.68 * ones(1, ns);
re = run_link(pe, false, false);
assert(strcmp(re.q.nli_model, 'egn') && isequal(re.q.format_Phi, pe.format_Phi));
assert(all(re.sci_W(:) < r.sci_W(:)) && all(re.xci_W(:) < r.xci_W(:)), 'egn 16QAM below gn');
drop_dB = 10 * log10((r.sci_W + r.xci_W) ./ (re.sci_W + re.xci_W));
assert(all(drop_dB(:) > 0.3 & drop_dB(:) < 6), 'egn 16QAM NLI %.2f to %.2f dB below gn', min(drop_dB(:)), max(drop_dB(:)));
assert(isequal(re.raman_ase_W, r.raman_ase_W) && isequal(re.amp_ase_W, r.amp_ase_W), 'the model leaves the ASE alone');

% The script itself takes the model from the workspace, as the README says.
nli_model = 'egn';
format_Phi = 0.68;
figure_dir = tempname();
printed = evalc('example_link');
assert(~isempty(strfind(printed, 'enhanced GN model')), 'the script names the model it ran');
assert(strcmp(p.nli_model, 'egn') && all(p.format_Phi == 0.68) && numel(p.format_Phi) == p.Nch_signal);
if exist('OCTAVE_VERSION', 'builtin')
  confirm_recursive_rmdir(false);
end
rmdir(figure_dir, 's');

disp('example_link_test passed');
clear mex
