#!/usr/bin/env python3
"""Writes silica_raman_gain.csv: the Raman gain efficiency of standard
single-mode fibre against the pump-to-signal frequency shift, for the
example link's C_R / freq_C_R fields.

The shape is the intermediate-broadening model of the Raman response of fused
silica by D. Hollenbeck and C. D. Cantrell, "Multiple-vibrational-mode model
for fiber-optic Raman gain spectrum and response function", J. Opt. Soc. Am. B
19, 2886-2892 (2002), with the 13 mode parameters of its Table 1.  Each mode
is a damped oscillation with a Lorentzian (homogeneous) and a Gaussian
(inhomogeneous) width,

    h_R(t) = sum_i (A_i' / w_i) exp(-g_i t) exp(-G_i^2 t^2 / 4) sin(w_i t),  t >= 0,

with A_i' = A_i w_i (so each mode enters with its amplitude A_i),
w_i = 2 pi c nu_i, g_i = pi c dnu_L,i and G_i = pi c dnu_G,i (c in cm/s,
nu and widths in 1/cm).  The Raman gain is proportional to the imaginary part
of the Fourier transform of h_R, which for each mode is a difference of two
Voigt-like integrals evaluated here in closed form with the complex
complementary error function.  The curve is scaled to a peak gain efficiency
g_R / A_eff of 0.4 1/(W km) = 4e-4 1/(W m), typical of standard single-mode
fibre pumped near 1450 nm; the peak falls at a shift of about 13.2 THz.

Run:  python3 make_raman_gain.py [output.csv]   (uses mpmath; without it a
slower time-domain quadrature in plain Python gives the same table)
"""
import math
import sys

C_CM_PER_S = 2.99792458e10
PEAK_GAIN_PER_W_PER_M = 4e-4
SHIFT_STEP_HZ = 0.1e12
SHIFT_MAX_HZ = 40e12

# Hollenbeck & Cantrell (2002), Table 1: component position (1/cm), peak
# amplitude, Gaussian FWHM (1/cm), Lorentzian FWHM (1/cm).
MODES = [
    (56.25, 1.00, 52.10, 17.37),
    (100.00, 11.40, 110.42, 38.81),
    (231.25, 36.67, 175.00, 58.33),
    (362.50, 67.67, 162.50, 54.17),
    (463.00, 74.00, 135.33, 45.11),
    (497.00, 4.50, 24.50, 8.17),
    (611.50, 6.80, 41.50, 13.83),
    (691.67, 4.60, 155.00, 51.67),
    (793.67, 4.20, 59.50, 19.83),
    (835.50, 4.50, 64.30, 21.43),
    (930.00, 2.70, 150.00, 50.00),
    (1080.00, 3.10, 91.00, 30.33),
    (1215.00, 3.00, 160.00, 53.33),
]


def mode_rates(mode):
    nu, amp, dnu_g, dnu_l = mode
    w = 2.0 * math.pi * C_CM_PER_S * nu
    return amp, w, math.pi * C_CM_PER_S * dnu_l, math.pi * C_CM_PER_S * dnu_g


def gain_shape_mpmath(omegas):
    """Im of the Fourier transform of h_R at each angular frequency, closed form:
    int_0^inf exp(-g t - b t^2) cos(W t) dt = Re[ sqrt(pi/b)/2 exp(z^2/4b) erfc(z/(2 sqrt b)) ]
    with z = g - iW and b = G^2/4."""
    import mpmath as mp
    mp.mp.dps = 30

    def damped_cos(g, b, W):
        z = mp.mpc(g, -W)
        return mp.re(mp.sqrt(mp.pi / b) / 2 * mp.exp(z * z / (4 * b)) * mp.erfc(z / (2 * mp.sqrt(b))))

    out = []
    for om in omegas:
        total = mp.mpf(0)
        for mode in MODES:
            amp, w, g, G = mode_rates(mode)
            b = G * G / 4.0
            total += amp / 2 * (damped_cos(g, b, w - om) - damped_cos(g, b, w + om))
        out.append(float(total))
    return out


def gain_shape_quadrature(omegas):
    """The same integral by Simpson's rule over t in [0, 8 ps] (plain Python)."""
    t_max, n = 8e-12, 8000
    dt = t_max / n
    h = []
    for j in range(n + 1):
        t = j * dt
        v = 0.0
        for mode in MODES:
            amp, w, g, G = mode_rates(mode)
            v += amp * math.exp(-g * t - G * G * t * t / 4.0) * math.sin(w * t)
        h.append(v)
    out = []
    for om in omegas:
        s = h[n] * math.sin(om * n * dt)  # the t = 0 end contributes sin(0) = 0
        for j in range(1, n):
            s += (4.0 if j % 2 else 2.0) * h[j] * math.sin(om * j * dt)
        out.append(s * dt / 3.0)
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "silica_raman_gain.csv"
    count = int(round(SHIFT_MAX_HZ / SHIFT_STEP_HZ)) + 1
    shifts = [k * SHIFT_STEP_HZ for k in range(count)]
    omegas = [2.0 * math.pi * f for f in shifts]
    try:
        shape = gain_shape_mpmath(omegas)
    except ImportError:
        shape = gain_shape_quadrature(omegas)
    peak = max(shape)
    k_peak = shape.index(peak)
    scale = PEAK_GAIN_PER_W_PER_M / peak
    with open(path, "w") as f:
        f.write("shift_Hz,gain_per_W_per_m\n")
        for x, y in zip(shifts, shape):
            f.write("%.6e,%.6e\n" % (x, max(y * scale, 0.0)))
    print("wrote %s: %d samples, peak %.3g 1/(W m) at %.2f THz"
          % (path, count, PEAK_GAIN_PER_W_PER_M, shifts[k_peak] / 1e12))


if __name__ == "__main__":
    main()
