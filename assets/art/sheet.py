"""The contact sheet: every generated image with its name and index, on
a checkerboard (so transparency shows), for review."""
import math
import os

import cairo
import numpy as np
from PIL import Image

import style

CELL_W, CELL_H = 272, 152


def write(path, art_dir, entries):
    cols = 6
    rows = math.ceil(len(entries) / cols)
    surface, ctx = style.canvas(cols * CELL_W, rows * CELL_H)
    ctx.set_source_rgb(0.2, 0.2, 0.22)
    ctx.paint()
    tile, tctx = style.canvas(16, 16)
    tctx.set_source_rgb(0.7, 0.7, 0.7)
    tctx.paint()
    tctx.set_source_rgb(0.55, 0.55, 0.55)
    tctx.rectangle(0, 0, 8, 8)
    tctx.rectangle(8, 8, 8, 8)
    tctx.fill()
    checker = cairo.SurfacePattern(tile)
    checker.set_extend(cairo.EXTEND_REPEAT)
    for n, (kind, e) in enumerate(entries):
        x0, y0 = (n % cols) * CELL_W, (n // cols) * CELL_H
        ctx.set_source(checker)
        ctx.rectangle(x0, y0, CELL_W, CELL_H - 24)
        ctx.fill()
        image = np.array(Image.open(os.path.join(art_dir, e["file"])).convert("RGBA"))
        h, w = image.shape[:2]
        scale = min((CELL_W - 8) / w, (CELL_H - 32) / h, 4.0)
        picture = style.from_array(image)
        ctx.save()
        ctx.translate(x0 + 4, y0 + 4)
        ctx.scale(scale, scale)
        ctx.set_source_surface(picture, 0, 0)
        ctx.get_source().set_filter(cairo.FILTER_NEAREST if scale >= 2 else cairo.FILTER_GOOD)
        ctx.paint()
        ctx.restore()
        label = f"{'bg' if kind == 'background' else 'spr'} {e['index']}: {e['name']}"
        style.text(ctx, label, x0 + 4, y0 + CELL_H - 12, 12, (1, 1, 1), bold=False,
                   align=0, valign=0.5)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    # The sheet is opaque: its premultiplied BGRA bytes are the colours.
    surface.flush()
    h, stride = surface.get_height(), surface.get_stride()
    bgra = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, :cols * CELL_W * 4]
    rgb = bgra.reshape(h, cols * CELL_W, 4)[:, :, [2, 1, 0]]
    Image.fromarray(np.ascontiguousarray(rgb), "RGB").save(path, "PNG", compress_level=1)
