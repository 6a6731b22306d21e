#!/usr/bin/env python3
"""Worst relative errors of the cross-channel kernel against mpmath, by range of y.

  cmake --build build --target nli_accuracy_probe
  python3 tests/nli/measure_xci_accuracy.py build/tests/nli/nli_accuracy_probe [samples]

y = |a|·B·L/2. For the profiles of measure_accuracy.py (converted to z in m)
and random y per range (log-uniform), the toolkit's X is compared with
  X = (4/|a|)·[a_0·Si(y) + Σ_{j>=1} a_j·sm_(j−1)(y)/ω^j],   ω = |a|·B/2,
evaluated in mpmath at a working precision high enough to absorb all of its
cancellation (a_j by the exact binomial sum, sm_q(y) = ∫_0^y t^q sin t dt by
their recurrence). That evaluation is first checked against the definition
(xci_reference_values.xci_definition) on a few points. The switch scan shows
each route alone around the switch point.
"""
import math
import os
import random
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_accuracy import autocorrelation_mp, profiles, run_probe  # noqa: E402
from xci_reference_values import to_metres, xci_definition  # noqa: E402

B = 64e9


def xci_closed_form_mp(a, Bw, L, c):
    y = abs(a) * Bw * L / 2
    dps = 60 + (20 * math.ceil(-math.log10(y)) if y < 1 else 0)
    with mp.workdps(dps):
        am, Bm, Lm = abs(mp.mpf(a)), mp.mpf(Bw), mp.mpf(L)
        aj = autocorrelation_mp([mp.mpf(v) for v in c], Lm)
        w = am * Bm / 2
        Y = w * Lm
        s, co = mp.sin(Y), mp.cos(Y)
        sm, cm = 1 - co, s  # sm_0, cm_0
        total = aj[0] * mp.si(Y)
        for j in range(1, 20):
            q = j - 1
            if q >= 1:
                sm, cm = q * cm - Y**q * co, Y**q * s - q * sm
            total += aj[j] * sm / w**j
        return 4 * total / am


def example_link_fits():
    """Quellor's fits of the example C+L link's span (80 km, four counter-propagating
    pumps), z in m, read from the benchmark's table: lowest, middle and highest channel."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'bench', 'nli', 'example_link_fits.h')
    text = open(path).read()
    body = text[text.index('kExampleLinkFits'):]
    rows = body.split('{')[2:]
    fits = [[float(v) for v in r.split('}')[0].replace('\n', ' ').split(',')] for r in rows]
    return [('example link ch %d' % ch, 80000.0, fits[ch]) for ch in (0, 47, 95)]


def metre_profiles():
    return [(name, L * 1000, to_metres(c)) for name, L, c in profiles()] + example_link_fits()


def a_for(y, L, sign=1.0):
    return sign * 2 * y / (B * L)


def probe_lines(route, cases, c):
    cs = ' '.join('%r' % v for v in c)
    return ['X %s %r %r %r %s' % (route, a, B, L, cs) for a, L in cases]


def check_against_definition():
    for name, L, c in metre_profiles()[:3]:
        for y in [1e-3, 5.0, 70.0]:
            a = a_for(y, L)
            r1, r2 = xci_closed_form_mp(a, B, L, c), xci_definition(a, B, L, c)
            d = (r1 - r2) / r2
            assert abs(d) < 1e-20, (name, y, d)
    print('mpmath closed form agrees with the definition (< 1e-20) on 9 points')


def switch_scan(probe):
    print('X near the switch: worst |rel err| of each route over the profiles')
    ys = [0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20]
    profs = metre_profiles()
    for route in ['series', 'closed']:
        row = []
        for y in ys:
            w = 0.0
            for name, L, c in profs:
                a = a_for(y, L)
                v = run_probe(probe, probe_lines(route, [(a, L)], c))[0]
                r = xci_closed_form_mp(a, B, L, c)
                w = max(w, float(abs((mp.mpf(v) - r) / r)))
            row.append(w)
        print('  %-7s' % route + ''.join('  y=%-3g %.1e' % (y, w) for y, w in zip(ys, row)))
        sys.stdout.flush()


def sweep(probe, n):
    bins = [(1e-9, 1e-3), (1e-3, 1), (1, 4), (4, 6), (6, 8), (8, 12), (12, 40), (40, 1e3), (1e3, 1e5), (1e5, 1e6)]
    print('X: worst |rel err| by range of y (%d samples per profile and range)' % n)
    print('  %-28s' % 'profile' + ''.join('%11s' % ('%g-%g' % b) for b in bins))
    worst_all = [0.0] * len(bins)
    for name, L, c in metre_profiles():
        row = []
        for bi, (lo, hi) in enumerate(bins):
            ys = [math.exp(random.uniform(math.log(lo), math.log(hi))) for _ in range(n)]
            cases = [(a_for(y, L, -1.0 if i % 2 else 1.0), L) for i, y in enumerate(ys)]
            vals = run_probe(probe, probe_lines('auto', cases, c))
            w = 0.0
            for (a, _), v in zip(cases, vals):
                r = xci_closed_form_mp(a, B, L, c)
                w = max(w, float(abs((mp.mpf(v) - r) / r)))
            worst_all[bi] = max(worst_all[bi], w)
            row.append(w)
        print('  %-28s' % name + ''.join('%11.1e' % w for w in row))
        sys.stdout.flush()
    print('  %-28s' % 'worst' + ''.join('%11.1e' % w for w in worst_all))


def main():
    probe = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    random.seed(20240612)
    check_against_definition()
    switch_scan(probe)
    sweep(probe, n)


if __name__ == '__main__':
    main()
