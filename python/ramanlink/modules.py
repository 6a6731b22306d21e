"""The four modules, each one call of its entry point."""

from . import _ramanlink


def call(module, link, nargout=1):
    """Any module of this build by name ("Quellor", "Brenvik", "Varnoth",
    "Varnex", see module_names()): the list of its first `nargout` outputs,
    exactly as the module returns them.  For outputs the calls below do not
    name; asking for more outputs than a module has raises its own error."""
    return _ramanlink.call(module, link, nargout)


def module_names():
    """The modules this build holds."""
    return _ramanlink.modules()


def power_profiles(link):
    """Quellor: the link with `SPPs_z` (one (Nz x (Ns+Np+1)) array per span,
    the last column z in m) and `fitting_coeffi` (Nspan x Ns x 10) added.
    Returns a new dict; every field comes back as the module holds it
    (1x1 numbers as float, other arrays at least 2-D, cells as lists)."""
    return _ramanlink.call("Quellor", link, 1)[0]


def ase(link):
    """Brenvik: (raman_ase, amp_ase), each Nspan x Ns (W), accumulated over
    the spans, from the result of power_profiles."""
    raman_ase, amp_ase = _ramanlink.call("Brenvik", link, 2)
    return raman_ase, amp_ase


def sci(link, sci_link=False):
    """Varnoth: self-channel interference, Nspan x Ns (W), accumulated up to
    the end of each span with the whole link's coherent build-up; with
    sci_link=True also row s = the SCI at the end of the link of the first s
    spans, with that link's own build-up: (sci, sci_link)."""
    if sci_link:
        accumulated, shorter = _ramanlink.call("Varnoth", link, 2)
        return accumulated, shorter
    return _ramanlink.call("Varnoth", link, 1)[0]


def xci(link, per_span=False):
    """Varnex: cross-channel interference, Nspan x Ns (W), accumulated; with
    per_span=True also the contribution of each span: (xci, xci_per_span)."""
    if per_span:
        accumulated, each = _ramanlink.call("Varnex", link, 2)
        return accumulated, each
    return _ramanlink.call("Varnex", link, 1)[0]
