#!/usr/bin/env python3
"""Prints every character the game can show: those of its content (scenes, templates, texts,
licences) and of the sources that hold texts (Scripts/, engine/), with printable ASCII and
Latin-1. The browser build cuts the Japanese font down to these (cmake/web_site.cmake), so the
page loads a few hundred kilobytes of it instead of six megabytes.

    python3 tools/web_glyphs.py ROOT > glyphs.txt
"""
import os
import sys
import unicodedata



def shown(c):
    """A character a text draws: printable, or a space wider than ASCII's (the Japanese texts'
    ideographic space, which Python does not count as printable)."""
    return ord(c) >= 0x20 and (c.isprintable() or unicodedata.category(c) == "Zs")


root = sys.argv[1] if len(sys.argv) > 1 else "."
chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
chars |= {"\u2026", "\ufffd"}
for top in ("content", "Scripts", "Scriptable Objects", "engine"):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in files:
            if not name.endswith((".json", ".txt", ".cpp", ".h", ".md")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as f:
                chars |= {c for c in f.read() if shown(c)}
sys.stdout.write("".join(sorted(chars)) + "\n")
