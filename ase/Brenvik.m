function varargout = Brenvik(varargin)
%BRENVIK  Accumulated ASE noise of every signal channel of a Raman-amplified link.
%   [raman_ase, amp_ase] = Brenvik(q)
%
%   q is the parameter struct returned by Quellor (it needs q.SPPs_z).
%   Brenvik also reads k_Boltz, h_Planck, T_room, c, deltaz, a_fiber, NA,
%   alpha_signal, alpha_pump, Nch_signal, Nch_pump, Nspan, CH_BR,
%   center_signal, freq_pump_Hz, P_signal_W, extra_loss, freq_Raman, C_R,
%   freq_C_R, Nch_per_band, Nband and NF_dB.
%
%   raman_ase  Nspan x Nch_signal: distributed Raman ASE (W) in the channel
%              bandwidth CH_BR, accumulated up to the output of each span
%              (after the span's band amplifier).
%   amp_ase    Nspan x Nch_signal: ASE of the band amplifiers (W), accumulated
%              the same way.
%   Row Nspan is the noise at the end of the link.  Row s is referred to the
%   signal power at the end of span s, P_signal_W(s+1,:): the noise of
%   earlier spans follows the signal's gains, so an ideal gain changes no
%   P / ASE.
%
%   Optional: q.num_threads, the number of threads the call may use (1 to
%   1024; when absent, every core that other running threads leave free);
%   spans are propagated side by side and the results are bit-identical for
%   any count.
%
%   See also QUELLOR, VARNOTH, VARNEX.
%
%   ramanlink @PROJECT_VERSION@ (Raman link toolkit), BSD 3-Clause license.

% This file holds the help text only; CMake fills in the version above.  The
% compiled module Brenvik.<mexext> in the same folder takes precedence over it,
% so this body runs only when the module is missing.
  error('Brenvik:notBuilt', ['The compiled module Brenvik.%s is missing beside %s.m; ' ...
         'build the toolkit and add its module folder to the path (see README.md).'], ...
        mexext(), mfilename('fullpath'));
end
