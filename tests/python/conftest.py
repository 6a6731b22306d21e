"""Shared fixtures of the Python package's tests."""

import os

import numpy as np
import pytest

import ramanlink

SOURCE_DIR = os.environ.get("RAMANLINK_SOURCE_DIR",
                            os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
EXAMPLE_JSON = os.path.join(SOURCE_DIR, "examples", "example_link.json")


@pytest.fixture(scope="session")
def example_link():
    """The committed example link: 10 spans x 80 km, 96 channels, 4 pumps."""
    return ramanlink.load_link(EXAMPLE_JSON)


@pytest.fixture
def small_link(example_link):
    """The example link sampled every 2 km: the same fields, a fast call."""
    link = dict(example_link)
    link["deltaz"] = 2000.0
    return link


def same_bits(actual, expected):
    """True when both hold the same doubles bit for bit (row vectors may be
    1 x n on one side and flat on the other)."""
    a = np.ascontiguousarray(actual, dtype=float)
    b = np.ascontiguousarray(expected, dtype=float)
    if a.size != b.size or (a.ndim > 1 and b.ndim > 1 and a.shape != b.shape):
        return False
    return np.array_equal(a.reshape(-1).view(np.uint64), b.reshape(a.shape).reshape(-1).view(np.uint64))
