#!/usr/bin/env python3
"""Writes a long coil as a dot file: a helix of 1,000 dots a turn, radius 5, rising 1
a turn, every dot of radius 0.2. The README's --simplify example converts it; the
benchmarks make the same bytes with bench/gen_dots N --coil.

Usage: examples/make-coil.py [DOTS] > coil.zrb   (DOTS: 1000000 unless given)
"""
import math
import sys


def main():
    usage = __doc__.strip().splitlines()[-1]
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and not sys.argv[1].isdigit()):
        sys.exit(usage)
    dots = int(sys.argv[1]) if len(sys.argv) == 2 else 1000000
    out = sys.stdout
    lines = []
    for i in range(dots):
        turns = i / 1000.0
        angle = 2.0 * math.pi * turns
        lines.append("%.4f %.4f %.4f 0.200\n" % (5.0 * math.cos(angle), turns,
                                                 5.0 * math.sin(angle)))
        if len(lines) == 10000:
            out.write("".join(lines))
            lines = []
    out.write("".join(lines))


main()
