% DESIGN_PUMPS  Powers of the example link's four Raman pumps that make the
% on-off gain at the span end flat around a target, found by fminsearch
% (flatten_onoff_gain) from equal powers; then a bidirectional variant: the
% 1425 nm pump turned into a co-pump launched at a chosen power, the other
% three (counter-propagating) chosen again.
%
% Run it from this folder with the modules on the path, in GNU Octave or MATLAB:
%   addpath('../build/octave');  design_pumps
% Variables read when they are set beforehand:
%   target_dB     on-off gain to aim at, one value or one per channel (a
%                 tilt); default 10
%   start_mW      starting pump powers; default 200 mW each
%   design_link   one-span parameter struct; default example_link_params(1, 400)
%   solver        Quellor's solver; default 'converged' (co-pumps set by
%                 their launch power at z = 0, every profile converged to
%                 1e-6 dB); 'ramp' sets every pump by its power at the span end
%   co_pump_mW    launch power of the bidirectional variant's co-pump;
%                 default 100 mW; empty skips the variant
%   figure_dir    folder of the PNG figures; default figures/ beside this script
% It prints the solver, the powers, the ripple (max - min over the channels
% of the on-off gain less the target) and the largest deviation from the
% target at the start and at the optimum, the number of Quellor calls and
% the time, checks the result with a 4 times finer z step, and draws the
% on-off gain against wavelength for the start and the optimum.  The
% results stay in the workspace as d and, for the bidirectional variant,
% d_bi (see flatten_onoff_gain).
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
if ~exist('solver', 'var') || isempty(solver)
  solver = 'converged';
end
if ~exist('co_pump_mW', 'var')
  co_pump_mW = 100;
end
p = design_link;
p.solver = solver;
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
if strcmp(solver, 'converged')
  fprintf('Solver: converged (co-pumps set by their launch power, profiles to 1e-6 dB)\n');
else
  fprintf('Solver: %s (every pump set by its power at the span end)\n', solver);
end

d = flatten_onoff_gain(p, target_dB, start_mW * 1e-3);

report_pump_design(p, d, pump_nm, target_dB);

% ---- Figure -----------------------------------------------------------------
if ~exist('figure_dir', 'var')
  figure_dir = '';
end
figure_dir = figure_folder(figure_dir);
design_file = fullfile(figure_dir, 'pump_design.png');
pump_design_figure(p, d, design_file);
fprintf('Figure written to %s\n', design_file);

% ---- Bidirectional variant ------------------------------------------------
% The first pump (1425 nm) co-propagating, launched at co_pump_mW at z = 0;
% the other three counter-propagating, chosen again from the design above.
if ~isempty(co_pump_mW)
  p_bi = p;
  p_bi.direction_pump(1) = 1;
  held_W = NaN(1, np);
  held_W(1) = co_pump_mW * 1e-3;
  fprintf('\nBidirectional: the %.0f nm pump co-propagating, launched at %g mW at z = 0 (%s solver); the other %d chosen\n', ...
          pump_nm(1), co_pump_mW, solver, np - 1);
  d_bi = flatten_onoff_gain(p_bi, target_dB, d.P_W, [], [], [], held_W);
  report_pump_design(p_bi, d_bi, pump_nm, target_dB);
  bi_file = fullfile(figure_dir, 'pump_design_bidirectional.png');
  pump_design_figure(p_bi, d_bi, bi_file);
  fprintf('Figure written to %s\n', bi_file);
end
fprintf('Total run time %.1f s\n', toc(t_start));
