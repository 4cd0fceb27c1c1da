#!/usr/bin/env python3
"""Writes cp932-decode.txt: every one- and two-byte sequence that Python's
cp932 codec decodes to one character, as "BYTES CODEPOINT" in hex. The codec
test compares the program's converter with this independent table."""
import pathlib

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
lines = []
for b in range(0x100):
    try:
        lines.append("%02X %04X" % (b, ord(bytes([b]).decode("cp932"))))
    except UnicodeDecodeError:
        pass
for lead in LEADS:
    for trail in range(0x100):
        try:
            text = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            lines.append("%02X%02X %04X" % (lead, trail, ord(text)))
out = pathlib.Path(__file__).with_name("cp932-decode.txt")
out.write_text("\n".join(lines) + "\n")
