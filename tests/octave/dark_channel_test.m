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

% A channel dropped after span 1 and added again at the end of span 2 (dark
% at the start of span 2 only): every output stays finite, the channel holds
% no noise at the two nodes where it is dark or new, and from span 3 on it
% carries exactly what a channel first lit at span 3 carries (span 3 is
% computed from the same launch powers in both links).
readded = p;
readded.P_signal_W(2, 2) = 0;
late = p;
late.P_signal_W(1:2, 2) = 0;
q_readded = Quellor(readded);
q_late = Quellor(late);
[raman_r, amp_r] = Brenvik(q_readded);
[raman_l, amp_l] = Brenvik(q_late);
sci_r = Varnoth(q_readded);
[xci_r, xci_span_r] = Varnex(q_readded);
for out = {raman_r, amp_r, sci_r, xci_r, xci_span_r}
  assert(all(isfinite(out{1}(:))));
end
assert(isequal(raman_r(1:2, 2), [0; 0]) && isequal(amp_r(1:2, 2), [0; 0]));
assert(raman_r(3, 2) > 0 && amp_r(3, 2) > 0);
assert(isequal(raman_r(3, 2), raman_l(3, 2)) && isequal(amp_r(3, 2), amp_l(3, 2)));
disp('dark_channel_test passed');
