function p = validation_link(nspan, pumped, P_dBm)
% VALIDATION_LINK  Parameter struct of the split-step validation links.
%   p = validation_link(nspan, pumped, P_dBm)
%
% 5 channels of 32 GBd at 50 GHz spacing centred on 193.4 THz (the
% dispersion reference), roll-off 0.1, P_dBm per channel at every span input
% (an ideal gain restores it at each span end), nspan spans of 80 km of
% standard single-mode fibre, and, when pumped is true, one 400 mW
% counter-propagating pump at 1450 nm per span.  Every other field is the
% example link's (examples/example_link_params.m).
  if nargin < 3, P_dBm = 0; end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'examples'));
  p = example_link_params(nspan, 100);
  f = 193.4e12 + (-2:2) * 50e9;
  ns = numel(f);
  p.center_signal = f;
  p.Nch_signal = ns;
  p.Nband = 1;
  p.Nch_per_band = ns;
  p.CH_BR = 32e9 * ones(1, ns);
  p.roll_off = 0.1 * ones(1, ns);
  p.PHI = ones(1, ns);
  p.direction_signal = ones(1, ns);
  p.P_signal_W = 1e-3 * 10^(P_dBm / 10) * ones(nspan + 1, ns);
  p.alpha_signal = p.alpha_signal(:, 1) * ones(1, ns);
  p.NF_dB = 5 * ones(nspan, ns);
  p.extra_loss = ones(nspan, ns);
  if pumped
    p.freq_pump_Hz = p.c / 1450e-9;
    p.Nch_pump = 1;
    p.direction_pump = -1;
    p.P_pump_W = 0.4 * ones(nspan + 1, 1);
    p.alpha_pump = p.alpha_pump(:, 1);
  else
    p = link_without_pumps(p);
  end
end
