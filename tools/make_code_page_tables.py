#!/usr/bin/env python3
"""Writes the code page tables that the program carries as C++ sources.

The mappings come from the system's iconv (glibc), asked one byte sequence or
one character at a time, so the tables say exactly what that converter says.
Run it only when a mapping is meant to change; the tests compare the committed
tables with independent oracle tables in tests/data.

    python3 tools/make_code_page_tables.py
"""
import ctypes
import ctypes.util
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
NO_MAPPING = 0xFFFF
TRAIL_BASE = 0x40
ROW_WIDTH = 0x100 - TRAIL_BASE

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [
    ctypes.POINTER(t) for t in (ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t)
]
libc.iconv_close.argtypes = [ctypes.c_void_p]


class Converter:
    """One iconv conversion; convert() gives the output bytes of one whole
    input, or None when the converter rejects any of it."""

    def __init__(self, to, source):
        self.cd = libc.iconv_open(to.encode(), source.encode())
        if self.cd is None or self.cd == ctypes.c_void_p(-1).value:
            raise SystemExit("iconv cannot convert %s to %s" % (source, to))

    def convert(self, data):
        libc.iconv(self.cd, None, None, None, None)
        in_buf = ctypes.create_string_buffer(data, len(data))
        out_buf = ctypes.create_string_buffer(16)
        in_ptr = ctypes.cast(in_buf, ctypes.c_char_p)
        out_ptr = ctypes.cast(out_buf, ctypes.c_char_p)
        in_left = ctypes.c_size_t(len(data))
        out_left = ctypes.c_size_t(16)
        result = libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                            ctypes.byref(out_ptr), ctypes.byref(out_left))
        if result == ctypes.c_size_t(-1).value or in_left.value != 0:
            return None
        return out_buf.raw[: 16 - out_left.value]

    def close(self):
        libc.iconv_close(self.cd)


def one_unit(utf16):
    """The UTF-16 unit of a conversion that gave exactly one, else None."""
    if utf16 is None or len(utf16) != 2:
        return None
    return int.from_bytes(utf16, "little")


def decoding(charset):
    """Single-byte units, and for each lead byte that has no single-byte
    meaning the row of units its trail bytes 0x40-0xFF give."""
    conv = Converter("UTF-16LE", charset)
    single = [NO_MAPPING] * 256
    for b in range(256):
        unit = one_unit(conv.convert(bytes([b])))
        if unit is not None:
            single[b] = unit
    if single[:0x80] != list(range(0x80)):
        raise SystemExit("%s does not map bytes 0x00-0x7F to ASCII" % charset)
    rows = {}
    for lead in range(0x80, 0x100):
        if single[lead] != NO_MAPPING:
            continue
        row = [NO_MAPPING] * ROW_WIDTH
        for trail in range(TRAIL_BASE, 0x100):
            unit = one_unit(conv.convert(bytes([lead, trail])))
            if unit is not None:
                row[trail - TRAIL_BASE] = unit
        if any(unit != NO_MAPPING for unit in row):
            rows[lead] = row
    conv.close()
    return single, rows


def encoding(charset):
    """The bytes (one, or two as lead << 8 | trail) of every BMP character
    outside the surrogates, in pages of 256 code points; only pages that
    hold a mapping are kept."""
    conv = Converter(charset, "UTF-16LE")
    pages = {}
    for cp in range(0x10000):
        if 0xD800 <= cp < 0xE000:
            continue
        out = conv.convert(cp.to_bytes(2, "little"))
        if out is None or len(out) not in (1, 2):
            continue
        pages.setdefault(cp >> 8, [NO_MAPPING] * 256)[cp & 0xFF] = int.from_bytes(out, "big")
    conv.close()
    return pages


def numbers(values, per_line=12):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join("0x%04X" % v for v in values[i : i + per_line]) + ",")
    return "\n".join(lines)


def index_of(keys, per_line=16):
    """For each of 256 keys its position among the kept ones, or -1."""
    index = [-1] * 256
    for position, key in enumerate(sorted(keys)):
        index[key] = position
    lines = []
    for i in range(0, 256, per_line):
        lines.append("    " + ", ".join("%d" % v for v in index[i : i + per_line]) + ",")
    return "\n".join(lines)


def decoding_source(name, charset):
    single, rows = decoding(charset)
    flat = [unit for lead in sorted(rows) for unit in rows[lead]]
    return f"""
const std::uint16_t {name}Single[256] = {{
{numbers(single)}
}};

const std::int16_t {name}LeadRow[256] = {{
{index_of(rows)}
}};

const std::uint16_t {name}Rows[{len(rows)} * rowWidth] = {{
{numbers(flat)}
}};

}} // namespace

const DecodingTable {name}Decoding{{{name}Single, {name}LeadRow, {name}Rows}};
"""


def encoding_source(name, charset):
    pages = encoding(charset)
    flat = [unit for page in sorted(pages) for unit in pages[page]]
    return f"""
namespace {{

const std::int16_t {name}PageIndex[256] = {{
{index_of(pages)}
}};

const std::uint16_t {name}Pages[{len(pages)} * 256] = {{
{numbers(flat)}
}};

}} // namespace

const EncodingTable {name}Encoding{{{name}PageIndex, {name}Pages}};
"""


def write(name, charset, with_encoding):
    text = f"""// Generated by tools/make_code_page_tables.py from the {charset} converter of
// glibc iconv. Do not edit; run the generator instead.
// clang-format off
#include "songdata/text/code_page_tables.h"

namespace codePage {{
namespace {{
{decoding_source(name, charset)}"""
    if with_encoding:
        text += encoding_source(name, charset)
    text += "\n} // namespace codePage\n"
    (ROOT / "songdata" / f"{name}_tables.cpp").write_text(text)


write("cp932", "CP932", with_encoding=True)
# Korean and Simplified Chinese titles are only ever shown, never written.
write("cp949", "CP949", with_encoding=False)
write("gbk", "GBK", with_encoding=False)
