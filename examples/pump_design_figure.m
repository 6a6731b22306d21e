function pump_design_figure(p, d, file)
% PUMP_DESIGN_FIGURE  Writes the figure of a pump design as a PNG file,
% without opening a window: the on-off gain of every channel against
% wavelength at the starting and at the designed pump powers, with the
% target.  p is the one-span link, d the result of flatten_onoff_gain.
  lam = p.c ./ p.center_signal * 1e9;
  [lam, order] = sort(lam);
  % A gap between amplifier bands is not joined by the lines.
  gap = [false, diff(lam) > 3 * median(diff(lam))];
  with_gaps = @(y) insert_nan(y(order), gap);
  x = insert_nan(lam, gap);
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  h = plot(x, with_gaps(d.start_gain_dB), 's-', 'color', [0.85 0.33 0.10], 'linewidth', 1.5, 'markersize', 3);
  hold on;
  h(2) = plot(x, with_gaps(d.gain_dB), 'o-', 'color', [0.00 0.45 0.74], 'linewidth', 1.5, 'markersize', 3);
  h(3) = plot([lam(1), lam(end)], d.target_dB * [1 1], 'k--', 'linewidth', 1);
  hold off;
  set(gca, 'fontsize', 12, 'gridalpha', 0.35);
  grid on;
  box on;
  xlim([floor(lam(1)) - 2, ceil(lam(end)) + 2]);
  all_gain = [d.start_gain_dB, d.gain_dB, d.target_dB];
  ylim([floor(min(all_gain)) - 1, ceil(max(all_gain)) + 2]);
  xlabel('signal wavelength (nm)');
  ylabel('on-off gain at the span end (dB)');
  mw = @(P) strjoin(arrayfun(@(v) sprintf('%.0f', v), P * 1e3, 'UniformOutput', false), '/');
  title(sprintf('On-off gain at the end of a %g km span, Raman pumps %s nm', p.Ls_km(1), strjoin(arrayfun(@(f) sprintf('%.0f', p.c / f * 1e9), p.freq_pump_Hz, ...
                                                                'UniformOutput', false), '/')));
  legend(h, {sprintf('start: %s mW, ripple %.2f dB', mw(d.start_W), d.start_ripple_dB), ...
             sprintf('design: %s mW, ripple %.2f dB', mw(d.P_W), d.ripple_dB), ...
             sprintf('target %g dB', d.target_dB)}, 'location', 'north');
  save_png(fig, file);
end

function y = insert_nan(x, gap)
% x with a NaN before every element where gap is true.
  y = [];
  for k = 1:numel(x)
    if gap(k)
      y(end + 1) = NaN;
    end
    y(end + 1) = x(k);
  end
end
