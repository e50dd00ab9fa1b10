#!/usr/bin/env python3
"""JSON trees for the reader and writer tests, and the check of what they wrote.

  trees.py generate SEED OUT   writes one generated tree to OUT: Unicode of
                               every plane, every control character, escapes,
                               25-digit numbers, 1e300, -0.0, empty containers
                               and 200 levels of nesting.
  trees.py compare SOURCE OUT  passes when `jq -S .` of both describes the same
                               tree: numbers inside the single-precision range
                               agree to 12 significant digits, larger ones
                               exactly, and OUT loads with strict json.loads.
  trees.py seeds FOLDER        writes small generated trees as fuzz seeds.

No U+0000 is generated: the reader ends a string there by design.
"""
import json
import math
import random
import subprocess
import sys

PLAIN_RANGE = 3.403e38
SMALLEST_PLAIN = 1.175e-38


def random_text(rng):
    pieces = []
    for _ in range(rng.randint(0, 12)):
        kind = rng.randrange(6)
        if kind == 0:
            pieces.append(chr(rng.randint(1, 0x1F)))  # every control character
        elif kind == 1:
            pieces.append(rng.choice('"\\/%\b\f\n\r\t'))
        elif kind == 2:
            pieces.append(chr(rng.randint(0x80, 0xD7FF)))
        elif kind == 3:
            plane = rng.randint(1, 16)  # astral planes, written as pairs
            pieces.append(chr(plane * 0x10000 + rng.randint(0, 0xFFFD)))
        elif kind == 4:
            pieces.append(chr(rng.randint(0xE000, 0xFFFD)))
        else:
            pieces.append(''.join(rng.choice('abc xyz019') for _ in range(rng.randint(1, 6))))
    return ''.join(pieces)


def random_number(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return int(''.join(rng.choice('0123456789') for _ in range(25)).lstrip('0') or '0')
    if kind == 1:
        return rng.choice([1e300, -1e300, -0.0, 0.0, 1.7976931348623157e308, 5e-324, 3.5e38, 1e-30])
    if kind == 2:
        return rng.randint(-10**12, 10**12)
    if kind == 3:
        return rng.uniform(-1e6, 1e6)
    if kind == 4:
        return rng.uniform(-1, 1) * 10 ** rng.randint(-30, 30)
    return rng.uniform(-1, 1) * 10 ** rng.randint(39, 307)


def random_tree(rng, depth=0, budget=None):
    budget = budget if budget is not None else [400]
    budget[0] -= 1
    kind = rng.randrange(7) if depth < 6 and budget[0] > 0 else rng.randrange(5)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return random_number(rng)
    if kind in (3, 4):
        return random_text(rng)
    if kind == 5:
        return [random_tree(rng, depth + 1, budget) for _ in range(rng.randint(0, 5))]
    return {random_text(rng): random_tree(rng, depth + 1, budget) for _ in range(rng.randint(0, 5))}


def nested(levels):
    """Arrays and objects, levels of them in all. jq counts an object as two
    levels of its limit of 256, so most of them are arrays."""
    tree = {"innermost": 1}
    for level in range(levels - 1):
        tree = {"level": tree} if level % 5 == 4 else [tree]
    return tree


def generate(seed):
    rng = random.Random(seed)
    return {
        "random": [random_tree(rng) for _ in range(20)],
        "empty": [[], {}, "", [[]], {"": {}}],
        "numbers": [1e300, -0.0, 12345678901234567890123456, 0.1, 1e-7],
        "deep": nested(200),
        "controls": ''.join(chr(c) for c in range(1, 0x20)),
    }


def jq_tree(path):
    text = subprocess.run(['jq', '-S', '.', path], check=True, capture_output=True).stdout
    return json.loads(text)


def same_number(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    a, b = float(a), float(b)
    if abs(a) > PLAIN_RANGE:
        return a == b
    if abs(a) < SMALLEST_PLAIN:
        return b == 0
    return b != 0 and math.isclose(a, b, rel_tol=5e-12)


def same_tree(a, b, where='$'):
    if isinstance(a, dict):
        if not isinstance(b, dict) or a.keys() != b.keys():
            return where
        for key in a:
            found = same_tree(a[key], b[key], where + '.' + repr(key))
            if found:
                return found
        return None
    if isinstance(a, list):
        if not isinstance(b, list) or len(a) != len(b):
            return where
        for i, (x, y) in enumerate(zip(a, b)):
            found = same_tree(x, y, f'{where}[{i}]')
            if found:
                return found
        return None
    if isinstance(a, (int, float)) and not isinstance(a, bool):
        return None if isinstance(b, (int, float)) and same_number(a, b) else where
    return None if a == b and type(a) is type(b) else where


def reject_constant(name):
    raise ValueError(f'not JSON: {name}')


def main():
    command = sys.argv[1]
    if command == 'generate':
        with open(sys.argv[3], 'w', encoding='utf-8') as out:
            json.dump(generate(int(sys.argv[2])), out, ensure_ascii=bool(int(sys.argv[2]) % 2), indent=1)
    elif command == 'compare':
        with open(sys.argv[3], 'rb') as written:
            json.loads(written.read().decode('utf-8'), parse_constant=reject_constant)
        difference = same_tree(jq_tree(sys.argv[2]), jq_tree(sys.argv[3]))
        if difference:
            sys.exit(f'trees differ at {difference}')
    elif command == 'seeds':
        for seed in range(8):
            rng = random.Random(seed)
            with open(f'{sys.argv[2]}/tree-{seed}.json', 'w', encoding='utf-8') as out:
                json.dump([random_tree(rng, budget=[30]) for _ in range(3)], out, ensure_ascii=bool(seed % 2))


if __name__ == '__main__':
    main()
