#!/usr/bin/env python3
"""Converts a PSF console font into the editable glyph text data/font/8x16-base.txt.

Run once by hand; the result is kept in the tree and the build never reads the PSF file.
Source used: /usr/share/consolefonts/Uni2-VGA16.psf.gz from Debian's console-setup-linux
(font u_vga16, Copyright 2000, 2001 Dmitry Bolkhovityanov, MIT-style licence; see
data/font/README.md). Code points 0x00-0xFF follow code page 437. Glyphs are shifted to the
left edge of their cell and carry their advance width.
"""
import gzip
import struct
import sys

CP437_LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437(code):
    if code < 32:
        return ord(CP437_LOW[code])
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def load_psf(path):
    data = gzip.open(path).read()
    if data[:2] == b"\x36\x04":
        return load_psf1(data)
    if data[:4] != b"\x72\xb5\x4a\x86":
        sys.exit("not a PSF font: " + path)
    _, _, header_size, flags, count, char_size, height, width = struct.unpack("<8I", data[:32])
    glyphs = [data[header_size + i * char_size:header_size + (i + 1) * char_size] for i in range(count)]
    umap = {}
    if flags & 1:
        table = data[header_size + count * char_size:]
        pos = 0
        for i in range(count):
            end = table.index(b"\xff", pos)
            for ch in table[pos:end].split(b"\xfe")[0].decode("utf-8"):
                umap.setdefault(ord(ch), i)
            pos = end + 1
    return width, height, glyphs, umap


def load_psf1(data):
    mode, char_size = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * char_size:4 + (i + 1) * char_size] for i in range(count)]
    umap = {}
    if mode & 2:
        table = data[4 + count * char_size:]
        pos = 0
        for i in range(count):
            in_sequence = False
            while True:
                u = struct.unpack("<H", table[pos:pos + 2])[0]
                pos += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:
                    in_sequence = True
                if not in_sequence:
                    umap.setdefault(u, i)
    return 8, char_size, glyphs, umap


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/consolefonts/Uni2-VGA16.psf.gz"
    out = sys.argv[2] if len(sys.argv) > 2 else "data/font/8x16-base.txt"
    width, height, glyphs, umap = load_psf(src)
    assert width == 8 and height == 16
    lines = ["; 8x16 screen font, code page 437 order. Converted from Uni2-VGA16 (console-setup,",
             "; u_vga16 by Dmitry Bolkhovityanov, MIT-style licence: see README.md).",
             "; One glyph: a line '0xHH' (optionally 'advance N'), then 16 rows of 8 columns,",
             "; X = ink, . = paper, glyph at the left edge. Codes missing here are drawn in",
             "; 8x16-own.txt."]
    for code in range(256):
        index = umap.get(cp437(code))
        if code == 0 or index is None:
            continue
        rows = [glyphs[index][r] for r in range(16)]
        ink = 0
        for r in rows:
            ink |= r
        if ink == 0:
            shift, advance = 0, 4
        else:
            left = next(c for c in range(8) if ink & (0x80 >> c))
            right = max(c for c in range(8) if ink & (0x80 >> c))
            shift, advance = left, right - left + 1
        lines.append("0x%02X advance %d" % (code, advance))
        for r in rows:
            bits = (r << shift) & 0xFF
            lines.append("".join("X" if bits & (0x80 >> c) else "." for c in range(8)))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
