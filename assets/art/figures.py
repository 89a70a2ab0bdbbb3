"""Top-down people and zombies: a body seen from above facing +x (angle 0),
drawn with outlined shapes so the silhouette reads at 32 pixels."""
import math

import style
from palette import named


def stride(k):
    """Walking phase of frame k of four: -1, 0, 1, 0."""
    return (-1, 0, 1, 0)[k % 4]


def feet(ctx, cx, cy, k, spread=5.0, reach=4.0, colour=(40, 36, 34), r=2.6):
    s = stride(k)
    for side in (-1, 1):
        style.ellipse(ctx, cx + s * side * reach, cy + side * spread, r + 0.8, r)
        style.fill_outlined(ctx, colour, 1.0)


def arm(ctx, x0, y0, x1, y1, colour, width=3.4):
    """An arm as a thick outlined stroke ending in a hand."""
    ctx.set_line_width(width + 2.0)
    ctx.set_source_rgb(*style.OUTLINE)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()
    ctx.set_line_width(width)
    ctx.set_source_rgb(*style.rgb(colour))
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def torso(ctx, cx, cy, rx, ry, colour):
    style.ellipse(ctx, cx, cy, rx, ry)
    style.fill_outlined(ctx, colour, 1.3)
    # a lighter band across the shoulders: cloth lit from above
    ctx.save()
    style.ellipse(ctx, cx, cy, rx, ry)
    ctx.clip()
    style.ellipse(ctx, cx - rx * 0.2, cy, rx * 0.55, ry * 0.85)
    ctx.set_source_rgb(*style.rgb(colour, 1.15))  # brighter, same hue
    ctx.fill()
    ctx.restore()


def head(ctx, cx, cy, r, colour, hair=None):
    style.disc(ctx, cx, cy, r, colour, 1.2)
    if hair is not None:
        ctx.save()
        style.ellipse(ctx, cx, cy, r, r)
        ctx.clip()
        style.ellipse(ctx, cx - r * 0.45, cy, r * 0.85, r * 1.05)
        ctx.set_source_rgb(*style.rgb(hair))
        ctx.fill()
        ctx.restore()
        style.ellipse(ctx, cx, cy, r, r)
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(1.2)
        ctx.stroke()


def gun(ctx, x0, y0, length, width, colour=None, angle=0.0):
    colour = colour or named("gunmetal")
    ctx.save()
    ctx.translate(x0, y0)
    ctx.rotate(angle)
    style.rounded_rect(ctx, 0, -width / 2, length, width, min(1.2, width / 2))
    style.fill_outlined(ctx, colour, 1.0)
    ctx.restore()


def blood_spots(ctx, seed, cx, cy, spread, count, colour=None, size=1.6):
    import random
    rng = random.Random(seed)
    colour = colour or named("blood")
    for _ in range(count):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(0, spread)
        style.ellipse(ctx, cx + math.cos(a) * d, cy + math.sin(a) * d,
                      rng.uniform(0.6, 1.0) * size, rng.uniform(0.6, 1.0) * size)
        ctx.set_source_rgba(*style.rgb(colour), 0.85)
        ctx.fill()
