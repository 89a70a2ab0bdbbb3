"""The world's textures (64 x 64, tileable): floors, walls and blocks per
map theme, roads, water, and the props' textures. Every texture keeps its
palette colour's hue in all texels (patterns are brightness maps), with
small accents of other colours where the picture needs them."""
import math
import random

import numpy as np

import style
from palette import key
from recipes import recipe

S = 64


def yx(h=S, w=S):
    return np.mgrid[0:h, 0:w].astype(np.float64)


def streaks(seed, along=0, scale=10.0, amount=0.25):
    """Anisotropic noise: long fibres along x (0) or y (1)."""
    n = style.noise(S * 4, S, seed, scale, 2)[:, ::4] if along == 0 else \
        style.noise(S, S * 4, seed, scale, 2)[::4, :]
    return 1 + amount * n


def planks(step=16, joint=32, seed=0, depth=0.3):
    """Boards along x, `step` wide, their ends staggered per row."""
    y, x = yx()
    row = (y // step).astype(int)
    rng = np.random.default_rng(seed)
    offsets = rng.integers(0, joint, size=S // step + 1)
    shift = offsets[row]
    light = np.ones((S, S))
    light[(y % step) < 1] -= depth
    light[((x + shift) % joint) < 1] -= depth * 0.8
    tone = rng.uniform(0.88, 1.1, size=S // step + 1)
    return light * tone[row]


def tiles(step, grout=1, depth=0.3, bevel=0.08):
    y, x = yx()
    light = np.ones((S, S))
    fy, fx = (y % step) / step, (x % step) / step
    light += bevel * (0.5 - fy) * 0.6 + bevel * (0.5 - fx) * 0.4
    light[((y % step) < grout) | ((x % step) < grout)] -= depth
    return light


def bricks(w=16, h=8, depth=0.35):
    y, x = yx()
    row = (y // h).astype(int)
    shift = (row % 2) * (w / 2)
    light = np.ones((S, S))
    light[(y % h) < 1] -= depth
    light[((x + shift) % w) < 1] -= depth
    rng = np.random.default_rng(7)
    tone = rng.uniform(0.86, 1.1, size=(S // h + 1, S // w + 2))
    return light * tone[row, ((x + shift) // w).astype(int) % (S // w + 1)]


def cracks(seed, count=3, depth=0.3):
    """Thin dark cracks as a brightness map (wrapping, so it tiles)."""
    rng = random.Random(seed)
    light = np.ones((S, S))
    for _ in range(count):
        x, y = rng.uniform(0, S), rng.uniform(0, S)
        a = rng.uniform(0, 2 * math.pi)
        for _ in range(rng.randint(14, 30)):
            light[int(y) % S, int(x) % S] -= depth
            a += rng.uniform(-0.6, 0.6)
            x += math.cos(a)
            y += math.sin(a)
    return np.clip(light, 0.4, 1)


def ripples(seed, amount=0.12, phase=0.0):
    y, x = yx()
    n = style.noise(S, S, seed, 16, 2)
    return 1 + amount * np.sin(2 * math.pi * (x / 32 + y / 64) + 3 * n + phase) + 0.06 * n


def dots(light, seed, count, r, gain):
    rng = random.Random(seed)
    y, x = yx()
    for _ in range(count):
        cx, cy = rng.uniform(0, S), rng.uniform(0, S)
        dx = np.minimum(abs(x - cx), S - abs(x - cx))
        dy = np.minimum(abs(y - cy), S - abs(y - cy))
        light = np.where(dx * dx + dy * dy < r * r, light * gain, light)
    return light


def tex(name, light=None, amount=0.12, scale=8.0, octaves=3):
    return style.texture(S, S, key(name), style.seed_of(name), amount, scale, octaves, light)


def accents(rgba, seed, colour, count, r):
    """Small spots of another colour (fruit, flowers) over a texture."""
    def paint(ctx, w, h):
        rng = random.Random(seed)
        for _ in range(count):
            x, y = rng.uniform(r, w - r), rng.uniform(r, h - r)
            style.disc(ctx, x, y, r, colour, 0.8)
    return style.over(rgba, paint)


FOLIAGE = ["bg_tall_grass", "bg_bush", "bg_bush_red_fruit", "bg_yellow_flower", "bg_tree",
           "bg_big_leaves", "bg_palm_tree", "bg_pine_tree", "bg_plant_potted", "bg_grass",
           "bg_grass_edge"]


@recipe(FOLIAGE, (S, S))
def foliage(name, k, w, h):
    """Leaves or grass of the prop or floor named: dense leafy noise in the
    plant's green (red fruit or yellow flowers dotted on for those
    bushes; long blades for tall grass)."""
    if name == "bg_tall_grass":
        rgba = tex(name, streaks(style.seed_of(name), 1, 6, 0.35), 0.1)
    elif name in ("bg_grass", "bg_grass_edge"):
        rgba = tex(name, 1 + 0.18 * style.noise(S, S, style.seed_of(name, 2), 2, 2), 0.1, 10)
    else:
        rgba = tex(name, None, 0.32, 4, 3)
    if name == "bg_bush_red_fruit":
        rgba = accents(rgba, name, (210, 30, 40), 9, 2.2)
    elif name == "bg_yellow_flower":
        rgba = accents(rgba, name, (250, 220, 40), 10, 2.4)
    return rgba


@recipe("bg_cactus", (S, S))
def cactus(name, k, w, h):
    """Cactus skin: vertical ribs with pale spines."""
    y, x = yx()
    rgba = tex(name, 1 + 0.2 * np.cos(2 * math.pi * x / 8), 0.08)
    return accents(rgba, name, (240, 236, 200), 14, 0.9)


@recipe("bg_mushrooms", (S, S))
def mushrooms(name, k, w, h):
    """Mushroom caps: cream with darker brown freckles."""
    return tex(name, dots(np.ones((S, S)), name, 16, 3, 0.75), 0.1)


@recipe(["bg_bales", "bg_hay", "bg_hay_pile"], (S, S))
def hay(name, k, w, h):
    """Straw: golden fibres; bales bound by two darker strings."""
    light = streaks(style.seed_of(name), 0 if name != "bg_hay_pile" else 1, 5, 0.3)
    if name == "bg_bales":
        y, x = yx()
        light[((x % 32) > 10) & ((x % 32) < 12)] *= 0.6
    return tex(name, light, 0.08)


@recipe(["bg_light_pole", "spr_metal_mesh"], (S, S))
def metal(name, k, w, h):
    """Brushed steel (a light pole), or a steel mesh floor of square holes."""
    if name == "spr_metal_mesh":
        y, x = yx()
        light = np.where(((x % 8) < 2) | ((y % 8) < 2), 1.15, 0.55)
        return tex(name, light, 0.06)
    return tex(name, streaks(style.seed_of(name), 1, 20, 0.12), 0.05)


@recipe(["bg_brown_rock", "bg_rock", "bg_rock_wall", "bg_sheet_rock"], (S, S))
def rock(name, k, w, h):
    """Rock: lumpy noise with cracks (a rock wall in stacked stones)."""
    light = cracks(name, 4)
    if name == "bg_rock_wall":
        light = light * bricks(21, 16, 0.4)
    return tex(name, light, 0.22, 10)


@recipe(["bg_snow", "bg_snow_edge"], (S, S))
def snow(name, k, w, h):
    """Snow: soft blue-white drifts with a few sparkles."""
    light = 1 + 0.06 * style.noise(S, S, style.seed_of(name, 1), 24, 2)
    light = dots(light, name, 8, 0.8, 1.12)
    if name == "bg_snow_edge":
        y, x = yx()
        light *= 0.92 + 0.08 * np.cos(2 * math.pi * y / S)
    return tex(name, light, 0.04, 6)


@recipe(["bg_wall", "bg_cement", "bg_cement_painted"], (S, S))
def concrete(name, k, w, h):
    """Facility concrete: a block wall, cast floor slabs with cracks, or
    painted concrete with worn patches."""
    if name == "bg_wall":
        light = bricks(32, 16, 0.3)
    elif name == "bg_cement":
        light = cracks(name, 2, 0.2) * tiles(64, 1, 0.25, 0.0)
    else:
        light = 1 + 0.08 * (style.noise(S, S, style.seed_of(name, 3), 16, 1) > 0.4)
    return tex(name, light, 0.1, 6)


@recipe(["bg_red_metal", "spr_door"], (S, S))
def sheet_metal(name, k, w, h):
    """Painted corrugated sheet metal (red), or a steel door's panels with
    a vertical seam and rivets."""
    y, x = yx()
    if name == "bg_red_metal":
        light = 1 + 0.16 * np.cos(2 * math.pi * x / 8)
        return tex(name, light, 0.06)
    light = tiles(32, 1, 0.3, 0.12)
    light = dots(light, name, 0, 1, 1)
    rgba = tex(name, light, 0.06)

    def rivets(ctx, w, h):
        for cx in (4, 28, 36, 60):
            for cy in (4, 28, 36, 60):
                style.disc(ctx, cx, cy, 1.3, (170, 180, 190), 0.6)
    return style.over(rgba, rivets)


@recipe("bg_metal_crate", (S, S))
def metal_crate(name, k, w, h):
    """A steel crate's side: raised frame, cross brace, rivets."""
    y, x = yx()
    light = np.ones((S, S))
    edge = (x < 6) | (x > 57) | (y < 6) | (y > 57)
    light[edge] = 1.18
    brace = (np.abs(x - y) < 3) | (np.abs(x + y - 63) < 3)
    light[brace & ~edge] = 1.1
    return tex(name, light, 0.06)


@recipe(["bg_wood_floor", "bg_wood_varnish", "bg_desk"], (S, S))
def wood(name, k, w, h):
    """Wooden planks with grain (office floor, varnished floor, a desk top)."""
    grain = streaks(style.seed_of(name), 0, 6, 0.18)
    light = planks(16 if name != "bg_desk" else 64, 64 if name == "bg_desk" else 32,
                   style.seed_of(name)) * grain
    if name == "bg_wood_varnish":
        y, x = yx()
        light *= 1 + 0.12 * np.exp(-((y % 16) - 5) ** 2 / 6)
    return tex(name, light, 0.04)


@recipe(["bg_crate", "bg_crate_cracked", "bg_crate_broken"], (S, S))
def crate(name, k, w, h):
    """A wooden crate's side: boards inside a frame and a diagonal brace;
    the cracked crate has splits, the broken one a missing board."""
    y, x = yx()
    light = planks(16, 64, style.seed_of(name)) * streaks(style.seed_of(name), 0, 6, 0.15)
    edge = (x < 6) | (x > 57) | (y < 6) | (y > 57)
    light[edge] *= 1.15
    brace = (np.abs(x - y) < 4) & ~edge
    light[brace] *= 1.12
    if name != "bg_crate":
        light *= cracks(name, 5 if name == "bg_crate_broken" else 3, 0.45)
    if name == "bg_crate_broken":
        light[(y > 24) & (y < 40) & ~edge] *= 0.3
    return tex(name, light, 0.04)


@recipe("bg_sand", (S, S))
def sand(name, k, w, h):
    """Desert and beach sand: fine grain over wind ripples."""
    y, x = yx()
    light = 1 + 0.08 * np.sin(2 * math.pi * (y / 16 + x / 64)) + \
        0.1 * style.noise(S, S, style.seed_of(name, 1), 1.5, 1)
    return tex(name, light, 0.05)


@recipe("bg_dirt", (S, S))
def dirt(name, k, w, h):
    """Farm soil and mud: clumps and pebbles."""
    light = dots(1 + 0.2 * style.noise(S, S, style.seed_of(name, 1), 3, 2), name, 10, 1.5, 1.3)
    return tex(name, light, 0.15, 12)


@recipe(["bg_water", "bg_water_edge", "spr_tile"], (S, S))
def water(name, k, w, h):
    """Water: rippling blue with light glints; the edge has foam."""
    light = ripples(style.seed_of(name))
    if name == "bg_water_edge":
        light = dots(light, name, 12, 2.5, 1.3)
    return tex(name, light, 0.05)


@recipe(["bg_beach_towel_1", "bg_beach_towel_2", "bg_water_raft", "bg_beach_umbrella"],
        (S, S))
def beach(name, k, w, h):
    """Beach things in bright cloth or plastic: towels in broad light and
    dark stripes, the raft in tubes, the umbrella in segments."""
    y, x = yx()
    if name == "bg_beach_umbrella":
        light = np.where((np.floor((np.arctan2(y - 32, x - 32) + math.pi) / (math.pi / 4)) %
                          2) == 0, 1.15, 0.8)
    elif name == "bg_water_raft":
        light = 0.85 + 0.25 * np.abs(np.sin(math.pi * y / 16))
    else:
        light = np.where((x // 8) % 2 == 0, 1.15, 0.8)
    return tex(name, light * (1 + 0.05 * streaks(style.seed_of(name), 1, 3, 1) - 0.05), 0.03)


@recipe("bg_cooler", (S, S))
def cooler(name, k, w, h):
    """A picnic cooler's plastic: a lid line and a handle groove."""
    y, x = yx()
    light = np.ones((S, S))
    light[(y > 14) & (y < 17)] = 0.7
    light[(y > 4) & (y < 8) & (x > 16) & (x < 48)] = 0.8
    return tex(name, light, 0.03)


@recipe("bg_light", (S, S))
def lamp(name, k, w, h):
    """A street lamp's light on its way to the ground. The light cone reads
    one row of it, from the lamp at the left edge to the ground at the right:
    warm white, at most half opaque by the lamp so that the ground shows
    through, fading to fully clear at the right edge so the pool of light
    has a soft rim. Every row is the same, so a filter reaching the next row
    (or the last, wrapping) reads the same light."""
    y, x = yx()
    u = (x + 0.5) / S
    fade = (1 - u) ** 1.3
    out = style.shaded(key(name), np.ones((S, S)))
    out[:, :, 3] = np.rint(255 * 0.55 * fade).astype(np.uint8)
    out[:, -2:, 3] = 0
    return out


@recipe("bg_zombie_spawner", (S, S))
def spawner(name, k, w, h):
    """A zombie portal's surface: a purple whirl, darker at the heart."""
    y, x = yx()
    a = np.arctan2(y - 32, x - 32)
    r = np.sqrt((x - 32) ** 2 + (y - 32) ** 2)
    light = 0.75 + 0.25 * np.sin(4 * a + r / 3) + 0.1 * np.minimum(r / 32, 1)
    return tex(name, light, 0.06)


@recipe("bg_tractor", (S, S))
def tractor(name, k, w, h):
    """Tractor paint: green panels with seams and a few mud spots."""
    light = dots(tiles(32, 1, 0.3, 0.1), name, 6, 2, 0.7)
    return tex(name, light, 0.05)


@recipe("bg_terminal", (S, S))
def terminal(name, k, w, h):
    """A computer terminal: a dark casing with a glowing green screen and
    a row of keys."""
    rgba = tex(name, tiles(64, 2, 0.3, 0.1), 0.04)

    def paint(ctx, w, h):
        style.rounded_rect(ctx, 8, 6, 48, 30, 3)
        style.fill_outlined(ctx, (30, 140, 70), 1.5)
        ctx.set_source_rgb(0.6, 1, 0.7)
        for i in range(4):
            ctx.rectangle(12, 11 + i * 6, 20 + (i * 7) % 18, 2)
        ctx.fill()
        for i in range(8):
            style.rounded_rect(ctx, 7 + i * 6.5, 44, 5, 5, 1)
            style.fill_outlined(ctx, (150, 156, 166), 0.6)
    return style.over(rgba, paint)


@recipe("bg_couch", (S, S))
def couch(name, k, w, h):
    """Couch fabric: a woven weave with cushion seams."""
    y, x = yx()
    weave = 1 + 0.06 * np.sign(np.sin(math.pi * x / 2) * np.sin(math.pi * y / 2))
    return tex(name, weave * tiles(32, 2, 0.25, 0.1), 0.05)


@recipe("bg_paper_on_floor", (S, S))
def paper(name, k, w, h):
    """Sheets of paper lying on the floor: white pages with lines of text."""
    y, x = yx()
    light = np.where((y % 6 == 3) & ((x % 32) > 5) & ((x % 32) < 27), 0.6, 1.0)
    return tex(name, light * tiles(32, 1, 0.25, 0.0), 0.02)


@recipe("spr_block", (S, S), 5)
def block(name, k, w, h):
    """A wall block: cast concrete in 32 px blocks with worn edges and a
    few cracks. The game steps through the five frames at half a frame a
    step on every wall, so they are one surface under a faint light that
    drifts across it, a fifth of its period a frame (frame 4 runs on into
    frame 0 without a jump): the walls seem to breathe, never to change
    material."""
    y, x = yx()
    light = tiles(32, 1, 0.28, 0.1) * cracks(name, 3, 0.22)
    # The drift runs along x + y; its phase (x + y) mod 64 keeps the frame
    # tileable, and its amplitude keeps each frame within a few levels of
    # the others.
    phase = 2 * math.pi * ((x + y) / S + k / 5.0)
    light = light * (1 + 0.008 * np.sin(phase))
    # The noise is the same in every frame: only the light moves.
    return style.texture(S, S, key(name), style.seed_of(name), 0.1, 6, 3, light)


@recipe("spr_floor", (S, S), 9)
def indoor_floor(name, k, w, h):
    """The indoor floor: polished lab tiles (16 px, thin grout, a few worn
    tiles) whose nine frames the game steps through as the player walks, so
    they show one floor with a soft sheen band sliding across it, a ninth of
    its period a frame: frame 8 runs on into frame 0 without a jump, and no
    frame looks like another kind of floor."""
    y, x = yx()
    rng = np.random.default_rng(style.seed_of(name))
    wear = rng.uniform(0.93, 1.05, size=(S // 16, S // 16))
    light = tiles(16, 1, 0.3, 0.06) * 1.1 * wear[(y // 16).astype(int), (x // 16).astype(int)]
    # The band runs along x = -y; its phase (x + y) mod 64 keeps the frame
    # tileable.
    phase = (x + y + S * k / 9.0) % S
    distance = np.minimum(phase, S - phase)
    light = light * (1 + 0.14 * np.exp(-distance ** 2 / 40.0))
    # The noise is the same in every frame: only the sheen moves.
    return style.texture(S, S, key(name), style.seed_of(name), 0.06, 8, 3, light)


@recipe("spr_road", (S, S))
def road(name, k, w, h):
    """Asphalt with a dashed yellow centre line and white edge lines, the
    road running along y."""
    rgba = tex(name, 1 + 0.15 * style.noise(S, S, 5, 1.5, 1), 0.06)
    y, x = yx()
    rgba[(np.abs(x - 31.5) < 1.6) & ((y % 32) < 18)] = (230, 190, 40, 255)
    rgba[(x < 3) | (x > 60)] = (220, 220, 216, 255)
    return rgba


@recipe("spr_heli_pad", (S, S))
def heli_pad(name, k, w, h):
    """A helicopter pad: a white ring round a big H on dark concrete."""
    rgba = tex(name, None, 0.06)

    def paint(ctx, w, h):
        ctx.set_source_rgb(0.95, 0.95, 0.95)
        ctx.set_line_width(3)
        style.ellipse(ctx, 32, 32, 26, 26)
        ctx.stroke()
        ctx.rectangle(21, 18, 5, 28)
        ctx.rectangle(38, 18, 5, 28)
        ctx.rectangle(21, 29.5, 22, 5)
        ctx.fill()
    return style.over(rgba, paint)


# Where the car models' faces fall on the texture (u along the car, its
# front at u = 1; v across it), in texels: the lower body's sides run to
# the edges, the cabin's side windows lie just inside them.
CAR_LAYOUT = [
    # car 1, a hatchback: roof from the tailgate to the windscreen
    {"rear": 3.2, "rear_glass": (3.2, 5.1), "roof": (5.1, 37.7), "windscreen": (37.7, 46.8),
     "hood": (46.8, 60.8), "sides": ((3.2, 6.1), (57.9, 60.8))},
    # cars 2 and 3, saloons: boot, rear window, roof, windscreen, bonnet
    {"rear": 11.2, "rear_glass": (11.2, 21.1), "roof": (21.1, 37.7), "windscreen": (37.7, 46.8),
     "hood": (46.8, 60.8), "sides": ((2.2, 5.1), (58.9, 61.8))},
]


@recipe("spr_car", (S, S), 3)
def car(name, k, w, h):
    """Car paint mapped over the car models seen from above, the front to
    the right: 0 a red hatchback, 1 a blue saloon, 2 a yellow taxi (the two
    saloons share a model). Glossy paint with a bonnet crease and panel
    seams, dark tinted windscreen, rear and side windows, headlights at the
    front, tail lights at the back, black tyres showing on the lower sides,
    a roof sign on the taxi."""
    colour = [key(name), (40, 90, 190), (236, 186, 30)][k]
    at = CAR_LAYOUT[0 if k == 0 else 1]
    y, x = yx()
    # Paint: lighter along the middle (the roof's curve catches the light).
    light = 1 + 0.12 * np.exp(-((y - 32) ** 2) / 180) - 0.1 * ((x < 3.2) | (x > 60.8))
    rgba = style.texture(S, S, colour, style.seed_of(name, k), 0.025, 8, 3, light)
    glass = (0.1, 0.13, 0.18)

    def paint(ctx, w, h):
        r0, r1 = at["roof"]
        w0, w1 = at["windscreen"]
        g0, g1 = at["rear_glass"]
        # Tyres on the lower sides (the body's flanks, first and last 3 texels).
        ctx.set_source_rgb(0.06, 0.06, 0.07)
        for cx in (13, 51):
            ctx.rectangle(cx - 6, 0, 12, 3.4)
            ctx.rectangle(cx - 6, 60.6, 12, 3.4)
        ctx.fill()
        # Windscreen and rear window: dark glass with a sky reflection.
        for (a, b) in ((w0, w1), (g0, g1)):
            if b - a < 0.5:
                continue
            ctx.rectangle(a, 6, b - a, 52)
            ctx.set_source_rgb(*glass)
            ctx.fill()
            grad = style.cairo.LinearGradient(a, 6, b, 58)
            grad.add_color_stop_rgba(0, 0.7, 0.85, 1, 0.35)
            grad.add_color_stop_rgba(0.5, 0.7, 0.85, 1, 0.0)
            ctx.set_source(grad)
            ctx.rectangle(a, 6, b - a, 52)
            ctx.fill()
        # Side windows along the cabin, split by a pillar.
        for (s0, s1) in at["sides"]:
            ctx.set_source_rgb(*glass)
            ctx.rectangle(g0, s0, w1 - g0, s1 - s0)
            ctx.fill()
            ctx.set_source_rgb(*style.rgb(colour, 0.8))
            ctx.rectangle((r0 + r1) / 2 - 1, s0, 2, s1 - s0)
            ctx.fill()
        # Roof and bonnet edges, bonnet crease, door seams on the roof's sides.
        ctx.set_source_rgba(0, 0, 0, 0.35)
        ctx.set_line_width(0.8)
        for xx in (r0, r1, at["hood"][0]):
            ctx.move_to(xx, 6)
            ctx.line_to(xx, 58)
        ctx.stroke()
        ctx.set_source_rgba(1, 1, 1, 0.25)
        ctx.set_line_width(1.2)
        for yy in (24, 40):
            ctx.move_to(at["hood"][0] + 1, yy)
            ctx.line_to(at["hood"][1] - 2, yy)
        ctx.stroke()
        # Headlights at the front, tail lights at the back.
        for yy in (7, 49):
            style.rounded_rect(ctx, 60.8, yy, 3.2, 8, 1)
            ctx.set_source_rgb(1, 0.96, 0.75)
            ctx.fill()
            style.rounded_rect(ctx, 0, yy, 3.2, 8, 1)
            ctx.set_source_rgb(0.85, 0.08, 0.08)
            ctx.fill()
        # A shine on the roof.
        ctx.set_source_rgba(1, 1, 1, 0.18)
        style.rounded_rect(ctx, r0 + 2, 14, r1 - r0 - 4, 10, 3)
        ctx.fill()
        if k == 2:
            # The taxi's roof sign.
            style.rounded_rect(ctx, (r0 + r1) / 2 - 3, 22, 6, 20, 1.5)
            style.fill_outlined(ctx, (250, 250, 240), 0.8)
            ctx.set_source_rgb(0.05, 0.05, 0.05)
            for i in range(5):
                ctx.rectangle((r0 + r1) / 2 - 3 + 3 * (i % 2), 23 + 3.6 * i, 3, 3.6)
            ctx.fill()
    return style.over(rgba, paint)
