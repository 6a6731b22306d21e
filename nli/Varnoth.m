function varargout = Varnoth(varargin)
%VARNOTH  Accumulated self-channel interference (SCI) of every signal channel.
%   sci = Varnoth(q)
%   [sci, sci_link] = Varnoth(q)
%
%   q is the parameter struct returned by Quellor (it needs q.fitting_coeffi,
%   with fitting_degree = 9).  Varnoth also reads ML_factor, c, Nspan, Ls_km,
%   Nch_signal, center_signal, freq_beta, roll_off, CH_BR, PHI, P_signal_W,
%   beta2_ps_2_per_km, beta3_ps_3_per_km, beta4_ps_4_per_km, n2, NA,
%   a_fiber and alpha_signal.
%
%   sci       Nspan x Nch_signal: SCI power (W) of each channel accumulated
%             up to the end of each span, plus the coherent build-up of the
%             whole link (the same addition for every row); row Nspan is the
%             SCI at the end of the link.
%   sci_link  Nspan x Nch_signal: row s is the SCI at the end of the link made
%             of the first s spans, with that link's own coherent build-up:
%             bit for bit the last row of sci for that shorter link.  This is
%             the row to plot against the number of spans.
%
%   Row s of both is referred to the signal power at the end of span s,
%   P_signal_W(s+1,:): each span's SCI follows the signal's gains from the
%   start of its span, so an ideal gain changes no P / SCI.
%
%   ML_factor holds the 24 coefficients of a fitted correction factor;
%   zeros(1,24) with ML_factor(9) = 1 gives the neutral factor 1.
%
%   Optional: q.nli_model = 'egn' evaluates the enhanced GN model instead:
%   integrated over the channel's spectrum and the true frequency region,
%   coherent over the spans with the actual profiles, with the
%   modulation-format correction from q.format_Phi (1 x Nch_signal,
%   Phi = 2 - E|x|^4/(E|x|^2)^2: QPSK 1, 16QAM 0.68, 64QAM 0.619,
%   256QAM 0.605, Gaussian 0 when absent); row s is then the SCI of the link
%   made of spans 1..s.  It needs the neutral ML_factor.  'gn' or absent:
%   the closed form.  q.num_threads (optional) sets the threads of 'egn'.
%   See docs/egn_model.md.
%
%   See also QUELLOR, BRENVIK, VARNEX.
%
%   ramanlink @PROJECT_VERSION@ (Raman link toolkit), BSD 3-Clause license.

% This file holds the help text only; CMake fills in the version above.  The
% compiled module Varnoth.<mexext> in the same folder takes precedence over it,
% so this body runs only when the module is missing.
  error('Varnoth:notBuilt', ['The compiled module Varnoth.%s is missing beside %s.m; ' ...
         'build the toolkit and add its module folder to the path (see README.md).'], ...
        mexext(), mfilename('fullpath'));
end
