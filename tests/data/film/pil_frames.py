#!/usr/bin/python3
# Decodes a FLI/FLC film with Pillow and writes, for each frame, its pixels (width x height
# bytes) followed by its palette (768 bytes of 8-bit red, green, blue) to OUT.
import sys
from PIL import Image

film, out_path = sys.argv[1], sys.argv[2]
with Image.open(film) as im, open(out_path, "wb") as out:
    for frame in range(im.n_frames):
        im.seek(frame)
        im.load()
        out.write(im.tobytes())
        palette = bytes(im.getpalette()[:768])
        out.write(palette + bytes(768 - len(palette)))
