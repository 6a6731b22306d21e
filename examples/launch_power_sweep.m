% LAUNCH_POWER_SWEEP  The launch power that maximises the GSNR of the example
% link: every per-channel launch power of a grid is evaluated with all
% modules (run_link), the points in parallel.
%
% Run it from this folder with the modules on the path, in GNU Octave or MATLAB:
%   addpath('../build/octave');  launch_power_sweep
% Variables read when they are set beforehand:
%   sweep_dBm    launch powers per channel (dBm); default -4:0.5:6
%   workers      parallel workers; 1 = a plain loop; default: one per core
%                (Octave needs its 'parallel' package for more than one)
%   sweep_link   parameter struct of the link; default example_link_params(10, 100)
%   solver       Quellor's solver; default 'converged' (profiles converged to
%                1e-6 dB, fewer passes than the ramp's schedule); 'ramp'
%   figure_dir   folder of the PNG figure; default figures/ beside this script
% It prints the worst and mean GSNR of every point with each noise term on
% its own, the optimum launch power (interpolated between the grid points)
% with its GSNR, and draws GSNR, OSNR and SNR from nonlinear interference
% against the launch power.  The results stay in the workspace: s (the
% sweep, see sweep_launch_power), opt_dBm and opt_gsnr_dB (optimum of the
% mean GSNR), worst_opt_dBm and worst_opt_gsnr_dB (of the worst channel).

t_start = tic;
if ~exist('sweep_link', 'var') || isempty(sweep_link)
  sweep_link = example_link_params(10, 100);
end
if ~exist('sweep_dBm', 'var') || isempty(sweep_dBm)
  sweep_dBm = -4:0.5:6;
end
if ~exist('workers', 'var')
  workers = [];
end
if ~exist('solver', 'var') || isempty(solver)
  solver = 'converged';
end
p = sweep_link;
p.solver = solver;
fprintf('Launch-power sweep: %d spans x %g km, %d channels, %d Raman pumps per span; %d points from %g to %g dBm per channel\n', ...
        p.Nspan, p.Ls_km(1), p.Nch_signal, p.Nch_pump, numel(sweep_dBm), min(sweep_dBm), max(sweep_dBm));
fprintf('Quellor solver: %s\n', solver);

s = sweep_launch_power(p, sweep_dBm, workers);
fprintf('%d points evaluated in %.1f s (%s, %d workers)\n\n', numel(s.launch_dBm), s.time_s, s.engine, s.workers);

% ---- Table: worst and mean over the channels ---------------------------
nt = numel(s.term_name);
fprintf('%7s  %15s', 'launch', 'GSNR');
for t = 1:nt
  fprintf('  %15s', ['SNR ' s.term_name{t}]);
end
fprintf('  %15s\n', 'OSNR (12.5 GHz)');
fprintf('%7s  %15s', 'dBm', 'worst   mean');
for t = 1:nt + 1
  fprintf('  %15s', 'worst   mean');
end
fprintf('\n');
for k = 1:numel(s.launch_dBm)
  fprintf('%7.2f  %7.2f %7.2f', s.launch_dBm(k), min(s.gsnr_dB(k, :)), mean(s.gsnr_dB(k, :)));
  for t = 1:nt
    fprintf('  %7.2f %7.2f', min(s.term_snr_dB{t}(k, :)), mean(s.term_snr_dB{t}(k, :)));
  end
  fprintf('  %7.2f %7.2f\n', min(s.osnr_dB(k, :)), mean(s.osnr_dB(k, :)));
end

% ---- Optimum --------------------------------------------------------------
[opt_dBm, opt_gsnr_dB, inside] = curve_peak(s.launch_dBm, mean(s.gsnr_dB, 2));
[worst_opt_dBm, worst_opt_gsnr_dB, worst_inside] = curve_peak(s.launch_dBm, min(s.gsnr_dB, [], 2));
% Ratio of linear noise to nonlinear interference at the optimum, channel
% mean in dB, interpolated between the grid points (3 dB: the ASE is twice
% the NLI, as the cubic growth of the NLI predicts).
ratio_dB = mean(10 * log10(s.ase_W ./ s.nli_W), 2);
opt_ratio_dB = interp1(s.launch_dBm, ratio_dB, opt_dBm);
fprintf('\nOptimum launch power (mean GSNR):    %6.2f dBm per channel, mean GSNR %.2f dB; there ASE / NLI = %.2f dB\n', ...
        opt_dBm, opt_gsnr_dB, opt_ratio_dB);
fprintf('Optimum launch power (worst channel): %6.2f dBm per channel, worst GSNR %.2f dB\n', worst_opt_dBm, ...
        worst_opt_gsnr_dB);
if ~inside || ~worst_inside
  fprintf('(an optimum lies at the edge of the grid: widen sweep_dBm to find it)\n');
end

% ---- Figure -----------------------------------------------------------------
if ~exist('figure_dir', 'var')
  figure_dir = '';
end
figure_dir = figure_folder(figure_dir);
sweep_file = fullfile(figure_dir, 'launch_power_sweep.png');
sweep_figure(s, opt_dBm, opt_gsnr_dB, sweep_file);
fprintf('Total run time %.1f s; figure written to %s\n', toc(t_start), sweep_file);
