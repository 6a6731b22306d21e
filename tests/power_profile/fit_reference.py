#!/usr/bin/env python3
"""References for polynomial_fit_test.cpp, computed without the toolkit.

Run: python3 tests/power_profile/fit_reference.py   (python3 with mpmath)

1. The exact least-squares fit (FitPolynomial.MatchesTheExactLeastSquaresFit):
   the normal equations of the samples, taken as the exact doubles, solved
   in rational arithmetic (fractions.Fraction), so the coefficients are exact
   before they are printed.

2. The fit as the normal equations and Gaussian elimination without row
   exchanges produce it in double precision (FitPolynomial.FollowsTheNormal-
   EquationsWithoutPivoting): that sequence of operations, written out below
   step by step, evaluated in mpmath at a precision of 53 bits with rounding
   to nearest, which rounds every sum, product and quotient exactly as an
   IEEE double does. The grids are spaced by powers of two so that every
   power of x is exact and the reference does not depend on how pow rounds.
   On such grids a degree-9 fit is badly conditioned: the exact fit, partial
   pivoting and a Cholesky solution of the same normal equations all land
   far from this result (printed below), so only this sequence matches it.
"""
from fractions import Fraction
import math

import mpmath as mp


def vandermonde(xs, deg, num):
    return [[num(x)**(deg - col) for col in range(deg + 1)] for x in xs]


def normal_equations(xs, ys, deg, num):
    V = vandermonde(xs, deg, num)
    Y = [num(y) for y in ys]
    m, n = deg + 1, len(xs)
    A = [[None] * m for _ in range(m)]
    b = [None] * m
    for r in range(m):
        for c in range(m):
            s = num(0)
            for i in range(n):
                s = s + V[i][r] * V[i][c]
            A[r][c] = s
        s = num(0)
        for i in range(n):
            s = s + V[i][r] * Y[i]
        b[r] = s
    return A, b


def back_substitution(A, b):
    m = len(b)
    p = [None] * m
    for i in range(m - 1, -1, -1):
        s = b[i]
        for col in range(i + 1, m):
            s = s - A[i][col] * p[col]
        p[i] = s / A[i][i]
    return p


def eliminate(A, b, pivoting):
    m = len(b)
    for q in range(m - 1):
        if pivoting:
            r_max = max(range(q, m), key=lambda r: abs(A[r][q]))
            A[q], A[r_max] = A[r_max], A[q]
            b[q], b[r_max] = b[r_max], b[q]
        for r in range(q + 1, m):
            factor = A[r][q] / A[q][q]
            for col in range(q, m):
                A[r][col] = A[r][col] - A[q][col] * factor
            b[r] = b[r] - factor * b[q]


def exact_fit(xs, ys, deg):
    A, b = normal_equations(xs, ys, deg, Fraction)
    eliminate(A, b, pivoting=True)
    return back_substitution(A, b)


def double_fit(xs, ys, deg, pivoting=False):
    with mp.workprec(53):
        A, b = normal_equations(xs, ys, deg, mp.mpf)
        eliminate(A, b, pivoting)
        return back_substitution(A, b)


def cholesky_fit(xs, ys, deg):
    with mp.workprec(53):
        A, b = normal_equations(xs, ys, deg, mp.mpf)
        m = deg + 1
        L = [[mp.mpf(0)] * m for _ in range(m)]
        for j in range(m):
            s = A[j][j]
            for k in range(j):
                s = s - L[j][k] * L[j][k]
            L[j][j] = mp.sqrt(s)
            for i in range(j + 1, m):
                s = A[i][j]
                for k in range(j):
                    s = s - L[i][k] * L[j][k]
                L[i][j] = s / L[j][j]
        y = [None] * m
        for i in range(m):
            s = b[i]
            for k in range(i):
                s = s - L[i][k] * y[k]
            y[i] = s / L[i][i]
        return back_substitution([[L[k][i] for k in range(m)] for i in range(m)], y)


def show(name, values):
    print(f"// {name}, highest power first")
    for v in values:
        print(f"{mp.nstr(mp.mpf(v.numerator) / v.denominator if isinstance(v, Fraction) else v, 20, min_fixed=0, max_fixed=0)},")


def profile(xs):
    # A signal decaying at 0.2 dB/km with a counter-pumped rise near the end.
    return [math.exp(-4.6e-5 * x) + 0.3 * math.exp(-5.6e-5 * (xs[-1] - x)) for x in xs]


if __name__ == "__main__":
    with mp.workdps(30):
        # 1. Well conditioned, with residuals: degree 2 through six samples.
        xs = [0.0, 100.0, 200.0, 300.0, 400.0, 500.0]
        ys = [1.0, 0.97, 0.96, 0.90, 0.88, 0.86]
        exact = exact_fit(xs, ys, 2)
        show("exact least squares, degree 2", exact)
        print("#   the same in doubles, relative difference:",
              [mp.nstr(d / (mp.mpf(e.numerator) / e.denominator) - 1, 3) for d, e in zip(double_fit(xs, ys, 2), exact)])

        # 2. Degree 9 through one set of samples, placed on a metre grid (17
        # samples 256 m apart) and on a grid below 1 (1/16 apart), where
        # partial pivoting would exchange rows.
        ys = profile([j * 256.0 for j in range(17)])
        print("// samples y_j, j = 0 .. 16:")
        print(", ".join(repr(y) for y in ys))
        for spacing in (256.0, 0.0625):
            xs = [j * spacing for j in range(17)]
            ref = double_fit(xs, ys, 9)
            show(f"no row exchanges, spacing {spacing}", ref)
            worst = lambda other: max(abs(o / r - 1) for o, r in zip(other, ref))
            print(f"#   largest relative difference from it: exact fit "
                  f"{mp.nstr(worst([mp.mpf(v.numerator) / v.denominator for v in exact_fit(xs, ys, 9)]), 3)}, "
                  f"partial pivoting {mp.nstr(worst(double_fit(xs, ys, 9, pivoting=True)), 3)}, "
                  f"Cholesky {mp.nstr(worst(cholesky_fit(xs, ys, 9)), 3)}")
