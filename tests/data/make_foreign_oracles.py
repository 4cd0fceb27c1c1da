#!/usr/bin/env python3
"""Writes cp949-decode.txt and gbk-decode.txt: every byte and byte pair that
Python's cp949 and gbk codecs decode to one character, as "BYTES CODEPOINT"
in hex. The tests compare the program's built-in tables with these
independent tables."""
import pathlib

for codec in ("cp949", "gbk"):
    lines = []
    for b in range(0x100):
        try:
            lines.append("%02X %04X" % (b, ord(bytes([b]).decode(codec))))
        except UnicodeDecodeError:
            pass
    for lead in range(0x81, 0xFF):
        for trail in range(0x100):
            try:
                text = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                lines.append("%02X%02X %04X" % (lead, trail, ord(text)))
    out = pathlib.Path(__file__).with_name(codec + "-decode.txt")
    out.write_text("\n".join(lines) + "\n")
