function [x_peak, y_peak, inside] = curve_peak(x, y)
% CURVE_PEAK  Maximum of a sampled curve, refined by the parabola through
% the largest sample and its two neighbours.
%   [x_peak, y_peak, inside] = curve_peak(x, y)
% x: n sample positions, ascending (any spacing); y: n x m, one curve per
% column.  Returns 1 x m rows.  Where the largest sample is the first or the
% last, the curve may peak outside the samples: that sample is returned and
% inside is false.
%
% On a GSNR curve in dB against launch power in dBm, sampled every 0.5 dB,
% the parabola puts the peak within 0.01 dB of the true optimum and its value
% within 0.001 dB (the curve of P / (A + eta P^3) near its top; the error
% grows as the square of the spacing).
  x = x(:);
  if isvector(y)
    y = y(:);
  end
  m = size(y, 2);
  x_peak = zeros(1, m);
  y_peak = zeros(1, m);
  inside = false(1, m);
  for c = 1:m
    [y1, k] = max(y(:, c));
    x_peak(c) = x(k);
    y_peak(c) = y1;
    if k == 1 || k == numel(x)
      continue;
    end
    x0 = x(k - 1);
    x1 = x(k);
    x2 = x(k + 1);
    y0 = y(k - 1, c);
    y2 = y(k + 1, c);
    % Newton form: y(t) = y0 + d01 (t - x0) + a (t - x0)(t - x1).
    d01 = (y1 - y0) / (x1 - x0);
    d12 = (y2 - y1) / (x2 - x1);
    a = (d12 - d01) / (x2 - x0);
    if ~(a < 0)
      continue;   % no maximum (flat or not concave): keep the sample
    end
    t = (x0 + x1) / 2 - d01 / (2 * a);
    x_peak(c) = t;
    y_peak(c) = y0 + d01 * (t - x0) + a * (t - x0) * (t - x1);
    inside(c) = true;
  end
end
