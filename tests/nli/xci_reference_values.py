#!/usr/bin/env python3
"""High-precision references for the cross-channel interference tests, mpmath only.

Run with python3 and mpmath:

  python3 tests/nli/xci_reference_values.py kernel   # cross_channel_kernel_test.cpp
  python3 tests/nli/xci_reference_values.py link     # xci_power_test.cpp

Kernel. X is taken from its definition, not from the toolkit's formulas:
with G(w) = ∫_0^L p(z)·e^(iwz) dz (exact: reference_values._G),
  X = ∫_{−B/2}^{B/2} |G(a·ν)|² dν = (2/|a|)·∫_0^W |G(w)|² dw,   W = |a|·B/2,
as |G(−w)| = |G(w)| for a real profile. Up to W0 = min(W, 40π/L) the integral
is done by quadrature, period by period of |G|² (2π/L). Beyond W0 the exact
form G = e^(iwL)·P(w) − Q(w), with P, Q polynomials in 1/w built from the
derivatives of p at L and at 0, makes |G|² a sum of w^(−N) and
Re(ρ_N·e^(iwL)·w^(−N)), which integrate in closed form:
  ∫_{W0}^{W} e^(iLw)·w^(−N) dw = W0^(1−N)·E_N(−iLW0) − W^(1−N)·E_N(−iLW)
(E_N the generalised exponential integral, mp.expint). The two routes are
checked against each other where both apply (check_tail()).

Link. The 2-span, 3-channel case of xci_power_test.cpp, from the model:
γ from the effective-area formula, β2 at each pair's mid frequency, X from the
definition above, the per-span sum over interferers at the span start, taken
with the victim's gain to the span end, and the carry of the accumulated value
with the same gain; all in mpmath at mp.dps = 30.
"""
import math
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_values import CO_PUMPED_FIT, RAMAN_FIT, TAYLOR, _G  # noqa: E402


def to_metres(c_km):
    """Coefficients for z in km -> for z in m, each rounded once to a double."""
    with mp.workdps(40):
        return [float(mp.mpf(c) / mp.mpf(1000) ** m) for m, c in enumerate(c_km)]


def _derivatives_at(c, z):
    """[p(z), p'(z), ..., p^(9)(z)] for p = Σ c_m z^m."""
    out, d = [], list(c)
    while d:
        out.append(sum(d[m] * z**m for m in range(len(d))))
        d = [m * d[m] for m in range(1, len(d))]
    return out


def _tail(c, L, W0, W):
    """∫_{W0}^{W} |G(w)|² dw in closed form, for W0·L not small."""
    dL, d0 = _derivatives_at(c, L), _derivatives_at(c, mp.mpf(0))
    # P(w) = Σ_n pi_n w^(−n), Q(w) = Σ_n kap_n w^(−n), n = 1..10:
    # the k-th term (−1)^k·p^(k)/(iw)^(k+1) has n = k + 1.
    pi_ = {k + 1: (-1) ** k * dL[k] / mp.mpc(0, 1) ** (k + 1) for k in range(len(dL))}
    kap = {k + 1: (-1) ** k * d0[k] / mp.mpc(0, 1) ** (k + 1) for k in range(len(d0))}
    power = {}  # |P|² + |Q|² = Σ_N power[N] w^(−N)
    cross = {}  # P·conj(Q) = Σ_N cross[N] w^(−N)
    for n, u in pi_.items():
        for m, v in pi_.items():
            power[n + m] = power.get(n + m, 0) + u * mp.conj(v)
        for m, v in kap.items():
            cross[n + m] = cross.get(n + m, 0) + u * mp.conj(v)
    for n, u in kap.items():
        for m, v in kap.items():
            power[n + m] = power.get(n + m, 0) + u * mp.conj(v)
    total = mp.mpf(0)
    for N, coef in power.items():
        total += mp.re(coef) * (W0 ** (1 - N) - W ** (1 - N)) / (N - 1)
    j = mp.mpc(0, 1)
    for N, coef in cross.items():
        osc = W0 ** (1 - N) * mp.expint(N, -j * L * W0) - W ** (1 - N) * mp.expint(N, -j * L * W)
        total -= 2 * mp.re(coef * osc)
    return total


def _quad(c, L, W):
    """∫_0^W |G(w)|² dw by Gauss-Legendre, period by period of |G|²."""
    f = lambda w: abs(_G(c, L, w)) ** 2
    period = 2 * mp.pi / L
    pts = [mp.mpf(0)]
    while pts[-1] + period < W:
        pts.append(pts[-1] + period)
    pts.append(W)
    return sum(mp.quad(f, [a, b], method='gauss-legendre') for a, b in zip(pts[:-1], pts[1:]))


def xci_definition(a, B, L, c, dps=30, periods=20):
    """X from the definition; a, B, L, c are taken as the exact doubles."""
    with mp.workdps(dps):
        a, B, L = abs(mp.mpf(a)), mp.mpf(B), mp.mpf(L)
        c = [mp.mpf(v) for v in c]
        if a == 0:
            return B * sum(c[m] * L ** (m + 1) / (m + 1) for m in range(len(c))) ** 2
        W = a * B / 2
        W0 = min(W, 2 * mp.pi * periods / L)
        total = _quad(c, L, W0)
        if W > W0:
            total += _tail(c, L, W0, W)
        return 2 * total / a


def check_tail():
    """The closed-form tail against quadrature over the same range."""
    c, L = to_metres(RAMAN_FIT), 80000.0
    with mp.workdps(30):
        cm = [mp.mpf(v) for v in c]
        Lm = mp.mpf(L)
        for n0, n1 in [(20, 35), (3, 60)]:
            W0, W = 2 * mp.pi * n0 / Lm, 2 * mp.pi * n1 / Lm + mp.mpf(1) / Lm
            q = _quad(cm, Lm, W) - _quad(cm, Lm, W0)
            t = _tail(cm, Lm, W0, W)
            print('# tail check %d..%d periods: rel diff %s' % (n0, n1, mp.nstr((t - q) / q, 3)))


B_KERNEL = 64e9
KERNEL_PROFILES = [('kTaylorM', to_metres(TAYLOR), 80000.0), ('kRamanFitM', to_metres(RAMAN_FIT), 80000.0),
                   ('kCoPumpedFitM', to_metres(CO_PUMPED_FIT), 100000.0)]
KERNEL_Y = [0.0, 1e-6, 1e-2, 0.5, 3.0, 7.0, 9.0, 12.0, 30.0, 160.0, 1e3, 1e4, 1e5, 1e6]


def print_kernel_cases():
    check_tail()
    for name, c, _ in KERNEL_PROFILES:
        print('const double %s[10] = {%s};' % (name, ', '.join('%r' % v for v in c)))
    print('# X, B = %r Hz, a from y = |a|·B·L/2 (sign alternating), mp.dps=30: {c, L, a, X}' % B_KERNEL)
    for name, c, L in KERNEL_PROFILES:
        for i, y in enumerate(KERNEL_Y):
            a = float(2 * y / (B_KERNEL * L)) * (-1 if i % 2 else 1)
            X = xci_definition(a, B_KERNEL, L, c)
            print('  {%s, %r, %r, %s},' % (name, L, a, mp.nstr(X, 20)))
            sys.stdout.flush()


# ---- the link case of xci_power_test.cpp

LINK = dict(
    c=299792458.0,
    freq_beta=193.1e12,
    Ls_km=[80.0, 60.0],
    center=[192.9e12, 193.0e12, 193.25e12],
    rate=[64e9, 32e9, 64e9],
    # rows s = 0, 1, 2 (link end); columns = channels
    P=[[1e-3, 2e-3, 0.5e-3], [0.8e-3, 1.5e-3, 1.2e-3], [1.1e-3, 0.9e-3, 0.7e-3]],
    beta2=[-21.7, -20.1],  # ps²/km
    beta3=[0.127, 0.14],   # ps³/km
    beta4=[0.002, -0.001],  # ps⁴/km
    n2=[2.6e-20, 2.8e-20],
    NA=[0.13, 0.12],
    a_fiber=[4.1e-6, 4.5e-6],
)


def link_profiles():
    """fitting_coeffi(s, ch, :) for z in m: the Taylor and Raman fits scaled."""
    base = [to_metres(TAYLOR), to_metres(RAMAN_FIT)]
    out = {}
    for s in range(2):
        for ch in range(3):
            scale = 1.0 + 0.05 * ch - 0.03 * s
            out[(s, ch)] = [float(mp.mpf(v) * mp.mpf(scale)) for v in base[(s + ch) % 2]]
    return out


def link_xci():
    g = LINK
    prof = link_profiles()
    with mp.workdps(30):
        acc = [[None] * 3 for _ in range(2)]
        span = [[None] * 3 for _ in range(2)]
        for s in range(2):
            L = mp.mpf(g['Ls_km'][s]) * 1000
            b2 = mp.mpf(g['beta2'][s]) * mp.mpf(10) ** -27
            b3 = mp.mpf(g['beta3'][s]) * mp.mpf(10) ** -39
            b4 = mp.mpf(g['beta4'][s]) * mp.mpf(10) ** -51
            a_f = mp.mpf(g['a_fiber'][s])
            for i in range(3):
                fi, Bi, Pi = mp.mpf(g['center'][i]), mp.mpf(g['rate'][i]), mp.mpf(g['P'][s][i])
                V = 2 * mp.pi * a_f * mp.mpf(g['NA'][s]) * fi / mp.mpf(g['c'])
                w = a_f * (mp.mpf('0.65') + mp.mpf('1.619') / V**mp.mpf(1.5) + mp.mpf('2.879') / V**6)
                aeff = mp.pi * w**2
                gamma = 2 * mp.pi * mp.mpf(g['n2'][s]) * fi / (mp.mpf(g['c']) * aeff)
                total = mp.mpf(0)
                for k in range(3):
                    if k == i:
                        continue
                    fk, Bk, Pk = mp.mpf(g['center'][k]), mp.mpf(g['rate'][k]), mp.mpf(g['P'][s][k])
                    d = (fi + fk) / 2 - mp.mpf(g['freq_beta'])
                    beta = b2 + 2 * mp.pi * b3 * d + 2 * mp.pi**2 * b4 * d**2
                    a = 4 * mp.pi**2 * beta * (fk - fi)
                    X = xci_definition(a, Bi, L, prof[(s, k)])
                    Gi, Gk = Pi / Bi, Pk / Bk
                    total += mp.mpf(32) / 27 * gamma**2 * Gk**2 * Gi * Bi * Bk * X
                # formed at the span start, then with the victim's signal
                # through the span: the span's own term and the carried sum
                gain = mp.mpf(g['P'][s + 1][i]) / mp.mpf(g['P'][s][i])
                span[s][i] = total * gain
                acc[s][i] = span[s][i] if s == 0 else span[s][i] + acc[s - 1][i] * gain
        return span, acc


def print_link_case():
    prof = link_profiles()
    print('# fitting_coeffi(s, ch, m), z in m')
    for (s, ch), c in sorted(prof.items()):
        print('  {%d, %d, {%s}},' % (s, ch, ', '.join('%r' % v for v in c)))
    span, acc = link_xci()
    print('# per-span XCI (W), element (s, i), mp.dps=30')
    for s in range(2):
        print('  ' + ', '.join(mp.nstr(v, 20) for v in span[s]))
    print('# accumulated XCI (W)')
    for s in range(2):
        print('  ' + ', '.join(mp.nstr(v, 20) for v in acc[s]))


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else 'kernel'
    if what == 'kernel':
        print_kernel_cases()
    elif what == 'link':
        print_link_case()
    else:
        raise SystemExit('usage: xci_reference_values.py kernel|link')


if __name__ == '__main__':
    main()
