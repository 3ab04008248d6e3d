#!/usr/bin/env python3
"""The workloads of bench/shapes.sh: a text and a dictionary per shape,
the same bytes on every run (a fixed seed), both with CR LF breaks.

    make_shapes.py SHAPE TEXT DICTIONARY [BYTES] [KEYS]

SHAPE is one of
  shorthand     1,000 ^codes whose phrases hold other codes (two and three
                deep), English-like lines with one to four codes each
  steno         50,000 chords of 2-6 letters to words (the words hold other
                chords), a text of chords and spaces
  prefix        keys "a" x KEYS down to "a", to "[n]", on runs of a and A
  translit      a Cyrillic-to-Latin table on Cyrillic text, in UTF-8 (every
                letter is a key: nearly every character is replaced)
  kana          932: kanji to kana readings to ASCII, so the output grows
                33-fold; prints the number of replacements the conversion
                makes
BYTES is the text's size (each shape has its own default); KEYS the prefix
keys' count (100).
"""

import random
import sys

CRLF = b"\r\n"


def english_words(rng, count):
    """A vocabulary of pronounceable words, the common ones short."""
    onsets = ["", "b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t", "w",
              "th", "st", "pr", "ch", "sh", "tr", "gr", "br", "pl"]
    vowels = ["a", "e", "i", "o", "u", "ea", "ou", "ai", "ee", "oo"]
    codas = ["", "", "n", "r", "s", "t", "d", "l", "ng", "st", "nd", "ck"]
    words = set()
    while len(words) < count:
        syllables = rng.choice([1, 1, 1, 2, 2, 2, 3, 3, 4])
        words.add("".join(rng.choice(onsets) + rng.choice(vowels) + rng.choice(codas)
                          for _ in range(syllables)))
    # Short words first: picked with a Zipf-like weight below.
    return sorted(words, key=lambda w: (len(w), w))


def zipf_picker(rng, items):
    weights = [1.0 / (rank + 1) for rank in range(len(items))]
    return lambda k=1: rng.choices(items, weights=weights, k=k)


def lines_up_to(size, make_line):
    out, total = [], 0
    while total < size:
        line = make_line()
        out.append(line)
        total += len(line) + 2
    return CRLF.join(out) + CRLF


def dictionary(entries):
    return b"".join(key + b" - " + value + CRLF for key, value in entries)


def unique_letters(rng, count, lengths):
    seen = set()
    while len(seen) < count:
        seen.add("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.choice(lengths))))
    return sorted(seen, key=lambda s: rng.random())


def shorthand(rng, size):
    words = english_words(rng, 5000)
    pick = zipf_picker(rng, words)
    codes = ["^" + c for c in unique_letters(rng, 1000, [2, 3, 3, 4, 4, 5])]
    top, middle, leaf = codes[:400], codes[400:750], codes[750:]

    def phrase(count, inner):
        parts = pick(count)
        for code in inner:
            parts.insert(rng.randrange(len(parts) + 1), code)
        return " ".join(parts)

    entries = []
    for code in top:  # three deep through a middle code, or two through a leaf
        inner = [rng.choice(middle)] if rng.random() < 0.7 else [rng.choice(leaf)]
        if rng.random() < 0.3:
            inner.append(rng.choice(leaf))
        entries.append((code, phrase(rng.randint(2, 6), inner)))
    for code in middle:
        entries.append((code, phrase(rng.randint(2, 5), [rng.choice(leaf)])))
    for code in leaf:
        entries.append((code, phrase(rng.randint(1, 4), [])))

    def line():
        parts = pick(rng.randint(8, 20))
        for _ in range(rng.randint(1, 4)):
            code = rng.choice(codes)
            if rng.random() < 0.1:
                code = code[0] + code[1].upper() + code[2:]
            parts.insert(rng.randrange(len(parts) + 1), code)
        return " ".join(parts).encode()

    return lines_up_to(size, line), dictionary((k.encode(), v.encode()) for k, v in entries)


def steno(rng, size):
    # Chords are strokes of the steno keys with the hyphen that parts the
    # hands ("ST-PB", "-G", "KWR-"); a word holds a chord of a later entry now
    # and then, which the later entry turns into its own word.
    keys = "STKPWHRAO*EUFBLGDZ"
    chords = set()
    while len(chords) < 50000:
        length = rng.randint(2, 6)
        stroke = [rng.choice(keys) for _ in range(length - 1)]
        stroke.insert(rng.randrange(length), "-")
        chords.add("".join(stroke))
    chords = sorted(chords, key=lambda c: rng.random())
    words = english_words(rng, 60000)
    tiers = [chords[:20000], chords[20000:35000], chords[35000:]]
    entries = []
    for tier, members in enumerate(tiers):
        for chord in members:
            word = rng.choice(words)
            if tier + 1 < len(tiers) and rng.random() < 0.3:
                word = rng.choice(["", "re", "un"]) + rng.choice(tiers[tier + 1]).lower() + \
                    rng.choice(["", "s", "ing"])
                word = word.upper() if rng.random() < 0.5 else word
            entries.append((chord.encode(), word.encode()))

    def line():
        return " ".join(rng.choice(chords) for _ in range(rng.randint(10, 20))).encode()

    return lines_up_to(size, line), dictionary(entries)


def prefix(rng, size, keys):
    entries = [(b"a" * n, b"[%d]" % n) for n in range(keys, 0, -1)]

    def run():
        return "".join(rng.choice("aA") for _ in range(rng.randint(1, 2 * keys + 50)))

    def line():
        return " ".join(run() for _ in range(rng.randint(1, 4))).encode()

    return lines_up_to(size, line), dictionary(entries)


CYRILLIC = list(zip(
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
    ["a", "b", "v", "g", "d", "e", "yo", "zh", "z", "i", "j", "k", "l", "m", "n", "o", "p",
     "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "\"", "y", "'", "eh", "yu", "ya"]))


def translit(rng, size):
    letters = [c for c, _ in CYRILLIC]
    common = "оеаинтсрвлкмдпуяыьзбгчйхжшюцщэфъё"  # by frequency
    weights = [len(common) - common.index(c) for c in letters]

    def word():
        w = "".join(rng.choices(letters, weights=weights, k=rng.randint(2, 10)))
        return w.capitalize() if rng.random() < 0.2 else w

    def line():
        return (" ".join(word() for _ in range(rng.randint(6, 14))) + ".").encode()

    entries = [(c.encode(), latin.encode()) for c, latin in CYRILLIC]
    return lines_up_to(size, line), dictionary(entries)


def cp932(low, high, skip=()):
    out = []
    for code in range(low, high + 1):
        if code in skip or (code & 0xFF) == 0x7F:
            continue
        raw = bytes([code >> 8, code & 0xFF])
        try:
            raw.decode("cp932")
        except UnicodeDecodeError:
            continue
        out.append(raw)
    return out


def kana(rng, size):
    hiragana = cp932(0x829F, 0x82F1)
    katakana = cp932(0x8340, 0x8396)
    kanji = [k for k in cp932(0x889F, 0x9872) if k[1] >= 0x40][:3000]
    kanji = rng.sample(kanji, 300)
    readings = {k: b"".join(rng.choice(hiragana) for _ in range(rng.randint(5, 7))) for k in kanji}
    # Each kana becomes twelve ASCII bytes: the output grows about 33-fold.
    spelled = {c: b"<%s-%08d>" % ((b"h" if c in hiragana else b"k"), i)
               for i, c in enumerate(hiragana + katakana)}
    entries = [(k, readings[k]) for k in kanji] + list(spelled.items())
    replacements = 0

    def line():
        nonlocal replacements
        chars = []
        for _ in range(40):
            if rng.random() < 0.92:
                k = rng.choice(kanji)
                replacements += 1 + len(readings[k]) // 2
                chars.append(k)
            else:
                chars.append(rng.choice(katakana))
                replacements += 1
        return b"".join(chars)

    text = lines_up_to(size, line)
    print(replacements)
    return text, dictionary(entries)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    shape, text_name, dic_name = sys.argv[1:4]
    size = int(sys.argv[4]) if len(sys.argv) > 4 else None
    keys = int(sys.argv[5]) if len(sys.argv) > 5 else 100
    rng = random.Random(20270104)
    makers = {
        "shorthand": lambda: shorthand(rng, size or 2_000_000),
        "steno": lambda: steno(rng, size or 10_000_000),
        "prefix": lambda: prefix(rng, size or 10_000_000, keys),
        "translit": lambda: translit(rng, size or 10_000_000),
        "kana": lambda: kana(rng, size or 345_000),
    }
    if shape not in makers:
        sys.exit(__doc__)
    text, dic = makers[shape]()
    with open(text_name, "wb") as out:
        out.write(text)
    with open(dic_name, "wb") as out:
        out.write(dic)


if __name__ == "__main__":
    main()
