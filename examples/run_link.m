function r = run_link(p, verbose, onoff_gain)
% RUN_LINK  Evaluates a link: Quellor, Brenvik, Varnoth and Varnex in turn on
% the parameter struct p, then the per-channel figures at the link end.
%   r = run_link(p)              quietly
%   r = run_link(p, true)        printing each step and its run time
%   r = run_link(p, v, false)    without the on-off gain, which costs a second
%                                Quellor call on the unpumped link (sweeps
%                                that only need the noise skip it)
%
% Fields of r (Ns = p.Nch_signal; row vectors have one entry per channel):
%   q                 Quellor's result (p with SPPs_z and fitting_coeffi)
%   raman_ase_W, amp_ase_W, sci_W, xci_W
%                     Nspan x Ns, row s: the noise (W) at the end of span s,
%                     which is what the link of the first s spans gives at its
%                     end (sci_W is Varnoth's second output, with the coherent
%                     build-up of that shorter link), referred to the signal
%                     power there, P_signal_W(s+1, :)
%   gsnr_span_dB      Nspan x Ns, row s: the GSNR at the end of span s,
%                     P_signal_W(s+1, :) / (ASE + SCI + XCI) of row s, i.e.
%                     the GSNR of the link of the first s spans
%   onoff_gain_dB     Nspan x Ns Raman on-off gain at each span end: signal
%                     power with the pumps over that without them (empty
%                     when onoff_gain is false)
%   freq_Hz, wavelength_nm
%   P_W               signal power at the link end (last row of P_signal_W)
%   ase_raman_W, ase_amp_W, ase_W, sci_end_W, xci_end_W, nli_end_W
%                     noise at the link end, in the channel bandwidth CH_BR;
%                     nli_end_W = sci_end_W + xci_end_W
%   osnr_dB           P / ASE with the ASE taken in a 12.5 GHz reference bandwidth
%   snr_sci_dB        P / SCI
%   snr_nli_dB        P / (SCI + XCI)
%   gsnr_dB           P / (ASE + SCI + XCI)
%   gsnr_without_xci_dB  P / (ASE + SCI), what the GSNR would be without XCI
%   time_s            run times (s): quellor, brenvik, varnoth, varnex, unpumped, total
  if nargin < 2, verbose = false; end
  if nargin < 3, onoff_gain = true; end
  t_total = tic;
  ns = p.Nch_signal;

  report(verbose, 'Quellor: power profiles of %d signals and %d pumps in %d spans ...', ...
         ns, p.Nch_pump, p.Nspan);
  t = tic;
  q = Quellor(p);
  r.time_s.quellor = toc(t);
  report(verbose, ' %.3f s\n', r.time_s.quellor);

  report(verbose, 'Brenvik: distributed Raman and amplifier ASE ...');
  t = tic;
  [raman_ase, amp_ase] = Brenvik(q);
  r.time_s.brenvik = toc(t);
  report(verbose, ' %.3f s\n', r.time_s.brenvik);

  report(verbose, 'Varnoth: self-channel interference ...');
  t = tic;
  [sci, sci_link] = Varnoth(q);
  r.time_s.varnoth = toc(t);
  report(verbose, ' %.3f s\n', r.time_s.varnoth);

  report(verbose, 'Varnex: cross-channel interference ...');
  t = tic;
  xci = Varnex(q);
  r.time_s.varnex = toc(t);
  report(verbose, ' %.3f s\n', r.time_s.varnex);

  r.time_s.unpumped = 0;
  if onoff_gain
    report(verbose, 'Quellor again with the pumps off, for the on-off gain ...');
    t = tic;
    q_off = Quellor(link_without_pumps(p));
    r.time_s.unpumped = toc(t);
    report(verbose, ' %.3f s\n', r.time_s.unpumped);
  end

  r.q = q;
  r.raman_ase_W = raman_ase;
  r.amp_ase_W = amp_ase;
  r.sci_W = sci_link;
  r.xci_W = xci;
  r.onoff_gain_dB = [];
  if onoff_gain
    r.onoff_gain_dB = zeros(p.Nspan, ns);
    for s = 1:p.Nspan
      r.onoff_gain_dB(s, :) = 10 * log10(q.SPPs_z{s}(end, 1:ns) ./ q_off.SPPs_z{s}(end, 1:ns));
    end
  end

  % Figures of every channel at the link end.
  bw = p.CH_BR(1:ns);
  r.freq_Hz = p.center_signal(1:ns);
  r.wavelength_nm = p.c ./ r.freq_Hz * 1e9;
  r.P_W = p.P_signal_W(end, 1:ns);
  r.ase_raman_W = raman_ase(end, :);
  r.ase_amp_W = amp_ase(end, :);
  r.ase_W = r.ase_raman_W + r.ase_amp_W;
  r.sci_end_W = sci(end, :);
  r.xci_end_W = xci(end, :);
  r.nli_end_W = r.sci_end_W + r.xci_end_W;
  r.osnr_dB = 10 * log10(r.P_W ./ (r.ase_W .* (12.5e9 ./ bw)));
  r.snr_sci_dB = 10 * log10(r.P_W ./ r.sci_end_W);
  r.snr_nli_dB = 10 * log10(r.P_W ./ r.nli_end_W);
  r.gsnr_dB = 10 * log10(r.P_W ./ (r.ase_W + r.nli_end_W));
  r.gsnr_without_xci_dB = 10 * log10(r.P_W ./ (r.ase_W + r.sci_end_W));
  P_span_end = p.P_signal_W(2:end, 1:ns);
  r.gsnr_span_dB = 10 * log10(P_span_end ./ (raman_ase + amp_ase + sci_link + xci));
  r.time_s.total = toc(t_total);
end

function report(verbose, varargin)
  if verbose
    fprintf(varargin{:});
    if exist('OCTAVE_VERSION', 'builtin')
      fflush(stdout);   % show the step before it runs
    end
  end
end
