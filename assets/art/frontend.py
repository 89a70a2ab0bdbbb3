"""The front end: menu buttons and letter keys in their three states, the
intro logo, the title lettered "Valmorth Tessrift", the menu backdrop, the
pointer, check boxes and the about screen's picture."""
import math

import cairo
import numpy as np

import style
from palette import key, named
from recipes import recipe

STATES = ["button_normal", "button_highlight", "button_pressed"]


def button_face(ctx, w, h, k):
    """A button WIDTH x 64 drawn at half size: a light face the black label
    reads on (contrast at least 4.5 : 1 in every state). Normal: light grey
    with a soft top light; highlighted: warm gold face, thick dark rim and
    a glow; pressed: darker grey, sunk (shadow at the top, face moved down)."""
    face = named(STATES[k])
    sink = 3 if k == 2 else 0
    if k == 1:
        style.rounded_rect(ctx, 1, 1, w - 2, h - 2, 14)
        ctx.set_source_rgba(1, 0.85, 0.3, 0.55)
        ctx.fill()
    style.rounded_rect(ctx, 1, 6, w - 2, h - 7, 5)  # drop edge
    ctx.set_source_rgb(*style.rgb(face, 0.55))
    ctx.fill()
    style.rounded_rect(ctx, 1, 3 + sink, w - 2, h - 9, 5)
    ctx.set_source_rgb(*style.rgb(face))  # flat where the label lies
    ctx.fill_preserve()
    ctx.save()
    ctx.clip_preserve()
    band = cairo.LinearGradient(0, 4 + sink, 0, h - 8 + sink)
    edge = (1, 1, 1, 0.35) if k != 2 else (0, 0, 0, 0.25)
    band.add_color_stop_rgba(0, *edge)
    band.add_color_stop_rgba(0.1, edge[0], edge[1], edge[2], 0)
    ctx.set_source(band)
    ctx.paint()
    ctx.restore()
    ctx.set_source_rgb(*style.OUTLINE)
    ctx.set_line_width(4 if k == 1 else 2)
    ctx.stroke()


@recipe("spr_button", (256, 64), 3)
def menu_button(name, k, w, h):
    """A menu button: 0 normal, 1 highlighted, 2 pressed."""
    return style.draw(w, h, lambda ctx, w, h: button_face(ctx, w, h, k))


@recipe("spr_key", (160, 64), 3)
def letter_key(name, k, w, h):
    """A key of the on-screen keyboard: 0 normal, 1 highlighted, 2 pressed."""
    return style.draw(w, h, lambda ctx, w, h: button_face(ctx, w, h, k))


def lettering(ctx, w, h, size):
    """'Valmorth Tessrift' in two lines of heavy outlined capitals."""
    for line, y, s in (("VALMORTH", h * 0.36, size), ("TESSRIFT", h * 0.7, size * 0.92)):
        style.text(ctx, line, w / 2 + 2, y + 3, s, (0, 0, 0))
        ctx.select_font_face(style.FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        ctx.set_font_size(s)
        ext = ctx.text_extents(line)
        g = cairo.LinearGradient(0, y - s / 2, 0, y + s / 2)
        g.add_color_stop_rgb(0, 0.85, 0.95, 0.55)
        g.add_color_stop_rgb(1, 0.35, 0.6, 0.2)
        ctx.move_to(w / 2 - ext.x_bearing - ext.width / 2, y - ext.y_bearing - ext.height / 2)
        ctx.text_path(line)
        ctx.set_source_rgb(0.05, 0.08, 0.04)
        ctx.set_line_width(4)
        ctx.stroke_preserve()
        ctx.set_source(g)
        ctx.fill()


def blood_drips(ctx, w, y, seed, count=9):
    import random
    rng = random.Random(seed)
    ctx.set_source_rgb(*style.rgb((150, 14, 14)))
    for _ in range(count):
        x = rng.uniform(w * 0.1, w * 0.9)
        l = rng.uniform(6, 18)
        style.rounded_rect(ctx, x, y, 2.4, l, 1.2)
        ctx.fill()
        style.ellipse(ctx, x + 1.2, y + l, 2.2, 2.6)
        ctx.fill()


@recipe("bg_title_logo", (256, 128))
def title_logo(name, k, w, h):
    """The title screen's logo: the game's name, "Valmorth Tessrift",
    in green-lit capitals with blood dripping from the lettering, on
    transparency."""
    def paint(ctx, w, h):
        blood_drips(ctx, w, h * 0.78, name)
        lettering(ctx, w, h, 40)
    return style.draw(w, h, paint)


@recipe("spr_logo", (1200, 600))
def intro_logo(name, k, w, h):
    """The intro's company plate: "VALMORTH" over "presents" on a dark red
    plate. The intro scales it by a third of the window's smaller side over
    691, so it is drawn large enough to stand about a third of a 16:9
    window wide (417 of 1280) with "presents" some 25 pixels tall there;
    every length is a fraction of the width, so the plate reads the same at
    any size."""
    u = w / 256.0

    def paint(ctx, w, h):
        style.rounded_rect(ctx, 2 * u, 2 * u, w - 4 * u, h - 4 * u, 10 * u)
        g = cairo.LinearGradient(0, 0, 0, h)
        g.add_color_stop_rgb(0, 0.95, 0.12, 0.1)
        g.add_color_stop_rgb(1, 0.78, 0.08, 0.06)
        ctx.set_source(g)
        ctx.fill_preserve()
        ctx.set_source_rgb(0.95, 0.85, 0.7)
        ctx.set_line_width(3 * u)
        ctx.stroke()
        style.text(ctx, "VALMORTH", w / 2, h * 0.40, 34 * u, (0.97, 0.92, 0.85),
                   outline=(0.35, 0.02, 0.02), outline_width=2.0 * u)
        style.text(ctx, "presents", w / 2, h * 0.72, 21 * u, (1.0, 0.9, 0.8),
                   outline=(0.35, 0.02, 0.02), outline_width=1.2 * u)
    return style.draw(w, h, paint)


@recipe("bg_menu_backdrop", (256, 144))
def menu_backdrop(name, k, w, h):
    """The menus' backdrop: grey dawn haze over a ruined skyline along the
    bottom tenth, below the screens' content. A mid tone everywhere: black
    titles and corner texts stay readable over it (at least 5 : 1) and the
    lighter button faces stand out; smooth and even across each row above
    the skyline, so a faded (locked) button reads as one flat face. Drawn
    at alpha below 1 over the room's black."""
    def paint(ctx, w, h):
        g = cairo.LinearGradient(0, 0, 0, h)
        g.add_color_stop_rgb(0, 0.6, 0.62, 0.65)
        g.add_color_stop_rgb(0.7, 0.63, 0.6, 0.57)
        g.add_color_stop_rgb(1, 0.58, 0.54, 0.5)
        ctx.set_source(g)
        ctx.paint()
        import random
        rng = random.Random(name)
        for shade, top in ((0.55, 9), (0.5, 14)):
            x = -rng.uniform(0, 10)
            ctx.set_source_rgb(shade, shade * 0.98, shade * 0.97)
            while x < w:
                bw, bh = rng.uniform(12, 26), rng.uniform(top * 0.5, top)
                ctx.rectangle(x, h - bh, bw, bh)
                if rng.random() < 0.3:  # a broken top
                    style.polygon(ctx, [(x, h - bh), (x + bw * 0.5, h - bh - 4), (x + bw, h - bh)])
                x += bw + rng.uniform(1, 5)
            ctx.fill()
    return style.draw(w, h, paint)


@recipe("bg_pointer", (24, 24))
def pointer(name, k, w, h):
    """The menus' mouse pointer: a white arrow with a black rim, its tip at
    the top left corner."""
    def paint(ctx, w, h):
        style.polygon(ctx, [(1.5, 1.5), (1.5, 19), (6, 14.5), (9.5, 22), (12.5, 20.5),
                            (9, 13.5), (15, 13.5)])
        style.fill_outlined(ctx, (255, 255, 255), 1.6)
    return style.draw(w, h, paint)


@recipe("bg_32", (64, 64))
def check_on(name, k, w, h):
    """A ticked check box, the mark of the chosen option: a bright green box
    with a bold white tick and a dark rim, so the chosen one reads at a
    glance at the 22 px it is drawn."""
    def paint(ctx, w, h):
        style.rounded_rect(ctx, 5, 5, 54, 54, 9)
        style.fill_outlined(ctx, key(name), 5)
        style.radial_shine(ctx, 24, 20, 26, key(name), 0.35)
        for colour, width in ((style.OUTLINE, 15), ((1, 1, 1), 9)):
            ctx.set_source_rgb(*colour)
            ctx.set_line_width(width)
            ctx.set_line_cap(cairo.LINE_CAP_ROUND)
            ctx.set_line_join(cairo.LINE_JOIN_ROUND)
            ctx.move_to(16, 33)
            ctx.line_to(27, 45)
            ctx.line_to(49, 18)
            ctx.stroke()
    return style.draw(w, h, paint)


@recipe("bg_33", (64, 64))
def check_off(name, k, w, h):
    """An empty check box: a pale, sunken box with a dark rim and nothing
    in it."""
    def paint(ctx, w, h):
        style.rounded_rect(ctx, 5, 5, 54, 54, 9)
        style.fill_outlined(ctx, (226, 230, 234), 5)
        ctx.set_source_rgba(0, 0, 0, 0.18)
        ctx.set_line_width(5)
        ctx.move_to(10, 52)
        ctx.line_to(10, 12)
        ctx.line_to(52, 12)
        ctx.stroke()
    return style.draw(w, h, paint)


@recipe("bg_concept_art", (256, 128))
def concept_art(name, k, w, h):
    """The picture of the stats and about screens: a survivor with a rifle
    facing a crowd of zombies at dusk, seen from above."""
    import figures
    import people
    import zombies

    def paint(ctx, w, h):
        ctx.set_source_rgb(*style.rgb((92, 80, 62)))
        ctx.paint()
        g = cairo.RadialGradient(70, 64, 10, 70, 64, 150)
        g.add_color_stop_rgba(0, 1, 0.9, 0.6, 0.35)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.5)
        ctx.set_source(g)
        ctx.paint()
        def put(fn, x, y, angle, scale, frame=0):
            ctx.save()
            ctx.translate(x, y)
            ctx.rotate(angle)
            ctx.scale(scale, scale)
            ctx.translate(-16, -16)
            fn(ctx, frame)
            ctx.restore()
        def hero(c, f):
            people.body(c, f, people.HANDS["spr_29"])
            people.weapon(c, "spr_29", f)
        def walker(c, f, shirt=(120, 150, 70)):
            figures.feet(c, 13, 16, f, colour=zombies.RAGS)
            zombies.reaching_arms(c, f, shirt)
            figures.torso(c, 13.5, 16, 6.0, 9.6, shirt)
            figures.head(c, 18, 16, 4.4, zombies.ROTTEN, (60, 70, 50))
        put(hero, 70, 64, 0, 2.2, 1)
        import random
        rng = random.Random(name)
        for i in range(7):
            x, y = 150 + rng.uniform(0, 90), 20 + i * 15 + rng.uniform(-4, 4)
            put(walker, x, y, math.atan2(64 - y, 70 - x), 1.6, i % 4)
        ctx.set_source_rgba(1, 0.95, 0.6, 0.9)
        ctx.set_line_width(1.5)
        ctx.move_to(106, 67)
        ctx.line_to(150, 70)
        ctx.stroke()
    return style.draw(w, h, paint)


@recipe("bg_29", (64, 64))
def spare_background(name, k, w, h):
    """A background slot the game never draws: plain dark grey."""
    return style.shaded((40, 40, 44), np.ones((h, w)))
