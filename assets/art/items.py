"""Weapons and items: weapon icons and pick-ups, power-ups, the health
pack, the golden skull, the supply crate, turrets, bullets, the saw blade,
muzzle flash and fire."""
import math
import random

import cairo

import style
from palette import key, named
from recipes import recipe

GUN = named("gunmetal")


def silhouette(ctx, weapon, cx, cy, scale, colour=GUN):
    """A weapon's side view centred at (cx, cy), about 26 units long."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(scale, scale)
    wood = (130, 84, 46)
    if weapon == "pistols":
        for dx, dy in ((-5, -3), (3, 3)):
            style.polygon(ctx, [(dx - 6, dy - 3), (dx + 7, dy - 3), (dx + 7, dy), (dx - 1, dy),
                                (dx - 2, dy + 5), (dx - 6, dy + 5)])
            style.fill_outlined(ctx, colour, 1.0)
    elif weapon == "saw":
        style.rounded_rect(ctx, -13, -5, 10, 9, 2)
        style.fill_outlined(ctx, (230, 120, 30), 1.0)
        style.rounded_rect(ctx, -4, -3.5, 17, 6, 3)
        style.fill_outlined(ctx, named("steel"), 1.0)
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(0.8)
        for t in range(7):
            ctx.move_to(-3 + t * 2.3, -3.5)
            ctx.line_to(-2 + t * 2.3, -5)
        ctx.stroke()
    elif weapon == "ak":
        style.polygon(ctx, [(-14, -1), (-7, -3), (12, -3), (12, -1), (-1, -1), (-1, 1),
                            (-7, 1), (-12, 4), (-14, 3)])
        style.fill_outlined(ctx, colour, 1.0)
        style.polygon(ctx, [(0, -1), (3, -1), (4, 6), (1, 6)])
        style.fill_outlined(ctx, wood, 0.9)
        style.polygon(ctx, [(-14, -1), (-8, -2.5), (-8, 1), (-12, 4), (-14, 3)])
        style.fill_outlined(ctx, wood, 0.9)
    elif weapon == "shotgun":
        style.rounded_rect(ctx, -6, -3, 20, 3, 1)
        style.fill_outlined(ctx, colour, 1.0)
        style.rounded_rect(ctx, 2, 0, 8, 3, 1)
        style.fill_outlined(ctx, wood, 0.9)
        style.polygon(ctx, [(-14, -1), (-5, -3), (-5, 2), (-13, 4)])
        style.fill_outlined(ctx, wood, 0.9)
    elif weapon == "smg":
        style.rounded_rect(ctx, -9, -3.5, 17, 5, 1)
        style.fill_outlined(ctx, colour, 1.0)
        style.rounded_rect(ctx, -1, 1, 3, 7, 0.8)
        style.fill_outlined(ctx, colour, 0.9)
        style.rounded_rect(ctx, -8, 1, 3, 4, 0.8)
        style.fill_outlined(ctx, colour, 0.9)
        style.rounded_rect(ctx, 8, -2.5, 4, 2, 0.5)
        style.fill_outlined(ctx, colour, 0.8)
    ctx.restore()


WEAPONS = {"spr_icon_pistols": "pistols", "spr_icon_saw": "saw", "spr_icon_ak": "ak",
           "spr_icon_shotgun": "shotgun", "spr_icon_smg": "smg"}


@recipe(list(WEAPONS), (32, 32), 3)
def weapon_icon(name, k, w, h):
    """A weapon: 0 its HUD slot not in hand (dim plate), 1 its slot in hand
    (bright plate, gold rim), 2 the pick-up lying on the ground (the
    weapon on a glowing ring)."""
    def paint(ctx, w, h):
        if k == 2:
            g = cairo.RadialGradient(16, 16, 4, 16, 16, 15)
            g.add_color_stop_rgba(0, 1, 0.9, 0.4, 0.75)
            g.add_color_stop_rgba(1, 1, 0.9, 0.4, 0)
            ctx.set_source(g)
            ctx.paint()
        else:
            style.rounded_rect(ctx, 1.5, 1.5, 29, 29, 5)
            face = (70, 78, 92) if k == 0 else (236, 228, 196)
            style.fill_outlined(ctx, face, 2.0 if k else 1.2,
                                style.rgb(named("gold")) if k else style.OUTLINE)
        silhouette(ctx, WEAPONS[name], 16, 16, 0.95,
                   (200, 204, 212) if k == 0 else GUN)
    return style.draw(w, h, paint)


def badge(ctx, colour, rim=(255, 255, 255)):
    style.disc(ctx, 16, 16, 13.5, colour, 1.6)
    style.radial_shine(ctx, 16, 16, 13, colour, 0.5)
    ellipse_rim = style.rgb(rim)
    ctx.set_source_rgb(*ellipse_rim)
    ctx.set_line_width(1.2)
    style.ellipse(ctx, 16, 16, 11.5, 11.5)
    ctx.stroke()


@recipe("spr_50", (32, 32))
def powerup_bomb(name, k, w, h):
    """The bomb power-up: a black round bomb with a lit fuse on a red badge."""
    def paint(ctx, w, h):
        badge(ctx, (210, 50, 40))
        style.disc(ctx, 15, 17.5, 7, (30, 30, 34), 1.0)
        style.radial_shine(ctx, 15, 17.5, 7, (30, 30, 34), 0.5)
        ctx.set_source_rgb(0.9, 0.8, 0.6)
        ctx.set_line_width(1.4)
        ctx.move_to(19, 12)
        ctx.curve_to(21, 9, 22, 8, 24, 8)
        ctx.stroke()
        style.disc(ctx, 24, 8, 2, (255, 220, 60), 0.6)
    return style.draw(w, h, paint)


@recipe("spr_51", (32, 32))
def powerup_one_shot(name, k, w, h):
    """The one-shot-kills power-up: a skull in a crosshair on a yellow badge."""
    def paint(ctx, w, h):
        badge(ctx, (230, 180, 30))
        skull(ctx, 16, 16, 0.55, (245, 240, 225))
        ctx.set_source_rgb(0.6, 0, 0)
        ctx.set_line_width(1.4)
        style.ellipse(ctx, 16, 16, 8.5, 8.5)
        ctx.stroke()
        for a in range(4):
            x, y = math.cos(a * math.pi / 2), math.sin(a * math.pi / 2)
            ctx.move_to(16 + x * 6, 16 + y * 6)
            ctx.line_to(16 + x * 11, 16 + y * 11)
        ctx.stroke()
    return style.draw(w, h, paint)


@recipe("spr_52", (32, 32))
def powerup_penetration(name, k, w, h):
    """The piercing-rounds power-up: a bullet through a plate on a blue badge."""
    def paint(ctx, w, h):
        badge(ctx, (40, 110, 210))
        style.rounded_rect(ctx, 14, 8, 4, 16, 1)
        style.fill_outlined(ctx, (180, 186, 196), 1.0)
        style.polygon(ctx, [(6, 14.5), (20, 14.5), (26, 16), (20, 17.5), (6, 17.5)])
        style.fill_outlined(ctx, (240, 200, 80), 1.0)
    return style.draw(w, h, paint)


@recipe("spr_53", (32, 32))
def health_pack(name, k, w, h):
    """A health pack: a white case with a red cross."""
    def paint(ctx, w, h):
        style.rounded_rect(ctx, 4, 6, 24, 20, 3.5)
        style.fill_outlined(ctx, key(name), 1.6)
        style.rounded_rect(ctx, 12, 3.5, 8, 3.5, 1)
        style.fill_outlined(ctx, (120, 120, 130), 1.0)
        ctx.set_source_rgb(*style.rgb(named("health")))
        ctx.rectangle(13.5, 9.5, 5, 13)
        ctx.rectangle(9.5, 13.5, 13, 5)
        ctx.fill()
    return style.draw(w, h, paint)


def skull(ctx, cx, cy, scale, colour):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(scale, scale)
    style.ellipse(ctx, 0, -3, 11, 10)
    style.fill_outlined(ctx, colour, 1.8)
    style.rounded_rect(ctx, -6, 3, 12, 8, 2)
    style.fill_outlined(ctx, colour, 1.8)
    ctx.set_source_rgb(*style.OUTLINE)
    for x in (-4.5, 4.5):
        style.ellipse(ctx, x, -2, 3.2, 3.6)
        ctx.fill()
    style.polygon(ctx, [(0, 2), (-1.6, 5), (1.6, 5)])
    ctx.fill()
    ctx.set_line_width(1.2)
    for x in (-3, 0, 3):
        ctx.move_to(x, 7)
        ctx.line_to(x, 11)
    ctx.stroke()
    ctx.restore()


@recipe("spr_54", (32, 32))
def gold_skull(name, k, w, h):
    """The golden skull of a level, shining."""
    def paint(ctx, w, h):
        g = cairo.RadialGradient(16, 16, 2, 16, 16, 16)
        g.add_color_stop_rgba(0, 1, 0.9, 0.4, 0.7)
        g.add_color_stop_rgba(1, 1, 0.9, 0.4, 0)
        ctx.set_source(g)
        ctx.paint()
        skull(ctx, 16, 15, 1.0, key(name))
        style.radial_shine(ctx, 14, 12, 9, key(name), 0.6)
    return style.draw(w, h, paint)


def crate_top(ctx, x, y, s, colour, damage=0):
    style.rounded_rect(ctx, x, y, s, s, 2)
    style.fill_outlined(ctx, colour, 1.5)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.set_line_width(1.3)
    inset = s * 0.12
    ctx.rectangle(x + inset, y + inset, s - 2 * inset, s - 2 * inset)
    ctx.move_to(x + inset, y + inset)
    ctx.line_to(x + s - inset, y + s - inset)
    ctx.move_to(x + s - inset, y + inset)
    ctx.line_to(x + inset, y + s - inset)
    ctx.stroke()
    if damage:
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(1.0)
        ctx.move_to(x + s * 0.2, y + s * 0.3)
        ctx.line_to(x + s * 0.45, y + s * 0.5)
        ctx.line_to(x + s * 0.35, y + s * 0.75)
        ctx.move_to(x + s * 0.45, y + s * 0.5)
        ctx.line_to(x + s * 0.8, y + s * 0.45)
        ctx.stroke()


@recipe("spr_37", (32, 32), 2)
def supply_crate(name, k, w, h):
    """The supply crate seen from above, a green cross stencilled on its
    lid: 0 whole, 1 splintered."""
    def paint(ctx, w, h):
        crate_top(ctx, 2, 2, 28, key(name), k)
        ctx.set_source_rgb(0.15, 0.55, 0.2)
        ctx.rectangle(13.5, 8, 5, 16)
        ctx.rectangle(8, 13.5, 16, 5)
        ctx.fill()
    return style.draw(w, h, paint)


@recipe("spr_turret_base", (32, 32), 2)
def turret_base(name, k, w, h):
    """A turret's tripod base from above: 0 the gun turret (olive), 1 the
    slowing turret (blue)."""
    colour = (110, 118, 70) if k == 0 else (70, 110, 170)

    def paint(ctx, w, h):
        ctx.set_line_width(3.2)
        for a in (0.5, 2.6, 4.7):
            ctx.move_to(16, 16)
            ctx.line_to(16 + math.cos(a) * 14, 16 + math.sin(a) * 14)
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.stroke()
        style.disc(ctx, 16, 16, 9, colour, 1.5)
        style.radial_shine(ctx, 16, 16, 9, colour)
    return style.draw(w, h, paint)


@recipe("spr_turret_gun", (32, 32), 2)
def turret_gun(name, k, w, h):
    """A turret's head pointing +x: 0 a twin machine gun, 1 the slowing
    emitter with a glowing blue lens."""
    def paint(ctx, w, h):
        if k == 0:
            for y in (13, 19):
                style.rounded_rect(ctx, 14, y - 1.6, 17, 3.2, 1)
                style.fill_outlined(ctx, GUN, 1.0)
            style.rounded_rect(ctx, 8, 9, 12, 14, 3)
            style.fill_outlined(ctx, (130, 138, 86), 1.3)
        else:
            style.polygon(ctx, [(12, 10), (27, 12), (27, 20), (12, 22)])
            style.fill_outlined(ctx, (90, 130, 190), 1.3)
            style.disc(ctx, 26, 16, 3.4, (140, 230, 255), 1.0)
            style.rounded_rect(ctx, 7, 10, 8, 12, 2.5)
            style.fill_outlined(ctx, (70, 100, 150), 1.2)
    return style.draw(w, h, paint)


def tracer(w, h, colour):
    """A bright tracer along +x in the round's colour, its tail fading; the
    box stays mostly opaque (its collision box is the whole image) and every
    pixel keeps the colour's hue."""
    def paint(ctx, w, h):
        g = cairo.LinearGradient(0, 0, w, 0)
        g.add_color_stop_rgba(0, *style.rgb(colour), 0.45)
        g.add_color_stop_rgba(0.45, *style.rgb(colour), 1)
        g.add_color_stop_rgba(1, *style.rgb(colour), 1)
        ctx.set_source(g)
        style.rounded_rect(ctx, 0, 0, w, h, h / 2)
        ctx.fill()
    return style.draw(w, h, paint)


@recipe("spr_pistol_bullet", (12, 4))
def pistol_bullet(name, k, w, h):
    """A pistol round: a short yellow tracer."""
    return tracer(w, h, key(name))


@recipe("spr_bullet", (12, 4))
def rifle_bullet(name, k, w, h):
    """A rifle or SMG round: an orange tracer."""
    return tracer(w, h, key(name))


@recipe("spr_pellet", (8, 4))
def pellet(name, k, w, h):
    """A shotgun pellet: a short red-orange tracer."""
    return tracer(w, h, key(name))


@recipe("spr_38", (32, 32))
def turret_bullet(name, k, w, h):
    """The gun turret's round: a cyan tracer streak."""
    def paint(ctx, w, h):
        g = cairo.LinearGradient(4, 0, 28, 0)
        g.add_color_stop_rgba(0, *style.rgb(key(name)), 0)
        g.add_color_stop_rgba(1, 1, 1, 1, 1)
        ctx.set_source(g)
        style.rounded_rect(ctx, 4, 14, 24, 4, 2)
        ctx.fill()
    return style.draw(w, h, paint)


@recipe("spr_39", (32, 32), 2)
def slowing_ray(name, k, w, h):
    """The slowing turret's ray: a wavy pale-blue beam along +x, two phases."""
    def paint(ctx, w, h):
        ctx.set_source_rgba(*style.rgb(key(name)), 0.8)
        ctx.set_line_width(3)
        ctx.move_to(0, 16)
        for x in range(0, 33, 2):
            ctx.line_to(x, 16 + 4 * math.sin(x * 0.45 + k * math.pi))
        ctx.stroke()
        ctx.set_source_rgba(1, 1, 1, 0.9)
        ctx.set_line_width(1)
        ctx.move_to(0, 16)
        ctx.line_to(32, 16)
        ctx.stroke()
    return style.draw(w, h, paint)


@recipe("spr_blade", (32, 32))
def saw_blade(name, k, w, h):
    """The thrown saw blade: a steel disc with hooked teeth round a dark hub
    (28 units across)."""
    def paint(ctx, w, h):
        pts = []
        for i in range(24):
            a = 2 * math.pi * i / 24
            r = 14 if i % 2 == 0 else 11.5
            pts.append((16 + math.cos(a) * r, 16 + math.sin(a) * r))
        style.polygon(ctx, pts)
        style.fill_outlined(ctx, key(name), 1.0)
        ctx.set_source_rgba(0, 0, 0, 0.35)
        ctx.set_line_width(1)
        for i in range(3):
            a = i * 2 * math.pi / 3
            ctx.move_to(16 + math.cos(a) * 5, 16 + math.sin(a) * 5)
            ctx.line_to(16 + math.cos(a + 0.8) * 10, 16 + math.sin(a + 0.8) * 10)
        ctx.stroke()
        style.disc(ctx, 16, 16, 4, (60, 60, 70), 1.0)
    return style.draw(w, h, paint)


def flame(ctx, cx, cy, length, width, colour, alpha=1.0):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, length)
    g.add_color_stop_rgba(0, 1, 1, 0.85, alpha)
    g.add_color_stop_rgba(0.35, *style.rgb(colour), alpha)
    g.add_color_stop_rgba(1, *style.rgb(colour), 0)
    ctx.set_source(g)
    style.ellipse(ctx, cx + length * 0.35, cy, length * 0.75, width)
    ctx.fill()


@recipe("spr_muzzle_flash", (32, 32), 3)
def muzzle_flash(name, k, w, h):
    """The muzzle flash ahead of the gun (+x): 0 a single gun's flash, 1 and
    2 the flashes of the left and right pistol."""
    def paint(ctx, w, h):
        y = 16 if k == 0 else (9.5 if k == 1 else 22.5)
        x = 26 if k == 0 else 24
        flame(ctx, x, y, 7, 3.5, key(name))
        ctx.set_source_rgba(1, 0.95, 0.6, 0.9)
        ctx.set_line_width(1)
        for a in (-0.6, 0, 0.6):
            ctx.move_to(x, y)
            ctx.line_to(x + math.cos(a) * 6, y + math.sin(a) * 6)
        ctx.stroke()
    return style.draw(w, h, paint)


@recipe("spr_fire", (32, 32), 10)
def fire(name, k, w, h):
    """A burning patch: tongues of flame flickering over ten frames."""
    def paint(ctx, w, h):
        rng = random.Random(f"{name}/{k}")
        for _ in range(6):
            flame(ctx, 16 + rng.uniform(-7, 7), 16 + rng.uniform(-7, 7), rng.uniform(5, 10),
                  rng.uniform(3, 6), key(name), 0.9)
    return style.draw(w, h, paint)


@recipe("spr_hay_on_fire", (32, 32))
def hay_on_fire(name, k, w, h):
    """A hay bale on fire: straw under flames."""
    def paint(ctx, w, h):
        style.rounded_rect(ctx, 3, 8, 26, 16, 3)
        style.fill_outlined(ctx, (214, 184, 100), 1.2)
        flame(ctx, 12, 14, 10, 6, key("spr_fire"), 0.95)
        flame(ctx, 20, 18, 9, 5, key("spr_fire"), 0.95)
    return style.draw(w, h, paint)


@recipe("spr_award_icon", (32, 32))
def award_icon(name, k, w, h):
    """An award: a gold trophy cup."""
    def paint(ctx, w, h):
        gold = named("gold")
        ctx.set_line_width(2)
        ctx.set_source_rgb(*style.rgb(gold, 0.8))
        for side in (-1, 1):
            style.ellipse(ctx, 16 + side * 9, 11, 3.5, 4)
            ctx.stroke()
        style.polygon(ctx, [(7, 5), (25, 5), (22, 16), (10, 16)])
        style.fill_outlined(ctx, gold, 1.3)
        style.rounded_rect(ctx, 14, 16, 4, 6, 1)
        style.fill_outlined(ctx, gold, 1.0)
        style.rounded_rect(ctx, 9, 22, 14, 5, 1.5)
        style.fill_outlined(ctx, (120, 80, 40), 1.2)
        style.radial_shine(ctx, 13, 9, 7, gold, 0.6)
    return style.draw(w, h, paint)
