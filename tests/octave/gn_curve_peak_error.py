#!/usr/bin/env python3
"""How far the parabola through three samples puts the top of a GSNR curve.

The curve: GSNR in dB against launch power in dBm for ASE and nonlinear
interference of fixed coefficients, g(u) = u - 10 log10((2 + 10^(0.3 u)) / 3),
with its top g(0) = 0 at u = 0 (u: dB from the optimum). Sampled every h dB
with the optimum anywhere between two samples (offset phi), the parabola
through the largest sample and its neighbours has its vertex at x_v, value
y_v. Prints, for each h, the largest |x_v| and |y_v| over 2001 offsets.
Double precision suffices: the errors are near 1e-2 and 1e-3 dB.
Results (used in launch_power_sweep_test.m):
  h = 0.25: 0.00240, 0.000110
  h = 0.5:  0.00960, 0.000917
  h = 1.0:  0.03837, 0.007727
"""
import math


def g(u):
    return u - 10 * math.log10((2 + 10 ** (0.3 * u)) / 3)


for h in (0.25, 0.5, 1.0):
    worst_x = worst_y = 0.0
    for i in range(2001):
        phi = -h / 2 + h * i / 2000
        xs = [phi + k * h for k in range(-6, 7)]
        ys = [g(x) for x in xs]
        j = max(range(len(ys)), key=lambda k: ys[k])
        y0, y1, y2 = ys[j - 1], ys[j], ys[j + 1]
        d = (y0 - y2) / (2 * (y0 - 2 * y1 + y2))
        worst_x = max(worst_x, abs(xs[j] + d * h))
        worst_y = max(worst_y, abs(y1 - 0.25 * (y0 - y2) * d))
    print(f"h = {h}: {worst_x:.5f}, {worst_y:.6f}")
