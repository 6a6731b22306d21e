% The pump design example on a shortened link: one 80 km span of the example
% link sampled every 400 m, every 4th channel (24 in both bands), its four
% pumps started at 200 mW each.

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
lit = design_link;
lit.P_pump_W = repmat(d.P_W, 2, 1);
q = Quellor(lit);
q_off = Quellor(link_without_pumps(design_link));
ns = design_link.Nch_signal;
gain = 10 * log10(q.SPPs_z{1}(end, 1:ns) ./ q_off.SPPs_z{1}(end, 1:ns));
assert(max(abs(gain - d.gain_dB)) < 1e-9, 'on-off gain of the designed powers');
assert(abs(d.ripple_dB - (max(gain) - min(gain))) < 1e-9 && abs(d.deviation_dB - max(abs(gain - target_dB))) < 1e-9);

% Every Quellor call is counted: the design's own, plus two for the script's
% check at a finer step.
assert(quellor_test_calls == d.quellor_calls + 2, 'Quellor ran %d times; the design reports %d (+2)', ...
       quellor_test_calls, d.quellor_calls);

info = dir(fullfile(figure_dir, 'pump_design.png'));
assert(numel(info) == 1 && info.bytes > 1000, 'the figure is written');
confirm_recursive_rmdir(false);
rmdir(figure_dir, 's');
rmdir(wrap_dir, 's');

% Refused: a link of more than one span, a start outside the bounds or with
% a power missing, a target of neither one value nor one per channel.
one_mW = 1e-3;
refused = {example_link_params(2, 400), 10, [200 200 200 200] * one_mW, 'flatten_onoff_gain:spans'
           design_link, 10, [200 200 200 2000] * one_mW, 'flatten_onoff_gain:start'
           design_link, 10, [200 200 200] * one_mW, 'flatten_onoff_gain:start'
           design_link, [10 10], [200 200 200 200] * one_mW, 'flatten_onoff_gain:target'};
for k = 1:size(refused, 1)
  try
    flatten_onoff_gain(refused{k, 1:3});
    error('case %d not refused', k);
  catch err
    assert(strcmp(err.identifier, refused{k, 4}), err.message);
  end
end

disp('design_pumps_test passed');
clear mex
