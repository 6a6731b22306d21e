% The launch-power sweep: the physics a user checks on its curve, the same
% numbers from one and from two worker processes, and the example script
% itself on a shortened link.

% ---- The optimum between grid points --------------------------------------
% A parabola is found exactly, whatever the spacing.
xp = [-1; 0.25; 1.5; 2; 4];
[xv, yv, inside] = curve_peak(xp, 3 - 0.7 * (xp - 1.1).^2);
assert(inside && abs(xv - 1.1) < 1e-12 && abs(yv - 3) < 1e-12);
% On the GSNR curve of fixed ASE and interference coefficients,
% g(u) = u - 10 log10((2 + 10^(0.3 u)) / 3) with its top g(0) = 0, the
% parabola through samples 0.5 dB apart misses the top by at most 0.0096 dB
% in u and 0.00092 dB in g, wherever the top falls between samples
% (gn_curve_peak_error.py beside this test; it gives 0.0384 and 0.0078 dB at
% 1 dB spacing).  Two columns at once, tops at +0.17 and -0.23 dB.
gn = @(u) u - 10 * log10((2 + 10.^(0.3 * u)) / 3);
xg = (-4:0.5:6).';
[xv, yv, inside] = curve_peak(xg, [gn(xg - 0.17), gn(xg + 0.23)]);
assert(all(inside) && all(abs(xv - [0.17, -0.23]) <= 0.0096) && all(abs(yv) <= 0.00092), ...
       'GSNR curve: top at %s, value %s', mat2str(xv, 4), mat2str(yv, 3));
% A top at the edge of the samples is only reported.
[xv, yv, inside] = curve_peak(xg, gn(xg - 7));
assert(~inside && xv == 6 && yv == gn(-1));

% ---- Physics: one channel on 2 spans ------------------------------------
% One signal (1549.3 nm) of the example link, so that no Raman scattering
% between signals tilts the band as the power grows; 2 spans sampled every
% 400 m; -12 to +10 dBm in 0.5 dB steps.
base = example_link_params(2, 400);
p = select_channels(base, 72);
h = 0.5;
x = (-12:h:10).';
s = sweep_launch_power(p, x, 1);
assert(isequal(s.term_name, {'ASE', 'SCI', 'XCI'}) && isequal(s.term_nli, [false, true, true]));
% A lone channel suffers no cross-channel interference.
assert(all(isinf(s.term_snr_dB{3}(:))), 'no XCI on a single channel');
assert(isequal(size(s.gsnr_dB), [numel(x), 1]));
g = s.gsnr_dB;
[x_opt, g_opt, inside] = curve_peak(x, g);
assert(inside, 'the optimum lies inside the sweep');

% Tolerances.  With ASE A and nonlinear interference eta P^3 of fixed
% coefficients, 1/GSNR = A/P + eta P^2, the optimum is where A = 2 eta P^3,
% and at u dB from it the interference over the ASE is r = 10^(0.3 u) / 2.
% The local slope of GSNR (dB) against P (dBm) is then 1 - 3 r / (1 + r): it
% falls steadily from +1 far below the optimum to -2 far above it, so the
% slope over one grid step lies between the local slopes at its two ends, and
% the ends of the sweep leave
%   at the bottom  3 r / (1 + r) at the upper point of the first step,
%   at the top     3 / (1 + r) at the lower point of the last step.
% The optimum is known to 0.01 dB: the parabola through three points 0.5 dB
% apart finds the top of this curve within 0.0096 dB (worst case over where
% the optimum falls between grid points; 0.038 dB at 1 dB spacing), so u is
% taken 0.01 dB nearer to the optimum than found.
uncert = 0.0096 * (h / 0.5)^2;
gn_bottom = @(u) 3 * (10^(0.3 * u) / 2) / (1 + 10^(0.3 * u) / 2);
gn_top = @(u) 3 / (1 + 10^(0.3 * u) / 2);
% The coefficients do move with the launch power: the signal takes power from
% the pumps and so lowers its own Raman gain.  Inside the span the signal
% never exceeds its launch power P (the on-off gain, at most G = 12 dB here,
% is below the 16 dB span loss), so the pumps give it at most P G (G in
% nepers) and lose at most nu_p/nu_s times that of their total Pp; the gain
% in dB, proportional to the pump power, then drops by at most
% G nu_p/nu_s G_Np P / Pp dB, which grows by ln(10)/10 of itself per dB of
% launch power.  The ASE (the amplifier makes up the lost gain; its noise
% grows at most G_a/(G_a - 1) <= 2 times as fast in dB for an amplifier gain
% G_a >= 3 dB) and the interference (it weighs the squared power profile)
% follow at most twice as fast: each slope moves by at most
%   dep(P) = 2 G nu_p/nu_s G_Np P / Pp ln(10)/10 dB per dB.
G_dB = 12;
pump_W = sum(p.P_pump_W(1, :));
nu_ratio = max(p.freq_pump_Hz) / p.center_signal;
dep = @(P_dBm) 2 * G_dB * nu_ratio * (G_dB / (10 / log(10))) * 1e-3 * 10^(P_dBm / 10) / pump_W * log(10) / 10;
% (Here dep is 0.0016 dB/dB at -11.5 dBm, 0.025 at the optimum and 0.22 at
% 10 dBm.)  The premise of the bound: the on-off gain is at most G.
r_low = run_link(setfield(p, 'P_signal_W', 1e-3 * 10^(x(1) / 10) * ones(size(p.P_signal_W))));
assert(max(r_low.onoff_gain_dB(:)) < G_dB, 'on-off gain %.2f dB', max(r_low.onoff_gain_dB(:)));

% At low power the ASE dominates: the GSNR rises 1 dB per dB.
slope_bottom = (g(2) - g(1)) / h;
tol_bottom = gn_bottom(x(2) - x_opt + uncert) + dep(x(2));
assert(abs(slope_bottom - 1) <= tol_bottom, 'slope at the bottom %.5f, expected 1 +- %.5f', slope_bottom, ...
       tol_bottom);
% At high power the interference, cubic in the power, dominates: the GSNR
% falls 2 dB per dB.
slope_top = (g(end) - g(end - 1)) / h;
tol_top = gn_top(x(end - 1) - x_opt - uncert) + dep(x(end));
assert(abs(slope_top + 2) <= tol_top, 'slope at the top %.5f, expected -2 +- %.5f', slope_top, tol_top);
% At the optimum the ASE is twice the interference (the 3 dB rule).  The
% ratio in dB grows 3 dB per dB of power, so the 0.0096 dB uncertainty of the
% optimum moves it by 3 times that; and with slopes a of the ASE and 3 + e of
% the interference the condition becomes ASE / NLI = (2 + e) / (1 - a), with
% |a|, |e| <= dep at the optimum.
ratio_dB = interp1(x, 10 * log10(s.ase_W ./ s.nli_W), x_opt);
d_opt = dep(x_opt + uncert);
tol_ratio = 3 * uncert + 10 * log10((2 + d_opt) / (1 - d_opt) / 2);
assert(abs(ratio_dB - 10 * log10(2)) <= tol_ratio, 'ASE / NLI at the optimum %.4f dB, expected %.4f +- %.4f dB', ...
       ratio_dB, 10 * log10(2), tol_ratio);
fprintf('one channel: optimum %.3f dBm, GSNR %.3f dB; slopes %.5f (1 +- %.5f), %.5f (-2 +- %.5f); ', x_opt, g_opt, ...
        slope_bottom, tol_bottom, slope_top, tol_top);
fprintf('ASE / NLI at the optimum %.4f dB (%.4f +- %.4f)\n', ratio_dB, 10 * log10(2), tol_ratio);

% ---- One and two workers give the same numbers --------------------------
% Eight channels of both bands, 6 points: the two workers share 3 batches.
assert(~isempty(pkg('list', 'parallel')), 'the Octave package parallel (Debian octave-parallel) is installed');
p8 = select_channels(base, 6:12:96);
p8.solver = 'converged';  % as the example script sweeps
x8 = (-2:1:3).';
s1 = sweep_launch_power(p8, x8, 1);
s2 = sweep_launch_power(p8, x8, 2);
assert(strcmp(s1.engine, 'loop') && s1.workers == 1);
assert(strcmp(s2.engine, 'parcellfun') && s2.workers == 2);
strip = @(t) rmfield(t, {'engine', 'workers', 'time_s'});
assert(isequal(strip(s1), strip(s2)), 'one and two workers give identical sweeps');
assert(isequal(size(s1.gsnr_dB), [6, 8]) && all(isfinite(s1.gsnr_dB(:))));

% ---- The example script on the shortened link ---------------------------
sweep_link = p8;
sweep_dBm = -2:1:3;
workers = 2;
figure_dir = tempname();
launch_power_sweep;
assert(strcmp(p.solver, 'converged'), 'the script uses the converged solver by default');
assert(isequal(strip(s), strip(s1)), 'the script sweeps the same points');
[x_mean, g_mean] = curve_peak(x8, mean(s1.gsnr_dB, 2));
assert(opt_dBm == x_mean && opt_gsnr_dB == g_mean, 'the script reports the optimum of the mean GSNR');
info = dir(fullfile(figure_dir, 'launch_power_sweep.png'));
assert(numel(info) == 1 && info.bytes > 1000, 'the figure is written');
confirm_recursive_rmdir(false);
rmdir(figure_dir, 's');

disp('launch_power_sweep_test passed');
clear mex
