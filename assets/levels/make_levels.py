#!/usr/bin/env python3
"""Turns the level maps of assets/levels/ into the rooms' instance lists.

    make_levels.py DESCRIPTION TABLES LEVELS (OUT | --check)

Copies the game description DESCRIPTION (assets/game) to OUT, writing into
OUT/rooms one room file NN_<room>.json for every map LEVELS/<room>.txt in
place of the description's own file of that room. The format of a map is
described in README.md beside this script. Every map is checked against
the creation-code tables of TABLES (assets/rooms/tables): an unknown
character, an id the tables give to another room, a coded id the map does
not place, an id placed twice, an id of the wrong kind (a range box on
something that is no zombie, an aim on no player), a zombie outside its
range box, or a zombie the player cannot walk to in some layout of
room_randomizer stops the build with the map's file and line, the room, the
cell and the id. Files whose bytes do not change are not rewritten, so the
steps that read OUT redo only what changed. With --check the maps are only
checked and nothing is written.
"""
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rooms"))
import make_room_code as tables  # noqa: E402  (the tables' reader)

CELL = 32
# Floors: the object and the unscaled edge of its tile (twice the half
# size its batching adds); any other object is placed one to a cell.
FLOORS = {"obj_cement": 64, "obj_dirt": 64, "obj_floor": 64, "obj_grass": 64,
          "obj_grass_edge": 16, "obj_metal_mesh": 32, "obj_rock": 64, "obj_sand": 64,
          "obj_snow": 64, "obj_snow_edge": 16, "obj_wood_floor": 64,
          "obj_wood_varnish_floor": 64, "obj_water": 64}
# Floor kinds nobody walks on: the route check treats them as walls.
DEEP = {"obj_water"}
# Floor kinds drawn raised above the ground: whatever stands on them is drawn
# below them and cannot be seen.
RAISED = {"obj_metal_mesh", "obj_rock"}
# Objects never drawn, which may stand under a raised floor (an invisible
# wall makes a rock shelf solid).
UNDRAWN = {"obj_invisible_wall"}
# The cells of the floor a tile covers: 64 units (two cells square) where
# all four cells share a kind, else one cell.
TILE = 64
CONTROLS = ("obj_cam", "obj_hud", "obj_pause")
VIEWS = [{"visible": True, "view": [0, 0, 853, 480], "port": [0, 0, 1280, 720]},
         {"visible": False, "view": [0, 0, 427, 480], "port": [640, 0, 640, 720]}]
# Ids of instances no code belongs to: a block of 10000 per room index, clear
# of every id the tables name (they stop below 3000); a level's floor of small
# tiles, its walls and props take thousands.
UNCODED_BASE = 200000
UNCODED_BLOCK = 10000


class MapError(Exception):
    pass


class Source:
    """Where a message points: the map file and line, the room, the cell."""

    def __init__(self, path, room="?"):
        self.path, self.room = path, room

    def fail(self, line, message, cell=None, ident=None):
        where = "%s:%d: %s" % (self.path, line, self.room)
        if cell is not None:
            where += " cell (%d, %d)" % cell
        if ident is not None:
            where += " id %d" % ident
        raise MapError("%s: %s" % (where, message))


# The game's objects and their collision footprints ----------------------------

class Objects:
    def __init__(self, description):
        self.info = {}
        for name in sorted(os.listdir(os.path.join(description, "objects"))):
            if name.endswith(".json"):
                with open(os.path.join(description, "objects", name), encoding="utf-8") as f:
                    for o in json.load(f):
                        self.info[o["name"]] = o
        with open(os.path.join(description, "sprites.json"), encoding="utf-8") as f:
            self.sprites = {s["name"]: s for s in json.load(f)}

    def known(self, name):
        return name in self.info

    def descends(self, name, ancestor):
        seen = set()
        while name and name not in seen:
            if name == ancestor:
                return True
            seen.add(name)
            name = self.info.get(name, {}).get("parent")
        return False

    def footprint(self, name, x, y):
        """The rectangle (left, top, right, bottom) a solid instance blocks at
        (x, y), or None for one that blocks nothing (not solid, or without a
        mask to collide with)."""
        o = self.info[name]
        if not (o.get("solid") or self.descends(name, "obj_par_solid")):
            return None
        sprite = self.sprites.get(o.get("mask") or o.get("sprite") or "")
        if sprite is None:
            return None
        ox, oy = sprite.get("origin", [0, 0])
        w, h = sprite.get("frame_size") or sprite.get("size")
        box = sprite.get("bbox")
        if isinstance(box, list):
            left, top, right, bottom = box[0], box[1], box[2] + 1, box[3] + 1
        else:
            left, top, right, bottom = 0, 0, w, h
        return (x - ox + left, y - oy + top, x - ox + right, y - oy + bottom)


# Reading a map ----------------------------------------------------------------

def id_list(words, src, line):
    out = []
    for word in words:
        m = re.fullmatch(r"(\d+)(?:-(\d+))?", word)
        if not m:
            src.fail(line, "\"%s\" is not an id or a range of ids a-b" % word)
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) else first
        if last < first:
            src.fail(line, "the range \"%s\" runs backwards" % word)
        out.extend(range(first, last + 1))
    return out


def options(words, src, line):
    """The trailing options of a legend or place line: on C, dir D,
    scale SX SY, offset DX DY; returns (options, the words before them)."""
    opts, rest, k = {}, [], 0
    sizes = {"on": 1, "dir": 1, "scale": 2, "offset": 2}
    while k < len(words):
        w = words[k]
        if w in sizes:
            args = words[k + 1:k + 1 + sizes[w]]
            if len(args) != sizes[w]:
                src.fail(line, "\"%s\" takes %d value(s)" % (w, sizes[w]))
            if w == "on":
                opts[w] = args[0]
            else:
                try:
                    opts[w] = [float(a) for a in args]
                except ValueError:
                    src.fail(line, "\"%s %s\" needs numbers" % (w, " ".join(args)))
            k += 1 + sizes[w]
        elif opts:
            src.fail(line, "\"%s\" after the options" % w)
        else:
            rest.append(w)
            k += 1
    return opts, rest


class Map:
    def __init__(self, path, objects):
        self.path = path
        self.src = Source(path)
        self.name, self.index = None, None
        self.floor = None
        self.legend = {}      # char -> dict(object, ids, opts, line)
        self.grid = []        # rows of characters
        self.grid_line = 0    # the file line of the first row
        self.places = []      # dict(object, id, col, row, opts, line)
        self.read(objects)

    def read(self, objects):
        with open(self.path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        section = None
        for n, raw in enumerate(lines, 1):
            text = raw.rstrip()
            if section == "map" and text and not text.startswith("//") and not text.endswith(":"):
                if not self.grid:
                    self.grid_line = n
                self.grid.append(text)
                continue
            stripped = text.split("//")[0].strip() if not text.strip().startswith("//") else ""
            if not stripped:
                continue
            if stripped in ("legend:", "map:", "place:"):
                section = stripped[:-1]
                if section == "map" and self.grid:
                    self.src.fail(n, "the map is given twice")
                continue
            words = stripped.split()
            if section is None:
                self.header(words, n)
            elif section == "legend":
                self.legend_line(words, n, objects)
            elif section == "place":
                self.place_line(words, n, objects)
            else:
                self.src.fail(n, "a line outside every section")
        if self.name is None:
            self.src.fail(1, "the map names no room (\"room NAME INDEX\")")
        if not self.grid:
            self.src.fail(len(lines), "the map has no grid (\"map:\")")
        width = len(self.grid[0])
        for k, row in enumerate(self.grid):
            if len(row) != width:
                self.src.fail(self.grid_line + k, "the row is %d cells long, the first %d"
                              % (len(row), width), cell=(len(row) - 1, k))
        if self.floor is None or self.floor not in self.legend or \
                self.legend[self.floor]["object"] not in FLOORS:
            self.src.fail(1, "\"floor C\" must name a floor character of the legend")

    def header(self, words, n):
        if words[0] == "room" and len(words) == 3 and words[2].isdigit():
            self.name, self.index = words[1], int(words[2])
            self.src.room = self.name
            expected = os.path.splitext(os.path.basename(self.path))[0]
            if self.name != expected:
                self.src.fail(n, "the map of %s must be named %s.txt" % (self.name, self.name))
        elif words[0] == "floor" and len(words) == 2 and len(words[1]) == 1:
            self.floor = words[1]
        else:
            self.src.fail(n, "\"%s\" is not \"room NAME INDEX\" or \"floor C\"" % " ".join(words))

    def legend_line(self, words, n, objects):
        char = words[0]
        if len(char) != 1 or char in " /":
            self.src.fail(n, "a legend entry starts with one character, not \"%s\"" % char)
        if char in self.legend:
            self.src.fail(n, "the character \"%s\" is given twice" % char)
        if len(words) < 2 or not objects.known(words[1]):
            self.src.fail(n, "\"%s\": unknown object \"%s\"" % (char, " ".join(words[1:2])))
        opts, ids = options(words[2:], self.src, n)
        self.legend[char] = dict(object=words[1], ids=id_list(ids, self.src, n), opts=opts,
                                 line=n)

    def place_line(self, words, n, objects):
        ident = None
        if words and words[0].isdigit():
            ident, words = int(words[0]), words[1:]
        if len(words) < 3 or not objects.known(words[0]):
            self.src.fail(n, "a place line is [ID] OBJECT COLUMN ROW [options]", ident=ident)
        try:
            col, row = int(words[1]), int(words[2])
        except ValueError:
            self.src.fail(n, "the column and row must be whole numbers", ident=ident)
        opts, rest = options(words[3:], self.src, n)
        if rest:
            self.src.fail(n, "\"%s\" is no option" % rest[0], ident=ident)
        self.places.append(dict(object=words[0], id=ident, col=col, row=row, opts=opts, line=n))


# Building the room -------------------------------------------------------------

class Table:
    """What a room's creation-code table says about its ids."""

    def __init__(self, path):
        self.room = tables.read_table(path)
        self.path = path
        self.coded = set(self.room.codes) | self.room.hand_written
        self.has_room_code = bool(self.room.room_code) or self.room.room_hand_written
        self.shift = 0
        for statement in self.room.room_code:
            m = re.match(r"RoomBox_ShiftZombies\(self, other, (-?\d+)\)", statement)
            if m:
                self.shift += int(m.group(1))
        self.relative_all = any(s.startswith("RoomBox_RelativeEnemies")
                                for s in self.room.room_code)
        # Per id: the layouts that remove it and those that make it a block.
        self.removed, self.blocked = {}, {}
        self.boxes = {}
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        section = None
        for n, line in enumerate(lines, 1):
            if line.startswith("## "):
                section, header = line[3:].strip(), True
                continue
            row = tables.cells(line)
            if row is None or not re.match(r"\s*\d", row[0]):
                continue
            where = tables.Where(path, n)
            if section == "layout variants":
                values = tables.value_set(row[1], where)
                into = self.blocked if "block" in tables.plain(row[3]) else self.removed
                for code in tables.codes_of(row[0], where):
                    into.setdefault(code, set()).update(values)
            elif section == "range boxes":
                for code in tables.codes_of(row[0], where):
                    self.boxes[code] = [tables.plain(c) for c in row[1:5]]

    def box(self, ident, x, y, w, h):
        """The zombie's range box once the codes ran, or None when it is
        relative to its own position (then it always holds the zombie)."""
        if self.relative_all:
            return None
        edges = [0, w, 0, h]
        for k, cell in enumerate(self.boxes.get(ident, ["-"] * 4)):
            if cell in ("-", ""):
                continue
            if re.match(r"[xy]", cell):
                return None
            edges[k] = float(cell)
        return [e + self.shift for e in edges]


def read_all_tables(tables_dir):
    out = {}
    for name in sorted(os.listdir(tables_dir)):
        if name.endswith(".md"):
            try:
                out[name[:-3]] = Table(os.path.join(tables_dir, name))
            except tables.TableError as error:
                raise MapError(str(error))
    return out


def build(m, objects, all_tables):
    src = m.src
    table = all_tables.get(m.name)
    owner = {}
    for room, t in all_tables.items():
        for code in t.coded:
            owner.setdefault(code, room)
    cols, rows = len(m.grid[0]), len(m.grid)
    w, h = cols * CELL, rows * CELL
    placed = {}          # id -> (instance, line, cell)
    instances = []
    next_id = [UNCODED_BASE + UNCODED_BLOCK * m.index]

    def add(obj, x, y, ident, line, cell, opts=None):
        opts = opts or {}
        if ident is None:
            next_id[0] += 1
            inst = {"id": next_id[0], "object": obj, "x": x, "y": y}
        else:
            if ident in placed:
                src.fail(line, "the id is placed twice (first on line %d)" % placed[ident][1],
                         cell, ident)
            if owner.get(ident, m.name) != m.name:
                src.fail(line, "the tables give this id to %s" % owner[ident], cell, ident)
            if table is None or ident not in table.coded:
                src.fail(line, "no code of %s's table belongs to this id" % m.name, cell, ident)
            inst = {"id": ident, "object": obj, "x": x, "y": y, "creation_code": True}
            placed[ident] = (inst, line, cell)
        if "scale" in opts:
            inst["scale"] = [num(v) for v in opts["scale"]]
        if "dir" in opts:
            # A room stores an instance's facing as its angle; the packer
            # takes no other key for it.
            inst["angle"] = num(opts["dir"][0])
        instances.append(inst)
        return inst

    # The grid: floors under everything, one object per cell.
    floor_of = [[None] * cols for _ in range(rows)]
    queues = {c: list(e["ids"]) for c, e in m.legend.items()}
    for r, line_text in enumerate(m.grid):
        for c, ch in enumerate(line_text):
            entry = m.legend.get(ch)
            if entry is None:
                src.fail(m.grid_line + r, "unknown character \"%s\"" % ch, (c, r))
            obj = entry["object"]
            if obj in FLOORS:
                floor_of[r][c] = obj
                continue
            under = entry["opts"].get("on", m.floor)
            if under not in m.legend or m.legend[under]["object"] not in FLOORS:
                src.fail(entry["line"], "\"on %s\" names no floor character" % under, (c, r))
            floor_of[r][c] = None if obj == "obj_block" else m.legend[under]["object"]
            if floor_of[r][c] in RAISED and obj not in UNDRAWN:
                src.fail(entry["line"], "%s stands on %s, which is drawn over it"
                         % (obj, floor_of[r][c]), (c, r))
            ident = None
            if entry["ids"]:
                if not queues[ch]:
                    src.fail(m.grid_line + r, "more \"%s\" cells than the ids its legend "
                             "entry lists" % ch, (c, r))
                ident = queues[ch].pop(0)
            dx, dy = entry["opts"].get("offset", [0, 0])
            add(obj, num(c * CELL + CELL / 2 + dx), num(r * CELL + CELL / 2 + dy), ident,
                m.grid_line + r, (c, r), entry["opts"])
    for ch, left in queues.items():
        if left:
            src.fail(m.legend[ch]["line"], "\"%s\" is on fewer cells than its ids: this one "
                     "is placed nowhere" % ch, ident=left[0])
    for p in m.places:
        if not (0 <= p["col"] < cols and 0 <= p["row"] < rows):
            src.fail(p["line"], "the cell is outside the map", (p["col"], p["row"]), p["id"])
        dx, dy = p["opts"].get("offset", [0, 0])
        add(p["object"], num(p["col"] * CELL + CELL / 2 + dx),
            num(p["row"] * CELL + CELL / 2 + dy), p["id"], p["line"], (p["col"], p["row"]),
            p["opts"])

    # Every coded id of the room's table is placed.
    if table is not None:
        for code in sorted(table.coded):
            if code not in placed:
                src.fail(1, "the table codes this id but the map places no instance of it",
                         ident=code)
    players = [i for i in instances if i["object"] == "obj_player"]
    if len(players) != 1:
        src.fail(1, "a level has one player start (obj_player), this map %d" % len(players))
    player = players[0]
    # The controllers every level holds, unless the map places them.
    for obj in CONTROLS:
        if not any(i["object"] == obj for i in instances):
            at = (player["x"], player["y"]) if obj == "obj_cam" else \
                (32, 32) if obj == "obj_hud" else (0, 0)
            add(obj, at[0], at[1], None, 1, None)

    check_kinds(m, table, placed, objects)
    floors = floor_tiles(floor_of, cols, rows, next_id)
    deep = [[floor_of[r][c] in DEEP for c in range(cols)] for r in range(rows)]
    check_boxes(m, table, placed, objects, w, h)
    check_routes(m, table, instances, objects, deep, cols, rows, placed)

    # The pause screen's creation leaves its heading font current, in which
    # the HUD draws its texts: created before the HUD, it is also the font
    # the HUD measures its health label in, and the bar beside the label
    # starts where the drawn label ends.
    first = {"obj_cam": 0, "obj_pause": 1, "obj_hud": 2, "obj_player": 3}
    instances.sort(key=lambda i: (first.get(i["object"], 4), i["id"]))
    head = {"index": m.index, "name": m.name, "size": [w, h], "speed": 30,
            "colour": "#000000"}
    if table is not None and table.has_room_code:
        head["creation_code"] = True
    head["views_enabled"] = True
    if next_id[0] >= UNCODED_BASE + UNCODED_BLOCK * (m.index + 1):
        src.fail(1, "more than %d instances without an id" % (UNCODED_BLOCK - 1))
    return head, instances[:4] + floors + instances[4:]


def num(v):
    return int(v) if float(v).is_integer() else float(v)


def floor_tiles(floor_of, cols, rows, next_id):
    """Tiles of 64 units where a 2x2 square of cells shares one kind (wall
    cells take any), else one 32-unit tile per cell: small enough that the
    lights, computed at a quad's corners, reach the ground near a player."""
    out = []

    def tile(obj, x, y, size):
        next_id[0] += 1
        s = size / FLOORS[obj]
        inst = {"id": next_id[0], "object": obj, "x": num(x), "y": num(y)}
        if s != 1:
            inst["scale"] = [num(s), num(s)]
        out.append(inst)

    per = TILE // CELL
    for r0 in range(0, rows, per):
        for c0 in range(0, cols, per):
            cells = [(c, r) for r in range(r0, min(r0 + per, rows))
                     for c in range(c0, min(c0 + per, cols))]
            kinds = {floor_of[r][c] for c, r in cells} - {None}
            if len(kinds) == 1 and len(cells) == per * per:
                tile(kinds.pop(), c0 * CELL + TILE / 2, r0 * CELL + TILE / 2, TILE)
                continue
            for c, r in cells:
                if floor_of[r][c]:
                    tile(floor_of[r][c], c * CELL + CELL / 2, r * CELL + CELL / 2, CELL)
    return out


def check_kinds(m, table, placed, objects):
    if table is None:
        return
    need = (("range", "obj_par_zombie", "a range box needs a zombie"),
            ("aim", "obj_player", "an aim needs the player"),
            ("turret", "obj_hud", "a turret count needs the HUD"))
    for kind, ancestor, why in need:
        for code in sorted(table.room.kinds[kind]):
            inst, line, cell = placed[code]
            if not objects.descends(inst["object"], ancestor):
                m.src.fail(line, "%s, not %s" % (why, inst["object"]), cell, code)


def check_boxes(m, table, placed, objects, w, h):
    """Each zombie stands inside its range box, so that it wakes when the
    player comes to its part of the map, not before."""
    if table is None:
        return
    for code in sorted(table.room.kinds["range"]):
        inst, line, cell = placed[code]
        box = table.box(code, inst["x"], inst["y"], w, h)
        if box and not (box[0] <= inst["x"] <= box[1] and box[2] <= inst["y"] <= box[3]):
            m.src.fail(line, "the zombie stands outside its range box %s" %
                       ", ".join("%g" % v for v in box), cell, code)


def check_routes(m, table, instances, objects, deep, cols, rows, placed):
    """In every layout of room_randomizer the player can walk from the start
    to every zombie of that layout. The walker is two cells square (a
    player with room to turn), so a route needs passages two cells wide."""
    removed = table.removed if table else {}
    blocked = table.blocked if table else {}
    start = next(i for i in instances if i["object"] == "obj_player")
    for r in range(10):
        solid = [[deep[y][x] for x in range(cols)] for y in range(rows)]

        def close(box):
            for y in range(max(0, int(box[1] // CELL)), min(rows, int((box[3] - 1) // CELL) + 1)):
                for x in range(max(0, int(box[0] // CELL)),
                               min(cols, int((box[2] - 1) // CELL) + 1)):
                    solid[y][x] = True

        zombies = []
        for inst in instances:
            ident = inst["id"]
            if r in removed.get(ident, ()):
                continue
            if r in blocked.get(ident, ()):
                close(objects.footprint("obj_block", inst["x"], inst["y"]))
                continue
            if objects.descends(inst["object"], "obj_par_zombie"):
                zombies.append(inst)
                continue
            box = objects.footprint(inst["object"], inst["x"], inst["y"])
            if box:
                close(box)

        def fits(x, y):
            return all(0 <= x + dx < cols and 0 <= y + dy < rows and not solid[y + dy][x + dx]
                       for dx in (0, 1) for dy in (0, 1))

        sx, sy = int(start["x"] // CELL), int(start["y"] // CELL)
        seeds = [(sx + dx, sy + dy) for dx in (-1, 0) for dy in (-1, 0) if fits(sx + dx, sy + dy)]
        if not seeds:
            line, cell = (placed[start["id"]][1:] if start["id"] in placed else (1, (sx, sy)))
            m.src.fail(line, "layout %d: the player start has no room to move" % r, cell,
                       start["id"])
        seen, todo = set(seeds), list(seeds)
        while todo:
            x, y = todo.pop()
            for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if (nx, ny) not in seen and fits(nx, ny):
                    seen.add((nx, ny))
                    todo.append((nx, ny))
        for z in zombies:
            zx, zy = int(z["x"] // CELL), int(z["y"] // CELL)
            near = any((zx + dx, zy + dy) in seen for dx in range(-2, 2) for dy in range(-2, 2))
            if not near:
                line, cell = placed[z["id"]][1:] if z["id"] in placed else (1, (zx, zy))
                m.src.fail(line, "layout %d: no route from the player start at (%d, %d) to "
                           "this zombie" % (r, sx, sy), cell, z["id"])


# Writing -------------------------------------------------------------------------

def room_text(head, instances):
    lines = ["{" + json.dumps(head, ensure_ascii=False)[1:-1] + ","]
    lines.append(' "views": ' + json.dumps(VIEWS) + ",")
    lines.append(' "instances": [')
    lines.append(",\n".join(" " + json.dumps(i) for i in instances))
    lines.append("]}")
    return "\n".join(lines) + "\n"


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    description, tables_dir, levels_dir, out = argv[1:]
    try:
        objects = Objects(description)
        all_tables = read_all_tables(tables_dir)
        rooms = {}
        for name in sorted(os.listdir(levels_dir)):
            if name.endswith(".txt"):
                m = Map(os.path.join(levels_dir, name), objects)
                head, instances = build(m, objects, all_tables)
                rooms[m.name] = ("%02d_%s.json" % (m.index, m.name),
                                 room_text(head, instances).encode())
    except MapError as error:
        sys.stderr.write("make_levels.py: %s\n" % error)
        return 1
    if out == "--check":
        return 0
    # The description, with the maps' rooms in place of its own files.
    written = set()
    for folder, _, files in os.walk(description):
        rel = os.path.relpath(folder, description)
        os.makedirs(os.path.join(out, rel), exist_ok=True)
        for name in files:
            room = re.fullmatch(r"\d+_(\w+)\.json", name)
            if rel == "rooms" and room and room.group(1) in rooms:
                continue
            with open(os.path.join(folder, name), "rb") as f:
                write_if_changed(os.path.join(out, rel, name), f.read())
            written.add(os.path.normpath(os.path.join(rel, name)))
    for file_name, data in rooms.values():
        write_if_changed(os.path.join(out, "rooms", file_name), data)
        written.add(os.path.normpath(os.path.join("rooms", file_name)))
    # A file gone from the description (or a map renamed) leaves nothing.
    for folder, _, files in os.walk(out):
        for name in files:
            rel = os.path.normpath(os.path.relpath(os.path.join(folder, name), out))
            if rel not in written:
                os.remove(os.path.join(folder, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
