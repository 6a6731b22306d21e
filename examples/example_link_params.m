function p = example_link_params(nspan, deltaz)
% EXAMPLE_LINK_PARAMS  Parameter struct of the example C+L link.
%   p = example_link_params()              10 spans, 100 m z step
%   p = example_link_params(nspan, deltaz) nspan spans of 80 km, z step deltaz (m)
%
% 96 channels at 100 GHz spacing in two amplifier bands (L: 186.0-190.7 THz,
% C: 191.2-195.9 THz), 64 GBd, roll-off 0.1, 0 dBm per channel at every span
% input; four counter-propagating Raman pumps between 1425 and 1495 nm in
% every span; 80 km of standard single-mode fibre per span; band amplifiers
% with a 5 dB noise figure at every span end.  Every field that Quellor,
% Brenvik, Varnoth and Varnex read is set here, in SI units unless its name says
% otherwise.
  if nargin < 1 || isempty(nspan), nspan = 10; end
  if nargin < 2 || isempty(deltaz), deltaz = 100; end

  % Physical constants.
  p.c = 299792458;                 % speed of light (m/s)
  p.h_Planck = 6.62607015e-34;     % J s
  p.k_Boltz = 1.380649e-23;        % J/K
  p.T_room = 298;                  % fibre temperature (K), for the phonon occupancy

  % Spans and sampling.
  p.Nspan = nspan;
  p.Ls_km = 80 * ones(1, nspan);
  p.deltaz = deltaz;               % z step of the power profiles (m)
  p.fitting_degree = 9;            % profile polynomials: Varnoth reads exactly 10 coefficients

  % Signal channels: L band then C band, ascending frequency.
  f_L = 186.0e12 + (0:47) * 100e9;
  f_C = 191.2e12 + (0:47) * 100e9;
  p.center_signal = [f_L, f_C];
  ns = numel(p.center_signal);
  p.Nch_signal = ns;
  p.Nband = 2;                     % one amplifier per band at every span end
  p.Nch_per_band = [numel(f_L), numel(f_C)];
  p.CH_BR = 64e9 * ones(1, ns);    % symbol rate (Bd) = signal and noise bandwidth (Hz)
  p.roll_off = 0.1 * ones(1, ns);
  p.PHI = ones(1, ns);             % format parameter, read only by the fitted correction factor
  p.direction_signal = ones(1, ns);
  p.P_signal_W = 1e-3 * ones(nspan + 1, ns);   % 0 dBm into every span and at the link end

  % Raman pumps, counter-propagating.  A pump's power is pinned at the last
  % sample of the span (z = L), where a counter-propagating pump is launched.
  % The powers are tuned so that the on-off gain (about 9 to 11.6 dB) is
  % larger in the C band and cancels the L-over-C tilt that the signals'
  % own Raman scattering leaves at the span end.
  pump_nm = [1425 1445 1465 1495];
  pump_mW = [350 165 95 135];
  p.freq_pump_Hz = p.c ./ (pump_nm * 1e-9);
  np = numel(pump_nm);
  p.Nch_pump = np;
  p.direction_pump = -ones(1, np);
  p.P_pump_W = repmat(pump_mW * 1e-3, nspan + 1, 1);

  % Attenuation.  alpha_* hold the field (amplitude) coefficient in 1/m; the
  % power falls as exp(-2*alpha*z).
  dB_per_km_to_alpha = @(dB) dB / (10 * log10(exp(1))) / 1000 / 2;
  p.alpha_signal = dB_per_km_to_alpha(0.2) * ones(nspan, ns);
  p.alpha_pump = repmat(dB_per_km_to_alpha([0.29 0.28 0.27 0.26]), nspan, 1);

  % Fibre: step-index core (effective area about 85 um^2 at 1550 nm),
  % dispersion at 193.4 THz, nonlinear index.
  p.a_fiber = 4.1e-6 * ones(1, nspan);      % core radius (m)
  p.NA = 0.12 * ones(1, nspan);
  p.freq_beta = 193.4e12;                   % frequency of the beta coefficients (Hz)
  p.beta2_ps_2_per_km = -21.7 * ones(1, nspan);
  p.beta3_ps_3_per_km = 0.14 * ones(1, nspan);
  p.beta4_ps_4_per_km = zeros(1, nspan);
  p.n2 = 2.6e-20 * ones(1, nspan);          % m^2/W

  % Raman gain efficiency of silica (1/(W m)) against the pump-signal
  % frequency shift (Hz, ascending), one row per span, measured for a pump at
  % freq_Raman; the modules rescale it to every pump-signal pair.  The table
  % comes from data/make_raman_gain.py (Hollenbeck & Cantrell's model).
  here = fileparts(mfilename('fullpath'));
  curve = dlmread(fullfile(here, 'data', 'silica_raman_gain.csv'), ',', 1, 0);
  p.freq_C_R = repmat(curve(:, 1).', nspan, 1);
  p.C_R = repmat(curve(:, 2).', nspan, 1);
  p.freq_Raman = p.c / 1450e-9 * ones(1, nspan);   % reference pump: 1450 nm

  % Band amplifiers at every span end.
  p.NF_dB = 5 * ones(nspan, ns);
  p.extra_loss = ones(nspan, ns);           % linear loss ahead of the amplifier; 1 = none

  % Correction factor of the interference model, J = (ML(23)*roll_off^ML(24) + 1) *
  % (ML(9) + ML(10)*PHI^ML(11) + (ML(14)*(CH_BR/1e12)^ML(15) + 1 +
  % ML(16)*(accumulated dispersion + ML(17))^ML(18)) * ML(12)*PHI^ML(13))
  % with MATLAB indices.  This neutral choice gives J = 1 (plain closed-form
  % SCI).  A fitted factor is supplied by writing its 24 coefficients here,
  % e.g. p.ML_factor = load('ml_factor.txt').'; entries 1-8 and 19-22 are unused.
  p.ML_factor = zeros(1, 24);
  p.ML_factor(9) = 1;
end
