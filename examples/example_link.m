% EXAMPLE_LINK  The main job: a 10 x 80 km C+L link with counter-propagating
% Raman pumps in every span, evaluated with Quellor, Brenvik and Varnoth.
%
% Run it from this folder with the modules on the path, in GNU Octave or MATLAB:
%   addpath('../build/octave');  example_link
% It prints every step with its run time, a table of the per-channel figures
% at the link end, the GSNR against the number of spans with the reach at a
% required GSNR, and a summary, and writes four PNG figures into the folder
% figures/ beside this script (set figure_dir beforehand to choose another
% folder, and required_gsnr_dB to set the requirement).  The interference
% is that of the closed forms unless nli_model = 'egn' is set beforehand: the
% enhanced GN model, with the modulation format of every channel from
% format_Phi (one value for all channels or one per channel, e.g. 0.68 for
% 16QAM; left out: Gaussian symbols).  The link itself is defined in
% example_link_params.m and the computation is in run_link.m.

t_start = tic;
p = example_link_params(10, 100);      % 10 spans, power profiles sampled every 100 m
ns = p.Nch_signal;
if exist('nli_model', 'var')
  p.nli_model = nli_model;
end
if exist('format_Phi', 'var')
  p.format_Phi = format_Phi .* ones(1, ns);
end
band_end = cumsum(p.Nch_per_band);

fprintf('Example link: %d spans x %g km, %d channels at %g GBd in %d bands (%.1f-%.1f THz), %.1f dBm per channel\n', ...
        p.Nspan, p.Ls_km(1), ns, p.CH_BR(1) / 1e9, p.Nband, min(p.center_signal) / 1e12, ...
        max(p.center_signal) / 1e12, 10 * log10(p.P_signal_W(1, 1) / 1e-3));
fprintf('Raman pumps (counter-propagating):');
for k = 1:p.Nch_pump
  fprintf('  %.0f nm %.0f mW', p.c / p.freq_pump_Hz(k) * 1e9, p.P_pump_W(1, k) * 1e3);
end
fprintf('\n');
if isfield(p, 'nli_model') && strcmp(p.nli_model, 'egn')
  phi = 0;
  if isfield(p, 'format_Phi'), phi = p.format_Phi; end
  fprintf('Interference: the enhanced GN model (nli_model = ''egn''), format_Phi %s\n\n', mat2str(unique(phi)));
else
  fprintf('Interference: the GN closed forms (nli_model = ''gn'')\n\n');
end

r = run_link(p, true);

% ---- Per-channel table at the link end --------------------------------
dBm = @(w) 10 * log10(w / 1e-3);
fprintf('\nRaman on-off gain at the end of each span: %.1f to %.1f dB\n', ...
        min(r.onoff_gain_dB(:)), max(r.onoff_gain_dB(:)));
fprintf('\nAt the link end (every 4th channel and the band edges; noise in the %g GHz channel bandwidth,\n', ...
        p.CH_BR(1) / 1e9);
fprintf('OSNR with the ASE in 12.5 GHz, NLI = SCI + XCI, GSNR = P / (ASE + NLI)):\n');
fprintf('%4s %8s %8s %7s %9s %9s %9s %9s %9s %7s %9s %7s\n', 'ch', 'f/THz', 'lam/nm', 'P/dBm', ...
        'ASE_R/dBm', 'ASE_A/dBm', 'ASE/dBm', 'SCI/dBm', 'XCI/dBm', 'OSNR/dB', 'SNRnli/dB', 'GSNR/dB');
rows = unique([1:4:ns, band_end, band_end(1:end-1) + 1]);
for k = rows
  fprintf('%4d %8.2f %8.2f %7.2f %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f %9.2f %7.2f\n', k, r.freq_Hz(k) / 1e12, ...
          r.wavelength_nm(k), dBm(r.P_W(k)), dBm(r.ase_raman_W(k)), dBm(r.ase_amp_W(k)), dBm(r.ase_W(k)), ...
          dBm(r.sci_end_W(k)), dBm(r.xci_end_W(k)), r.osnr_dB(k), r.snr_nli_dB(k), r.gsnr_dB(k));
end

% ---- GSNR against the number of spans, and the reach ------------------
% Row s of r.gsnr_span_dB is the GSNR at the end of span s: what the link of
% the first s spans gives.  The reach is the number of spans up to which the
% GSNR meets the requirement (a format's threshold plus the margins).
if ~exist('required_gsnr_dB', 'var')
  required_gsnr_dB = 23;
end
[worst_span, k_worst_span] = min(r.gsnr_span_dB, [], 2);
mean_span = mean(r.gsnr_span_dB, 2);
fprintf('\nGSNR at the end of each span (= the GSNR of the link of that many spans):\n');
fprintf('%6s %8s %15s %9s %9s\n', 'spans', 'km', 'worst/dB', '(lam/nm)', 'mean/dB');
for s = 1:p.Nspan
  fprintf('%6d %8.0f %15.2f %9.2f %9.2f\n', s, sum(p.Ls_km(1:s)), worst_span(s), ...
          r.wavelength_nm(k_worst_span(s)), mean_span(s));
end
reach_worst = link_reach(r.gsnr_span_dB, required_gsnr_dB);
reach_mean = link_reach(mean_span, required_gsnr_dB);
reach_text = @(n) sprintf('%d spans (%.0f km)%s', n, sum(p.Ls_km(1:n)), ...
                          repmat(', the whole link', 1, n == p.Nspan));
fprintf('Reach at a required GSNR of %.1f dB: %s for every channel, %s for the mean GSNR\n', ...
        required_gsnr_dB, reach_text(reach_worst), reach_text(reach_mean));

% ---- Figures ------------------------------------------------------------
if ~exist('figure_dir', 'var')
  figure_dir = '';
end
figure_dir = figure_folder(figure_dir);
files = {fullfile(figure_dir, 'power_profiles_span1.png'), fullfile(figure_dir, 'snr_vs_wavelength.png'), ...
         fullfile(figure_dir, 'noise_vs_span.png'), fullfile(figure_dir, 'gsnr_vs_span.png')};
link_figures(p, r, files, required_gsnr_dB);

% ---- Summary ------------------------------------------------------------
[worst, k_worst] = min(r.gsnr_dB);
[best, k_best] = max(r.gsnr_dB);
fprintf('\nGSNR at the link end: worst %.2f dB (channel %d, %.2f nm), mean %.2f dB, best %.2f dB (channel %d, %.2f nm)\n', ...
        worst, k_worst, r.wavelength_nm(k_worst), mean(r.gsnr_dB), best, k_best, r.wavelength_nm(k_best));
fprintf('Without XCI the GSNR would be: worst %.2f dB, mean %.2f dB, best %.2f dB\n', ...
        min(r.gsnr_without_xci_dB), mean(r.gsnr_without_xci_dB), max(r.gsnr_without_xci_dB));
ratio = r.xci_end_W ./ r.sci_end_W;
fprintf('XCI / SCI at the link end: %.2f to %.2f (centre channel %d: %.2f; edge channels: %.2f and %.2f)\n', ...
        min(ratio), max(ratio), round(ns / 2), ratio(round(ns / 2)), ratio(1), ratio(ns));
fprintf('Modules: Quellor %.3f s, Brenvik %.3f s, Varnoth %.3f s, Varnex %.3f s; total run time %.1f s\n', ...
        r.time_s.quellor, r.time_s.brenvik, r.time_s.varnoth, r.time_s.varnex, toc(t_start));
fprintf('Figures written to %s:\n', figure_dir);
for k = 1:numel(files)
  fprintf('  %s\n', files{k});
end
