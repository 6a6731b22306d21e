% A channel switched off (0 W at every span input and at the link end) runs
% through all four modules: Quellor gives it a zero profile and NaN fits, and
% the others give it no noise and no interference, 0 rather than NaN, while
% every other channel comes out exactly as in the link without it.
p = test_link_struct(3, 4, 2, 40, 500);
dark = p;
dark.P_signal_W(:, 2) = 0;
q = Quellor(dark);
assert(all(all(isnan(q.fitting_coeffi(:, 2, :)))));
[raman, amp] = Brenvik(q);
sci = Varnoth(q);
[xci, xci_span] = Varnex(q);
for out = {raman, amp, sci, xci, xci_span}
  assert(isequal(out{1}(:, 2), zeros(3, 1)));
  assert(all(isfinite(out{1}(:))));
end
% The others: Varnoth never couples channels, so they keep their bits.
lit = Varnoth(Quellor(select_channels(p, [1 3 4])));
assert(isequal(sci(:, [1 3 4]), lit));
disp('dark_channel_test passed');
