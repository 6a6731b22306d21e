"""JSON link files: what save_link writes, load_link reads back unchanged."""

import numpy as np

import ramanlink


def assert_identical(a, b):
    assert list(a) == list(b)
    for name in a:
        x, y = a[name], b[name]
        if isinstance(x, list):
            assert isinstance(y, list) and len(x) == len(y), name
            for u, v in zip(x, y):
                assert u.shape == v.shape and np.array_equal(u, v), name
        elif isinstance(x, np.ndarray):
            assert isinstance(y, np.ndarray) and x.shape == y.shape, name
            assert np.array_equal(x.view(np.uint64), np.ascontiguousarray(y).view(np.uint64)), name
        else:
            assert type(x) is type(y) and (x == y or (x != x and y != y)), name


def test_round_trip_keeps_every_field_shape_and_bit(small_link, tmp_path):
    # A power-profile result holds every kind of field: cells, a 3-D array,
    # empty arrays of a given shape (no pumps), text and awkward numbers.
    link = ramanlink.power_profiles(ramanlink.link_without_pumps(small_link))
    link["comment"] = 'a "quoted" note'
    link["awkward"] = np.array([[0.1, 1 / 3, np.nan], [np.inf, -np.inf, 5e-324]])
    path = tmp_path / "link.json"
    ramanlink.save_link(link, path)
    loaded = ramanlink.load_link(path)
    assert loaded["P_pump_W"].shape == (11, 0)
    ramanlink.save_link(loaded, tmp_path / "again.json")
    assert_identical(loaded, ramanlink.load_link(tmp_path / "again.json"))
    # And the first load is the link that was saved.
    for name in ("fitting_coeffi", "awkward", "P_signal_W"):
        assert np.array_equal(np.asarray(link[name]), loaded[name], equal_nan=True), name
    assert loaded["comment"] == link["comment"]
