#!/usr/bin/env python3
"""Worst relative errors of the nli core against mpmath, by range of x.

  cmake --build build-nli --target nli_accuracy_probe
  python3 tests/nli/measure_accuracy.py build-nli/tests/nli/nli_accuracy_probe [samples]

Si and ∫Si(t)/t dt are compared with mp.si and x·mp.hyp2f3 at random x
(log-uniform per range). K is compared, for a set of degree-9 span
profiles and random x per range, with the closed form of the kernel
evaluated in mpmath at a working precision high enough to absorb all of
its cancellation (a_j and the sine moments exact); that evaluation is first
checked against the frequency-domain definition (reference_values.py).
"""
import math
import os
import random
import subprocess
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_values import CO_PUMPED_FIT, RAMAN_FIT, TAYLOR, kernel_frequency_domain, si_ref, ss_ref  # noqa: E402

EPS = 2.0**-52


def run_probe(probe, lines):
    out = subprocess.run([probe], input=''.join(l + '\n' for l in lines), capture_output=True, text=True,
                         check=True).stdout.split()
    return [float(v) for v in out]


def autocorrelation_mp(c, L):
    """a_j of A(Δ) = ∫_0^(L−Δ) p(z)p(z+Δ) dz, by the binomial sum, exact at high precision."""
    a = [mp.mpf(0)] * 20
    for u in range(10):
        for m in range(10):
            for i in range(m + 1):
                e = u + i + 1
                for t in range(e + 1):
                    a[m - i + t] += c[u] * c[m] * math.comb(m, i) * math.comb(e, t) * (-1) ** t * L ** (e - t) / e
    return a


def kernel_closed_form_mp(B, beta, L, c):
    x = math.pi**2 * B * B * L * abs(beta)
    dps = 60 + (20 * math.ceil(-math.log10(x)) if x < 1 else 0)
    with mp.workdps(dps):
        Bm, bm, Lm = mp.mpf(B), abs(mp.mpf(beta)), mp.mpf(L)
        cm = [mp.mpf(v) for v in c]
        a = autocorrelation_mp(cm, Lm)
        kappa = mp.pi**2 * bm * Bm**2
        X = kappa * Lm
        F = mp.hyp2f3(0.5, 0.5, 1.5, 1.5, 1.5, -X**2 / 4)
        si, s, co = mp.si(X), mp.sin(X), mp.cos(X)
        sm, cmq = 1 - co, s
        total = a[0] * X * F
        for j in range(1, 20):
            q = j - 1
            if q >= 1:
                sm, cmq = q * cmq - X**q * co, X**q * s - q * sm
            total += a[j] / j * (Lm**j * si - sm / kappa**j)
        return 2e30 / (mp.pi**2 * bm) * total


def fitted(f, L):
    """Least-squares degree-9 fit (in mpmath) of f on [0, L] km, coefficients for z in km."""
    with mp.workdps(40):
        vs = [mp.mpf(i) / 200 for i in range(201)]
        A = mp.matrix([[v**m for m in range(10)] for v in vs])
        y = mp.matrix([f(v) for v in vs])
        d, _ = mp.qr_solve(A, y)
        return [float(d[m] / mp.mpf(L) ** m) for m in range(10)]


def profiles():
    out = [('taylor 80km 0.2dB', 80.0, TAYLOR), ('raman fit 80km', 80.0, RAMAN_FIT),
           ('co-pumped fit 100km', 100.0, CO_PUMPED_FIT)]
    for L, db in [(50.0, 0.2), (100.0, 0.25), (120.0, 0.2)]:
        al = db * math.log(10) / 10
        out.append(('exp %gkm %gdB' % (L, db), L, fitted(lambda v: mp.exp(-al * L * v), L)))
    al, ap = 0.2 * math.log(10) / 10, 0.25 * math.log(10) / 10
    for L, g in [(80.0, 3.0), (100.0, 1.0)]:
        out.append(('counter-pumped g=%g %gkm' % (g, L), L,
                    fitted(lambda v: mp.exp(-al * L * v) + g * mp.exp(-ap * L * (1 - v)), L)))
        out.append(('co-pumped g=%g %gkm' % (g, L), L,
                    fitted(lambda v: mp.exp(-al * L * v) * (1 + g * (1 - mp.exp(-ap * L * v))), L)))
    return out


def sweep_special(probe, n):
    ranges = [(1e-300, 1e-8), (1e-8, 0.5), (0.5, 2), (2, 4), (4, 10), (10, 40), (40, 100), (100, 1e5),
              (1e5, 1e300)]
    for fn, ref in [('si', si_ref), ('ss', ss_ref)]:
        print('%s: worst |rel err| in units of 2^-52' % fn)
        for lo, hi in ranges:
            xs = [math.exp(random.uniform(math.log(lo), math.log(hi))) for _ in range(n)]
            xs += [-x for x in xs[: n // 4]]
            if fn == 'ss' and hi > 1e100:  # mpmath's 2F3 is slow at huge |z|
                xs = [x for x in xs if abs(x) < 1e100]
            vals = run_probe(probe, ['%s %r' % (fn, x) for x in xs])
            worst = max(float(abs((mp.mpf(v) - ref(x)) / ref(x))) for x, v in zip(xs, vals)) / EPS
            print('  [%-6g, %-6g]  %6.2f' % (lo, hi, worst))


def sweep_kernel(probe, n):
    B = 0.064
    bins = [(1e-8, 1e-2), (1e-2, 1), (1, 5), (5, 10), (10, 15), (15, 40), (40, 100), (100, 1e3), (1e3, 1e5)]
    profs = profiles()
    # The mpmath closed form against the definition, on a few points.
    for name, L, c in profs[:2]:
        for x in [1e-4, 7.0, 80.0]:
            beta = x / (math.pi**2 * B * B * L)
            d = (kernel_closed_form_mp(B, beta, L, c) - kernel_frequency_domain(B, beta, L, c)) / \
                kernel_frequency_domain(B, beta, L, c)
            assert abs(d) < 1e-20, (name, x, d)
    print('K: worst |rel err| by range of x')
    print('  %-28s' % 'profile' + ''.join('%11s' % ('%g-%g' % b) for b in bins))
    worst_all = [0.0] * len(bins)
    for name, L, c in profs:
        row = []
        for bi, (lo, hi) in enumerate(bins):
            xs = [math.exp(random.uniform(math.log(lo), math.log(hi))) for _ in range(n)]
            betas = [x / (math.pi**2 * B * B * L) for x in xs]
            cs = ' '.join('%r' % v for v in c)
            vals = run_probe(probe, ['K auto %r %r %r %s' % (B, b, L, cs) for b in betas])
            w = 0.0
            for b, v in zip(betas, vals):
                r = kernel_closed_form_mp(B, b, L, c)
                w = max(w, float(abs((mp.mpf(v) - r) / r)))
            worst_all[bi] = max(worst_all[bi], w)
            row.append(w)
        print('  %-28s' % name + ''.join('%11.1e' % w for w in row))
        sys.stdout.flush()
    print('  %-28s' % 'worst' + ''.join('%11.1e' % w for w in worst_all))


def switch_scan(probe):
    """Error of each route alone around the switch point."""
    B = 0.064
    print('K near the switch: worst |rel err| of each route over the profiles')
    xs = [0.5, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20]
    profs = profiles()
    for route in ['series', 'closed']:
        row = []
        for x in xs:
            w = 0.0
            for name, L, c in profs:
                beta = x / (math.pi**2 * B * B * L)
                v = run_probe(probe, ['K %s %r %r %r %s' % (route, B, beta, L, ' '.join('%r' % t for t in c))])[0]
                r = kernel_closed_form_mp(B, beta, L, c)
                w = max(w, float(abs((mp.mpf(v) - r) / r)))
            row.append(w)
        print('  %-7s' % route + ''.join('  x=%-3g %.1e' % (x, w) for x, w in zip(xs, row)))


def main():
    probe = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    random.seed(20240611)
    sweep_special(probe, n)
    switch_scan(probe)
    sweep_kernel(probe, max(4, n // 4))


if __name__ == '__main__':
    main()
