function varargout = Varnex(varargin)
%VARNEX  Cross-channel interference (XCI) of every signal channel.
%   xci = Varnex(q)
%   [xci, xci_per_span] = Varnex(q)
%
%   q is the parameter struct returned by Quellor (it needs q.fitting_coeffi,
%   with fitting_degree = 9).  Varnex reads the same fields as Varnoth except
%   the correction-factor fields: c, Nspan, Ls_km, Nch_signal, center_signal,
%   freq_beta, CH_BR, P_signal_W, beta2_ps_2_per_km, beta3_ps_3_per_km,
%   beta4_ps_4_per_km, n2, NA, a_fiber, fitting_degree and fitting_coeffi.
%
%   xci           Nspan x Nch_signal: the nonlinear interference power (W)
%                 that all other channels put into each channel's bandwidth,
%                 accumulated up to the end of each span (incoherently,
%                 following the channel's signal gains like Varnoth's SCI,
%                 so row s is referred to P_signal_W(s+1,:) and an ideal
%                 gain changes no P / XCI); row Nspan is the XCI at the end
%                 of the link.
%   xci_per_span  Nspan x Nch_signal: what each span alone adds, at the end
%                 of that span.
%
%   The model is the Gaussian-noise model, locally white at each channel,
%   over the fitted Raman power profiles of the interferers; see README.md.
%   Total nonlinear interference: NLI = Varnoth(q) + Varnex(q).
%
%   Optional: q.num_threads, the number of threads the call may use (1 to
%   1024; when absent, every core that other running threads leave free);
%   the results are bit-identical for any count.
%
%   Optional: q.nli_model = 'egn' evaluates the enhanced GN model instead
%   (integrated over each channel's spectrum and the true frequency region,
%   with the modulation-format correction of each interferer from
%   q.format_Phi, 1 x Nch_signal, Phi = 2 - E|x|^4/(E|x|^2)^2: QPSK 1,
%   16QAM 0.68, 64QAM 0.619, 256QAM 0.605, Gaussian 0 when absent); row s is
%   then the XCI of the link made of spans 1..s; the format terms of pairs
%   more than 16 bandwidths apart are read off a curve in the spacing
%   through pairs worked out (within about 1e-4 of each term).  'gn' or
%   absent: the closed form above.  See docs/egn_model.md.
%
%   See also QUELLOR, BRENVIK, VARNOTH.
%
%   ramanlink @PROJECT_VERSION@ (Raman link toolkit), BSD 3-Clause license.

% This file holds the help text only; CMake fills in the version above.  The
% compiled module Varnex.<mexext> in the same folder takes precedence over it,
% so this body runs only when the module is missing.
  error('Varnex:notBuilt', ['The compiled module Varnex.%s is missing beside %s.m; ' ...
         'build the toolkit and add its module folder to the path (see README.md).'], ...
        mexext(), mfilename('fullpath'));
end
