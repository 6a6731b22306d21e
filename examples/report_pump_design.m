function report_pump_design(p, d, pump_nm, target_dB)
% REPORT_PUMP_DESIGN  Prints a pump design of flatten_onoff_gain (d) for the
% one-span link p, and checks it with a 4 times finer z step (two more
% Quellor calls, with p's solver).
  direction = {'counter', '', 'co'};
  fprintf('\n%10s %10s %12s %12s\n', 'pump (nm)', 'direction', 'start (mW)', 'design (mW)');
  for k = 1:p.Nch_pump
    fprintf('%10.0f %10s %12.1f %12.1f\n', pump_nm(k), direction{p.direction_pump(k) + 2}, d.start_W(k) * 1e3, ...
            d.P_W(k) * 1e3);
  end
  fprintf('%10s %10s %12.1f %12.1f\n', 'total', '', sum(d.start_W) * 1e3, sum(d.P_W) * 1e3);
  fprintf('\nOn-off gain   start: %.2f-%.2f dB, ripple %.2f dB, largest deviation from the target %.2f dB\n', ...
          min(d.start_gain_dB), max(d.start_gain_dB), d.start_ripple_dB, d.start_deviation_dB);
  fprintf('             design: %.2f-%.2f dB, ripple %.2f dB, largest deviation from the target %.2f dB\n', ...
          min(d.gain_dB), max(d.gain_dB), d.ripple_dB, d.deviation_dB);
  fprintf('fminsearch runs: %d (each after the first restarts from the last result), %d iterations\n', d.searches, ...
          d.iterations);
  fprintf('Quellor calls: %d in %.1f s (%.0f ms per call)\n', d.quellor_calls, d.time_s, ...
          1e3 * d.time_s / d.quellor_calls);
  fine = p;
  fine.deltaz = p.deltaz / 4;
  fine.P_pump_W = repmat(d.P_W, fine.Nspan + 1, 1);
  r_fine = run_link(fine);
  fine_gain_dB = r_fine.onoff_gain_dB(1, :);
  fprintf('Check at a %g m step: on-off gain %.2f-%.2f dB, ripple %.2f dB\n', fine.deltaz, min(fine_gain_dB), ...
          max(fine_gain_dB), max(fine_gain_dB - target_dB) - min(fine_gain_dB - target_dB));
end
