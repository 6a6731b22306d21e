function sweep_figure(s, opt_dBm, opt_gsnr_dB, file)
% SWEEP_FIGURE  Writes the figure of a launch-power sweep as a PNG file,
% without opening a window: GSNR, OSNR (12.5 GHz) and SNR from nonlinear
% interference against the launch power per channel, the mean over the
% channels (of the values in dB) as solid lines, the worst channel dashed,
% and the optimum of the mean GSNR marked.  s is the result of sweep_launch_power.
  x = s.launch_dBm;
  colors = [0.00 0.45 0.74; 0.85 0.33 0.10; 0.47 0.67 0.19];
  curves = {s.gsnr_dB, s.osnr_dB, s.snr_nli_dB};
  nli_names = strjoin(s.term_name(s.term_nli), ' + ');
  names = {'GSNR', 'OSNR (ASE in 12.5 GHz)', sprintf('SNR from NLI (%s)', nli_names)};
  fig = figure('visible', 'off', 'position', [100 100 960 640]);
  hold on;
  handles = [];
  labels = {};
  for c = 1:numel(curves)
    h = plot(x, mean(curves{c}, 2), 'o-', 'color', colors(c, :), 'linewidth', 1.5, 'markersize', 4);
    handles = [handles, h];
    labels{end + 1} = names{c};
    plot(x, min(curves{c}, [], 2), '--', 'color', colors(c, :), 'linewidth', 1);
  end
  h = plot(NaN, NaN, 'k--', 'linewidth', 1);   % legend entry only
  handles = [handles, h];
  labels{end + 1} = 'dashed: worst channel';
  h = plot(opt_dBm, opt_gsnr_dB, 'kp', 'markersize', 14, 'markerfacecolor', [1 0.85 0.1]);
  handles = [handles, h];
  labels{end + 1} = sprintf('optimum: %.2f dBm, GSNR %.2f dB', opt_dBm, opt_gsnr_dB);
  plot([opt_dBm, opt_dBm], [0, opt_gsnr_dB], 'k:', 'linewidth', 1);
  hold off;
  set(gca, 'fontsize', 12, 'gridalpha', 0.35);
  grid on;
  box on;
  % Room below the curves for the legend.
  all_mean = [mean(s.gsnr_dB, 2); mean(s.osnr_dB, 2); mean(s.snr_nli_dB, 2)];
  hi = ceil(min(max(all_mean), opt_gsnr_dB + 25) + 1);
  bottom = min(s.gsnr_dB(:));
  lo = floor(bottom - 0.45 * (hi - bottom));
  ylim([lo, hi]);
  xlim([x(1) - 0.25, x(end) + 0.25]);
  xlabel('launch power per channel (dBm)');
  ylabel('ratio at the link end (dB)');
  title(sprintf('Launch-power sweep: %d channels, noise terms %s (solid: channel mean)', size(s.gsnr_dB, 2), ...
                strjoin(s.term_name, ', ')));
  legend(handles, labels, 'location', 'south');
  save_png(fig, file);
end
