#!/usr/bin/python3
"""Draws the level sheet: one top-down picture per level room, for review.

    level_sheet.py ROOMS_DIR OUT_DIR

Every level room of ROOMS_DIR (the room files NN_rm_NAME.json with index 15
and up) becomes OUT_DIR/rm_NAME.png at half a pixel a room unit: the floors,
water and walls as the menus' thumbnails draw them, the props in their
textures' colours, and marked over them the player's start, the zombies by
kind, the portals, the weapon and health pickups, the golden skull, the
power-up spawners and the supply crate, with a title and a legend.

A picture is drawn again only when its room file or this generator changed
(hashes in OUT_DIR/levels-hashes.json), so a build that changed no room
costs a few milliseconds.
"""
import hashlib
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import style  # noqa: E402
import thumbs  # noqa: E402

SCALE = 0.5  # pixels per room unit
TITLE_H = 28
LEGEND_H = 44
FIRST_LEVEL = 15

# Marks: object -> (shape, colour, label). Shapes: "disc", "ring", "diamond",
# "cross", "square", "star".
ZOMBIES = {
    "obj_zombie": ((220, 40, 40), "walker"),
    "obj_zombie_ranged": ((250, 140, 30), "spitter"),
    "obj_zombie_crawling": ((200, 60, 200), "crawler"),
    "obj_zombie_explosive": ((150, 230, 40), "exploder"),
    "obj_zombie_bomb": ((120, 200, 40), "bomb"),
    "obj_zombie_mother": ((160, 30, 30), "mother"),
}
WEAPONS = {"obj_pistols": "P", "obj_saw": "S", "obj_ak": "A", "obj_shot_gun": "G",
           "obj_smg": "M"}
LEGEND = [
    ("disc", (255, 255, 255), "player start"),
    ("disc", (220, 40, 40), "zombie"),
    ("ring", (170, 70, 230), "portal"),
    ("diamond", (250, 220, 40), "weapon"),
    ("cross", (40, 200, 80), "health"),
    ("star", (255, 200, 0), "gold skull"),
    ("diamond", (60, 220, 230), "power-ups"),
    ("square", (240, 150, 40), "supply crate"),
    ("disc", (150, 100, 50), "prop"),
]


def shape(ctx, kind, x, y, r, colour):
    ctx.new_path()
    if kind == "disc":
        style.ellipse(ctx, x, y, r, r)
    elif kind == "ring":
        style.ellipse(ctx, x, y, r, r)
        ctx.set_source_rgb(*style.rgb(colour))
        ctx.set_line_width(3)
        ctx.stroke_preserve()
        ctx.set_source_rgb(*style.OUTLINE)
        ctx.set_line_width(1)
        ctx.stroke()
        return
    elif kind == "diamond":
        style.polygon(ctx, [(x, y - r), (x + r, y), (x, y + r), (x - r, y)])
    elif kind == "square":
        ctx.rectangle(x - r, y - r, 2 * r, 2 * r)
    elif kind == "cross":
        t = r / 2.6
        style.polygon(ctx, [(x - t, y - r), (x + t, y - r), (x + t, y - t), (x + r, y - t),
                            (x + r, y + t), (x + t, y + t), (x + t, y + r), (x - t, y + r),
                            (x - t, y + t), (x - r, y + t), (x - r, y - t), (x - t, y - t)])
    elif kind == "star":
        points = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = r if i % 2 == 0 else r * 0.45
            points.append((x + rr * math.cos(a), y + rr * math.sin(a)))
        style.polygon(ctx, points)
    style.fill_outlined(ctx, colour, 1.2)


def marks(ctx, room, ox, oy):
    """The play marks over the plan, the player's start last (on top)."""
    at = [(i, ox + i["x"] * SCALE, oy + i["y"] * SCALE) for i in room.get("instances", [])]
    # Props (crates, doors, trees, desks ...) as discs in their colours.
    for i, x, y in at:
        mark = thumbs.MARKS.get(i["object"]) or thumbs.prop_mark(i["object"])
        if mark and i["object"] != "obj_player":
            style.ellipse(ctx, x, y, 5, 5)
            style.fill_outlined(ctx, mark[0], 0.8)
    for i, x, y in at:
        if i["object"] == "obj_spawner":
            shape(ctx, "ring", x, y, 12, (170, 70, 230))
        elif i["object"] == "obj_supples":
            shape(ctx, "square", x, y, 9, (240, 150, 40))
            style.text(ctx, "D", x, y, 10, (0, 0, 0))
    for i, x, y in at:
        o = i["object"]
        if o in ZOMBIES:
            shape(ctx, "disc", x, y, 4, ZOMBIES[o][0])
        elif o in WEAPONS:
            shape(ctx, "diamond", x, y, 9, (250, 220, 40))
            style.text(ctx, WEAPONS[o], x, y, 9, (0, 0, 0))
        elif o == "obj_health":
            shape(ctx, "cross", x, y, 8, (40, 200, 80))
        elif o == "obj_gold_skull":
            shape(ctx, "star", x, y, 10, (255, 200, 0))
        elif o == "obj_pickup_spawner":
            shape(ctx, "diamond", x, y, 7, (60, 220, 230))
    for i, x, y in at:
        if i["object"] == "obj_player":
            shape(ctx, "disc", x, y, 8, (255, 255, 255))
            style.text(ctx, "1", x, y, 10, (0, 0, 0))


def counts(room):
    c = {}
    for i in room.get("instances", []):
        c[i["object"]] = c.get(i["object"], 0) + 1
    zombies = sum(c.get(z, 0) for z in ZOMBIES)
    weapons = sum(c.get(w, 0) for w in WEAPONS)
    return (f"{zombies} zombies, {c.get('obj_spawner', 0)} portals, {weapons} weapons, "
            f"{c.get('obj_health', 0)} health, {c.get('obj_gold_skull', 0)} skull, "
            f"{len(room.get('instances', []))} instances")


def picture(room):
    size = room.get("size", [1024, 768])
    pw, ph = int(math.ceil(size[0] * SCALE)), int(math.ceil(size[1] * SCALE))
    w = max(pw, 560)
    h = TITLE_H + ph + LEGEND_H

    def paint(ctx, w, h):
        ctx.set_source_rgb(0.12, 0.12, 0.14)
        ctx.paint()
        style.text(ctx, f"{room['name']}  ({size[0]} x {size[1]})", 8, TITLE_H / 2, 13,
                   (240, 240, 240), align=0)
        style.text(ctx, counts(room), w - 8, TITLE_H / 2, 10, (200, 200, 200), bold=False,
                   align=1)
        ox = (w - pw) / 2
        ctx.save()
        ctx.translate(ox, TITLE_H)
        ctx.rectangle(0, 0, pw, ph)
        ctx.clip()
        thumbs.plan(ctx, room, pw, ph, frame=False)
        ctx.restore()
        marks(ctx, room, ox, TITLE_H)
        x, y = 14, TITLE_H + ph + LEGEND_H / 2
        for kind, colour, label in LEGEND:
            shape(ctx, kind, x, y, 7, colour)
            style.text(ctx, label, x + 11, y, 10, (220, 220, 220), bold=False, align=0)
            x += 24 + 6.2 * len(label)
    return style.png_bytes(style.draw(w, h, paint))


def level_rooms(rooms_dir):
    out = []
    for name in sorted(os.listdir(rooms_dir)):
        if not name.endswith(".json"):
            continue
        path = os.path.join(rooms_dir, name)
        with open(path, "rb") as f:
            data = f.read()
        try:
            room = json.loads(data)
        except ValueError as e:
            sys.exit(f"level_sheet.py: {path}: {e}")
        if isinstance(room, dict) and room.get("index", -1) >= FIRST_LEVEL:
            out.append((room, data))
    return out


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: level_sheet.py ROOMS_DIR OUT_DIR")
    rooms_dir, out = argv
    os.makedirs(out, exist_ok=True)
    with open(os.path.abspath(__file__), "rb") as f:
        own = f.read()
    with open(os.path.join(HERE, "thumbs.py"), "rb") as f:
        own += f.read()
    hash_path = os.path.join(out, "levels-hashes.json")
    try:
        with open(hash_path, encoding="utf-8") as f:
            old = json.load(f)
    except (OSError, ValueError):
        old = {}
    new, drawn = {}, 0
    for room, data in level_rooms(rooms_dir):
        file = room["name"] + ".png"
        digest = hashlib.sha256(own + b"\0" + data).hexdigest()
        new[file] = digest
        path = os.path.join(out, file)
        if old.get(file) == digest and os.path.exists(path):
            continue
        with open(path + ".partial", "wb") as f:
            f.write(picture(room))
        os.replace(path + ".partial", path)
        drawn += 1
    with open(hash_path + ".partial", "w", encoding="utf-8") as f:
        json.dump(new, f, indent=0, sort_keys=True)
    os.replace(hash_path + ".partial", hash_path)
    stamp = os.path.join(out, "levels.stamp")
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("drawn\n")
    print(f"level_sheet.py: drew {drawn} of {len(new)} level pictures")


if __name__ == "__main__":
    main(sys.argv[1:])
