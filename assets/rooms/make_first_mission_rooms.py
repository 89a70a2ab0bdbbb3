#!/usr/bin/env python3
"""Writes the instance lists of the eight first missions (rooms 15-22),
assets/game/rooms/NN_<room>.json, from their code tables in
assets/rooms/tables/ and the few design choices below. Not part of the build:
run it by hand after changing a table or a choice, and commit its output.

Every room follows one plan: a floor of scaled tiles, a ring of wall blocks,
partition walls that split the map into the zones the zombies' range boxes
describe, each partition with a wide doorway and narrow one-block gaps. The
instances a layout turns into a wall block stand in those gaps, so a layout
closes a side passage and never the doorway; the instances a layout removes
stand around the player's start, where the first frames show them. Zombies
stand inside their range boxes (away from walls and from the start), every
id the tables name carries its creation code, and instances without code
take ids from 50000 + 1000 per room after room 15 (the block of ids kept for
these rooms; no table uses them).

  python3 assets/rooms/make_first_mission_rooms.py [--check]

--check writes nothing and fails when a committed file differs.
"""
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "tables")
ROOMS = os.path.join(HERE, "..", "game", "rooms")
CELL = 32  # the wall block's edge and the grid every wall and gap sits on
FLOOR_SCALE = 8  # a floor tile's 64-unit quad scaled up to 512 units
ZOMBIES = ("obj_zombie", "obj_zombie", "obj_zombie_crawling", "obj_zombie", "obj_zombie_ranged")

# Partitions: ("h", y, doorway x) walls across the room at y, or ("v", x,
# doorway y) walls down the room at x, optionally only from one coordinate
# to another; the doorway is 5 cells wide.
DESIGNS = {
    "rm_mission_facility": dict(
        index=15, size=(1600, 2560), floor="obj_cement", player=(800, 128),
        walls=[("h", 256, 800), ("h", 640, 320), ("h", 1408, 1280), ("h", 1696, 480),
               ("h", 2240, 1120)],
        gap_prop="obj_crate_broken", removed=("obj_metal_crate", "obj_crate"), doors=True,
        facing_prop="obj_fire_hydrant"),
    "rm_mission_snow": dict(
        index=16, size=(2560, 1600), floor="obj_snow", player=(256, 800),
        walls=[("v", 544, 800), ("v", 960, 384), ("v", 1216, 1184), ("v", 1984, 640),
               ("v", 2272, 1056)],
        gap_prop="obj_crate_broken", removed=("obj_pine_tree",), facing_prop="obj_light_pole"),
    "rm_mission_jungle": dict(
        index=17, size=(1664, 1408), floor="obj_grass", player=(1536, 1280),
        walls=[("h", 1184, 1216), ("v", 960, 800, 544, 1184), ("h", 512, 288, 32, 992)],
        gap_prop="obj_crate_broken", removed=("obj_tree", "obj_bush"),
        facing_prop="obj_crate_broken"),
    "rm_mission_office": dict(
        index=18, size=(1280, 2560), floor="obj_wood_floor", player=(640, 2432),
        walls=[("h", 2304, 320), ("h", 1984, 896), ("h", 1440, 640), ("h", 768, 384),
               ("h", 320, 896)],
        gap_prop="obj_crate_broken", removed=("obj_desk", "obj_couch", "obj_potted_plant"),
        facing_prop="obj_paper_on_floor"),
    "rm_mission_desert": dict(
        index=19, size=(2560, 1280), floor="obj_sand", player=(2432, 320),
        walls=[("v", 2336, 640), ("v", 1984, 320), ("v", 1312, 960), ("v", 864, 320),
               ("v", 480, 640)],
        gap_prop="obj_crate_broken", removed=("obj_big_rock", "obj_cactus"),
        facing_prop="obj_cactus"),
    "rm_mission_farm": dict(
        index=20, size=(1792, 1792), floor="obj_grass", player=(800, 928),
        walls=[("h", 1120, 800), ("v", 896, 1344, 1152, 1760), ("h", 768, 1184),
               ("v", 1120, 384, 32, 768), ("v", 384, 320, 32, 768), ("v", 416, 992, 800, 1120)],
        gap_prop="obj_crate_broken", removed=("obj_bales", "obj_round_bale"),
        facing_prop="obj_light_pole", moved_prop="obj_tractor"),
    "rm_mission_labs": dict(
        index=21, size=(1280, 1792), floor="obj_cement", player=(1152, 480),
        walls=[("v", 736, 480, 32, 1024), ("h", 1024, 224), ("h", 544, 896, 768, 1248)],
        gap_prop="obj_crate_broken", removed=("obj_metal_crate", "obj_terminal"), doors=True,
        facing_prop="obj_paper_on_floor"),
    "rm_mission_beach": dict(
        index=22, size=(1600, 2304), floor="obj_sand", player=(960, 128),
        walls=[("h", 288, 960), ("h", 736, 640), ("h", 1376, 1120), ("h", 1728, 800),
               ("h", 2016, 960)],
        gap_prop="obj_crate_broken", removed=("obj_beach_umbrella", "obj_cooler"),
        facing_prop="obj_water_edge", water=True),
}


def Ids(cell):
    out = []
    for part in cell.split(","):
        part = part.strip()
        if part in ("", "none"):
            continue
        m = re.match(r"^(\d+)–(\d+)$", part)
        out += range(int(m[1]), int(m[2]) + 1) if m else [int(part)]
    return out


def Sections(path):
    text = open(path, encoding="utf-8").read()
    sections = {}
    for m in re.finditer(r"## ([^\n]+)\n\n((?:\|[^\n]*\n?)+)", text):
        rows = [[c.strip() for c in line.strip().strip("|").split("|")]
                for line in m[2].strip().split("\n")]
        sections[m[1].strip()] = rows[2:]
    return sections


def HasRoomCode(path):
    for line in open(path, encoding="utf-8"):
        if line.startswith("room code:"):
            return line.split(":", 1)[1].strip() != "none"
    return False


def Number(cell):
    return None if cell in ("–", "-", "") else float(cell)


class Room:
    def __init__(self, name, design):
        self.name, self.d = name, design
        self.w, self.h = design["size"]
        self.walls = set()  # occupied cells (x // CELL, y // CELL)
        self.used = set()  # cells holding something other than a wall
        self.instances = []
        # The uncoded ids of these rooms: 50000 + 1000 per room from room 15.
        self.next_id = 50000 + (design["index"] - 15) * 1000

    def Add(self, obj, x, y, code_id=None, **extra):
        if code_id is None:
            self.next_id += 1
            if self.next_id % 1000 == 999:
                raise SystemExit(f"{self.name}: more than 998 instances without code")
            inst = {"id": self.next_id, "object": obj, "x": x, "y": y}
        else:
            inst = {"id": code_id, "object": obj, "x": x, "y": y, "creation_code": True}
        inst.update(extra)
        self.instances.append(inst)
        self.used.add((x // CELL, y // CELL))
        return inst

    def Free(self, x, y, clearance=1):
        cx, cy = x // CELL, y // CELL
        for dx in range(-clearance, clearance + 1):
            for dy in range(-clearance, clearance + 1):
                c = (cx + dx, cy + dy)
                if c in self.walls or c in self.used:
                    return False
        return CELL * 2 <= x <= self.w - CELL * 3 and CELL * 2 <= y <= self.h - CELL * 3


def Build(name, design):
    tables = Sections(os.path.join(TABLES, name + ".md"))
    room = Room(name, design)
    room.room_code = HasRoomCode(os.path.join(TABLES, name + ".md"))
    w, h = room.w, room.h
    px, py = design["player"]

    boxes, block_ids, removed_ids, facing, aims, turrets = {}, [], [], {}, [], []
    for row in tables.get("range boxes", []):
        for i in Ids(row[0]):
            boxes[i] = [Number(c) for c in row[1:5]]
    for row in tables.get("layout variants", []):
        for i in Ids(row[0]):
            if "block" in row[3]:
                block_ids.append(i)
            elif i not in removed_ids:
                removed_ids.append(i)
    for row in tables.get("facing and others", []):
        for i in Ids(row[0]):
            if row[1].startswith("direction_aim"):
                aims.append(i)
            elif row[1].startswith("turret"):
                turrets.append(i)
            elif i not in block_ids and i not in removed_ids:
                facing[i] = float(row[1].split()[-1])
    # The hand-written codes of these rooms: the jungle's player (aim and
    # health) and the farm's prop that layout 8 moves 96 down.
    hand = [i for row in tables.get("hand-written", []) for i in Ids(row[0])]
    aims += [i for i in hand if name == "rm_mission_jungle"]
    moved = [i for i in hand if name == "rm_mission_farm"]

    # The frame every room has: camera, HUD, pause and the player.
    room.Add("obj_cam", px, py)
    if turrets:
        room.Add("obj_hud", 32, 32, turrets[0])
    else:
        room.Add("obj_hud", 32, 32)
    room.Add("obj_pause", 0, 0)
    if aims:
        room.Add("obj_player", px, py, aims[0])
    else:
        room.Add("obj_player", px, py)

    # Floor tiles, centred on their squares of up to 512 units; the last
    # row and column are cut to the room's edge.
    span = 64 * FLOOR_SCALE
    for ty in range(0, h, span):
        for tx in range(0, w, span):
            tw, th = min(span, w - tx), min(span, h - ty)
            room.Add(design["floor"], tx + tw // 2, ty + th // 2, scale=[tw // 64, th // 64])
    room.used.clear()

    # Partitions: cells of each wall, its doorway and its narrow gaps.
    gaps_of = []
    for kind, at, door, *span in design["walls"]:
        first, end = span if span else (CELL, w - CELL if kind == "h" else h - CELL)
        door_cells = set(range(door // CELL - 2, door // CELL + 3))
        cells = [c for c in range(first // CELL, end // CELL) if c not in door_cells]
        # Nothing stands in a doorway or in front of it.
        for c in door_cells:
            for d in range(-3, 4):
                room.used.add((c, at // CELL + d) if kind == "h" else (at // CELL + d, c))
        gaps_of.append((kind, at, door, cells))
    per_wall = {k: [] for k in range(len(gaps_of))}
    for n, i in enumerate(block_ids):
        per_wall[n % len(gaps_of)].append(i)
    for k, (kind, at, door, cells) in enumerate(gaps_of):
        mine = per_wall[k]
        gap_cells = {}
        # Spread the gaps along the wall, never beside the doorway.
        free = [c for c in cells if abs(c - door // CELL) >= 4]
        for n, i in enumerate(mine):
            gap_cells[free[(n + 1) * len(free) // (len(mine) + 1)]] = i
        for c in cells:
            x, y = (c * CELL, at) if kind == "h" else (at, c * CELL)
            if c in gap_cells:
                continue
            room.walls.add((x // CELL, y // CELL))
            room.Add("obj_block", x, y)
        for c, i in sorted(gap_cells.items()):
            x, y = (c * CELL, at) if kind == "h" else (at, c * CELL)
            room.Add(design["gap_prop"], x, y, i)
            # Keep the cells either side of a gap clear of props.
            for d in (-1, 1):
                room.used.add(((x // CELL) + (d if kind == "v" else 0),
                               (y // CELL) + (d if kind == "h" else 0)))

    # The ring of blocks round the room.
    for x in range(0, w, CELL):
        for y in (0, h - CELL):
            room.walls.add((x // CELL, y // CELL))
            room.Add("obj_block", x, y)
    for y in range(CELL, h - CELL, CELL):
        for x in (0, w - CELL):
            room.walls.add((x // CELL, y // CELL))
            room.Add("obj_block", x, y)

    # Props a layout removes (or moves), on rings of spots round the start
    # so the first frames show which of them stand; the rings are flattened
    # like the view, which is wider than high.
    spots = []
    for r in range(2, 40):
        for a in range(0, 360, 15):
            x = int(round((px + math.cos(math.radians(a)) * r * 64) / 64)) * 64
            y = int(round((py + math.sin(math.radians(a)) * r * 40) / 32)) * 32
            if (x, y) not in spots:
                spots.append((x, y))
    props = design["removed"]
    placed = []
    for n, i in enumerate(removed_ids + moved):
        obj = design.get("moved_prop") if i in moved else props[n % len(props)]
        while True:
            if not spots:
                raise SystemExit(f"{name}: no free spot round the start for {i}")
            x, y = spots.pop(0)
            apart = all(abs(x - qx) >= 96 or abs(y - qy) >= 64 for qx, qy in placed)
            if apart and room.Free(x, y) and room.Free(x, y + 96 if i in moved else y):
                break
        placed.append((x, y))
        room.Add(obj, x, y, i)

    # Facing props: along the walls, near the doorways.
    if design.get("water"):
        # Water along the left edge, its edge tiles turned to face it.
        for y in range(CELL, h - CELL, 64):
            room.Add("obj_water", 96, y + 32, scale=[2, 1])
        for n, i in enumerate(sorted(facing)):
            room.Add(design["facing_prop"], 168, 96 + n * 64, i, scale=[0.25, 1])
    else:
        walls = design["walls"]
        ids = sorted(facing)
        if design.get("doors"):
            # Doors stand in the doorways, one to a doorway; the rest of
            # the facing codes go to the extra prop.
            for n, i in enumerate(ids[:len(walls)]):
                kind, at, door = walls[n][:3]
                room.Add("obj_door", *((door, at) if kind == "h" else (at, door)), i)
            ids = ids[len(walls):]
        for n, i in enumerate(ids):
            kind, at, door = walls[n % len(walls)][:3]
            off = (n // len(walls)) * 96 + 112
            side = 1 if n % 2 == 0 else -1
            x, y = (door + side * off, at + 64) if kind == "h" else (at + 64, door + side * off)
            x, y = x // CELL * CELL, y // CELL * CELL
            # Along the wall from there, first one way, then the other.
            step = (CELL, 0) if kind == "h" else (0, CELL)
            tries = [(x + k * step[0] * sign, y + k * step[1] * sign)
                     for sign in (side, -side) for k in range(max(w, h) // CELL)]
            x, y = next((t for t in tries if room.Free(t[0], t[1], 0)), (None, None))
            if x is None:
                raise SystemExit(f"{name}: no free spot for {i} along its wall")
            room.Add(design["facing_prop"], x, y, i)

    # Zombies inside their boxes, on free 16-unit spots away from the start.
    for n, i in enumerate(sorted(boxes)):
        l, r_, t, b = boxes[i]
        l = max(l if l is not None else 0, 64)
        r_ = min(r_ if r_ is not None else w, w - 96)
        t = max(t if t is not None else 0, 64)
        b = min(b if b is not None else h, h - 96)
        if l > r_ or t > b:
            raise SystemExit(f"{name}: the box of {i} lies outside the room")
        Place(room, ZOMBIES[n % len(ZOMBIES)], (l, r_, t, b), i, n, (px, py))
    # A few zombies without code wake anywhere in the room.
    for n in range(3):
        Place(room, "obj_zombie", (w // 2, w - 128, h // 2, h - 128), None, n * 7 + 3, (px, py))

    CheckReachable(room, (px, py), block_ids)
    room.instances.sort(key=lambda inst: Order(inst))
    return room


def CheckReachable(room, start, gap_ids):
    """Every zombie can be reached from the start through doorways alone:
    the one-block gaps may close, so they count as walls here."""
    closed = set(room.walls)
    for inst in room.instances:
        if inst["id"] in gap_ids:
            closed.add((inst["x"] // CELL, inst["y"] // CELL))
    seen, todo = set(), [(start[0] // CELL, start[1] // CELL)]
    while todo:
        c = todo.pop()
        if c in seen or c in closed:
            continue
        seen.add(c)
        if 0 <= c[0] < room.w // CELL and 0 <= c[1] < room.h // CELL:
            todo += [(c[0] + 1, c[1]), (c[0] - 1, c[1]), (c[0], c[1] + 1), (c[0], c[1] - 1)]
    for inst in room.instances:
        if "zombie" in inst["object"] and (inst["x"] // CELL, inst["y"] // CELL) not in seen:
            raise SystemExit(f"{room.name}: zombie {inst['id']} cannot be reached from the start")


def Order(inst):
    # Controllers first, then the floor and walls, props, zombies; within a
    # kind by id, so the creation order is the ids' order.
    first = {"obj_cam": 0, "obj_hud": 1, "obj_pause": 2, "obj_player": 3}
    return (first.get(inst["object"], 4), inst["id"])


def Place(room, obj, box, code_id, seed, start):
    l, r, t, b = box
    cols = max(1, int((r - l) // 16))
    rows = max(1, int((b - t) // 16))
    for k in range(cols * rows):
        j = (seed * 7919 + k * 104729) % (cols * rows)
        x = int(l + (j % cols) * 16 + 8 if cols > 1 else (l + r) / 2) // 16 * 16
        y = int(t + (j // cols) * 16 + 8 if rows > 1 else (t + b) / 2) // 16 * 16
        x, y = min(max(x, int(l)), int(r)), min(max(y, int(t)), int(b))
        if abs(x - start[0]) < 256 and abs(y - start[1]) < 256:
            continue
        if room.Free(x, y):
            room.Add(obj, x, y, code_id)
            return
    raise SystemExit(f"{room.name}: no free spot for zombie {code_id} in {box}")


def Write(room, check):
    path = os.path.join(ROOMS, f"{room.d['index']:02d}_{room.name}.json")
    old = json.load(open(path))
    old["size"] = [room.w, room.h]
    old.pop("creation_code", None)
    if room.room_code:
        old["creation_code"] = True
    old["instances"] = room.instances
    text = json.dumps(old, ensure_ascii=False, indent=None, separators=(", ", ": "))
    text = text.replace('"instances": [{', '"instances": [\n{').replace("}, {", "},\n{") + "\n"
    if check:
        return open(path, encoding="utf-8").read() == text
    open(path, "w", encoding="utf-8").write(text)
    return True


def main():
    check = "--check" in sys.argv
    ok = True
    for name, design in DESIGNS.items():
        ok = Write(Build(name, design), check) and ok
    if not ok:
        raise SystemExit("a room file differs from its design: rerun without --check")


if __name__ == "__main__":
    main()
