"""Command line:  python3 -m ramanlink evaluate LINK.json [--figures DIR]

Evaluates the link of a JSON link file and prints the report of the Octave
example (examples/example_link.m); with --figures also writes its four
figures into DIR."""

import argparse
import sys
import time

from . import figures_of_merit, link_file, report


def _evaluate(args):
    t_start = time.perf_counter()
    try:
        link = link_file.load_link(args.link)
    except (OSError, ValueError) as e:
        print("ramanlink: cannot read %s: %s" % (args.link, e), file=sys.stderr)
        return 1
    say = lambda text: (sys.stdout.write(text), sys.stdout.flush())
    try:
        say(report.link_summary(link))
        r = figures_of_merit.evaluate(link, report=say)
    except (ValueError, MemoryError, RuntimeError, KeyError, TypeError) as e:
        print("\nramanlink: %s" % e, file=sys.stderr)
        return 1
    say(report.table(link, r))
    say(report.span_table(link, r, args.required_gsnr))
    files = []
    if args.figures:
        from . import figures
        files = figures.write_link_figures(link, r, args.figures, args.required_gsnr)
    say(report.summary(r, time.perf_counter() - t_start))
    if files:
        say("Figures written to %s:\n" % args.figures + "".join("  %s\n" % f for f in files))
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m ramanlink", description="The Raman link toolkit.")
    commands = parser.add_subparsers(dest="command", required=True)
    ev = commands.add_parser("evaluate", help="evaluate a JSON link file and print the per-channel table")
    ev.add_argument("link", help="JSON link file (see ramanlink.load_link)")
    ev.add_argument("--figures", metavar="DIR", help="write the four PNG figures into DIR")
    ev.add_argument("--required-gsnr", metavar="DB", type=float, default=report.REQUIRED_GSNR_DB,
                    help="required GSNR for the reach (default %g dB)" % report.REQUIRED_GSNR_DB)
    args = parser.parse_args(argv)
    return _evaluate(args)


if __name__ == "__main__":
    sys.exit(main())
