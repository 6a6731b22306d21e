function d = flatten_onoff_gain(p, target_dB, start_W, bounds_W, options, restarts, held_W)
% FLATTEN_ONOFF_GAIN  Pump powers that make the Raman on-off gain at the end
% of a span as flat as possible around target_dB: one value for every
% channel, or one per channel (in the order of center_signal) for a chosen
% tilt.
%   d = flatten_onoff_gain(p, target_dB, start_W)
%   d = flatten_onoff_gain(p, target_dB, start_W, bounds_W, options, restarts, held_W)
% p is a one-span link (spans are solved independently, so one tells what
% the pumps do in every span alike); its pump wavelengths, directions and
% solver stay, only P_pump_W is chosen.  start_W: starting pump powers (1 x Nch_pump, W);
% bounds_W = [lowest, highest] power of any pump (default [1e-3, 1] W);
% options: optimset options for fminsearch (default TolX 1e-3, TolFun 1e-3,
% MaxFunEvals 400); restarts: how often the search may start again from
% its own result (default 1); held_W: 1 x Nch_pump, NaN for a pump the
% search chooses, a power (W) for one held at it (default all NaN; the
% held entries of start_W are not read).
%
% fminsearch (Nelder-Mead, in MATLAB and Octave alike, no derivatives)
% minimises the largest deviation of any channel's on-off gain from
% target_dB.  It works on unbounded variables u, one per pump, with
%   log(P) = log(lo) + (log(hi) - log(lo)) * (1 + sin(u)) / 2,
% so every power it tries lies within the bounds and steps are relative.
% The largest deviation has kinks where the worst channel changes, and the
% Nelder-Mead simplex can shrink onto one before the optimum; a new simplex
% around its result (a restart) usually gets past it.  Restarts stop when
% one improves the deviation by less than TolFun.
% The on-off gain is the signal power at the span end with the pumps over
% that without them, both from Quellor's profiles (SPPs_z).
%
% Fields of d:
%   P_W, start_W        pump powers at the optimum and at the start (W),
%                       held pumps included
%   gain_dB, start_gain_dB   on-off gain of every channel (dB)
%   ripple_dB, start_ripple_dB   max - min of the on-off gain less the
%                       target (dB; for one target, of the gain itself)
%   deviation_dB, start_deviation_dB   largest |gain - target_dB| (dB)
%   quellor_calls       Quellor calls in all (the unpumped link, the start,
%                       every step of the search, the final powers)
%   iterations, exitflag    as fminsearch reports them, over all restarts
%   searches            fminsearch runs (1 + restarts used)
%   time_s              wall-clock time
  if nargin < 4 || isempty(bounds_W)
    bounds_W = [1e-3, 1];
  end
  if nargin < 5 || isempty(options)
    options = optimset('TolX', 1e-3, 'TolFun', 1e-3, 'MaxFunEvals', 400, 'MaxIter', 400);
  end
  if nargin < 6 || isempty(restarts)
    restarts = 1;
  end
  if nargin < 7 || isempty(held_W)
    held_W = NaN(1, p.Nch_pump);
  end
  held_W = held_W(:).';
  if numel(held_W) ~= p.Nch_pump || all(~isnan(held_W))
    error('flatten_onoff_gain:held', 'held_W needs one entry per pump (%d), NaN for at least one pump to choose.', ...
          p.Nch_pump);
  end
  free = isnan(held_W);
  if p.Nspan ~= 1
    error('flatten_onoff_gain:spans', 'The link must have one span (Nspan = 1); it has %g.', p.Nspan);
  end
  start_W = start_W(:).';
  if numel(start_W) ~= p.Nch_pump || any(~(start_W(free) >= bounds_W(1) & start_W(free) <= bounds_W(2)))
    error('flatten_onoff_gain:start', 'The start needs one power per pump (%d) between %g and %g W.', p.Nch_pump, ...
          bounds_W(1), bounds_W(2));
  end
  target_dB = target_dB(:).';
  if ~any(numel(target_dB) == [1, p.Nch_signal])
    error('flatten_onoff_gain:target', 'The target needs one value or one per channel (%d); it has %d.', ...
          p.Nch_signal, numel(target_dB));
  end
  t0 = tic;
  quellor_calls('reset');
  unpumped_W = span_end_signal(link_without_pumps(p));

  log_lo = log(bounds_W(1));
  log_span = log(bounds_W(2)) - log_lo;
  to_power = @(u) with_held(held_W, free, exp(log_lo + log_span * (1 + sin(u)) / 2));
  % The start in u (the chosen pumps only): the branch of asin in [-pi/2, pi/2].
  u0 = asin(2 * (log(start_W(free)) - log_lo) / log_span - 1);
  start_W(~free) = held_W(~free);
  gain_dB = @(P) 10 * log10(span_end_signal(with_pumps(p, P)) ./ unpumped_W);
  cost = @(u) max(abs(gain_dB(to_power(u)) - target_dB));

  d.start_W = start_W;
  d.start_gain_dB = gain_dB(d.start_W);
  u = u0;
  best = Inf;
  d.iterations = 0;
  for k = 1:1 + restarts
    d.searches = k;
    [u, value, d.exitflag, out] = fminsearch(cost, u, options);
    d.iterations = d.iterations + out.iterations;
    improvement = best - value;
    best = value;
    if improvement < optimget(options, 'TolFun', 1e-4)
      break;
    end
  end
  d.P_W = to_power(u);
  d.gain_dB = gain_dB(d.P_W);
  d.quellor_calls = quellor_calls('count');
  d.target_dB = target_dB;
  d.ripple_dB = max(d.gain_dB - target_dB) - min(d.gain_dB - target_dB);
  d.start_ripple_dB = max(d.start_gain_dB - target_dB) - min(d.start_gain_dB - target_dB);
  d.deviation_dB = max(abs(d.gain_dB - target_dB));
  d.start_deviation_dB = max(abs(d.start_gain_dB - target_dB));
  d.time_s = toc(t0);
end

function P = with_held(held_W, free, chosen_W)
  P = held_W;
  P(free) = chosen_W;
end

function q = with_pumps(p, P_W)
  q = p;
  q.P_pump_W = repmat(P_W(:).', p.Nspan + 1, 1);
end

function P = span_end_signal(p)
% Power of every signal at the end of the span.
  q = Quellor(p);
  quellor_calls('add');
  P = q.SPPs_z{1}(end, 1:p.Nch_signal);
end

function n = quellor_calls(what)
% Counts the Quellor calls of one design (fminsearch's own count of function
% evaluations leaves out some of them).
  persistent count
  switch what
    case 'reset'
      count = 0;
    case 'add'
      count = count + 1;
  end
  n = count;
end
