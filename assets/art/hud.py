"""The heads-up display: the aim crosshair, mini-map radar and marker, the
controls overlay's frames, sticks, icons and glyphs, the title plate of the
pause and results screens, option arrows, level marks."""
import math

import cairo

import items
import style
from palette import key, named
from recipes import recipe


@recipe("spr_hud", (32, 32))
def crosshair(name, k, w, h):
    """The aim crosshair that follows the mouse in a level: a white ring
    with four ticks and a red centre dot, outlined dark to read on any
    floor."""
    def paint(ctx, w, h):
        for colour, width in ((style.OUTLINE, 4.0), ((1, 1, 1), 2.0)):
            ctx.set_source_rgb(*colour)
            ctx.set_line_width(width)
            style.ellipse(ctx, 16, 16, 9, 9)
            ctx.stroke()
            for a in range(4):
                x, y = math.cos(a * math.pi / 2), math.sin(a * math.pi / 2)
                ctx.move_to(16 + x * 6, 16 + y * 6)
                ctx.line_to(16 + x * 14, 16 + y * 14)
            ctx.stroke()
        style.disc(ctx, 16, 16, 2, (230, 30, 30), 1.0)
    return style.draw(w, h, paint)


@recipe("spr_6", (208, 208))
def radar(name, k, w, h):
    """The mini-map's radar disc, drawn at 0.4 so that its 100 px face
    spans the 40 units the icons lie within: dark green glass, range rings
    at 10, 20 and 30 units (world 100, 200, 300), a cross and a rim."""
    def paint(ctx, w, h):
        g = cairo.RadialGradient(104, 104, 0, 104, 104, 100)
        g.add_color_stop_rgba(0, *style.rgb(key(name), 1.35), 0.85)
        g.add_color_stop_rgba(1, *style.rgb(key(name)), 0.85)
        ctx.set_source(g)
        style.ellipse(ctx, 104, 104, 100, 100)
        ctx.fill()
        ctx.set_source_rgba(0.5, 1, 0.6, 0.45)
        ctx.set_line_width(2.5)
        for r in (25, 50, 75):
            style.ellipse(ctx, 104, 104, r, r)
            ctx.stroke()
        ctx.move_to(4, 104)
        ctx.line_to(204, 104)
        ctx.move_to(104, 4)
        ctx.line_to(104, 204)
        ctx.stroke()
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(6)
        style.ellipse(ctx, 104, 104, 100, 100)
        ctx.stroke()
        ctx.set_source_rgb(0.7, 0.9, 0.7)
        ctx.set_line_width(3)
        style.ellipse(ctx, 104, 104, 100, 100)
        ctx.stroke()
    return style.draw(w, h, paint)


# The mini-map's icons: the HUD draws image 2 of each; images 0 and 1 are
# the same mark dimmer, for a sprite that is given three.
def mini_icon(w, h, k, paint_mark):
    def paint(ctx, w, h):
        paint_mark(ctx)
    rgba = style.draw(w, h, paint)
    if k < 2:
        rgba = rgba.copy()
        rgba[:, :, :3] = (rgba[:, :, :3] * (0.55 + 0.2 * k)).astype(rgba.dtype)
    return rgba


@recipe("spr_mini_enemy", (8, 8), 3)
def mini_enemy(name, k, w, h):
    """An enemy on the mini-map: a red dot with a dark rim."""
    return mini_icon(w, h, k, lambda ctx: style.disc(ctx, 4, 4, 2.9, key(name), 1.0))


@recipe("spr_mini_powerup", (12, 12), 3)
def mini_powerup(name, k, w, h):
    """A power-up on the mini-map: a small bright star."""
    return mini_icon(w, h, k, lambda ctx: star(ctx, 6, 6.4, 5.4, key(name)))


@recipe("spr_mini_health", (24, 24), 3)
def mini_health(name, k, w, h):
    """A health pack on the mini-map (drawn at 0.4): a white disc with a
    bold red cross."""
    def mark(ctx):
        style.disc(ctx, 12, 12, 10.5, key(name), 2.2)
        ctx.set_source_rgb(*style.rgb(named("health")))
        ctx.rectangle(9.5, 4.5, 5, 15)
        ctx.rectangle(4.5, 9.5, 15, 5)
        ctx.fill()
    return mini_icon(w, h, k, mark)


@recipe("spr_mini_supplies", (16, 16), 3)
def mini_supplies(name, k, w, h):
    """The defended supply crate on the mini-map: a small crate lid."""
    return mini_icon(w, h, k, lambda ctx: items.crate_top(ctx, 2, 2, 12, key(name)))


@recipe("spr_7", (32, 32))
def radar_marker(name, k, w, h):
    """The player's marker on the mini-map: a bright arrow pointing +x."""
    def paint(ctx, w, h):
        style.polygon(ctx, [(27, 16), (9, 7), (13, 16), (9, 25)])
        style.fill_outlined(ctx, key(name), 1.5)
    return style.draw(w, h, paint)


@recipe("spr_3", (32, 32))
def overlay_frame(name, k, w, h):
    """A frame of the controls overlay: a dark translucent rounded key with
    a light rim."""
    def paint(ctx, w, h):
        style.rounded_rect(ctx, 1.5, 1.5, 29, 29, 6)
        ctx.set_source_rgba(0.1, 0.12, 0.16, 0.6)
        ctx.fill_preserve()
        ctx.set_source_rgba(1, 1, 1, 0.85)
        ctx.set_line_width(1.6)
        ctx.stroke()
    return style.draw(w, h, paint)


@recipe("spr_4", (480, 96))
def title_plate(name, k, w, h):
    """The plate under the pause and results screens' title: a light
    parchment band with a dark rim, wide enough at half scale for the map's
    thumbnail and its two name lines; black text reads on it."""
    def paint(ctx, w, h):
        style.rounded_rect(ctx, 2, 2, w - 4, h - 4, 14)
        style.fill_outlined(ctx, (238, 232, 210), 3)
    return style.draw(w, h, paint)


@recipe("spr_16", (32, 32), 3)
def touch_stick(name, k, w, h):
    """A touch stick: 0 the base ring, 1 the left knob, 2 the right knob."""
    def paint(ctx, w, h):
        if k == 0:
            style.ellipse(ctx, 16, 16, 14.5, 14.5)
            ctx.set_source_rgba(0.1, 0.1, 0.12, 0.45)
            ctx.fill_preserve()
            ctx.set_source_rgba(1, 1, 1, 0.8)
            ctx.set_line_width(1.5)
            ctx.stroke()
        else:
            colour = (90, 160, 240) if k == 1 else (240, 120, 80)
            style.disc(ctx, 16, 16, 8, colour, 1.5)
            style.radial_shine(ctx, 16, 16, 8, colour, 0.6)
    return style.draw(w, h, paint)


@recipe("spr_17", (32, 32), 2)
def overlay_icons(name, k, w, h):
    """Overlay icons: 0 the pause button (two bars), 1 pick up (a hand
    closing on an arrow up)."""
    def paint(ctx, w, h):
        if k == 0:
            for x in (10, 18):
                style.rounded_rect(ctx, x, 8, 4.5, 16, 1.2)
                style.fill_outlined(ctx, (245, 245, 245), 1.2)
        else:
            style.polygon(ctx, [(16, 5), (24, 14), (19, 14), (19, 26), (13, 26), (13, 14),
                                (8, 14)])
            style.fill_outlined(ctx, (120, 230, 120), 1.3)
    return style.draw(w, h, paint)


KEYBOARD = ["E", "X", "C", "F", "Q", "R"]
# A pad of no known family names its buttons by the letters the controls
# pages print (A to pick up, X and Y for the turrets), so every screen names
# a button the same way; only the colours are the Xbox family's own.
PAD_LETTERS = {"spr_glyphs_generic": ["A", "B", "X", "Y", "LB", "RB"],
               "spr_glyphs_xb": ["A", "B", "X", "Y", "LB", "RB"]}
XB_COLOURS = [(60, 150, 40), (200, 40, 30), (40, 90, 200), (200, 150, 0)]
PS_SHAPES = ["cross", "circle", "square", "triangle", "L1", "R1"]
PS_COLOURS = [(60, 100, 210), (210, 50, 50), (200, 80, 170), (30, 150, 120)]


def key_cap(ctx, label):
    """A keyboard key seen from above: light cap, darker sides, letter."""
    style.rounded_rect(ctx, 2, 3, 28, 27, 4)
    style.fill_outlined(ctx, (150, 154, 162), 1.4)
    style.rounded_rect(ctx, 5, 4.5, 22, 21, 3)
    ctx.set_source_rgb(*style.rgb((236, 238, 242)))
    ctx.fill()
    style.text(ctx, label, 16, 15, 15 if len(label) == 1 else 10, (0.08, 0.08, 0.1))


def pad_button(ctx, colour, label=None, shape=None):
    if label in ("L", "R", "LB", "RB", "L1", "R1"):
        style.rounded_rect(ctx, 1.5, 8, 29, 16, 7)
        style.fill_outlined(ctx, (232, 232, 236), 1.4)
        style.text(ctx, label, 16, 16, 11, (0.1, 0.1, 0.12))
        return
    style.disc(ctx, 16, 16, 13.5, (232, 232, 236), 1.5)
    if label is not None:
        style.text(ctx, label, 16, 16, 16, style.rgb(colour))
        return
    ctx.set_source_rgb(*style.rgb(colour))
    ctx.set_line_width(2.4)
    if shape == "cross":
        ctx.move_to(10, 10)
        ctx.line_to(22, 22)
        ctx.move_to(22, 10)
        ctx.line_to(10, 22)
    elif shape == "circle":
        style.ellipse(ctx, 16, 16, 6.5, 6.5)
    elif shape == "square":
        ctx.rectangle(10, 10, 12, 12)
    else:
        style.polygon(ctx, [(16, 8.5), (23, 21), (9, 21)])
    ctx.stroke()


@recipe(["spr_glyphs_keyboard", "spr_glyphs_generic", "spr_glyphs_xb", "spr_glyphs_ps"],
        (32, 32), 6)
def glyphs(name, k, w, h):
    """The controls overlay's glyphs: key caps with their letters (E, X, C,
    F, Q (the join key), R), or a pad's face buttons 1-4 (A, B, X, Y) and
    shoulders in the family's own shapes and colours."""
    def paint(ctx, w, h):
        if name == "spr_glyphs_keyboard":
            key_cap(ctx, KEYBOARD[k])
        elif name == "spr_glyphs_ps":
            shape = PS_SHAPES[k]
            pad_button(ctx, PS_COLOURS[k] if k < 4 else (20, 20, 24),
                       shape if k >= 4 else None, shape)
        else:
            label = PAD_LETTERS[name][k]
            colour = XB_COLOURS[k] if (k < 4 and name == "spr_glyphs_xb") else (20, 20, 24)
            pad_button(ctx, colour, label)
    return style.draw(w, h, paint)


@recipe("spr_2", (32, 32))
def option_arrow(name, k, w, h):
    """An option button's arrow, pointing -x, white with a dark rim: drawn
    as it is on the left of the value and turned half a turn on the right,
    so both point outward, the way each one moves the value."""
    def paint(ctx, w, h):
        style.polygon(ctx, [(6, 16), (23, 5), (23, 27)])
        style.fill_outlined(ctx, (250, 250, 250), 2.0)
    return style.draw(w, h, paint)


@recipe("spr_12", (32, 32))
def menu_flicker(name, k, w, h):
    """The flicker over the menu backdrop: a pale scratch of light."""
    def paint(ctx, w, h):
        g = cairo.LinearGradient(2, 16, 30, 16)
        g.add_color_stop_rgba(0, 1, 1, 1, 0)
        g.add_color_stop_rgba(0.5, 1, 1, 0.9, 0.55)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.set_line_width(2.2)
        ctx.move_to(2, 18)
        ctx.curve_to(10, 12, 20, 20, 30, 14)
        ctx.stroke()
    return style.draw(w, h, paint)


MARKS = ["check", "1", "2", "3", "clock", "shield", "skull"]


@recipe(["spr_mark_done", "spr_mark_open"], (32, 32), 7)
def level_marks(name, k, w, h):
    """A level's record marks, each a badge covering the mark's middle:
    0 completed (a tick), 1-3 the harder difficulties (one to three
    stars on red), 4 the time challenge (a clock),
    5 no damage taken (a shield), 6 the golden skull. The done set is in
    colour, the open set a dark outline (the menus also tint it black)."""
    done = name == "spr_mark_done"

    def paint(ctx, w, h):
        face = (250, 250, 250) if done else (60, 60, 66)
        mark = MARKS[k]
        if mark == "check":
            style.disc(ctx, 16, 16, 13, (70, 180, 70) if done else face, 1.5)
            ctx.set_source_rgb(1, 1, 1)
            ctx.set_line_width(3)
            ctx.move_to(9, 16)
            ctx.line_to(14, 21)
            ctx.line_to(23, 10)
            ctx.stroke()
        elif mark in ("1", "2", "3"):
            n = int(mark)
            style.disc(ctx, 16, 16, 13, (200, 70, 50) if done else face, 1.5)
            for i in range(n):
                cx = 16 + (i - (n - 1) / 2) * 7.5
                cy = 16 + (2 if n == 3 and i != 1 else (-2 if n == 3 else 0))
                star(ctx, cx, cy, 5.5 if n > 1 else 9, named("gold") if done else face)
        elif mark == "clock":
            style.disc(ctx, 16, 16, 13, (80, 150, 230) if done else face, 1.5)
            ctx.set_source_rgb(1, 1, 1)
            ctx.set_line_width(2)
            ctx.move_to(16, 16)
            ctx.line_to(16, 7)
            ctx.move_to(16, 16)
            ctx.line_to(22, 18)
            ctx.stroke()
        elif mark == "shield":
            style.polygon(ctx, [(16, 3), (27, 7), (25, 19), (16, 29), (7, 19), (5, 7)])
            style.fill_outlined(ctx, (90, 200, 230) if done else face, 1.5)
        else:
            items.skull(ctx, 16, 15, 1.0, named("gold") if done else face)
    return style.draw(w, h, paint)


def star(ctx, cx, cy, r, colour):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    style.polygon(ctx, pts)
    style.fill_outlined(ctx, colour, 1.2)


UNUSED = ["spr_11", "spr_25", "spr_35", "spr_42", "spr_56", "spr_57",
          "spr_79", "spr_80"] + [f"spr_{i}" for i in list(range(83, 109)) + list(range(110, 114)) +
                                 list(range(115, 129)) + [130, 131, 132]]


@recipe(UNUSED, (32, 32))
def spare(name, k, w, h):
    """A slot the game never draws: a faint grey ring, so the packer has a
    frame to hold."""
    def paint(ctx, w, h):
        ctx.set_source_rgba(0.5, 0.5, 0.5, 0.5)
        ctx.set_line_width(1)
        style.ellipse(ctx, 16, 16, 6, 6)
        ctx.stroke()
    return style.draw(w, h, paint)
