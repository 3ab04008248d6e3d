#!/usr/bin/env python3
"""Writes random conversion cases for comparing two builds of qem2txt-cli.

  random_cases.py OUT-DIR CODE-PAGE SETS FILES-PER-SET SEED

OUT-DIR/setNN/dic.txt is a dictionary and OUT-DIR/setNN/in/*.qem its inputs.
The bytes favour what the conversion treats specially: letters of both cases
(ASCII and the code page's own), the separator, every kind of line break,
NUL, lead bytes of double-byte code pages with good and bad trail bytes.
"""
import os
import random
import sys

LETTERS = {
    "1252": [b"a", b"A", b"b", b"B", b"\xe0", b"\xc0", b"\xff", b"\x9f", b"\xdf", b"\xb5"],
    "1251": [b"a", b"A", b"\xe0", b"\xc0", b"\xff", b"\xdf", b"\xb8", b"\xa8", b"\x90", b"\x80"],
    "932": [b"a", b"A", b"\x82\x81", b"\x82\x60", b"\x83\xbf", b"\x83\x9f", b"\x84\x70",
            b"\x84\x40", b"\xb1", b"\x82", b"\x81\x20", b"\x82a"],
    "utf-8": [b"a", b"A", b"\xc3\xa9", b"\xc3\x89", b"\xd0\xb0", b"\xd0\x90", b"\xc3\x9f",
              b"\xff", b"\xc3", b"\xe2\x82"],
}
BREAKS = [b"\r\n", b"\r", b"\n", b"\n\r"]
OTHERS = [b" ", b"-", b" - ", b"x", b"1", b".", b"^", b"\t"]


def piece(rng, letters, size):
    out = b""
    for _ in range(size):
        roll = rng.random()
        out += rng.choice(letters) if roll < 0.7 else rng.choice(OTHERS)
    return out


def dictionary(rng, letters):
    lines = []
    for _ in range(rng.randint(0, 8)):
        roll = rng.random()
        if roll < 0.75:
            lines.append(piece(rng, letters, rng.randint(1, 3)) + b" - " +
                         piece(rng, letters, rng.randint(0, 4)))
        elif roll < 0.85:
            lines.append(piece(rng, letters, rng.randint(0, 4)))  # no separator
        elif roll < 0.92:
            lines.append(b"")
        else:
            lines.append(b" - " + piece(rng, letters, 2))  # empty key
    return b"".join(line + rng.choice(BREAKS[:3]) for line in lines)


def source(rng, letters):
    out = b""
    for _ in range(rng.randint(0, 12)):
        out += piece(rng, letters, rng.randint(0, 20))
        if rng.random() < 0.03:
            out += b"\0"
        out += rng.choice(BREAKS)
    if rng.random() < 0.5:
        out += piece(rng, letters, rng.randint(1, 10))  # a last line without a break
    return out


def main():
    out_dir, code_page, sets, files, seed = sys.argv[1:6]
    rng = random.Random(f"{code_page}-{seed}")
    letters = LETTERS[code_page]
    for s in range(int(sets)):
        folder = os.path.join(out_dir, f"set{s:02d}")
        os.makedirs(os.path.join(folder, "in"), exist_ok=True)
        with open(os.path.join(folder, "dic.txt"), "wb") as f:
            f.write(dictionary(rng, letters))
        for n in range(int(files)):
            with open(os.path.join(folder, "in", f"case{n:02d}.qem"), "wb") as f:
                f.write(source(rng, letters))


if __name__ == "__main__":
    main()
