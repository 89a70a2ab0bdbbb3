"""Drawing helpers shared by every family of the game's art.

Frames are drawn with Cairo (antialiased paths, gradients, text) into
ARGB32 surfaces, turned into straight-alpha RGBA arrays (NumPy) and written
as PNG by Pillow. Procedural texture comes from white noise low-passed in
the frequency domain: the result is periodic, so a texture made from it
tiles without seams. Every random source is seeded from the image's name,
so each build writes the same bytes.
"""
import io
import math
import zlib

import cairo
import numpy as np
from PIL import Image

OUTLINE = (0.07, 0.07, 0.09)
FONT = "DejaVu Sans"


def seed_of(*parts):
    """A stable seed from names and numbers (not Python's salted hash)."""
    return zlib.crc32("/".join(str(p) for p in parts).encode())


def rgb(colour, scale=1.0):
    """A palette colour [r, g, b] (0-255) as Cairo's 0-1 floats, scaled."""
    return tuple(max(0.0, min(1.0, c * scale / 255.0)) for c in colour[:3])


def canvas(w, h):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surface)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    return surface, ctx


def pixels(surface):
    """The surface as straight-alpha RGBA (h, w, 4) uint8."""
    surface.flush()
    h, w, stride = surface.get_height(), surface.get_width(), surface.get_stride()
    raw = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, :w * 4]
    bgra = raw.reshape(h, w, 4).astype(np.float64)
    alpha = bgra[:, :, 3:4]
    colour = np.where(alpha > 0, bgra[:, :, :3] * 255.0 / np.maximum(alpha, 1), 0)
    out = np.empty((h, w, 4), np.uint8)
    out[:, :, 0] = np.clip(np.rint(colour[:, :, 2]), 0, 255)
    out[:, :, 1] = np.clip(np.rint(colour[:, :, 1]), 0, 255)
    out[:, :, 2] = np.clip(np.rint(colour[:, :, 0]), 0, 255)
    out[:, :, 3] = bgra[:, :, 3]
    return out


def draw(w, h, paint):
    """Runs paint(ctx, w, h) on a clear canvas and returns its pixels."""
    surface, ctx = canvas(w, h)
    paint(ctx, w, h)
    return pixels(surface)


def from_array(rgba):
    """A Cairo surface holding an RGBA array (for drawing over a texture)."""
    h, w = rgba.shape[:2]
    a = rgba[:, :, 3:4].astype(np.float64) / 255.0
    pre = np.rint(rgba[:, :, :3] * a).astype(np.uint8)
    bgra = np.dstack([pre[:, :, 2], pre[:, :, 1], pre[:, :, 0], rgba[:, :, 3]])
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = surface.get_stride()
    buf = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)
    buf[:, :w * 4] = bgra.reshape(h, w * 4)
    surface.mark_dirty()
    return surface


def over(rgba, paint):
    """Draws paint(ctx, w, h) over an RGBA array and returns the result."""
    surface = from_array(rgba)
    ctx = cairo.Context(surface)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    paint(ctx, surface.get_width(), surface.get_height())
    return pixels(surface)


def png_bytes(rgba):
    out = io.BytesIO()
    Image.fromarray(rgba, "RGBA").save(out, "PNG", compress_level=9)
    return out.getvalue()


def strip(frames):
    return np.concatenate(frames, axis=1)


# --- noise ---------------------------------------------------------------

def noise(w, h, seed, scale=8.0, octaves=3):
    """Tileable noise in about [-1, 1]: white noise whose spectrum keeps
    features near `scale` pixels, summed over octaves."""
    rng = np.random.default_rng(seed)
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.fftfreq(w)[None, :]
    radius = np.sqrt(fx * fx + fy * fy)
    total = np.zeros((h, w))
    amp = 1.0
    for octave in range(octaves):
        white = rng.standard_normal((h, w))
        cutoff = 1.0 / max(1.0, scale / (2 ** octave))
        gain = np.exp(-(radius / cutoff) ** 2 * 2.0)
        layer = np.real(np.fft.ifft2(np.fft.fft2(white) * gain))
        layer /= max(1e-9, np.abs(layer).max())
        total += amp * layer
        amp *= 0.5
    return total / max(1e-9, np.abs(total).max())


def texture(w, h, colour, seed, amount=0.12, scale=8.0, octaves=3, light=None):
    """An opaque tileable texture of the colour: its brightness varies with
    noise (and an optional light map, 1 = unchanged) while every texel keeps
    the colour's hue, so lighting and tests see one hue family."""
    shade = 1.0 + amount * noise(w, h, seed, scale, octaves)
    if light is not None:
        shade = shade * light
    return shaded(colour, shade)


def shaded(colour, shade):
    """RGBA of the colour times a brightness map; clipped texels are pulled
    back so that no channel saturates and the hue is kept."""
    base = np.array(colour[:3], np.float64)
    peak = 255.0 / max(1.0, base.max())
    shade = np.clip(shade, 0.0, peak)
    h, w = shade.shape
    out = np.empty((h, w, 4), np.uint8)
    for c in range(3):
        out[:, :, c] = np.clip(np.rint(base[c] * shade), 0, 255)
    out[:, :, 3] = 255
    return out


def grid_lines(w, h, step_x, step_y, width=1.0, depth=0.25, offset_rows=False):
    """A brightness map of grout or plank joints: `depth` darker on the
    lines, periodic in the image so it tiles."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    light = np.ones((h, w))
    if step_y:
        on = (y % step_y) < width
        light[on] -= depth
    if step_x:
        shift = np.where(offset_rows & ((y // max(1, step_y)) % 2 == 1), step_x / 2, 0) \
            if step_y else 0
        on = ((x + shift) % step_x) < width
        light[on] -= depth
    return light


# --- shapes --------------------------------------------------------------

def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(max(rx, 1e-3), max(ry, 1e-3))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def fill_outlined(ctx, colour, width=1.2, outline=OUTLINE, shade=1.0):
    ctx.set_source_rgb(*rgb(colour, shade))
    ctx.fill_preserve()
    ctx.set_source_rgb(*outline)
    ctx.set_line_width(width)
    ctx.stroke()


def disc(ctx, cx, cy, r, colour, width=1.2, outline=OUTLINE):
    ellipse(ctx, cx, cy, r, r)
    fill_outlined(ctx, colour, width, outline)


def polygon(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def radial_shine(ctx, cx, cy, r, colour, strength=0.35):
    """A soft highlight toward the top left, as if lit from above."""
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.35, 0, cx, cy, r)
    g.add_color_stop_rgba(0, 1, 1, 1, strength)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ellipse(ctx, cx, cy, r, r)
    ctx.fill()


def text(ctx, s, x, y, size, colour=(0, 0, 0), bold=True, align=0.5, valign=0.5,
         outline=None, outline_width=2.0):
    """Text with its box aligned at (x, y): align 0 left .. 1 right."""
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(s)
    tx = x - ext.x_bearing - ext.width * align
    ty = y - ext.y_bearing - ext.height * valign
    ctx.move_to(tx, ty)
    ctx.text_path(s)
    if outline is not None:
        ctx.set_source_rgb(*outline)
        ctx.set_line_width(outline_width)
        ctx.stroke_preserve()
    ctx.set_source_rgb(*colour)
    ctx.fill()


def debug_label(rgba, label):
    """The image's index and frame written in a corner: only for a debugging
    session (make_art.py --labels), never in a build."""
    def paint(ctx, w, h):
        text(ctx, label, 1, 1, max(7, min(w, h) // 4), (1, 1, 1), align=0, valign=0,
             outline=(0, 0, 0), outline_width=2)
    return over(rgba, paint)
