#!/usr/bin/env python3
"""Writes the three XML documents of the reader benchmark: element-heavy,
attribute-heavy and text-heavy, each of about the size asked for. The same
size always gives the same bytes.

usage: gen_xml.py FOLDER MEGABYTES"""
import os
import random
import sys

WORDS = ("norvane kit runtime driver kernel window button menu file folder text value "
         "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima "
         "mike november oscar papa quebec romeo sierra tango uniform victor whiskey "
         "x-ray yankee zulu the of and to in is it that for on with as was at by").split()


def words(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def element_heavy(rng, i):
    tags = "".join(f"<tag>{rng.choice(WORDS)}</tag>" for _ in range(rng.randint(1, 4)))
    return (f"  <book><id>{i}</id><title>{words(rng, 3)}</title>"
            f"<author><first>{rng.choice(WORDS)}</first><last>{rng.choice(WORDS)}</last></author>"
            f"<year>{rng.randint(1900, 2025)}</year><tags>{tags}</tags>"
            f"<price>{rng.randint(1, 99)}.{rng.randint(0, 99):02d}</price><stock/></book>\n")


def attribute_heavy(rng, i):
    return (f'  <row id="{i}" name="{words(rng, 2)}" city="{rng.choice(WORDS)}" '
            f'lat="{rng.uniform(-90, 90):.5f}" lon="{rng.uniform(-180, 180):.5f}" '
            f'kind="{rng.choice(WORDS)}" flags="{rng.randint(0, 65535):#06x}" '
            f'created="20{rng.randint(10, 25)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}" '
            f"score='{rng.randint(0, 1000)}' owner=\"{rng.choice(WORDS)}\"/>\n")


def text_heavy(rng, i):
    paras = []
    for _ in range(rng.randint(2, 5)):
        text = words(rng, rng.randint(60, 300)).replace(" the ", " the &amp; ", 1)
        if rng.random() < 0.3:
            k = text.find(" ", len(text) // 2)
            text = text[:k] + f" <b>{words(rng, 2)}</b>" + text[k:]
        paras.append(f"    <p>{text}.</p>\n")
    return f'  <article id="{i}">\n    <title>{words(rng, 5)}</title>\n{"".join(paras)}  </article>\n'


KINDS = {"element-heavy": ("library", element_heavy),
         "attribute-heavy": ("dataset", attribute_heavy),
         "text-heavy": ("articles", text_heavy)}


def write(folder, megabytes):
    """Writes the documents (unless already there) and returns their paths."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for kind, (root, make) in KINDS.items():
        path = os.path.join(folder, f"{kind}.{megabytes}MB.xml")
        paths.append(path)
        if os.path.exists(path):
            continue
        rng = random.Random(f"{kind}-{megabytes}")
        target = megabytes * 1000000
        parts = ['<?xml version="1.0" encoding="UTF-8"?>\n', f"<!-- benchmark document: {kind} -->\n", f"<{root}>\n"]
        size, i = sum(map(len, parts)), 0
        while size < target:
            part = make(rng, i)
            parts.append(part)
            size += len(part)
            i += 1
        parts.append(f"</{root}>\n")
        with open(path + ".tmp", "w") as f:
            f.write("".join(parts))
        os.replace(path + ".tmp", path)
    return paths


if __name__ == "__main__":
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.exit(__doc__)
    for p in write(sys.argv[1], int(sys.argv[2])):
        print(p)
