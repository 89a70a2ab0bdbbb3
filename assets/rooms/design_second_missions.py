#!/usr/bin/env python3
"""Designs the instance lists of the eight second missions (rooms 23-30).

    design_second_missions.py [ROOM ...]

Run by hand when a design rule below changes; it rewrites
assets/game/rooms/NN_<room>.json from the room's creation-code table in
assets/rooms/tables/<room>.md and the per-room choices in ROOMS. Output is
stable: the same tables and choices give the same bytes.

The plan is the same for every room: a square of floor, a ring of wall
blocks, and two wall runs crossing in the middle. Every instance whose code
may turn it into a wall block stands in a one-block gap of a run (a gap of
the vertical run when it faces 90 or 270, else of the horizontal run), so a
block closes a gap. Instances a layout only removes stand in a cluster next
to the player's start, so two layouts look different from the first frame.
Zombies stand inside their range box (after the room's 32 shift, when the
room has one), on the free 32-unit cell nearest the box's centre; zombies
whose box is relative to their own position spread over the three quarters
away from the start. Uncoded instances are numbered 60000 + 1000 x (room
index - 23) + k, clear of the coded ids (807-2279) and of the other rooms'
blocks; the camera, HUD, pause and player keep their skeleton ids unless a
code belongs to them.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "tables")
ROOMS_DIR = os.path.join(HERE, "..", "game", "rooms")

SIZE = 2048
CELL = 32
CELLS = SIZE // CELL
MID = CELLS // 2  # the cell row and column of the crossing runs
# The player starts just south-west of the crossing, where the first gaps of
# both runs and the removable props around it are in view.
START = (944, 1168)
ZOMBIE_KINDS = ["obj_zombie", "obj_zombie", "obj_zombie_ranged", "obj_zombie",
                "obj_zombie_crawling", "obj_zombie", "obj_zombie_explosive"]
# Views are 480 units high, as the level's view fitting takes them (the
# width follows the window's aspect); ports fill the 1280 x 720 window.
VIEWS = [{"visible": True, "view": [0, 0, 853, 480], "port": [0, 0, 1280, 720]},
         {"visible": False, "view": [0, 0, 427, 480], "port": [640, 0, 640, 720]}]

# Per room: index, floor, the objects of removable props and of gap
# instances (cycled), facing props, uncoded ids of the skeleton kept for the
# camera, HUD, pause and player, ids made zombies although only a layout
# codes them, and fixed spots.
ROOMS = {
    "rm_mission_facility_2": dict(
        index=23, floor="obj_cement", props=["obj_metal_crate"], gap="obj_door",
        facing="obj_door", skeleton=3092),
    "rm_mission_snow_2": dict(
        index=24, floor="obj_snow", props=["obj_pine_tree", "obj_pine_tree", "obj_pine_tree",
                                            "obj_pine_tree", "obj_car", "obj_car"],
        gap="obj_block", facing="obj_car", skeleton=3096, zombies={1580, 1581},
        extra_zombies=[(100, 50), (1000, 800), (1500, 300), (1700, 1500), (300, 1800),
                       (1300, 1700), (1800, 900), (400, 500), (900, 300), (1600, 1200),
                       (1250, 450), (1750, 1850)]),
    "rm_mission_jungle_2": dict(
        index=25, floor="obj_grass", props=["obj_tree", "obj_big_rock", "obj_bush"],
        gap="obj_block", facing="obj_car", skeleton=3100),
    "rm_mission_office_2": dict(
        index=26, floor="obj_wood_floor",
        props=["obj_desk", "obj_couch", "obj_potted_plant", "obj_terminal"],
        gap="obj_block", facing="obj_desk", skeleton=3104),
    "rm_mission_desert_2": dict(
        index=27, floor="obj_sand", props=["obj_cactus", "obj_big_rock"], gap="obj_road_block",
        facing="obj_car", skeleton=3108, spots={1773: (1000, 640), 1781: (200, 100)}),
    "rm_mission_farm_2": dict(
        index=28, floor="obj_dirt",
        props=["obj_bales", "obj_round_bale", "obj_crate", "obj_hay_on_fire", "obj_tractor"],
        gap="obj_block", facing="obj_bales", skeleton=3112),
    "rm_mission_labs_2": dict(
        index=29, floor="obj_cement", props=["obj_terminal", "obj_metal_crate"], gap="obj_door",
        facing="obj_door", skeleton=3116),
    "rm_mission_beach_2": dict(
        index=30, floor="obj_sand", props=["obj_palm_tree", "obj_cooler", "obj_beach_umbrella"],
        gap="obj_block", facing="obj_beach_umbrella", skeleton=3120,
        spots={2081: (400, 600), 2085: (1500, 144), 2093: (144, 300),
               2116: (144, 500), 2117: (144, 700)}),
}


def ids(text):
    out = []
    for part in text.split(","):
        part = part.strip()
        if not part or part == "–":
            continue
        m = re.fullmatch(r"(\d+)–(\d+)", part)
        out += list(range(int(m.group(1)), int(m.group(2)) + 1)) if m else [int(part)]
    return out


def read_table(room):
    sections, current, room_code = {}, None, []
    with open(os.path.join(TABLES, room + ".md"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("room code:"):
                room_code.append(line.split(":", 1)[1].strip())
            elif line.startswith("## "):
                current = line[3:]
                sections[current] = []
            elif current and line.startswith("|") and not line.startswith("|-"):
                sections[current].append([c.strip() for c in line.strip().strip("|").split("|")])
    return room_code, {k: v[1:] for k, v in sections.items()}


class Design:
    def __init__(self, room, cfg):
        self.room, self.cfg = room, cfg
        self.instances, self.taken = [], set()
        self.next_id = 60000 + 1000 * (cfg["index"] - 23)

    def add(self, obj, x, y, n=None, coded=False, scale=None, mark=True):
        if n is None:
            n, self.next_id = self.next_id, self.next_id + 1
        inst = {"id": n, "object": obj, "x": int(x), "y": int(y)}
        if coded:
            inst["creation_code"] = True
        if scale:
            inst["scale"] = scale
        self.instances.append(inst)
        if mark:
            self.taken.add((int(x) // CELL, int(y) // CELL))

    def free(self, cx, cy):
        if not (1 <= cx < CELLS - 1 and 1 <= cy < CELLS - 1):
            return False
        if (cx, cy) in self.taken or cx == MID or cy == MID:
            return False
        sx, sy = START[0] // CELL, START[1] // CELL
        return abs(cx - sx) > 3 or abs(cy - sy) > 3

    def nearest_free(self, x, y, box):
        """The free cell centre nearest (x, y) inside box (l, r, t, b)."""
        l, r, t, b = box
        cx0, cy0 = int(x) // CELL, int(y) // CELL
        for radius in range(0, CELLS):
            best = None
            for dx in range(-radius, radius + 1):
                for dy in range(-radius, radius + 1):
                    if max(abs(dx), abs(dy)) != radius:
                        continue
                    cx, cy = cx0 + dx, cy0 + dy
                    px, py = cx * CELL + CELL // 2, cy * CELL + CELL // 2
                    if not (l <= px <= r and t <= py <= b) or not self.free(cx, cy):
                        continue
                    d = (px - x) ** 2 + (py - y) ** 2
                    if best is None or d < best[0]:
                        best = (d, px, py)
            if best:
                return best[1], best[2]
        raise SystemExit(f"{self.room}: no free cell in box {box}")


def edge(value):
    """A table cell: None when not set, a number, or a relative "x − 300"."""
    if value == "–":
        return None
    return float(value) if re.fullmatch(r"-?\d+(\.\d+)?", value) else value


def design(room):
    cfg = ROOMS[room]
    room_code, t = read_table(room)
    shift = 32 if any("shift" in c for c in room_code) else 0
    d = Design(room, cfg)
    sk = cfg["skeleton"]

    facing = {}
    for code, what in t.get("facing and others", []):
        name, value = what.split()
        for n in ids(code):
            facing[n] = (name, float(value))
    player = [n for n, f in facing.items() if f[0] == "direction_aim"]
    hud = [n for n, f in facing.items() if f[0] == "turret"]

    d.add("obj_cam", SIZE // 2, SIZE // 2, sk, mark=False)
    if hud:
        d.add("obj_hud", 32, 32, hud[0], coded=True, mark=False)
    else:
        d.add("obj_hud", 32, 32, sk + 1, mark=False)
    d.add("obj_pause", 0, 0, sk + 2, mark=False)
    if player:
        d.add("obj_player", START[0], START[1], player[0], coded=True)
    else:
        d.add("obj_player", START[0], START[1], sk + 3)

    # Floor: 512-unit tiles (scale 8 of the 64-unit tile).
    for i in range(4):
        for j in range(4):
            d.add(cfg["floor"], 256 + 512 * i, 256 + 512 * j, scale=[8, 8], mark=False)

    # Layout instances: those that may become a block go into gaps.
    gapped, removable = [], []
    for code, values, test, action in t.get("layout variants", []):
        then = re.search(r"then direction (\d+)", action)
        for n in ids(code):
            if n in [g[0] for g in gapped] or n in removable:
                continue
            if "block" in action:
                gapped.append((n, float(then.group(1)) if then else facing.get(n, (None, 0))[1]))
            else:
                removable.append(n)
    # Facing-only props that are doors also take gaps (a door needs a wall).
    facing_props = [n for n, f in sorted(facing.items()) if f[0] == "direction"
                    and n not in removable and n not in [g[0] for g in gapped]]
    if cfg["facing"] == "obj_door":
        gapped += [(n, facing[n][1]) for n in facing_props]
        facing_props = []

    vertical = [g for g in gapped if g[1] % 180 == 90]
    horizontal = [g for g in gapped if g[1] % 180 != 90]
    # Gaps two cells apart, first along the arms next to the start (west of
    # the crossing on the horizontal run, south of it on the vertical run).
    def gap_cells(count, near):
        first = [MID + near * 2 * k for k in range(1, 9)]
        return (first + [MID - near * 2 * k for k in range(1, 9)])[:count]
    hgaps = dict(zip(gap_cells(len(horizontal), -1), horizontal))
    vgaps = dict(zip(gap_cells(len(vertical), 1), vertical))

    # Walls: the ring, then the two runs with their gaps.
    for c in range(CELLS):
        for cx, cy in ((c, 0), (c, CELLS - 1), (0, c), (CELLS - 1, c)):
            if (cx, cy) not in d.taken:
                d.add("obj_block", cx * CELL + 16, cy * CELL + 16)
    # Open passages, three cells wide, in each arm of the runs.
    passages = set(range(MID - 20, MID - 17)) | set(range(MID + 18, MID + 21))
    for c in range(1, CELLS - 1):
        if c in passages:
            continue
        if c not in hgaps:
            d.add("obj_block", c * CELL + 16, MID * CELL + 16)
        if c not in vgaps and c != MID:
            d.add("obj_block", MID * CELL + 16, c * CELL + 16)
    gap_obj = cfg["gap"] if cfg["gap"] != "obj_block" else cfg["props"][0]
    for c, (n, _) in sorted(hgaps.items()):
        d.add(gap_obj, c * CELL + 16, MID * CELL + 16, n, coded=True)
    for c, (n, _) in sorted(vgaps.items()):
        d.add(gap_obj, MID * CELL + 16, c * CELL + 16, n, coded=True)

    # Removable instances around the start, nearest first, on a 64-unit grid
    # in the start's quarter (zombies among them stay zombies).
    around = sorted(((x, y) for x in range(MID * CELL - 464, MID * CELL - 16, 64)
                     for y in range(MID * CELL + 64, MID * CELL + 560, 64)
                     if abs(x - START[0]) > 48 or abs(y - START[1]) > 48),
                    key=lambda p: ((p[0] - START[0]) ** 2 + (p[1] - START[1]) ** 2, p))
    zombie_ids = cfg.get("zombies", set())
    for k, n in enumerate(removable):
        x, y = around[k]
        if n in zombie_ids:
            d.add("obj_zombie", x, y, n, coded=True)
        else:
            d.add(cfg["props"][k % len(cfg["props"])], x, y, n, coded=True)

    # Facing props in a row north of the crossing, west of the vertical run.
    for k, n in enumerate(facing_props):
        x, y = d.nearest_free(160 + 96 * (k % 9), 400 + 128 * (k // 9), (0, SIZE, 0, SIZE))
        d.add(cfg["facing"], x, y, n, coded=True)

    # Zombies with range boxes.
    kinds = iter(ZOMBIE_KINDS * 100)
    relative_spots = ([(x, y) for y in range(176, MID * CELL - 64, 192)
                       for x in range(MID * CELL + 144, SIZE - 100, 192)] +
                      [(x, y) for y in range(MID * CELL + 144, SIZE - 100, 192)
                       for x in range(MID * CELL + 144, SIZE - 100, 192)] +
                      [(x, y) for y in range(176, MID * CELL - 64, 192)
                       for x in range(176, MID * CELL - 64, 192)])
    spots = cfg.get("spots", {})
    same_box = {}
    for row in t.get("range boxes", []):
        code, cells = row[0], row[1:5]
        l, r, top_, b = (edge(v) for v in cells)
        for n in ids(code):
            # Zombies sharing a box spread round its centre, whichever rows
            # name them.
            k = same_box.get(tuple(cells), 0)
            same_box[tuple(cells)] = k + 1
            relative = any(isinstance(v, str) for v in (l, r, top_, b))
            if n in spots:
                x, y = spots[n]
            elif relative:
                x, y = next(s for s in relative_spots if ok_relative(l, r, top_, b, *s, shift)
                            and d.free(s[0] // CELL, s[1] // CELL))
                relative_spots.remove((x, y))
            else:
                box = (0 if l is None else l, SIZE if r is None else r,
                       0 if top_ is None else top_, SIZE if b is None else b)
                box = tuple(v + shift for v in box)
                cx, cy = (box[0] + box[1]) / 2, (box[2] + box[3]) / 2
                x, y = d.nearest_free(cx + 40 * (k % 3 - 1), cy + 40 * (k // 3), box)
            d.add(next(kinds), x, y, n, coded=True)
    for x, y in cfg.get("extra_zombies", []):
        d.add(next(kinds), x, y)
    return d


def ok_relative(l, r, t, b, x, y, shift):
    """A relative box at (x, y) must hold points and its zombie."""
    def val(v, pos, default):
        if v is None:
            return default
        if isinstance(v, str):
            sign = -1 if "−" in v else 1
            return pos + sign * float(v.split()[-1])
        return v
    box = (val(l, x, 0), val(r, x, SIZE), val(t, y, 0), val(b, y, SIZE))
    box = [v + shift for v in box]
    return box[1] - box[0] >= 96 and box[3] - box[2] >= 96 and \
        box[0] <= x <= box[1] and box[2] <= y <= box[3]


def write(room, d):
    cfg = ROOMS[room]
    head = {"index": cfg["index"], "name": room, "size": [SIZE, SIZE], "speed": 30,
            "colour": "#000000"}
    if d.room_code:
        head["creation_code"] = True
    head["views_enabled"] = True
    lines = ["{" + json.dumps(head, ensure_ascii=False)[1:-1] + ","]
    lines.append(' "views": ' + json.dumps(VIEWS) + ",")
    lines.append(' "instances": [')
    body = [" " + json.dumps(i) for i in d.instances]
    lines.append(",\n".join(body))
    lines.append("]}")
    path = os.path.join(ROOMS_DIR, f"{cfg['index']:02d}_{room}.json")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    for room in argv[1:] or list(ROOMS):
        d = design(room)
        room_code, _ = read_table(room)
        d.room_code = room_code != ["none"]
        write(room, d)


if __name__ == "__main__":
    main(sys.argv)
