% QUELLOR_WORKERS_BENCH  Wall time of Quellor over 8 one-span example links
% (96 signals, 4 pumps, 801 samples), each call with its default num_threads
% (the usable CPUs that other running threads leave free), evaluated by
% parcellfun with 2 worker processes and with 1 (a plain loop in this
% session); for reference, also 2 workers whose calls ask for 1 thread each.
% Repeats each `reps` times (default 7), alternating, and prints the median
% and the minimum of each.
% From the repository root:
%   octave-cli --no-gui --norc --quiet --no-history --eval "addpath([pwd '/build/octave']); \
%     addpath([pwd '/examples']); run([pwd '/bench/modules/quellor_workers_bench.m'])"
pkg('load', 'parallel');
if ~exist('reps', 'var'), reps = 7; end
p = example_link_params(1, 100);
args = repmat({p}, 1, 8);
fun = @(q) getfield(Quellor(q), 'SPPs_z');
fun1 = @(q) getfield(Quellor(setfield(q, 'num_threads', 1)), 'SPPs_z');
Quellor(p);  % load the module once
t = zeros(reps, 3);
for r = 1:reps
  t0 = tic;
  a = cellfun(fun, args, 'UniformOutput', false);
  t(r, 1) = toc(t0);
  t0 = tic;
  b = parcellfun(2, fun, args, 'UniformOutput', false, 'VerboseLevel', 0);
  t(r, 2) = toc(t0);
  t0 = tic;
  c = parcellfun(2, fun1, args, 'UniformOutput', false, 'VerboseLevel', 0);
  t(r, 3) = toc(t0);
  if ~isequal(a, b) || ~isequal(a, c), error('quellor_workers_bench:differ', 'workers changed the results'); end
end
printf('8 one-span Quellor calls, default num_threads, %d repetitions\n', reps);
printf('  1 worker (loop):        median %.1f ms, min %.1f ms\n', 1e3 * median(t(:, 1)), 1e3 * min(t(:, 1)));
printf('  2 workers (parcellfun): median %.1f ms, min %.1f ms\n', 1e3 * median(t(:, 2)), 1e3 * min(t(:, 2)));
printf('  2 workers, 1 thread a call: median %.1f ms, min %.1f ms\n', 1e3 * median(t(:, 3)), 1e3 * min(t(:, 3)));
printf('  ratio 2 workers / 1 worker: median %.3f, min %.3f\n', median(t(:, 2)) / median(t(:, 1)), ...
       min(t(:, 2)) / min(t(:, 1)));
