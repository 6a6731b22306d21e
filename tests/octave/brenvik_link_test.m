% Brenvik on a three-span, two-band link with counter-propagating pumps,
% after Quellor: what a user would check of the two noise matrices.
p = test_link_struct(3, 8, 2, 40, 200);  % 3 x 40 km, 200 m samples, 8 signals, 2 pumps
p.Nband = 2;
p.Nch_per_band = [4 4];
q = Quellor(p);
[raman, amp] = Brenvik(q);
assert(isequal(size(raman), [3 8]) && isequal(size(amp), [3 8]), 'outputs are Nspan x Nch_signal');
assert(all(raman(:) > 0) && all(amp(:) > 0), 'pumped spans and amplifiers add noise');
assert(isequal(Brenvik(q), raman), 'one requested output is the Raman ASE');
% Identical spans and equal last rows of P_signal_W: the noise adds up span by span.
assert(max(abs(raman(3, :) ./ raman(1, :) - 3)) < 1e-12, 'Raman ASE accumulates');
assert(max(abs(amp(3, :) ./ amp(1, :) - 3)) < 1e-12, 'amplifier ASE accumulates');

% Without pumps and extra loss the band amplifier restores the launch power:
% each band runs at the largest gain G = P_launch / P_end of its channels and
% adds NF * h*nu * (G - 1) * B, shared out by each channel's own gain.
dark = link_without_pumps(p);
qd = Quellor(dark);
[raman_dark, amp_dark] = Brenvik(qd);
G = dark.P_signal_W(2, :) ./ qd.SPPs_z{1}(end, 1:8);
assert(max(abs(10 * log10(G) - 8)) < 0.05, 'an unpumped 40 km span needs 8 dB');
expected = zeros(1, 8);
for band = {1:4, 5:8}
  ch = band{1};
  Gb = max([1, G(ch)]);
  expected(ch) = 10^(5 / 10) * dark.h_Planck * dark.center_signal(ch) * (Gb - 1) .* dark.CH_BR(ch) .* G(ch) / Gb;
end
assert(max(abs(amp_dark(1, :) ./ expected - 1)) < 1e-12, 'amplifier ASE of span 0');
assert(all(raman_dark(1, :) < raman(1, :) / 10), 'without pumps little Raman ASE is left');

% No Raman gain at all: no distributed ASE, whatever the pumps.
flat = q;
flat.C_R = zeros(size(q.C_R));
[raman_flat, amp_flat] = Brenvik(flat);
assert(all(raman_flat(:) == 0), 'no Raman gain, no Raman ASE');
assert(isequal(amp_flat, amp), 'the amplifiers do not depend on the gain curve');

% Below transparency, more pump power means more distributed noise at the
% output.  (Far above it the signal gains faster than the noise it collects,
% and the output noise levels off.)
weak = p;
weak.P_pump_W = 0.05 * ones(size(p.P_pump_W));
strong = p;
strong.P_pump_W = 0.1 * ones(size(p.P_pump_W));
raman_weak = Brenvik(Quellor(weak));
raman_strong = Brenvik(Quellor(strong));
assert(all(raman_weak(:) > raman_dark(:)) && all(raman_strong(:) > 1.1 * raman_weak(:)), ...
       'Raman ASE grows with the pump power');

% Errors carry the module's identifiers (Octave puts the module name in front
% of the message).
ends_with = @(text, tail) numel(text) >= numel(tail) && strcmp(text(end-numel(tail)+1:end), tail);
try
  Brenvik();
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Brenvik:nrhs'), err.identifier);
  assert(ends_with(err.message, 'need a structure'), err.message);
end
bad = q;
bad.SPPs_z = q.SPPs_z{1};
try
  Brenvik(bad);
  error('no error raised');
catch err
  assert(isempty(err.identifier), err.identifier);
  assert(ends_with(err.message, [' ''myCellField'' is not cell', char([239 188 129])]), err.message);
end
try
  Brenvik(rmfield(q, 'NF_dB'));
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'Brenvik:invalidInput'), err.identifier);
  assert(~isempty(strfind(err.message, 'NF_dB')), err.message);
end
disp('brenvik_link_test passed');
clear mex
