"""The package against the Octave modules: the same outputs bit for bit, on
values the Octave modules wrote in the same test run."""

import os

import numpy as np
import pytest

import ramanlink
from conftest import EXAMPLE_JSON, same_bits

OUTPUTS = os.environ.get("RAMANLINK_OCTAVE_OUTPUTS")
EXAMPLE_FROM_OCTAVE = os.environ.get("RAMANLINK_EXAMPLE_FROM_OCTAVE")
needs_octave = pytest.mark.skipif(not OUTPUTS, reason="run through ctest: Octave writes the reference outputs")


@pytest.fixture(scope="module")
def octave_cases():
    return ramanlink.load_link(OUTPUTS)["cases"]


@needs_octave
@pytest.mark.parametrize("case", range(5))
def test_every_output_matches_octave_bit_for_bit(octave_cases, case):
    expected = octave_cases[case]
    q = ramanlink.power_profiles(expected["link"])
    assert len(q["SPPs_z"]) == len(expected["SPPs_z"])
    for span, (actual, wanted) in enumerate(zip(q["SPPs_z"], expected["SPPs_z"])):
        assert same_bits(actual, wanted), "SPPs_z of span %d" % (span + 1)
    assert q["fitting_coeffi"].shape == expected["fitting_coeffi"].shape
    assert same_bits(q["fitting_coeffi"], expected["fitting_coeffi"])

    raman, amp = ramanlink.ase(q)
    sci, sci_link = ramanlink.sci(q, sci_link=True)
    xci, xci_per_span = ramanlink.xci(q, per_span=True)
    for name, actual in [("raman_ase", raman), ("amp_ase", amp), ("sci", sci), ("sci_link", sci_link), ("xci", xci),
                         ("xci_per_span", xci_per_span)]:
        assert same_bits(actual, expected[name]), name

    egn = dict(q, nli_model="egn", format_Phi=expected["format_Phi"])
    sci, sci_link = ramanlink.sci(egn, sci_link=True)
    xci, xci_per_span = ramanlink.xci(egn, per_span=True)
    for name, actual in [("sci_egn", sci), ("sci_egn_link", sci_link), ("xci_egn", xci),
                         ("xci_egn_per_span", xci_per_span)]:
        assert same_bits(actual, expected[name]), name


@needs_octave
def test_committed_example_link_is_what_example_link_params_gives():
    committed = ramanlink.load_link(EXAMPLE_JSON)
    fresh = ramanlink.load_link(EXAMPLE_FROM_OCTAVE)
    assert list(committed) == list(fresh)
    for name in fresh:
        assert same_bits(committed[name], fresh[name]), name
    # The file stays small enough to read and to keep in the repository.
    assert os.path.getsize(EXAMPLE_JSON) < 400_000
