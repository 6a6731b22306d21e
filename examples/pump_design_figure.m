function pump_design_figure(p, d, file)
% PUMP_DESIGN_FIGURE  Writes the figure of a pump design as a PNG file,
% without opening a window: the on-off gain of every channel against
% wavelength at the starting and at the designed pump powers, with the
% target.  p is the one-span link, d the result of flatten_onoff_gain.
  lam = p.c ./ p.center_signal * 1e9;
  % A NaN after the last channel of every band but the last, so that the
  % lines do not join the bands.
  band_end = cumsum(p.Nch_per_band);
  with_gaps = @(y) insert_nan(y, band_end(1:end - 1));
  x = with_gaps(lam);
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  h = plot(x, with_gaps(d.start_gain_dB), 's-', 'color', [0.85 0.33 0.10], 'linewidth', 1.5, 'markersize', 3);
  hold on;
  h(2) = plot(x, with_gaps(d.gain_dB), 'o-', 'color', [0.00 0.45 0.74], 'linewidth', 1.5, 'markersize', 3);
  if isscalar(d.target_dB)
    h(3) = plot([min(lam), max(lam)], d.target_dB * [1 1], 'k--', 'linewidth', 1);
    target_text = sprintf('target %g dB', d.target_dB);
  else
    h(3) = plot(x, with_gaps(d.target_dB), 'k--', 'linewidth', 1);
    target_text = 'target';
  end
  hold off;
  set(gca, 'fontsize', 12, 'gridalpha', 0.35);
  grid on;
  box on;
  xlim([floor(min(lam)) - 2, ceil(max(lam)) + 2]);
  all_gain = [d.start_gain_dB, d.gain_dB, d.target_dB];
  ylim([floor(min(all_gain)) - 1, ceil(max(all_gain)) + 2]);
  xlabel('signal wavelength (nm)');
  ylabel('on-off gain at the span end (dB)');
  mw = @(P) strjoin(arrayfun(@(v) sprintf('%.0f', v), P * 1e3, 'UniformOutput', false), '/');
  title(sprintf('On-off gain at the span end (%g km), Raman pumps %s nm', p.Ls_km(1), strjoin(arrayfun(@(f) sprintf('%.0f', p.c / f * 1e9), p.freq_pump_Hz, ...
                                                                'UniformOutput', false), '/')));
  legend(h, {sprintf('start: %s mW, ripple %.2f dB', mw(d.start_W), d.start_ripple_dB), ...
             sprintf('design: %s mW, ripple %.2f dB', mw(d.P_W), d.ripple_dB), ...
             target_text}, 'location', 'north');
  save_png(fig, file);
end

function y = insert_nan(x, after)
% The row x with a NaN after each of its elements listed in after.
  y = [];
  for k = 1:numel(x)
    y(end + 1) = x(k);
    if any(after == k)
      y(end + 1) = NaN;
    end
  end
end
