#!/usr/bin/python3
"""PDF functions of every type, made and read back with pikepdf.

  functions.py make FILE   writes FILE: a one-page document whose catalog
                           lists the functions under /Fixtures (indirect
                           objects, some with direct components);
  functions.py read FILE   prints, for each entry of /Fixtures of FILE,
                           what a reader of the function has to answer,
                           defaults filled in as the file format gives them;
  functions.py keys FILE   prints, for the same functions, which of the
                           optional entries Encode, Decode, Order, C0 and C1
                           each one has.

One line per function, components indented below their stitching function
or array:
  type T in M out N domain ... range ...|- <type's values>
    0: size ... bits B order O encode ... decode ... samples HEX
    2: c0 ... c1 ... n EXPONENT
    3: bounds ... encode ...
    4: program HEX
  array: the number of members
Numbers are printed as %.17g; "range -" stands for no Range entry (or an
empty one).

Needs python3-pikepdf (Debian).
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name


def number(value):
    return '%.17g' % float(value)


def numbers(values):
    return ' '.join(number(v) for v in values)


def sampled(pdf, domain, range_, size, bits, data, **extra):
    entries = dict(FunctionType=0, Domain=domain, Range=range_, Size=size, BitsPerSample=bits)
    entries.update(extra)
    stream = pikepdf.Stream(pdf, bytes(data))
    for key, value in entries.items():
        stream[Name('/' + key)] = value
    return pdf.make_indirect(stream)


def samples(count, bits):
    """count samples of bits each, packed from the most significant bit."""
    value, total = 0, 0
    for i in range(count):
        value = (value << bits) | ((i * 0x9E3779B1 + 7) & ((1 << bits) - 1))
        total += bits
    total += (-total) % 8
    value <<= total - count * bits
    return value.to_bytes(total // 8, 'big')


def make(path):
    pdf = pikepdf.new()
    pdf.add_blank_page()
    fixtures = []
    for bits in (1, 2, 4, 8, 12, 16, 24, 32):
        fixtures.append(sampled(pdf, [0, 1], [0, 1, -1, 1], [7], bits, samples(14, bits)))
    fixtures.append(sampled(pdf, [0, 1, -2, 2], [0, 1], [3, 4], 16, samples(12, 16), Order=3,
                            Encode=[0, 2, 3, 0], Decode=[1, 0]))
    fixtures.append(sampled(pdf, [0, 1], [0, 1, 0, 1, 0, 1], [5], 8, samples(15, 8), Order=1))
    warm = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], Range=[0, 1, 0, 1, 0, 1],
                                        C0=[0, 0.2, 0.4], C1=[1, 0.5, 0], N=2.2))
    plain = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], N=1))
    fixtures += [warm, plain]
    inner = pdf.make_indirect(Dictionary(FunctionType=3, Domain=[0, 1], Bounds=[0.4],
                                         Functions=[plain, Dictionary(FunctionType=2, Domain=[0, 1],
                                                                      C0=[1], C1=[0], N=3)],
                                         Encode=[0, 1, 1, 0]))
    fixtures.append(inner)
    fixtures.append(pdf.make_indirect(Dictionary(FunctionType=3, Domain=[-1, 1], Range=[0, 1],
                                                 Bounds=[-0.5, 0.25], Functions=[inner, plain, inner],
                                                 Encode=[0, 1, 1, 0, 0.2, 0.8])))
    program = pikepdf.Stream(pdf, b'{ 2 copy add 2 div 3 1 roll mul sqrt }')
    program.FunctionType, program.Domain, program.Range = 4, [0, 1, 0, 1], [0, 1, 0, 1]
    fixtures.append(pdf.make_indirect(program))
    fixtures.append(pdf.make_indirect(Array([
        Dictionary(FunctionType=2, Domain=[0, 1], C0=[0.1], C1=[0.9], N=1),
        plain,
        Dictionary(FunctionType=2, Domain=[0, 1], Range=[0, 0.5], C0=[0], C1=[1], N=0.5)])))
    pdf.Root.Fixtures = Array(fixtures)
    pdf.save(path, static_id=True)


def pairs(function, key, default):
    values = function.get(Name('/' + key))
    return [float(v) for v in values] if values is not None else default


def describe(function, depth, out):
    indent = '  ' * depth
    if isinstance(function, Array):
        out.append('%sarray %d' % (indent, len(function)))
        for member in function:
            describe(member, depth + 1, out)
        return
    kind = int(function.FunctionType)
    domain = pairs(function, 'Domain', [])
    range_ = function.get(Name.Range)
    if range_ is not None and len(range_) == 0:
        range_ = None
    line = '%stype %d domain %s range %s' % (indent, kind, numbers(domain),
                                            numbers(range_) if range_ is not None else '-')
    if kind == 0:
        size = [int(v) for v in function.Size]
        outputs = len(range_) // 2
        encode = pairs(function, 'Encode', [v for s in size for v in (0, s - 1)])
        decode = pairs(function, 'Decode', [float(v) for v in range_])
        line += ' size %s bits %d order %d encode %s decode %s samples %s' % (
            ' '.join(str(s) for s in size), int(function.BitsPerSample), int(function.get(Name.Order, 1)),
            numbers(encode), numbers(decode[:2 * outputs]), function.read_bytes().hex())
    elif kind == 2:
        line += ' c0 %s c1 %s n %s' % (numbers(pairs(function, 'C0', [0.0])),
                                       numbers(pairs(function, 'C1', [1.0])), number(function.N))
    elif kind == 3:
        line += ' bounds %s encode %s' % (numbers(pairs(function, 'Bounds', [])),
                                          numbers(pairs(function, 'Encode', [])))
    elif kind == 4:
        line += ' program %s' % function.read_bytes().hex()
    out.append(line)
    if kind == 3:
        for member in function.Functions:
            describe(member, depth + 1, out)


OPTIONAL = ('Encode', 'Decode', 'Order', 'C0', 'C1')


def keys(function, depth, out):
    members = function if isinstance(function, Array) else function.get(Name.Functions, [])
    if not isinstance(function, Array):
        out.append('  ' * depth + ' '.join(k for k in OPTIONAL if Name('/' + k) in function))
    for member in members:
        keys(member, depth + 1, out)


def read(path, describe=describe):
    pdf = pikepdf.open(path)
    out = []
    for function in pdf.Root.Fixtures:
        describe(function, 0, out)
    print('\n'.join(out))


if __name__ == '__main__':
    {'make': make, 'read': read, 'keys': lambda path: read(path, keys)}[sys.argv[1]](sys.argv[2])
