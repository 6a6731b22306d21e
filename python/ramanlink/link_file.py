"""JSON link files: one object whose keys are the struct's field names.

  number            a 1x1 field
  string            text
  list              an array: a plain list is a row vector, a list of lists
                    a matrix (one list per row), deeper nesting an N-d array
                    (first index outermost)
  {"shape": [...]}  an empty array of that shape, e.g. {"shape": [11, 0]}
  {"cell": [...]}   a cell row (e.g. SPPs_z), its items written as above
  any other object  a nested struct
Numbers are written with every bit (Python's shortest exact form); NaN and
infinities as NaN, Infinity and -Infinity.  examples/write_link_json.m writes
the same format from Octave."""

import json

import numpy as np


def _to_json(value):
    if isinstance(value, str):
        return value
    if isinstance(value, dict):
        return {str(k): _to_json(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)) and any(
            isinstance(v, (np.ndarray, dict, str, list, tuple)) for v in value):
        if all(not isinstance(v, (np.ndarray, dict, str)) for v in value):
            try:  # nested lists of numbers: one array
                return _to_json(np.asarray(value, dtype=float))
            except ValueError:
                pass
        return {"cell": [_to_json(v) for v in value]}
    if value is None:
        return {"shape": [0, 0]}
    a = np.asarray(value)
    if a.dtype.kind == "c":
        raise TypeError("complex values cannot be written to a link file")
    if a.ndim == 0:
        return a.item()
    if a.size == 0:
        return {"shape": list(a.shape)}
    return a.tolist()


def _from_json(value):
    if isinstance(value, dict):
        if set(value) == {"cell"}:
            return [_from_json(v) for v in value["cell"]]
        if set(value) == {"shape"}:
            return np.zeros(tuple(int(d) for d in value["shape"]))
        return {k: _from_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return np.asarray(value, dtype=float)
    return value


def save_link(link, path):
    """Writes the link dict to the JSON file `path`."""
    lines = ["  %s: %s" % (json.dumps(str(k)), json.dumps(_to_json(v))) for k, v in link.items()]
    with open(path, "w") as f:
        f.write("{\n" + ",\n".join(lines) + "\n}\n")


def load_link(path):
    """Reads a JSON link file: numbers stay numbers, lists become float NumPy
    arrays of the nesting's shape, {"cell": [...]} lists of arrays."""
    with open(path) as f:
        data = json.load(f)
    if not isinstance(data, dict):
        raise ValueError("%s: a link file holds one JSON object of fields" % path)
    return {k: _from_json(v) for k, v in data.items()}
