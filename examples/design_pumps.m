% DESIGN_PUMPS  Powers of the example link's four Raman pumps that make the
% on-off gain at the span end flat around a target, found by fminsearch
% (flatten_onoff_gain) from equal powers.
%
% Run it from this folder with the modules on the path, in GNU Octave or MATLAB:
%   addpath('../build/octave');  design_pumps
% Variables read when they are set beforehand:
%   target_dB     on-off gain to aim at, one value or one per channel (a
%                 tilt); default 10
%   start_mW      starting pump powers; default 200 mW each
%   design_link   one-span parameter struct; default example_link_params(1, 400)
%   figure_dir    folder of the PNG figure; default figures/ beside this script
% It prints the powers, the ripple (max - min over the channels of the
% on-off gain less the target) and the largest deviation from the target at the start and at
% the optimum, the number of Quellor calls and the time, checks the result
% with a 4 times finer z step, and draws the on-off gain against wavelength
% for the start and the optimum.  The result stays in the workspace as d
% (see flatten_onoff_gain).
%
% The search samples the span every 400 m: the on-off gain differs from
% that at the example link's 100 m by less than 0.002 dB, and each Quellor
% call is about six times faster.

t_start = tic;
if ~exist('design_link', 'var') || isempty(design_link)
  design_link = example_link_params(1, 400);
end
if ~exist('target_dB', 'var') || isempty(target_dB)
  target_dB = 10;
end
p = design_link;
np = p.Nch_pump;
if ~exist('start_mW', 'var') || isempty(start_mW)
  start_mW = 200 * ones(1, np);
end
pump_nm = p.c ./ p.freq_pump_Hz * 1e9;
signal_nm = p.c ./ p.center_signal * 1e9;
fprintf('Pump design: %d pumps (%s nm, direction %s), %d signals %.1f-%.1f nm, %g km span sampled every %g m\n', ...
        np, num2str(round(pump_nm)), num2str(p.direction_pump), p.Nch_signal, min(signal_nm), max(signal_nm), ...
        p.Ls_km(1), p.deltaz);
if isscalar(target_dB)
  target_text = sprintf('%g dB', target_dB);
else
  target_text = sprintf('%g to %g dB (one per channel)', target_dB(1), target_dB(end));
end
fprintf('Target: on-off gain %s at the span end, as flat as possible; start: %s mW\n', target_text, ...
        num2str(start_mW));

d = flatten_onoff_gain(p, target_dB, start_mW * 1e-3);

fprintf('\n%10s %12s %12s\n', 'pump (nm)', 'start (mW)', 'design (mW)');
for k = 1:np
  fprintf('%10.0f %12.1f %12.1f\n', pump_nm(k), d.start_W(k) * 1e3, d.P_W(k) * 1e3);
end
fprintf('%10s %12.1f %12.1f\n', 'total', sum(d.start_W) * 1e3, sum(d.P_W) * 1e3);
fprintf('\nOn-off gain   start: %.2f-%.2f dB, ripple %.2f dB, largest deviation from the target %.2f dB\n', ...
        min(d.start_gain_dB), max(d.start_gain_dB), d.start_ripple_dB, d.start_deviation_dB);
fprintf('             design: %.2f-%.2f dB, ripple %.2f dB, largest deviation from the target %.2f dB\n', ...
        min(d.gain_dB), max(d.gain_dB), d.ripple_dB, d.deviation_dB);
fprintf('fminsearch runs: %d (each after the first restarts from the last result), %d iterations\n', d.searches, ...
        d.iterations);
fprintf('Quellor calls: %d in %.1f s (%.0f ms per call)\n', d.quellor_calls, d.time_s, ...
        1e3 * d.time_s / d.quellor_calls);

% The designed powers with a 4 times finer z step (two more Quellor calls).
fine = p;
fine.deltaz = p.deltaz / 4;
fine.P_pump_W = repmat(d.P_W, fine.Nspan + 1, 1);
r_fine = run_link(fine);
fine_gain_dB = r_fine.onoff_gain_dB(1, :);
fprintf('Check at a %g m step: on-off gain %.2f-%.2f dB, ripple %.2f dB\n', fine.deltaz, min(fine_gain_dB), ...
        max(fine_gain_dB), max(fine_gain_dB - target_dB) - min(fine_gain_dB - target_dB));

% ---- Figure -----------------------------------------------------------------
if ~exist('figure_dir', 'var')
  figure_dir = '';
end
figure_dir = figure_folder(figure_dir);
design_file = fullfile(figure_dir, 'pump_design.png');
pump_design_figure(p, d, design_file);
fprintf('Total run time %.1f s; figure written to %s\n', toc(t_start), design_file);
