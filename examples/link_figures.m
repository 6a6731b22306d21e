function link_figures(p, r, files, required_gsnr_dB)
% LINK_FIGURES  Writes the figures of a link evaluation as PNG files,
% without opening a window:
%   files{1}  power of every signal and pump along span 1 (dBm against km)
%   files{2}  OSNR (12.5 GHz), SNR from SCI, SNR from SCI + XCI and GSNR against wavelength
%   files{3}  ASE, SCI and XCI of a few channels at the end of every span
%   files{4}  (if given) worst and mean GSNR against the number of spans, with
%             the requirement required_gsnr_dB and the reach it gives
% p is the parameter struct and r the result of run_link(p).
  ns = p.Nch_signal;
  np = p.Nch_pump;
  dBm = @(w) 10 * log10(w / 1e-3);
  band_end = cumsum(p.Nch_per_band);
  band_start = [1, band_end(1:end-1) + 1];

  % (1) Power profiles along span 1: thin lines for the signals, one colour
  % per band; thick lines for the pumps.
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  P = r.q.SPPs_z{1};
  z_km = P(:, end) / 1000;
  hold on;
  band_colors = [0.85 0.33 0.10; 0.00 0.45 0.74; 0.47 0.67 0.19; 0.93 0.69 0.13];
  pump_colors = [0.49 0.18 0.56; 0.00 0.00 0.00; 0.47 0.67 0.19; 0.64 0.08 0.18; 0.30 0.75 0.93];
  handles = [];
  labels = {};
  for b = 1:numel(band_end)
    cols = band_start(b):band_end(b);
    h = plot(z_km, dBm(P(:, cols)), '-', 'color', band_colors(mod(b - 1, 4) + 1, :), 'linewidth', 1);
    handles = [handles, h(1)];
    labels{end + 1} = sprintf('signals %.0f-%.0f nm (%d ch)', p.c / p.center_signal(cols(end)) * 1e9, ...
                              p.c / p.center_signal(cols(1)) * 1e9, numel(cols));
  end
  for k = 1:np
    h = plot(z_km, dBm(P(:, ns + k)), '-', 'color', pump_colors(mod(k - 1, 5) + 1, :), 'linewidth', 2.5);
    handles = [handles, h];
    labels{end + 1} = sprintf('pump %.0f nm, %.0f mW at z = L', p.c / p.freq_pump_Hz(k) * 1e9, p.P_pump_W(1, k) * 1e3);
  end
  hold off;
  style_axes();
  xlim([0, z_km(end)]);
  xlabel('distance z in span 1 (km)');
  ylabel('power (dBm)');
  title(sprintf('Power profiles along span 1: %d signals, %d Raman pumps', ns, np));
  legend(handles, labels, 'location', 'northwest');
  save_png(fig, files{1});

  % (2) OSNR, SNR from SCI alone, SNR from all nonlinear interference and
  % GSNR against wavelength; the bands are drawn as separate lines.
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  lam = band_gaps(r.wavelength_nm, band_end);
  plot(lam, band_gaps(r.osnr_dB, band_end), 'o-', 'markersize', 3, 'linewidth', 1.5, ...
       lam, band_gaps(r.snr_sci_dB, band_end), 's:', 'markersize', 3, 'linewidth', 1.0, ...
       lam, band_gaps(r.snr_nli_dB, band_end), 's-', 'markersize', 3, 'linewidth', 1.5, ...
       lam, band_gaps(r.gsnr_dB, band_end), 'd-', 'markersize', 3, 'linewidth', 1.5);
  style_axes();
  lo = floor(min([r.osnr_dB, r.snr_nli_dB, r.gsnr_dB]) - 1);
  hi = ceil(max([r.osnr_dB, r.snr_sci_dB, r.gsnr_dB]) + 3);
  ylim([lo, hi]);
  xlim([floor(min(r.wavelength_nm)) - 2, ceil(max(r.wavelength_nm)) + 2]);
  xlabel('wavelength (nm)');
  ylabel('ratio (dB)');
  title(sprintf('At the end of the %d-span link (%.0f GBd channels)', p.Nspan, p.CH_BR(1) / 1e9));
  bw = sprintf('%.0f GHz', p.CH_BR(1) / 1e9);
  legend('OSNR (ASE in 12.5 GHz)', ['SNR from SCI alone (' bw ')'], ['SNR from NLI = SCI + XCI (' bw ')'], ...
         ['GSNR = P / (ASE + SCI + XCI) (' bw ')'], 'location', 'north', 'orientation', 'horizontal');
  save_png(fig, files{2});

  % (3) ASE, SCI and XCI at the end of every span (what the link of that many
  % spans collects, the SCI with that link's own coherent build-up): the
  % outermost channels and the centre of the first and last band.
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  pick = unique([1, round((band_start(1) + band_end(1)) / 2), round((band_start(end) + band_end(end)) / 2), ns]);
  colors = [0.85 0.33 0.10; 0.93 0.69 0.13; 0.30 0.75 0.93; 0.00 0.45 0.74];
  spans = 1:p.Nspan;
  hold on;
  handles = [];
  labels = {};
  for i = 1:numel(pick)
    k = pick(i);
    c = colors(mod(i - 1, 4) + 1, :);
    name = sprintf('%.1f nm', r.wavelength_nm(k));
    h = plot(spans, dBm(r.raman_ase_W(:, k) + r.amp_ase_W(:, k)), 'o-', 'color', c, 'linewidth', 1.5, ...
             'markersize', 4);
    handles = [handles, h];
    labels{end + 1} = ['ASE, ' name];
    h = plot(spans, dBm(r.sci_W(:, k)), 's--', 'color', c, 'linewidth', 1.5, 'markersize', 4);
    handles = [handles, h];
    labels{end + 1} = ['SCI, ' name];
    h = plot(spans, dBm(r.xci_W(:, k)), '^:', 'color', c, 'linewidth', 1.5, 'markersize', 4);
    handles = [handles, h];
    labels{end + 1} = ['XCI, ' name];
  end
  hold off;
  style_axes();
  xlim([0.5, p.Nspan + 0.5]);
  set(gca, 'xtick', spans);
  xlabel('number of spans (noise at the end of the last of them)');
  ylabel(sprintf('noise power in %.0f GHz (dBm)', p.CH_BR(1) / 1e9));
  title('ASE (Raman + amplifiers), SCI and XCI at the end of each span');
  legend(handles, labels, 'location', 'southeast');
  save_png(fig, files{3});

  if numel(files) < 4
    return;
  end
  % (4) Worst and mean GSNR against the number of spans, the requirement and
  % the reach of the worst channel.
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  worst = min(r.gsnr_span_dB, [], 2);
  average = mean(r.gsnr_span_dB, 2);
  plot(spans, worst, 'o-', 'linewidth', 1.5, 'markersize', 5, spans, average, 's-', 'linewidth', 1.5, ...
       'markersize', 5);
  hold on;
  plot([0.5, p.Nspan + 0.5], required_gsnr_dB * [1 1], 'k--', 'linewidth', 1);
  reach = link_reach(r.gsnr_span_dB, required_gsnr_dB);
  if reach > 0
    plot(reach, worst(reach), 'kp', 'markersize', 14, 'markerfacecolor', [0.93 0.69 0.13]);
  end
  hold off;
  style_axes();
  xlim([0.5, p.Nspan + 0.5]);
  set(gca, 'xtick', spans);
  xlabel(sprintf('number of spans (%.0f km each)', p.Ls_km(1)));
  ylabel(sprintf('GSNR in %.0f GHz (dB)', p.CH_BR(1) / 1e9));
  title(sprintf('GSNR against the number of spans; reach at %.1f dB: %d spans (worst channel)', ...
                required_gsnr_dB, reach));
  legend('worst channel', 'mean over the channels', sprintf('required GSNR %.1f dB', required_gsnr_dB), ...
         'location', 'northeast');
  save_png(fig, files{4});
end

function style_axes()
  set(gca, 'fontsize', 12, 'gridalpha', 0.35);
  grid on;
  box on;
end

function y = band_gaps(x, band_end)
% The row x with a NaN after the last channel of every band but the last, so
% that a line plot does not join the bands.
  y = [];
  first = 1;
  for b = 1:numel(band_end)
    y = [y, x(first:band_end(b))];
    if b < numel(band_end)
      y = [y, NaN];
    end
    first = band_end(b) + 1;
  end
end
