"""Many links on a Dask cluster: ramanlink.evaluate_many."""

import os
import sys
import time

from . import figures_of_merit


def _evaluate_in_worker(link, onoff_gain, keep_profiles):
    # One link per worker thread: the workers themselves are the parallelism.
    single = dict(link)
    single["num_threads"] = 1
    try:
        return figures_of_merit.evaluate(single, onoff_gain=onoff_gain, keep_profiles=keep_profiles)
    except Exception as e:  # the study goes on; the error takes the link's place
        return e


class _Progress:
    """links done / total and the rate: one line redrawn in place on a
    terminal, a new line every tenth of the study elsewhere (log files)."""

    def __init__(self, total, stream, width=30):
        self.total, self.stream, self.width = total, stream, width
        self.start = time.perf_counter()
        self.done = 0
        self.live = stream is not None and getattr(stream, "isatty", lambda: False)()
        self.shown = -1

    def advance(self):
        self.done += 1
        self.draw()

    def draw(self):
        if self.stream is None:
            return
        tenth = self.done * 10 // self.total if self.total else 10
        if not self.live and tenth == self.shown:
            return
        self.shown = tenth
        elapsed = time.perf_counter() - self.start
        filled = self.width * self.done // self.total if self.total else self.width
        rate = self.done / elapsed if elapsed > 0 else 0.0
        line = "[%s%s] %d/%d links, %.2f links/s" % ("#" * filled, "." * (self.width - filled), self.done,
                                                     self.total, rate)
        if self.live:
            self.stream.write("\r" + line + ("\n" if self.done == self.total else ""))
        else:
            self.stream.write(line + "\n")
        self.stream.flush()


def _package_parent():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def local_cluster(n_workers=None):
    """A LocalCluster of single-threaded worker processes on this machine,
    with this package importable in every worker."""
    import logging

    from dask.distributed import LocalCluster

    path = os.environ.get("PYTHONPATH", "")
    parent = _package_parent()
    if parent not in path.split(os.pathsep):
        path = parent + (os.pathsep + path if path else "")
    return LocalCluster(n_workers=n_workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                        dashboard_address=None, silence_logs=logging.ERROR, env={"PYTHONPATH": path})


def evaluate_many(links, client=None, n_workers=None, onoff_gain=True, keep_profiles=False,
                  progress=sys.stderr):
    """Evaluates every link of `links` (see ramanlink.evaluate) on a Dask
    cluster and returns the results in input order.  A link that fails
    returns its exception (ValueError, MemoryError, ...) in its place.

    client      a dask.distributed.Client; None starts a LocalCluster of
                n_workers worker processes (default: one per CPU) for this
                call only
    onoff_gain  also the on-off gain (a second power-profile call per link)
    keep_profiles  also return each link's power profiles (field 'q'); off by
                default, as they are large to send back
    progress    stream for the progress bar, None for none
    Each link runs with num_threads = 1 inside its worker."""
    from dask.distributed import Client, as_completed

    links = list(links)
    own = None
    if client is None:
        cluster = local_cluster(n_workers)
        own = (Client(cluster), cluster)
        client = own[0]
    try:
        bar = _Progress(len(links), progress)
        bar.draw()
        futures = [client.submit(_evaluate_in_worker, link, onoff_gain, keep_profiles, pure=False)
                   for link in links]
        for _ in as_completed(futures):
            bar.advance()
        # A task that died with its worker still returns its error in place.
        return [f.result() if f.status == "finished" else f.exception() for f in futures]
    finally:
        if own is not None:
            own[0].close()
            own[1].close()
