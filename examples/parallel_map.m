function [out, engine, workers] = parallel_map(fun, args, workers, label)
% PARALLEL_MAP  out{k} = fun(args{k}) for every k, evaluated in parallel when
% the host offers it, printing progress (points done / total, elapsed time).
%   out = parallel_map(fun, args)             one worker per core (MATLAB: per
%                                             worker of the open pool, if any)
%   out = parallel_map(fun, args, workers)    1 = a plain loop in this process
%   [out, engine, workers] = parallel_map(..., label)
%
% Engines:
%   GNU Octave with the 'parallel' package (Debian octave-parallel):
%              parcellfun, which forks worker processes of this session;
%   MATLAB:    parfor on the current parallel pool (opened with the default
%              profile when there is none; without the Parallel Computing
%              Toolbox parfor runs as a plain loop);
%   otherwise: a plain loop.
% engine is 'parcellfun', 'parfor' or 'loop'; workers is the count used.
%
% Every point is computed by the same code whatever the engine, and the
% modules keep no state between calls, so out does not depend on the number
% of workers.  fun must not rely on state it changes itself (globals,
% persistent variables): in a worker process such changes are lost.
  if nargin < 3 || isempty(workers)
    workers = default_workers();
  end
  if nargin < 4 || isempty(label)
    label = 'points';
  end
  n = numel(args);
  out = cell(size(args));
  workers = max(1, min(round(workers), n));
  is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

  engine = 'loop';
  if workers > 1 && is_octave
    if ~isempty(pkg('list', 'parallel'))
      pkg('load', 'parallel');
      engine = 'parcellfun';
    else
      fprintf('(the Octave package ''parallel'' is not installed: one process evaluates all %s)\n', label);
      workers = 1;
    end
  elseif workers > 1
    engine = 'parfor';
  end

  t0 = tic;
  progress('start', n, t0, label);
  switch engine
    case 'loop'
      for k = 1:n
        out{k} = fun(args{k});
        progress('done', 1);
      end
    case 'parcellfun'
      % Batches of one point per worker, so that progress shows between
      % them; the worker processes stay alive from one batch to the next.
      for first = 1:workers:n
        idx = first:min(first + workers - 1, n);
        out(idx) = parcellfun(workers, fun, args(idx), 'UniformOutput', false, 'VerboseLevel', 0);
        progress('done', numel(idx));
      end
    case 'parfor'
      queue = [];
      if exist('parallel.pool.DataQueue', 'class') == 8
        queue = parallel.pool.DataQueue;
        afterEach(queue, @(~) progress('done', 1));   % runs here, in the client
      end
      parfor (k = 1:n, workers)
        out{k} = fun(args{k});
        if ~isempty(queue)
          send(queue, k);
        end
      end
      if isempty(queue)
        progress('done', n);
      end
  end
end

function n = default_workers()
% One per core; in MATLAB with a parallel pool open, one per pool worker.
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    n = nproc();
    return;
  end
  n = feature('numcores');
  if exist('gcp', 'file') ~= 0
    pool = gcp('nocreate');
    if ~isempty(pool)
      n = pool.NumWorkers;
    end
  end
end

function progress(what, count, t0, label)
% One line per step: '  7/21 points done, 12.3 s elapsed'.
  persistent n_total n_done t_start name
  if strcmp(what, 'start')
    n_total = count;
    n_done = 0;
    t_start = t0;
    name = label;
    return;
  end
  n_done = n_done + count;
  fprintf('  %*d/%d %s done, %.1f s elapsed\n', numel(sprintf('%d', n_total)), n_done, n_total, name, ...
          toc(t_start));
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    fflush(stdout);
  end
end
