"""Sanity checks of the split-step solver in validation/manakov_ssf.py, kept
to a few seconds: a small link (3 channels of 32 GBd at 50 GHz, 40 km with
an analytic lossy profile, 512 symbols).

    /usr/bin/python3 tests/validation/manakov_ssf_test.py
"""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "validation"))
import manakov_ssf  # noqa: E402


def small_link(P_dBm=3.0):
    z = np.linspace(0.0, 40e3, 401)
    prof = np.exp(-4.6e-5 * z)
    return manakov_ssf.Link({
        "center_signal": [193.35e12, 193.4e12, 193.45e12], "freq_beta": 193.4e12,
        "CH_BR": [32e9] * 3, "roll_off": [0.1] * 3, "Ls_km": [40.0],
        "beta2_ps_2_per_km": [-21.7], "beta3_ps_3_per_km": [0.14],
        "P_signal_W": [[1e-3 * 10 ** (P_dBm / 10)] * 3, [1e-3 * 10 ** (P_dBm / 10)] * 3],
        "z": [z.tolist()], "profiles": [np.stack([prof] * 3, axis=1).tolist()],
        "gamma": 1.3e-3,
    })


def nli(link, steps=40, gamma=None, fmt="gaussian"):
    return manakov_ssf.run(link, fmt, 7, [1], n_symbols=512, steps=steps, gamma=gamma)[1]


class SplitStepSanity(unittest.TestCase):
    def test_without_nonlinearity_the_receiver_returns_the_symbols(self):
        # Dispersion, the profile's loss and the ideal gain cancel exactly:
        # what is left is rounding, 25 orders of magnitude below the signal.
        link = small_link()
        self.assertTrue(np.all(nli(link, gamma=0.0) / link.P < 1e-25))

    def test_interference_grows_three_db_per_db(self):
        # First-order perturbation: P_NLI ∝ P³, same symbols, 3 dB more power.
        a, b = nli(small_link(0.0)), nli(small_link(3.0))
        slope = 10 * np.log10(b / a) / 3.0
        np.testing.assert_allclose(slope, 3.0, atol=0.02)

    def test_halving_the_step_changes_nothing_that_matters(self):
        link = small_link()
        a, b = nli(link, steps=40), nli(link, steps=80)
        np.testing.assert_allclose(10 * np.log10(a / b), 0.0, atol=0.02)

    def test_qpsk_suffers_less_than_gaussian_symbols(self):
        # The modulation-format effect that the 'egn' model corrects for:
        # several dB on one span.
        link = small_link()
        gauss, qpsk = nli(link), nli(link, fmt="qpsk")
        self.assertTrue(np.all(10 * np.log10(gauss / qpsk) > 3.0))


if __name__ == "__main__":
    unittest.main()
