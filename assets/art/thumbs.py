"""Level thumbnails drawn from each level's own room: a top-down picture
of its floors, water and walls, read from the room sources."""
import glob
import hashlib
import json
import os

import style
from palette import IMAGES, key
from recipes import recipe

# Floor objects: the texture whose colour they show, and their half edge
# per unit of scale (the floor builders' tile sizes).
FLOORS = {
    "obj_cement": ("bg_cement", 32), "obj_sand": ("bg_sand", 32), "obj_grass": ("bg_grass", 32),
    "obj_snow": ("bg_snow", 32), "obj_dirt": ("bg_dirt", 32), "obj_rock": ("bg_rock", 32),
    "obj_wood_floor": ("bg_wood_floor", 32), "obj_wood_varnish_floor": ("bg_wood_varnish", 32),
    "obj_floor": ("spr_floor", 32), "obj_grass_edge": ("bg_grass_edge", 32),
    "obj_snow_edge": ("bg_snow_edge", 32), "obj_metal_mesh": ("spr_metal_mesh", 32),
    "obj_road": ("spr_road", 64), "obj_heli_pad": ("spr_heli_pad", 64),
    "obj_beach_towel": ("bg_beach_towel_1", 32),
}
WATER = {"obj_water": "bg_water", "obj_water_edge": "bg_water_edge"}
# Walls: half extents (x, y) per unit of scale.
WALLS = {"obj_block": (16, 16), "obj_hoz_wall": (32, 8), "obj_ver_wall": (8, 32),
         "obj_hoz_rock_wall": (32, 8), "obj_ver_rock_wall": (8, 32),
         "obj_hoz_sheet_rock": (32, 8), "obj_ver_sheet_rock": (8, 32)}
WALL_COLOUR = (34, 34, 40)
MARKS = {"obj_door": ((240, 200, 40), 0.9), "obj_crate": ((150, 100, 50), 0.8),
         "obj_metal_crate": ((110, 124, 134), 0.8), "obj_crate_broken": ((150, 100, 50), 0.7),
         "obj_player": ((255, 255, 255), 1.3)}

THEMES = ["facility", "snow", "jungle", "office", "desert", "farm", "labs", "beach"]


def room_of(name, k):
    if name == "spr_levels_missions":
        return "rm_mission_" + THEMES[k % 8] + ("_2" if k >= 8 else "")
    if name == "spr_levels_onslaught":
        return "rm_onslaught_" + THEMES[k]
    if name == "spr_levels_defence":
        return "rm_defence_" + THEMES[k]
    return "rm_survival_desert"


ROOMS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "rooms")


def load_room(room):
    for path in glob.glob(os.path.join(ROOMS_DIR, "*_" + room + ".json")):
        if os.path.basename(path).split("_", 1)[1] == room + ".json":
            with open(path, encoding="utf-8") as f:
                return json.load(f)
    raise SystemExit(f"make_art.py: the thumbnail's room {room} is missing")


def prop_mark(obj):
    texture = "bg_" + obj[4:]
    if obj in FLOORS or obj in WATER or obj in WALLS or texture not in IMAGES:
        return None
    return IMAGES[texture], 1.1


def rooms_digest(description):
    """A digest of every room source, so thumbnails follow their rooms."""
    h = hashlib.sha256()
    for path in sorted(glob.glob(os.path.join(description, "rooms", "*.json"))):
        with open(path, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def plan(ctx, room, w, h, frame=True):
    """Draws the room's floor plan scaled into w x h: floors in their
    textures' colours, water, then walls dark on top."""
    size = room.get("size", [w, h])
    sx, sy = w / size[0], h / size[1]
    ctx.set_source_rgb(0.04, 0.04, 0.05)
    ctx.paint()
    instances = room.get("instances", [])

    def rect(i, hx, hy):
        scale = i.get("scale", [1, 1])
        ax, ay = hx * abs(scale[0]), hy * abs(scale[1])
        ctx.rectangle((i["x"] - ax) * sx, (i["y"] - ay) * sy, 2 * ax * sx, 2 * ay * sy)

    for i in instances:
        if i["object"] in FLOORS:
            texture, half = FLOORS[i["object"]]
            rect(i, half, half)
            ctx.set_source_rgb(*style.rgb(key(texture)))
            ctx.fill()
    for i in instances:
        if i["object"] in WATER:
            rect(i, 32, 32)
            ctx.set_source_rgb(*style.rgb(key(WATER[i["object"]])))
            ctx.fill()
    # Walls at least 1.2 pixels thick, so a block's line shows at 32 pixels.
    least = 0.6 / max(sx, sy)
    for i in instances:
        if i["object"] in WALLS:
            hx, hy = WALLS[i["object"]]
            rect(i, max(hx, least), max(hy, least))
            ctx.set_source_rgb(*style.rgb(WALL_COLOUR))
            ctx.fill()
    # Props as dots in their texture's colour (trees green, umbrellas red,
    # rocks brown...), doors yellow, crates brown, the player's start white.
    for i in instances:
        mark = MARKS.get(i["object"]) or prop_mark(i["object"])
        if mark:
            colour, r = mark
            style.ellipse(ctx, i["x"] * sx, i["y"] * sy, r, r)
            ctx.set_source_rgb(*style.rgb(colour))
            ctx.fill()
    if frame:
        ctx.rectangle(0.5, 0.5, w - 1, h - 1)
        ctx.set_source_rgb(0.9, 0.9, 0.9)
        ctx.set_line_width(1)
        ctx.stroke()


def level_thumbnail(name, k, w, h):
    """A level's thumbnail: the top-down plan of its own room (floors in
    their colours, water, walls dark) in a light frame."""
    room = load_room(room_of(name, k))
    return style.draw(w, h, lambda ctx, w, h: plan(ctx, room, w, h))


recipe("spr_levels_missions", (32, 32), 16)(level_thumbnail)
recipe("spr_levels_onslaught", (32, 32), 8)(level_thumbnail)
recipe("spr_levels_defence", (32, 32), 8)(level_thumbnail)
recipe("spr_levels_survival", (32, 32), 5)(level_thumbnail)
