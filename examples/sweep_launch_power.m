function s = sweep_launch_power(p, launch_dBm, workers)
% SWEEP_LAUNCH_POWER  Evaluates the link p at every per-channel launch power
% of launch_dBm (dBm), each point through run_link (sweep_point), the points
% in parallel (parallel_map; workers = 1 evaluates them in a plain loop).
%
% Fields of s: those of collect_sweep_points (launch_dBm, gsnr_dB, osnr_dB,
% the noise terms, snr_ase_dB, snr_nli_dB, ...), and
%   engine, workers       how the points were evaluated
%   time_s                wall-clock time of the sweep
  if nargin < 3
    workers = [];
  end
  launch_dBm = launch_dBm(:);
  t0 = tic;
  % Points in several workers: each module call then keeps to one thread, so
  % that workers times threads does not exceed the cores.  The numbers do not
  % depend on it.
  q = p;
  several = isempty(workers) || workers > 1;
  if several && exist('OCTAVE_VERSION', 'builtin') && isempty(pkg('list', 'parallel'))
    several = false;  % parallel_map will run a plain loop
  end
  if several && ~isfield(q, 'num_threads')
    q.num_threads = 1;
  end
  [pts, engine, workers] = parallel_map(@(P) sweep_point(q, P), num2cell(launch_dBm), workers, 'points');
  s = collect_sweep_points(pts);
  s.engine = engine;
  s.workers = workers;
  s.time_s = toc(t0);
end
