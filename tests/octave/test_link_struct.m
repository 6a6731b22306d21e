function p = test_link_struct(nspan, nsig, npump, span_km, deltaz)
% TEST_LINK_STRUCT  Parameter struct of a small C-band link for the tests:
% NSPAN spans of SPAN_KM km sampled every DELTAZ m, NSIG signals at 100 GHz
% spacing from 192 THz launched at 1 mW, and NPUMP counter-propagating pumps
% around 1450 nm launched at 150 mW each.
  db_per_km_to_alpha = @(db) db / (10 * log10(exp(1))) / 1000 / 2;  % field holds half the power loss rate
  p.Nspan = nspan;
  p.Nch_signal = nsig;
  p.Nch_pump = npump;
  p.c = 299792458;
  p.deltaz = deltaz;
  p.Ls_km = span_km * ones(1, nspan);
  p.a_fiber = 4.1e-6 * ones(1, nspan);
  p.NA = 0.12 * ones(1, nspan);
  p.fitting_degree = 9;
  p.center_signal = 192e12 + (0:nsig-1) * 100e9;
  p.freq_pump_Hz = 205e12 + (0:npump-1) * 1.2e12;
  p.P_signal_W = 1e-3 * ones(nspan + 1, nsig);
  p.P_pump_W = 0.15 * ones(nspan + 1, npump);
  p.alpha_signal = db_per_km_to_alpha(0.2) * ones(nspan, nsig);
  p.alpha_pump = db_per_km_to_alpha(0.25) * ones(nspan, npump);
  p.direction_signal = ones(1, nsig);
  p.direction_pump = -ones(1, npump);
  p.freq_Raman = 206e12 * ones(1, nspan);
  shift = [0 2 4 6 8 10 12 13.2 14 15 16 18 20 25] * 1e12;
  gain = [0 0.6 1.2 1.7 2.1 2.6 3.4 4.0 3.6 2.0 1.2 0.8 0.5 0.1] * 1e-4;  % 1/(W m)
  p.freq_C_R = repmat(shift, nspan, 1);
  p.C_R = repmat(gain, nspan, 1);
  % Noise and interference fields.
  p.k_Boltz = 1.380649e-23;
  p.h_Planck = 6.62607015e-34;
  p.T_room = 298;
  p.CH_BR = 64e9 * ones(1, nsig);
  p.extra_loss = ones(nspan, nsig);
  p.Nband = 1;
  p.Nch_per_band = nsig;
  p.NF_dB = 5 * ones(nspan, nsig);
  p.ML_factor = zeros(1, 24);
  p.ML_factor(9) = 1;  % neutral correction factor (J = 1)
  p.freq_beta = 193.4e12;
  p.roll_off = 0.1 * ones(1, nsig);
  p.PHI = ones(1, nsig);
  p.beta2_ps_2_per_km = -21.7 * ones(1, nspan);
  p.beta3_ps_3_per_km = 0.14 * ones(1, nspan);
  p.beta4_ps_4_per_km = zeros(1, nspan);
  p.n2 = 2.6e-20 * ones(1, nspan);
end
