#!/usr/bin/env python3
"""Writes the benchmark inputs: prose, one word a line, and one long line.

Usage: make_inputs.py DIR [SIZE]

Deterministic: only Random.random() is used, whose sequence for a given
integer seed Python keeps stable across versions; indices are derived from
it here rather than with randrange/choice, whose algorithms may change.
"""

import os
import random
import sys

WORDS = """
the of and to in a is that for it as was with be by on not he this are or
his from at which but have an they you were her she there one all we their
been has when who will more no if out so said what up its about into than
them can only other new some could time these two may then do first any my
now such like our over man me even most made after also did many before must
through back years where much your way well down should because each just
those people how too little state good very make world still own see men
work long get here between both life being under never day same another know
while last might us great old year off come since against go came I right used
take three place house morning evening weather report wind north south east
west sector river bridge road station train harbour ship convoy signal order
message attack defence supply fuel water bread letter office captain officer
general soldier company regiment field battery gun aircraft engine machine
rotor wheel key code cipher plain text number line page book paper pencil
table chair window door wall garden field forest hill mountain valley lake
coast island city town village street market church school hospital doctor
nurse mother father brother sister friend child family dinner breakfast
early late quiet loud quick slow strong weak bright dark cold warm heavy
light clear cloudy rain snow storm fog frost ice sun moon star sky
""".split()

END_MARKS = [(".", 0.80), ("?", 0.08), ("!", 0.05), (";", 0.07)]


class Source:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def below(self, n):
        return int(self.rng.random() * n)

    def chance(self, p):
        return self.rng.random() < p

    def pick_weighted(self, items):
        r = self.rng.random()
        for value, weight in items:
            if r < weight:
                return value
            r -= weight
        return items[-1][0]


def number(src):
    kind = src.below(4)
    if kind == 0:
        return str(1900 + src.below(60))
    if kind == 1:
        return "%d:%02d" % (src.below(24), src.below(60))
    return str(1 + src.below(500))


def sentence(src):
    n = 4 + src.below(14)
    words = []
    for i in range(n):
        if src.chance(0.04):
            w = number(src)
        else:
            w = WORDS[src.below(len(WORDS))]
            if i == 0:
                w = w.capitalize()
            elif src.chance(0.015):
                w = w.capitalize()  # names and places
            elif src.chance(0.005):
                w = w.upper()
        if i < n - 1 and src.chance(0.07):
            w += ","
        words.append(w)
    return words, src.pick_weighted(END_MARKS)


def prose_lines(src):
    """Endless lines of wrapped paragraphs, with a blank line between."""
    while True:
        width = 64 + src.below(17)
        line = []
        length = 0
        for _ in range(3 + src.below(8)):
            words, mark = sentence(src)
            words[-1] += mark
            for w in words:
                if line and length + 1 + len(w) > width:
                    yield " ".join(line)
                    line, length = [], 0
                length += len(w) + (1 if line else 0)
                line.append(w)
        if line:
            yield " ".join(line)
        yield ""


def write_lines(path, size, lines):
    """Whole lines, newline-terminated, until size bytes; the last line is
    cut to fit and keeps its newline."""
    chunks = []
    total = 0
    for line in lines:
        b = line.encode("ascii") + b"\n"
        if total + len(b) >= size:
            b = b[: size - total - 1] + b"\n"
            chunks.append(b)
            total += len(b)
            break
        chunks.append(b)
        total += len(b)
    with open(path + ".tmp", "wb") as f:
        f.write(b"".join(chunks))
    os.replace(path + ".tmp", path)


def words_only(src):
    for line in prose_lines(src):
        for w in line.split():
            yield w


def write_single_line(path, size, src):
    """Prose with its newlines turned into spaces, no final newline."""
    chunks = []
    total = 0
    for line in prose_lines(src):
        if not line:
            continue
        b = line.encode("ascii") + b" "
        if total + len(b) >= size:
            chunks.append(b[: size - total])
            break
        chunks.append(b)
        total += len(b)
    data = b"".join(chunks)
    assert len(data) == size and b"\n" not in data
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    out_dir = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 40_000_000
    os.makedirs(out_dir, exist_ok=True)
    write_lines(os.path.join(out_dir, "prose.txt"), size, prose_lines(Source(1)))
    write_lines(os.path.join(out_dir, "words.txt"), size, words_only(Source(2)))
    write_single_line(os.path.join(out_dir, "one_line.txt"), size, Source(3))


if __name__ == "__main__":
    main()
