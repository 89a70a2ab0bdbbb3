#!/usr/bin/env python3
"""First drafts of the mission maps, kept for the record: reads a mission
room's old instance list (walls, coded instances) and writes
assets/levels/<room>.txt with the map's theme laid over it (floors of the
theme, a path of another floor along the way from the start to the far end,
cover props, the pickups along that path and the golden skull off it).
Not part of the build; the maps it wrote are edited by hand from then on.

    draft_levels.py OLD_ROOMS_DIR LEVELS_DIR ROOM...
"""
import collections
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import make_levels as ml  # noqa: E402

CELL = 32
THEMES = {
    "facility": dict(floor="obj_cement", path="obj_floor", room="obj_metal_mesh",
                     cover=["obj_crate", "obj_metal_crate", "obj_crate", "obj_fire_hydrant"],
                     decor=["obj_crate_broken", "obj_paper_on_floor"]),
    "snow": dict(floor="obj_snow", path="obj_dirt", room="obj_rock",
                 cover=["obj_light_pole", "obj_car", "obj_crate"],
                 decor=["obj_pine_tree", "obj_pine_tree", "obj_pine_tree", "obj_snow_edge"]),
    "jungle": dict(floor="obj_grass", path="obj_dirt", room="obj_rock",
                   cover=["obj_big_rock", "obj_crate"],
                   decor=["obj_tree", "obj_bush", "obj_big_leaves", "obj_bush_red_fruit",
                          "obj_bush_yellow_flower", "obj_mushrooms", "obj_toll_grass",
                          "obj_tree"]),
    "office": dict(floor="obj_wood_floor", path="obj_floor", room="obj_wood_varnish_floor",
                   cover=["obj_desk", "obj_couch", "obj_terminal", "obj_potted_plant"],
                   decor=["obj_paper_on_floor", "obj_paper_on_floor"]),
    "desert": dict(floor="obj_sand", path="obj_rock", room="obj_dirt",
                   cover=["obj_cactus", "obj_cactus", "obj_road_block", "obj_car"],
                   decor=["obj_toll_grass", "obj_crate_broken"]),
    "farm": dict(floor="obj_grass", path="obj_dirt", room="obj_wood_floor",
                 cover=["obj_bales", "obj_round_bale", "obj_bales", "obj_crate"],
                 decor=["obj_toll_grass", "obj_toll_grass", "obj_bush"]),
    "labs": dict(floor="obj_cement", path="obj_metal_mesh", room="obj_floor",
                 cover=["obj_terminal", "obj_metal_crate", "obj_terminal"],
                 decor=["obj_paper_on_floor"]),
    "beach": dict(floor="obj_sand", path="obj_wood_floor", room="obj_dirt",
                  cover=["obj_cooler", "obj_crate"],
                  decor=["obj_beach_towel", "obj_palm_tree", "obj_beach_umbrella",
                         "obj_water_raft", "obj_palm_tree"]),
}
PREFERRED = {
    "obj_block": "#", "obj_player": "P", "obj_zombie": "Z", "obj_zombie_ranged": "R",
    "obj_zombie_crawling": "C", "obj_zombie_explosive": "X", "obj_mother_zombie": "M",
    "obj_pistols": "!", "obj_shot_gun": "%", "obj_smg": "&", "obj_ak": "*", "obj_saw": "^",
    "obj_health": "+", "obj_gold_skull": "$", "obj_door": "D", "obj_crate": "c",
    "obj_metal_crate": "m", "obj_crate_broken": "k", "obj_fire_hydrant": "h",
    "obj_light_pole": "l", "obj_car": "v", "obj_pine_tree": "t", "obj_tree": "t",
    "obj_palm_tree": "t", "obj_bush": "b", "obj_big_leaves": "e", "obj_big_rock": "o",
    "obj_cactus": "y", "obj_desk": "d", "obj_couch": "s", "obj_terminal": "T",
    "obj_potted_plant": "p", "obj_paper_on_floor": "a", "obj_bales": "n",
    "obj_round_bale": "u", "obj_tractor": "V", "obj_road_block": "r", "obj_cooler": "q",
    "obj_beach_umbrella": "U", "obj_beach_towel": "w", "obj_water_raft": "F",
    "obj_water": "~", "obj_water_edge": "E", "obj_mushrooms": "i", "obj_toll_grass": "g",
    "obj_bush_red_fruit": "f", "obj_bush_yellow_flower": "j", "obj_snow_edge": "_",
    "obj_hay_on_fire": "H",
}
POOL = "ABGIJKLNOQSWYxz0123456789<>()[]{}?:;'`\"@-|=^"


class Chars:
    def __init__(self):
        self.used, self.legend = set(" /"), []

    def take(self, key, obj, preferred=None, ids=None, opts=""):
        for c in ([preferred] if preferred else []) + [PREFERRED.get(obj)] + list(POOL):
            if c and c not in self.used:
                self.used.add(c)
                self.legend.append((c, obj, ids, opts, key))
                return c
        raise SystemExit("out of characters")


def main(argv):
    old_dir, levels_dir, rooms = argv[1], argv[2], argv[3:]
    for room in rooms:
        draft(old_dir, levels_dir, room)


def old_room(old_dir, room):
    for f in os.listdir(old_dir):
        if f.endswith("_" + room + ".json") and f[:2].isdigit():
            return json.load(open(os.path.join(old_dir, f)))
    raise SystemExit("no old room " + room)


def draft(old_dir, levels_dir, room):
    data = old_room(old_dir, room)
    theme = THEMES[room.split("_")[2]]
    rng = random.Random(room)
    w, h = data["size"]
    cols, rows = w // CELL, h // CELL
    grid = [[None] * cols for _ in range(rows)]  # object per cell
    coded = {}  # (c, r) -> (object, id)
    extra = []  # place lines
    player = None
    for inst in data["instances"]:
        obj = inst["object"]
        if obj in ("obj_cam", "obj_hud", "obj_pause") and not inst.get("creation_code"):
            continue
        if obj in ml.FLOORS and not inst.get("creation_code"):
            continue
        if obj == "obj_block" and not inst.get("creation_code"):
            c, r = int(inst["x"] // CELL), int(inst["y"] // CELL)
            c, r = min(c, cols - 1), min(r, rows - 1)
            grid[r][c] = "obj_block"
            continue
        c, r = min(int(inst["x"] // CELL), cols - 1), min(int(inst["y"] // CELL), rows - 1)
        ident = inst["id"] if inst.get("creation_code") else None
        if obj == "obj_big_rock":
            # A rock's collision box reaches 7 x 5 cells right of and below
            # its origin: in the layout props near the start, a smaller prop.
            obj = {"desert": "obj_cactus"}.get(room.split("_")[2], "obj_bush_red_fruit")
        if obj == "obj_player":
            player = (c, r)
        if obj in ("obj_hud", "obj_cam", "obj_pause") or (c, r) in coded or \
                (grid[r][c] is not None and grid[r][c] != "obj_block"):
            extra.append((ident, obj, inst))
            continue
        if grid[r][c] == "obj_block":
            extra.append((ident, obj, inst))
            continue
        grid[r][c] = obj
        if ident is not None:
            coded[(c, r)] = ident
        else:
            coded[(c, r)] = None
    respace(grid, coded, player, cols, rows, room)
    # Floors: the theme's floor, then the path from the start to the far
    # end in another floor.
    floor = [[theme["floor"]] * cols for _ in range(rows)]
    walls = {(c, r) for r in range(rows) for c in range(cols) if grid[r][c] == "obj_block"}
    dist = bfs(player, walls, cols, rows)
    far = max(dist, key=lambda k: dist[k])
    path = walk_back(far, dist)
    onpath = set()
    for (c, r) in path:
        for dc in (-1, 0, 1):
            for dr in (-1, 0, 1):
                if (c + dc, r + dr) not in walls and 0 <= c + dc < cols and 0 <= r + dr < rows:
                    onpath.add((c + dc, r + dr))
    for (c, r) in onpath:
        floor[r][c] = theme["path"]
    # Patches of the room floor: rectangles in open areas away from the path.
    for _ in range(max(3, cols * rows // 400)):
        pc, pr = rng.randrange(2, cols - 8), rng.randrange(2, rows - 8)
        pw, ph = rng.randrange(4, 9), rng.randrange(4, 9)
        for r in range(pr, min(rows - 1, pr + ph)):
            for c in range(pc, min(cols - 1, pc + pw)):
                if (c, r) not in onpath:
                    floor[r][c] = theme["room"]
    # Pickups along the path, the skull off it.
    free = lambda c, r: grid[r][c] is None and (c, r) not in walls  # noqa: E731
    n = len(path)

    def put_near(k, obj):
        c0, r0 = path[min(max(k, 0), n - 1)]
        for rad in range(0, 6):
            for dc in range(-rad, rad + 1):
                for dr in range(-rad, rad + 1):
                    c, r = c0 + dc, r0 + dr
                    if 0 < c < cols - 1 and 0 < r < rows - 1 and free(c, r):
                        grid[r][c] = obj
                        coded[(c, r)] = None
                        return (c, r)
        raise SystemExit(room + ": no spot for " + obj)

    put_near(3, "obj_pistols")
    put_near(5, "obj_health")
    put_near(n * 30 // 100, "obj_shot_gun")
    put_near(n * 35 // 100, "obj_health")
    put_near(n * 55 // 100, "obj_smg")
    put_near(n * 62 // 100, "obj_health")
    put_near(n * 78 // 100, "obj_ak")
    put_near(n * 85 // 100, "obj_health")
    pathset = set(path)
    from_path = bfs_many(pathset, walls, cols, rows)
    skull = max((k for k in from_path if free(*k) and 2 <= k[0] < cols - 2 and
                 2 <= k[1] < rows - 2 and k in dist), key=lambda k: (from_path[k], k))
    grid[skull[1]][skull[0]] = "obj_gold_skull"
    coded[skull] = None
    # Cover: solid props well apart, off the path; decor anywhere off it.
    solids = set(walls) | {k for k, v in coded.items() if grid[k[1]][k[0]] not in (None,)}
    for _ in range(cols * rows // 60):
        c, r = rng.randrange(2, cols - 2), rng.randrange(2, rows - 2)
        if (c, r) in onpath or any((c + dc, r + dr) in solids or (c + dc, r + dr) in onpath
                                   for dc in range(-3, 4) for dr in range(-3, 4)):
            continue
        if abs(c - player[0]) < 5 and abs(r - player[1]) < 5:
            continue
        pick = rng.choice(theme["cover"])
        mine = cells_of(pick, c, r, 2)
        if mine & onpath or mine & occupied(grid, cols, rows) or \
                any(not (0 < x < cols - 1 and 0 < y < rows - 1) or grid[y][x] is not None
                    for x, y in mine):
            continue
        grid[r][c] = pick
        coded[(c, r)] = None
        solids.add((c, r))
    for _ in range(cols * rows // 45):
        c, r = rng.randrange(1, cols - 1), rng.randrange(1, rows - 1)
        if (c, r) in onpath or grid[r][c] is not None:
            continue
        grid[r][c] = rng.choice(theme["decor"])
        coded[(c, r)] = None
    write(levels_dir, room, data, theme, grid, floor, coded, extra, cols, rows)


SOLID_OBJECTS = None


def is_solid(obj):
    global SOLID_OBJECTS
    if SOLID_OBJECTS is None:
        SOLID_OBJECTS = ml.Objects(os.path.join(HERE, "..", "..", "game"))
    return obj is not None and SOLID_OBJECTS.footprint(obj, 100, 100) is not None


def cells_of(obj, c, r, margin=0):
    is_solid("obj_block")
    box = SOLID_OBJECTS.footprint(obj, c * CELL + 16, r * CELL + 16)
    if box is None:
        return set()
    return {(x, y) for x in range(int(box[0] // CELL) - margin, int((box[2] - 1) // CELL) + 1 +
                                  margin)
            for y in range(int(box[1] // CELL) - margin, int((box[3] - 1) // CELL) + 1 + margin)}


def occupied(grid, cols, rows, skip=None):
    occ = set()
    for r in range(rows):
        for c in range(cols):
            if (c, r) != skip and grid[r][c] is not None:
                occ |= cells_of(grid[r][c], c, r)
    return occ


def respace(grid, coded, player, cols, rows, room):
    """Solid props that stand in no wall gap move apart (two free cells
    between any two), and zombies move into their range boxes."""
    table = ml.Table(os.path.join(HERE, "..", "..", "rooms", "tables", room + ".md"))
    w, h = cols * CELL, rows * CELL

    def wall(c, r):
        return not (0 <= c < cols and 0 <= r < rows) or grid[r][c] == "obj_block"

    def crowded(c, r, me, obj=None):
        obj = obj or grid[me[1]][me[0]]
        mine = cells_of(obj, c, r, 2)
        if any(not (0 < x < cols - 1 and 0 < y < rows - 1) for x, y in cells_of(obj, c, r)):
            return True
        return bool(mine & occupied(grid, cols, rows, me)) or \
            bool(cells_of(obj, c, r, 1) & {player})

    def spiral(c0, r0, ok):
        for rad in range(0, max(cols, rows)):
            for dc in range(-rad, rad + 1):
                for dr in range(-rad, rad + 1):
                    if max(abs(dc), abs(dr)) != rad:
                        continue
                    c, r = c0 + dc, r0 + dr
                    if 1 <= c < cols - 1 and 1 <= r < rows - 1 and grid[r][c] is None and \
                            (c, r) not in coded and ok(c, r):
                        return c, r
        raise SystemExit(room + ": no spot near %d, %d" % (c0, r0))

    for (c, r), ident in sorted(coded.items(), key=lambda kv: (kv[1] or 0)):
        obj = grid[r][c]
        if obj is None or obj == "obj_player":
            continue
        if ident is not None and ml.Objects.descends(SOLID_OBJECTS or is_solid("obj_block") and
                                                     SOLID_OBJECTS, obj, "obj_par_zombie"):
            box = table.box(ident, c * CELL + 16, r * CELL + 16, w, h)
            inside = lambda cc, rr: box is None or (  # noqa: E731
                box[0] <= cc * CELL + 16 <= box[1] and box[2] <= rr * CELL + 16 <= box[3])
            if inside(c, r):
                continue
            nc, nr = spiral(c, r, inside)
        elif is_solid(obj):
            gap = (wall(c - 1, r) and wall(c + 1, r)) or (wall(c, r - 1) and wall(c, r + 1))
            if gap or not crowded(c, r, (c, r)):
                continue
            grid[r][c] = None
            nc, nr = spiral(c, r, lambda cc, rr: not crowded(cc, rr, (-9, -9), obj) and
                            max(abs(cc - player[0]), abs(rr - player[1])) > 1)
            grid[r][c] = obj
        else:
            continue
        grid[r][c] = None
        del coded[(c, r)]
        grid[nr][nc] = obj
        coded[(nc, nr)] = ident


def bfs(start, walls, cols, rows):
    dist = {start: 0}
    q = collections.deque([start])
    prev = {}
    while q:
        c, r = q.popleft()
        for nc, nr in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
            if 0 <= nc < cols and 0 <= nr < rows and (nc, nr) not in walls and \
                    (nc, nr) not in dist and all((nc + a, nr + b) not in walls
                                                 for a in (0, 1) for b in (0, 1)):
                dist[(nc, nr)] = dist[(c, r)] + 1
                prev[(nc, nr)] = (c, r)
                q.append((nc, nr))
    bfs.prev = prev
    return dist


def walk_back(end, dist):
    out = [end]
    while out[-1] in bfs.prev:
        out.append(bfs.prev[out[-1]])
    return out[::-1]


def bfs_many(starts, walls, cols, rows):
    dist = {s: 0 for s in starts}
    q = collections.deque(starts)
    while q:
        c, r = q.popleft()
        for nc, nr in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
            if 0 <= nc < cols and 0 <= nr < rows and (nc, nr) not in walls and \
                    (nc, nr) not in dist:
                dist[(nc, nr)] = dist[(c, r)] + 1
                q.append((nc, nr))
    return dist


def write(levels_dir, room, data, theme, grid, floor, coded, extra, cols, rows):
    chars = Chars()
    floor_char = {}
    for obj, pref in ((theme["floor"], "."), (theme["path"], ","), (theme["room"], ":")):
        floor_char[obj] = chars.take(("floor", obj), obj, pref)
    # One character per (object, coded or not, floor under it).
    key_char = {}
    ids_of = collections.defaultdict(list)
    cells = [[None] * cols for _ in range(rows)]
    for r in range(rows):
        for c in range(cols):
            obj = grid[r][c]
            if obj is None:
                cells[r][c] = floor_char[floor[r][c]]
                continue
            ident = coded.get((c, r))
            under = floor[r][c] if obj != "obj_block" else theme["floor"]
            key = (obj, ident is not None, under)
            if key not in key_char:
                opts = "" if under == theme["floor"] else "on " + floor_char[under]
                key_char[key] = chars.take(key, obj, None, None, opts)
            ch = key_char[key]
            cells[r][c] = ch
            if ident is not None:
                ids_of[ch].append(ident)
    lines = ["// %s: drafted from the old plan; edit freely." % room,
             "room %s %d" % (room, data["index"]),
             "floor .", "", "legend:"]
    for c, obj, _, opts, key in chars.legend:
        ids = " ".join(ranges(ids_of.get(c, [])))
        lines.append(("%s %s %s %s" % (c, obj, ids, opts)).rstrip().replace("  ", " "))
    lines += ["", "map:"] + ["".join(row) for row in cells]
    if extra:
        lines += ["", "place:"]
        for ident, obj, inst in extra:
            c, r = int(inst["x"] // CELL), int(inst["y"] // CELL)
            dx, dy = inst["x"] - (c * CELL + 16), inst["y"] - (r * CELL + 16)
            s = ("%s " % ident if ident is not None else "") + "%s %d %d" % (obj, c, r)
            if dx or dy:
                s += " offset %g %g" % (dx, dy)
            if inst.get("scale"):
                s += " scale %g %g" % tuple(inst["scale"])
            lines.append(s)
    with open(os.path.join(levels_dir, room + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def ranges(ids):
    """Ids in their reading order, runs of consecutive ids as a-b."""
    out, k = [], 0
    while k < len(ids):
        j = k
        while j + 1 < len(ids) and ids[j + 1] == ids[j] + 1:
            j += 1
        out.append(str(ids[k]) if j == k else "%d-%d" % (ids[k], ids[j]))
        k = j + 1
    return out


if __name__ == "__main__":
    main(sys.argv)
