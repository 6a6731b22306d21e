% Quellor on a multi-span link with counter-propagating pumps: what a user
% would check of the profiles and fits it returns.
p = test_link_struct(3, 6, 2, 50, 250);
p.P_signal_W(2, :) = 2e-3;            % span 1 launched at 2 mW
p.SPPs_z = 'stale';                   % earlier results are replaced
p.fitting_coeffi = 42;
before = p;
q = Quellor(p);

assert(isequal(p, before), 'the input struct must not change');
assert(isequal(sort(fieldnames(q)), sort(fieldnames(p))), 'no field may be added twice or lost');
assert(iscell(q.SPPs_z) && isequal(size(q.SPPs_z), [1 3]));
assert(isequal(size(q.fitting_coeffi), [3 6 10]));

nz = 50e3 / 250 + 1;
for s = 1:3
  P = q.SPPs_z{s};
  assert(isequal(size(P), [nz 9]));
  assert(isequal(P(:, end), (0:nz-1)' * 250), 'last column is j*deltaz');
  launch = p.P_signal_W(s, :);
  assert(max(abs(P(1, 1:6) - launch) ./ launch) <= 2 * eps, 'signals start at their launch power');
  pumps = P(end, 7:8);
  assert(max(abs(pumps - p.P_pump_W(s, :)) ./ p.P_pump_W(s, :)) < 1e-12, 'pumps reach their launch power at z = L');
  assert(all(P(1, 7:8) < pumps / 10), 'counter-propagating pumps decay towards z = 0');
  % The fitted polynomials reproduce the normalised profiles.
  z = P(:, end);
  for ch = 1:6
    c = squeeze(q.fitting_coeffi(s, ch, :));
    fitted = polyval(flipud(c), z);
    assert(max(abs(fitted - P(:, ch) / P(1, ch))) < 1e-3, 'fit of span %d channel %d', s, ch);
  end
end

% The pumps lift the signals: compare with the same link without pumps.
dark = link_without_pumps(p);
qd = Quellor(dark);
gain_dB = 10 * log10(q.SPPs_z{1}(end, 1:6) ./ qd.SPPs_z{1}(end, 1:6));
assert(all(gain_dB > 1), 'Raman on-off gain above 1 dB');
% Without pumps the signals decay at 0.2 dB/km.
loss_dB = 10 * log10(qd.SPPs_z{1}(1, 1:6) ./ qd.SPPs_z{1}(end, 1:6));
assert(max(abs(loss_dB - 10)) < 0.05, 'unpumped span loses 10 dB over 50 km');

% Errors carry the module's identifiers.
try
  Quellor(1);
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Quellor_mex:InvalidInput'), err.identifier);
end
try
  Quellor(rmfield(p, 'freq_C_R'));
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Quellor_mex:InvalidInput'));
  assert(~isempty(strfind(err.message, 'freq_C_R')), err.message);
end
bad = p;
bad.P_pump_W(2, 1) = 0;
try
  Quellor(bad);
  error('no error raised');
catch err
  assert(~isempty(strfind(err.message, 'SPPs calculator diverges.')), err.message);
end
disp('quellor_link_test passed');
clear mex
