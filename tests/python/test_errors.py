"""A faulty link arrives as the module's own error, as the right exception."""

import numpy as np
import pytest

import ramanlink
from ramanlink import _ramanlink


def without(link, name):
    d = dict(link)
    del d[name]
    return d


def changed(link, **fields):
    d = dict(link)
    d.update(fields)
    return d


# (call, how the link is spoiled, exception, start of the message, words it holds)
CASES = [
    (ramanlink.power_profiles, lambda l: without(l, "Nspan"), ValueError,
     "Quellor_mex:InvalidInput: Field 'Nspan' is missing", ""),
    (ramanlink.power_profiles, lambda l: changed(l, num_threads=0), ValueError,
     "Quellor_mex:InvalidInput: Field 'num_threads'", "thread count"),
    (ramanlink.power_profiles, lambda l: changed(l, deltaz="100"), ValueError,
     "Quellor_mex:InvalidInput: Field 'deltaz'", ""),
    (ramanlink.power_profiles, lambda l: changed(l, P_signal_W=l["P_signal_W"] * (1 + 1j)), ValueError,
     "Quellor_mex:InvalidInput: Field 'P_signal_W'", ""),
    # 80 km sampled every millimetre in 10 spans: hundreds of GB.
    (ramanlink.power_profiles, lambda l: changed(l, deltaz=1e-3), MemoryError, "Quellor_mex:InvalidInput: This link",
     "GB of memory"),
    # The noise modules need Quellor's fields.
    (ramanlink.ase, lambda l: l, ValueError, "Brenvik:invalidInput: ", "SPPs_z"),
    (ramanlink.sci, lambda l: l, ValueError, "Varnoth_mex:invalidInput: ", "fitting_coeffi"),
    (ramanlink.xci, lambda l: l, ValueError, "Varnex:invalidInput: ", "fitting_coeffi"),
    (ramanlink.xci, lambda l: "not a link", ValueError, "Varnex:invalidInput: Input must be", ""),
    (lambda l: ramanlink.call("Varnoth", l, 3), lambda l: l, ValueError,
     "Varnoth:tooManyOutputs: Varnoth returns at most 2 outputs; 3 were requested.", ""),
]


@pytest.mark.parametrize("call, spoil, exception, start, words", CASES)
def test_bad_link_raises_the_modules_error(small_link, call, spoil, exception, start, words):
    arrays_before = _ramanlink.live_arrays()
    with pytest.raises(exception) as caught:
        call(spoil(small_link))
    message = str(caught.value)
    assert message.startswith(start), message
    assert words in message
    assert _ramanlink.live_arrays() == arrays_before  # nothing left behind by the failed call


def test_value_python_cannot_convert_names_its_field(small_link):
    with pytest.raises(TypeError, match="Field 'Ls_km'"):
        ramanlink.power_profiles(changed(small_link, Ls_km=object()))
