"""Zombies seen from above facing +x, four walking frames each, one
silhouette and colour per kind; their corpses, blood, portals and the
spawn animation."""
import math
import random

import figures
import style
from palette import key, named
from recipes import recipe

ROTTEN = named("zombie_skin")
RAGS = (70, 64, 56)


def reaching_arms(ctx, k, colour, reach=10.0):
    """Both arms stretched ahead, swaying out of step with the feet."""
    s = figures.stride(k)
    figures.arm(ctx, 14, 8.5, 20 + reach * 0.6 + s * 1.5, 8.5, ROTTEN, 3.2)
    figures.arm(ctx, 14, 23.5, 20 + reach * 0.6 - s * 1.5, 23.5, ROTTEN, 3.2)
    for y, d in ((8.5, s), (23.5, -s)):
        style.disc(ctx, 20 + reach * 0.6 + d * 1.5, y, 2.0, ROTTEN, 0.9)


def torn(ctx, seed, cx, cy, rx, ry):
    """Dark tears across the shirt."""
    rng = random.Random(seed)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    for _ in range(3):
        x = cx + rng.uniform(-rx, rx) * 0.6
        y = cy + rng.uniform(-ry, ry) * 0.7
        style.ellipse(ctx, x, y, rng.uniform(0.8, 1.6), rng.uniform(1.5, 2.6))
        ctx.fill()


@recipe(["spr_zombie", "spr_61", "spr_63", "spr_64"], (32, 32), 4)
def walker(name, k, w, h):
    """The walker: a hunched body in a torn shirt, both arms reaching ahead,
    a grey-green head bent forward."""
    shirt = key(name)

    def paint(ctx, w, h):
        figures.feet(ctx, 13, 16, k, colour=RAGS)
        reaching_arms(ctx, k, shirt)
        figures.torso(ctx, 13.5, 16, 6.0, 9.6, shirt)
        torn(ctx, name, 13.5, 16, 6, 9.6)
        figures.head(ctx, 18, 16 + figures.stride(k) * 0.6, 4.4, ROTTEN, (60, 70, 50))
        ctx.set_source_rgb(0.8, 0.1, 0.05)  # eyes
        for y in (14.3, 17.7):
            style.ellipse(ctx, 21.2, y + figures.stride(k) * 0.6, 0.8, 0.8)
            ctx.fill()
    return style.draw(w, h, paint)


@recipe(["spr_58", "spr_59", "spr_60"], (32, 32), 4)
def spitter(name, k, w, h):
    """The spitter: a swollen acid-yellow sac on its back, short arms, a
    wide mouth dribbling acid ahead."""
    skin = key(name)

    def paint(ctx, w, h):
        figures.feet(ctx, 14, 16, k, colour=RAGS, spread=6)
        s = figures.stride(k)
        figures.arm(ctx, 15, 8, 20 + s, 6.5, ROTTEN, 3.0)
        figures.arm(ctx, 15, 24, 20 - s, 25.5, ROTTEN, 3.0)
        style.ellipse(ctx, 12, 16, 8.5, 10.5)
        style.fill_outlined(ctx, skin, 1.3)
        style.radial_shine(ctx, 11, 16, 8.5, skin, 0.45)
        for (x, y, r) in ((9, 11, 1.8), (13, 20, 1.5), (8, 19, 1.2)):
            style.disc(ctx, x, y, r, (200, 220, 60), 0.7)
        figures.head(ctx, 20.5, 16, 4.3, ROTTEN)
        style.ellipse(ctx, 24, 16, 1.8, 2.6)
        ctx.set_source_rgb(*style.rgb((190, 230, 40)))
        ctx.fill()
    return style.draw(w, h, paint)


@recipe(["spr_72", "spr_73", "spr_74"], (32, 32), 4)
def crawler(name, k, w, h):
    """The crawler: a long low body on four spread limbs like a spider,
    legs gone below the waist."""
    skin = key(name)

    def paint(ctx, w, h):
        s = figures.stride(k)
        for side in (-1, 1):
            figures.arm(ctx, 18, 16 + side * 3, 26 + s * side * 2, 16 + side * 11, ROTTEN, 2.6)
            figures.arm(ctx, 11, 16 + side * 3, 5 - s * side * 2, 16 + side * 10, ROTTEN, 2.4)
        style.ellipse(ctx, 14.5, 16, 9.5, 5.0)
        style.fill_outlined(ctx, skin, 1.3)
        ctx.set_source_rgba(0, 0, 0, 0.3)
        ctx.set_line_width(0.8)
        for x in (10, 13, 16):  # ribs
            ctx.move_to(x, 12.5)
            ctx.line_to(x, 19.5)
        ctx.stroke()
        figures.head(ctx, 24.5, 16, 3.8, ROTTEN, (50, 40, 30))
    return style.draw(w, h, paint)


@recipe(["spr_65", "spr_66", "spr_67"], (32, 32), 4)
def exploder(name, k, w, h):
    """The exploder (the mother's babies): a round bloated orange body
    covered in glowing boils, stubby arms, small head."""
    skin = key(name)

    def paint(ctx, w, h):
        figures.feet(ctx, 14, 16, k, colour=RAGS, spread=7, reach=3)
        s = figures.stride(k)
        figures.arm(ctx, 18, 6.5, 23, 6 + s, ROTTEN, 2.8)
        figures.arm(ctx, 18, 25.5, 23, 26 - s, ROTTEN, 2.8)
        style.disc(ctx, 14, 16, 10.5, skin, 1.4)
        style.radial_shine(ctx, 14, 16, 10.5, skin, 0.4)
        rng = random.Random(name)
        for _ in range(6):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(2, 8)
            style.disc(ctx, 14 + math.cos(a) * d, 16 + math.sin(a) * d, rng.uniform(1.2, 2.0),
                       (255, 220, 90), 0.6)
        figures.head(ctx, 24, 16, 3.4, ROTTEN)
    return style.draw(w, h, paint)


@recipe("spr_62", (32, 32), 4)
def bomb(name, k, w, h):
    """The bomb zombie: a squat red body strapped with dynamite sticks and a
    lit fuse that sparks frame by frame."""
    def paint(ctx, w, h):
        figures.feet(ctx, 14, 16, k, colour=RAGS)
        figures.torso(ctx, 14, 16, 7.5, 10.5, key(name))
        for y in (10, 14, 18, 22):
            style.rounded_rect(ctx, 8.5, y - 1.5, 11, 3, 1.2)
            style.fill_outlined(ctx, (220, 40, 30), 0.8)
        figures.head(ctx, 20, 16, 4.0, ROTTEN)
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(1.0)
        ctx.move_to(10, 10)
        ctx.curve_to(6, 6, 4, 8, 3, 4)
        ctx.stroke()
        spark = 1.6 + 0.8 * (k % 2)
        style.disc(ctx, 3, 4, spark, (255, 230, 80), 0.6)
    return style.draw(w, h, paint)


@recipe("spr_68", (32, 32), 4)
def mother(name, k, w, h):
    """The mother: a huge purple swollen belly filling the frame, four
    arms, small head ahead."""
    skin = key(name)

    def paint(ctx, w, h):
        s = figures.stride(k)
        for side in (-1, 1):
            figures.arm(ctx, 18, 16 + side * 8, 27, 16 + side * (11 + s), ROTTEN, 3.2)
            figures.arm(ctx, 10, 16 + side * 9, 13, 16 + side * (15 - s), ROTTEN, 3.0)
        style.disc(ctx, 14, 16, 12.5, skin, 1.5)
        style.radial_shine(ctx, 14, 16, 12.5, skin, 0.45)
        ctx.set_source_rgba(0.35, 0.1, 0.3, 0.5)
        ctx.set_line_width(0.9)
        for a in (0.6, 2.0, 3.5, 4.8):  # veins
            ctx.move_to(14, 16)
            ctx.line_to(14 + math.cos(a) * 10, 16 + math.sin(a) * 10)
        ctx.stroke()
        figures.head(ctx, 26, 16, 3.8, ROTTEN, (90, 40, 80))
    return style.draw(w, h, paint)


def corpse(ctx, name, skin, k, belly=False):
    style.ellipse(ctx, 15, 16, 9 + k, 7 + k * 0.7)
    ctx.set_source_rgba(*style.rgb(named("blood")), 0.8)
    ctx.fill()
    for (x0, y0, x1, y1) in [(13, 11, 6, 4), (13, 21, 7, 28), (19, 12, 27, 6), (19, 20, 26, 27)]:
        figures.arm(ctx, x0, y0, x1, y1, ROTTEN, 3.0)
    if belly:
        style.disc(ctx, 15, 16, 9, skin, 1.3)
    else:
        style.ellipse(ctx, 15, 16, 8.5, 5.5)
        style.fill_outlined(ctx, skin, 1.2)
    figures.head(ctx, 26, 16, 3.8, ROTTEN)
    figures.blood_spots(ctx, name, 15, 16, 11, 7)


@recipe("spr_69", (32, 32), 4)
def mother_corpse(name, k, w, h):
    """The mother's corpse: the purple belly burst, lying in blood that
    spreads over the four frames."""
    return style.draw(w, h, lambda ctx, w, h: corpse(ctx, name, key(name), k, True))


@recipe("spr_70", (32, 32), 4)
def zombie_corpse(name, k, w, h):
    """A zombie's corpse lying on its back in a pool of blood that spreads
    over the four frames."""
    return style.draw(w, h, lambda ctx, w, h: corpse(ctx, name, key(name), k))


@recipe("spr_55", (32, 32))
def blood_drop(name, k, w, h):
    """A drop of blood (also the spitter's spat blob): a dark red splat."""
    def paint(ctx, w, h):
        rng = random.Random(name)
        pts = []
        for i in range(14):
            a = 2 * math.pi * i / 14
            r = rng.uniform(10, 12) if i % 2 else rng.uniform(12.5, 14.5)
            pts.append((16 + math.cos(a) * r, 16 + math.sin(a) * r))
        style.polygon(ctx, pts)
        ctx.set_source_rgb(*style.rgb(key(name)))
        ctx.fill()
        style.ellipse(ctx, 14, 13, 3.5, 2.5)
        ctx.set_source_rgba(*style.rgb(key(name), 1.45), 1)
        ctx.fill()
    return style.draw(w, h, paint)


def swirl(ctx, cx, cy, r, colour, turn, alpha=1.0):
    g = style.cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    g.add_color_stop_rgba(0, 0.05, 0.0, 0.08, alpha)
    g.add_color_stop_rgba(0.55, *style.rgb(colour), alpha)
    g.add_color_stop_rgba(1, *style.rgb(colour, 1.2), 0)
    ctx.set_source(g)
    style.ellipse(ctx, cx, cy, r, r)
    ctx.fill()
    ctx.set_line_width(1.2)
    for i in range(4):
        a0 = turn + i * math.pi / 2
        ctx.set_source_rgba(*style.rgb(colour, 1.45), alpha * 0.9)
        ctx.new_path()
        for t in range(12):
            a = a0 + t * 0.22
            d = r * (0.15 + t * 0.06)
            ctx.line_to(cx + math.cos(a) * d, cy + math.sin(a) * d)
        ctx.stroke()


@recipe("spr_71", (32, 32), 4)
def spawning(name, k, w, h):
    """A zombie rising where it will stand: a teal glow of the portal's
    magic (not the portal's purple, so the two are told apart) opens and a
    head and hands break through over the four frames."""
    def paint(ctx, w, h):
        swirl(ctx, 16, 16, 8 + 2 * k, key(name), k * 0.7)
        if k >= 2:
            figures.head(ctx, 16, 16, 2 + k, ROTTEN)
        if k == 3:
            for y in (9, 23):
                style.disc(ctx, 21, y, 2.0, ROTTEN, 0.8)
    return style.draw(w, h, paint)


@recipe("spr_77", (32, 32))
def portal(name, k, w, h):
    """A zombie portal on the ground: a purple swirl round a dark heart."""
    return style.draw(w, h, lambda ctx, w, h: swirl(ctx, 16, 16, 15, key(name), 0.3))
