"""The player's bodies (one per weapon, four walking frames each), the
player lying down and the web that holds a player."""
import math

import figures
import style
from palette import key, named
from recipes import recipe

JACKET = key("player")
TROUSERS = (44, 52, 70)
HAIR = (70, 48, 30)


def body(ctx, k, hands):
    """The player facing +x: boots, jacket, arms to the hands, head."""
    figures.feet(ctx, 15, 16, k, colour=TROUSERS)
    for hx, hy, sx, sy in hands:
        figures.arm(ctx, sx, sy, hx, hy, JACKET)
    figures.torso(ctx, 14.5, 16, 6.2, 10.0, JACKET)
    # backpack strap and pack, a dark patch on the back
    style.rounded_rect(ctx, 7.2, 12, 3.4, 8, 1.2)
    style.fill_outlined(ctx, (40, 60, 110), 0.8)
    for hx, hy, _, _ in hands:
        style.disc(ctx, hx, hy, 2.0, named("skin"), 0.9)
    figures.head(ctx, 16, 16, 4.6, named("skin"), HAIR)


def weapon(ctx, name, k):
    g = named("gunmetal")
    if name == "spr_28":  # two pistols, one in each hand
        figures.gun(ctx, 23, 9.5, 6, 2.6, g)
        figures.gun(ctx, 23, 22.5, 6, 2.6, g)
    elif name == "spr_29":  # assault rifle with a curved magazine
        figures.gun(ctx, 15, 18.5, 16.5, 3.0, g)
        style.polygon(ctx, [(23, 19.5), (25, 19.5), (24, 24), (22, 23.5)])
        style.fill_outlined(ctx, (90, 60, 36), 0.8)
        figures.gun(ctx, 13, 18.5, 5, 3.6, (110, 72, 40))
    elif name in ("spr_30", "spr_31"):  # shotgun: the pump slide moves back
        figures.gun(ctx, 13, 18, 17.5, 3.2, g)
        slide = 22 if name == "spr_30" else 18.5
        style.rounded_rect(ctx, slide, 16, 5.5, 4.0, 1.0)
        style.fill_outlined(ctx, (120, 80, 44), 0.8)
    elif name == "spr_32":  # the saw: motor block and a toothed bar
        style.rounded_rect(ctx, 18, 13.5, 7, 9, 1.5)
        style.fill_outlined(ctx, (230, 120, 30), 1.0)
        style.rounded_rect(ctx, 24, 15, 7.6, 6, 2.8)
        style.fill_outlined(ctx, named("steel"), 1.0)
        for t in range(4):
            x = 25 + t * 1.8 + (k % 2) * 0.9
            ctx.move_to(x, 15)
            ctx.line_to(x + 0.9, 13.8)
            ctx.line_to(x + 1.8, 15)
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(0.8)
        ctx.stroke()
    elif name == "spr_33":  # sub-machine gun: short, magazine down
        figures.gun(ctx, 17, 18, 11, 3.2, g)
        style.rounded_rect(ctx, 21, 19, 2.4, 5, 0.6)
        style.fill_outlined(ctx, g, 0.8)


HANDS = {
    "spr_0": [(19.5, 7.5, 14, 8), (19.5, 24.5, 14, 24)],
    "spr_27": [(19.5, 7.5, 14, 8), (19.5, 24.5, 14, 24)],
    "spr_28": [(23, 9.5, 14, 8), (23, 22.5, 14, 24)],
    "spr_29": [(24, 18.5, 14, 8), (17, 19.5, 14, 24)],
    "spr_30": [(24, 18, 14, 8), (17, 19, 14, 24)],
    "spr_31": [(20.5, 18, 14, 8), (17, 19, 14, 24)],
    "spr_32": [(20, 13, 14, 8), (20, 22.5, 14, 24)],
    "spr_33": [(22, 18, 14, 8), (18, 19.5, 14, 24)],
}


@recipe(["spr_player", "spr_27", "spr_28", "spr_29", "spr_30", "spr_31", "spr_32", "spr_33"],
        (32, 32), 4)
def player_body(name, k, w, h):
    hands = HANDS.get(name, HANDS["spr_27"])
    s = figures.stride(k) * 0.8

    def paint(ctx, w, h):
        moved = [(hx + (s if i == 0 else -s), hy, sx, sy) for i, (hx, hy, sx, sy) in
                 enumerate(hands)] if name in ("spr_player", "spr_27") else hands
        body(ctx, k, moved)
        weapon(ctx, name, k)
    return style.draw(w, h, paint)


@recipe("spr_34", (32, 32), 4)
def player_down(name, k, w, h):
    """The player lying on the back, limbs spread, a pool of blood growing
    under the body frame by frame."""
    def paint(ctx, w, h):
        pool = 6 + 2.2 * k
        style.ellipse(ctx, 15, 17, pool, pool * 0.8)
        ctx.set_source_rgba(*style.rgb(named("blood")), 0.85)
        ctx.fill()
        for (x0, y0, x1, y1) in [(12, 12, 5, 5), (12, 20, 5, 27), (18, 13, 26, 7),
                                 (18, 19, 26, 25)]:
            figures.arm(ctx, x0, y0, x1, y1, JACKET if x0 == 18 else TROUSERS, 3.2)
        figures.torso(ctx, 15, 16, 8.5, 5.5, JACKET)
        figures.head(ctx, 25, 16, 4.2, named("skin"), HAIR)
        # eyes closed: two dark dashes
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(0.8)
        for y in (14.5, 17.5):
            ctx.move_to(26, y)
            ctx.line_to(27.5, y)
        ctx.stroke()
    return style.draw(w, h, paint)


def web_strands(ctx, cx, cy, r, rings, spokes, seed, alpha=0.85):
    import random
    rng = random.Random(seed)
    ctx.set_source_rgba(*style.rgb(key("spr_75")), alpha)
    ctx.set_line_width(1.0)
    angles = [2 * math.pi * i / spokes + rng.uniform(-0.2, 0.2) for i in range(spokes)]
    for a in angles:
        ctx.move_to(cx, cy)
        ctx.line_to(cx + math.cos(a) * r, cy + math.sin(a) * r)
    ctx.stroke()
    for ring in range(1, rings + 1):
        rr = r * ring / (rings + 0.3)
        pts = [(cx + math.cos(a) * rr * rng.uniform(0.9, 1.05),
                cy + math.sin(a) * rr * rng.uniform(0.9, 1.05)) for a in angles]
        ctx.move_to(*pts[0])
        for p in pts[1:] + pts[:1]:
            ctx.line_to(*p)
        ctx.stroke()


@recipe("spr_75", (32, 32))
def web_over_player(name, k, w, h):
    """A sticky web over the player: translucent white strands."""
    def paint(ctx, w, h):
        style.ellipse(ctx, 16, 16, 14, 14)
        ctx.set_source_rgba(1, 1, 1, 0.18)
        ctx.fill()
        web_strands(ctx, 16, 16, 14.5, 3, 9, name)
    return style.draw(w, h, paint)


@recipe("spr_76", (32, 32))
def web_shot(name, k, w, h):
    """A thrown ball of web: a small white knot trailing strands."""
    def paint(ctx, w, h):
        web_strands(ctx, 16, 16, 8, 2, 7, name, 0.95)
        style.ellipse(ctx, 16, 16, 4, 4)
        ctx.set_source_rgba(1, 1, 1, 0.9)
        ctx.fill()
    return style.draw(w, h, paint)
