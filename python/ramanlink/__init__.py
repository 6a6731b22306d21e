"""ramanlink: the Raman link toolkit in Python.

A link is a plain dict whose keys are the parameter struct's field names and
whose values are numbers, lists or NumPy arrays of the same shapes as in
Octave.  The four modules are called through the toolkit's own host layer, so
every check and message is the modules' own:

    q = ramanlink.power_profiles(link)        # Quellor
    raman_ase, amp_ase = ramanlink.ase(q)     # Brenvik
    sci = ramanlink.sci(q)                    # Varnoth
    xci = ramanlink.xci(q)                    # Varnex
    r = ramanlink.evaluate(link)              # all four and the figures at the link end

A faulty link raises ValueError, a refused resource request MemoryError, a
fault of a module RuntimeError, each with the module's identifier in front.
"""

from ._version import __version__
from .figures_of_merit import evaluate, link_without_pumps
from .link_file import load_link, save_link
from .modules import ase, call, module_names, power_profiles, sci, xci
from .study import evaluate_many

__all__ = ["__version__", "power_profiles", "ase", "sci", "xci", "call", "module_names", "evaluate",
           "link_without_pumps", "load_link", "save_link", "evaluate_many"]
