% The pump design example on a shortened link: one 80 km span of the example
% link sampled every 400 m, every 4th channel (24 in both bands), its four
% pumps started at 200 mW each, with the converged solver; then the
% bidirectional variant with a 100 mW co-pump.

% Quellor is counted through a wrapper ahead of it on the path (a copy of the
% module under another name does the work), so that the count the design
% reports can be checked.
global quellor_test_calls
quellor_test_calls = 0;
wrap_dir = tempname();
mkdir(wrap_dir);
copyfile(which('Quellor'), fullfile(wrap_dir, ['Quellor_counted.', mexext()]));
fid = fopen(fullfile(wrap_dir, 'Quellor.m'), 'w');
fprintf(fid, 'function q = Quellor(p)\n  global quellor_test_calls\n');
fprintf(fid, '  quellor_test_calls = quellor_test_calls + 1;\n  q = Quellor_counted(p);\nend\n');
fclose(fid);
addpath(wrap_dir);

design_link = select_channels(example_link_params(1, 400), 1:4:96);
target_dB = 10;
start_mW = [200 200 200 200];
co_pump_mW = 100;
figure_dir = tempname();
design_pumps;
rmpath(wrap_dir);

% The start is far from flat; the design gets the ripple (max - min of the
% on-off gain over the channels) below 1.5 dB, half of the start's 3 dB: four
% pumps are expected to flatten 80 nm of signals to about 1 dB.
assert(isequal(d.start_W, start_mW * 1e-3), 'the search starts from the given powers');
assert(d.start_ripple_dB > 2.5, 'start ripple %.2f dB', d.start_ripple_dB);
assert(d.ripple_dB < 1.5, 'designed ripple %.2f dB', d.ripple_dB);
assert(d.deviation_dB < d.start_deviation_dB / 3, 'deviation from the target %.2f dB (start %.2f dB)', ...
       d.deviation_dB, d.start_deviation_dB);
% A real change: every pump moved by more than 5 % (the simplex's first
% steps are about 8 %), and all stay within the default bounds.
assert(all(abs(d.P_W ./ d.start_W - 1) > 0.05), 'powers %s W', mat2str(d.P_W, 4));
assert(all(d.P_W > 1e-3 & d.P_W < 1));

% The reported gain is the on-off gain of the reported powers, computed here
% from Quellor's profiles with and without the pumps.
assert(strcmp(p.solver, 'converged'), 'the design uses the converged solver by default');
lit = design_link;
lit.solver = 'converged';
lit.P_pump_W = repmat(d.P_W, 2, 1);
q = Quellor(lit);
q_off = Quellor(link_without_pumps(design_link));
ns = design_link.Nch_signal;
gain = 10 * log10(q.SPPs_z{1}(end, 1:ns) ./ q_off.SPPs_z{1}(end, 1:ns));
assert(max(abs(gain - d.gain_dB)) < 1e-9, 'on-off gain of the designed powers');
assert(abs(d.ripple_dB - (max(gain) - min(gain))) < 1e-9 && abs(d.deviation_dB - max(abs(gain - target_dB))) < 1e-9);

% The bidirectional variant: the 1425 nm pump co-propagating and held at its
% launch power, the other three chosen again; the deviation from the target
% falls from its start, and the reported gain is again that of the reported
% powers, now with the co-pump launched at z = 0.
assert(p_bi.direction_pump(1) == 1 && all(p_bi.direction_pump(2:end) == -1));
assert(d_bi.P_W(1) == co_pump_mW * 1e-3 && d_bi.start_W(1) == co_pump_mW * 1e-3, 'the co-pump is held');
assert(d_bi.deviation_dB < d_bi.start_deviation_dB / 2, 'bidirectional deviation %.2f dB (start %.2f dB)', ...
       d_bi.deviation_dB, d_bi.start_deviation_dB);
lit_bi = lit;
lit_bi.direction_pump(1) = 1;
lit_bi.P_pump_W = repmat(d_bi.P_W, 2, 1);
q_bi = Quellor(lit_bi);
assert(abs(q_bi.SPPs_z{1}(1, ns + 1) - co_pump_mW * 1e-3) < 1e-15, 'the co-pump is launched at z = 0');
gain_bi = 10 * log10(q_bi.SPPs_z{1}(end, 1:ns) ./ q_off.SPPs_z{1}(end, 1:ns));
assert(max(abs(gain_bi - d_bi.gain_dB)) < 1e-9, 'on-off gain of the bidirectional design');

% Every Quellor call is counted: the two designs' own, plus two for each
% of the script's checks at a finer step.
assert(quellor_test_calls == d.quellor_calls + d_bi.quellor_calls + 4, ...
       'Quellor ran %d times; the designs report %d and %d (+4)', quellor_test_calls, d.quellor_calls, ...
       d_bi.quellor_calls);

for name = {'pump_design.png', 'pump_design_bidirectional.png'}
  info = dir(fullfile(figure_dir, name{1}));
  assert(numel(info) == 1 && info.bytes > 1000, 'the figure %s is written', name{1});
end
confirm_recursive_rmdir(false);
rmdir(figure_dir, 's');
rmdir(wrap_dir, 's');

% Refused: a link of more than one span, a start outside the bounds or with
% a power missing, a target of neither one value nor one per channel.
one_mW = 1e-3;
refused = {example_link_params(2, 400), 10, [200 200 200 200] * one_mW, 'flatten_onoff_gain:spans'
           design_link, 10, [200 200 200 2000] * one_mW, 'flatten_onoff_gain:start'
           design_link, 10, [200 200 200] * one_mW, 'flatten_onoff_gain:start'
           design_link, [10 10], [200 200 200 200] * one_mW, 'flatten_onoff_gain:target'
           design_link, 10, [200 200 200 200] * one_mW, 'flatten_onoff_gain:held'};
held = {[], [], [], [], [0.1 0.1 0.1 0.1]};  % the last holds every pump: nothing left to choose
for k = 1:size(refused, 1)
  try
    flatten_onoff_gain(refused{k, 1:3}, [], [], [], held{k});
    error('case %d not refused', k);
  catch err
    assert(strcmp(err.identifier, refused{k, 4}), err.message);
  end
end

disp('design_pumps_test passed');
clear mex
