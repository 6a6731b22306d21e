function varargout = Quellor(varargin)
%QUELLOR  Power profiles of every signal and pump along every span of a Raman-amplified link.
%   q = Quellor(p)
%
%   p is the link's parameter struct (see README.md for every field).
%   Quellor reads Nch_signal, Nch_pump, Nspan, c, deltaz, a_fiber, NA, Ls_km,
%   fitting_degree, center_signal, freq_pump_Hz, P_signal_W, P_pump_W,
%   alpha_signal, alpha_pump, direction_signal, direction_pump, freq_Raman,
%   C_R and freq_C_R, and the optional num_threads, solver and solver_tol_dB.
%
%   q is a copy of p with two fields set:
%     q.SPPs_z          1 x Nspan cell; cell s is an nz x (N+1) matrix: the
%                       power (W) of each channel (signals, then pumps) at
%                       z = 0, deltaz, 2*deltaz, ..., and z (m) in the last
%                       column.  nz = fix(Ls_km(s)*1000/deltaz) + 1.
%     q.fitting_coeffi  Nspan x Nch_signal x (fitting_degree+1): polynomial
%                       coefficients, ascending powers of z in metres, of
%                       each signal's normalised profile P(z)/P(0).
%   Signals are launched at z = 0 with row s of P_signal_W.  Row s of
%   P_pump_W means, per solver:
%     p.solver = 'ramp' (left out: the default, today's results bit for bit):
%       every pump's power at the last sample (z = L), whatever its
%       direction (for a co-pump, the power left at the span end);
%     p.solver = 'converged': a counter-pump's power at z = L, a co-pump's
%       (direction_pump = +1) launch power at z = 0.
%   The converged solver iterates until no channel's power at any sample
%   changes by more than p.solver_tol_dB (default 1e-6 dB) between two
%   iterations, and adds q.solver_iterations and q.solver_residual_dB
%   (1 x Nspan); a span that does not settle raises Quellor:notConverged.
%   Spans are solved independently.
%
%   Optional: p.num_threads, the number of threads the call may use (1 to
%   1024; when absent, every core that other running threads leave free).
%   Spans are solved side by side, or the work of each sweep split; the
%   results are bit-identical for any count.
%
%   Next: [raman_ase, amp_ase] = Brenvik(q);  sci = Varnoth(q);  xci = Varnex(q);
%
%   See also BRENVIK, VARNOTH, VARNEX.
%
%   ramanlink @PROJECT_VERSION@ (Raman link toolkit), BSD 3-Clause license.

% This file holds the help text only; CMake fills in the version above.  The
% compiled module Quellor.<mexext> in the same folder takes precedence over it,
% so this body runs only when the module is missing.
  error('Quellor:notBuilt', ['The compiled module Quellor.%s is missing beside %s.m; ' ...
         'build the toolkit and add its module folder to the path (see README.md).'], ...
        mexext(), mfilename('fullpath'));
end
