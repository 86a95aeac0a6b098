#!/usr/bin/env python3
"""Writes examples/neuron.swc: a made-up neuron grown from a fixed seed, so that the
example is the project's own: a three-point soma, an axon with two collaterals,
four basal dendrites and an apical dendrite with a tuft.

Usage: examples/make-neuron.py > examples/neuron.swc
"""
import math
import random

rng = random.Random(20261224)
lines = []


def add(kind, p, r, parent):
    lines.append((len(lines) + 1, kind, p, r, parent))
    return len(lines)


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def bend(d, amount):
    return unit([c + rng.uniform(-amount, amount) for c in d])


def turn(d, angle):
    """d turned by `angle` radians about a random axis across it."""
    a = unit([rng.gauss(0, 1) for _ in range(3)])
    dot = sum(x * y for x, y in zip(a, d))
    a = unit([x - dot * y for x, y in zip(a, d)])
    return unit([math.cos(angle) * x + math.sin(angle) * y for x, y in zip(d, a)])


def grow(kind, parent, p, d, r, steps, step, taper, depth, spread):
    """A branch of `steps` samples from sample `parent` at p, then two children."""
    for _ in range(steps):
        d = bend(d, 0.25)
        p = [a + step * b for a, b in zip(p, d)]
        r = max(0.25, r * taper)
        parent = add(kind, p, r, parent)
    if depth == 0:
        return
    for side in (1, -1):
        child = turn(d, spread * (0.8 + 0.4 * rng.random()))
        grow(kind, parent, p, child, r * 0.8, rng.randint(steps - 2, steps + 2),
             step, taper, depth - 1, spread)


soma = add(1, [0.0, 0.0, 0.0], 6.0, -1)
add(1, [0.0, -6.0, 0.0], 6.0, soma)
top = add(1, [0.0, 6.0, 0.0], 6.0, soma)

# The apical dendrite: a thick trunk upwards, obliques on the way, a tuft on top.
p, d, r, parent = [0.0, 6.0, 0.0], [0.0, 1.0, 0.0], 2.2, top
for i in range(24):
    d = bend(d, 0.08)
    p = [a + 4.0 * b for a, b in zip(p, d)]
    r = max(0.6, r * 0.975)
    parent = add(4, p, r, parent)
    if i in (6, 13, 19):
        grow(4, parent, p, turn(d, 1.1), r * 0.45, 7, 3.5, 0.96, 1, 0.6)
grow(4, parent, p, d, r * 0.8, 6, 3.5, 0.97, 3, 0.55)

# Four basal dendrites leaving the soma's lower half.
for k in range(4):
    a = 2 * math.pi * (k + rng.random() * 0.3) / 4
    d = unit([math.cos(a), -0.35, math.sin(a)])
    start = [6.0 * c for c in d]
    grow(3, soma, start, d, 1.4, 8, 3.5, 0.95, 2, 0.5)

# The axon: down from the soma, thinning, with two collaterals.
p, d, r, parent = [0.0, -6.0, 0.0], [0.5, -1.0, 0.3], 1.0, soma + 1
for i in range(26):
    d = bend(d, 0.12)
    p = [a + 4.5 * b for a, b in zip(p, d)]
    r = max(0.35, r * 0.98)
    parent = add(2, p, r, parent)
    if i in (8, 17):
        grow(2, parent, p, turn(d, 1.0), 0.5, 10, 4.0, 0.98, 0, 0.0)

print("# neuron.swc: a made-up neuron for zerb's examples, grown by examples/make-neuron.py.")
print("# A three-point soma (type 1), an axon with two collaterals (2), four basal")
print("# dendrites (3) and an apical dendrite (4); lengths and radii in micrometres.")
print("# convert with: zerb --swc --pov37 --standalone --color type -i examples/neuron.swc -o neuron.pov")
print("# id type x y z radius parent")
for i, kind, p, r, parent in lines:
    print("%d %d %.2f %.2f %.2f %.2f %d" % (i, kind, p[0], p[1], p[2], r, parent))
