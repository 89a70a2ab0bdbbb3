#!/usr/bin/env python3
"""Writes the rooms' creation codes as compiled game functions.

    make_room_code.py TABLES_DIR ROOMS_DIR OUT_DIR

Each TABLES_DIR/<room>.md holds one room's creation-code tables (the format
is described in ROOM_TABLES.md beside the worktrees and summed up below).
For each table file the script writes OUT_DIR/room_<room>.cpp with the
room's vtl_Room_<room>_Create and one vtl_RoomCC_<room>_<id>_Create per
coded instance, each a short list of calls to the family primitives of
game/rooms/families.h. It also writes OUT_DIR/room_expectations.txt, the
layout summaries, the coded ids and which of them are range-box, aim and
turret codes, in a line format the room tests read:
    room <name> / coded <ids> / roomcode <primitives the room code calls> /
    layout <ids> / handwritten <ids> / range <ids> / aim <ids> /
    turret <ids> / r <value> <kind> [scope <lo> <hi>] : <ids>

Sections of a table file, each optional, in this order:
  "room code: <statement>"     one line per statement of the room's code
  ## range boxes               Code | range_x_left | range_x_right |
                               range_y_top | range_y_bottom [| Order]
  ## layout variants           Code | Values of room_randomizer | Test | Action
  ## facing and others         Code | What it sets
  ## menu                      Code | Statements
  ## hand-written              Code | Function
  ## layout summary            room_randomizer | <column> ...

Anything outside the format stops the build with the file, the line and
what was wrong. The output depends only on the tables and the rooms, in a
fixed order, so the same input gives the same bytes.
"""

import json
import os
import re
import sys

MINUS = "\u2212"
DASH = "\u2013"
EDGES = ("left", "right", "top", "bottom")
EDGE_COLUMNS = ("range_x_left", "range_x_right", "range_y_top", "range_y_bottom")
SECTIONS = ("range boxes", "layout variants", "facing and others", "menu",
            "hand-written", "layout summary")
HEADERS = {
    "range boxes": ["Code"] + list(EDGE_COLUMNS),
    "layout variants": ["Code", "Values of room_randomizer", "Test", "Action"],
    "facing and others": ["Code", "What it sets"],
    "menu": ["Code", "Statements"],
    "hand-written": ["Code", "Function"],
}
EPSILON = 1e-10


class TableError(Exception):
    pass


class Where:
    def __init__(self, path, line):
        self.path, self.line = path, line

    def fail(self, message):
        raise TableError("%s:%d: %s" % (self.path, self.line, message))


def plain(text):
    """The cell with backticks dropped and the typographic signs made plain."""
    return text.replace("`", "").replace(MINUS, "-").replace(DASH, "-").strip()


def number(text, where, what):
    text = plain(text)
    if not re.fullmatch(r"-?\d+(\.\d+)?", text):
        where.fail("%s must be a number, not \"%s\"" % (what, text))
    value = float(text)
    return int(value) if value.is_integer() else value


def c_number(value):
    """A number as C++ source: whole numbers without a fraction."""
    if isinstance(value, int) or float(value).is_integer():
        return "%d" % int(value)
    return repr(float(value))


def codes_of(cell, where):
    """The codes a Code cell names: "886" or "886-891"."""
    text = plain(cell)
    m = re.fullmatch(r"(\d+)(?:\s*-\s*(\d+))?", text)
    if not m:
        where.fail("the code \"%s\" must be a number or a range a\u2013b" % cell.strip())
    first = int(m.group(1))
    last = int(m.group(2)) if m.group(2) else first
    if last < first:
        where.fail("the range \"%s\" runs backwards" % cell.strip())
    return list(range(first, last + 1))


def value_set(cell, where):
    """A set of layout numbers as the tables write it: "0-1, 3-9", "5", "none"."""
    text = plain(cell)
    if text in ("none", "-", ""):
        return set()
    out = set()
    for part in text.split(","):
        m = re.fullmatch(r"\s*(\d+)(?:\s*-\s*(\d+))?\s*", part)
        if not m:
            where.fail("values \"%s\" must be numbers and ranges joined by commas" % cell.strip())
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) else first
        out.update(range(first, last + 1))
    return out


def ids_in(cell):
    """Every id a summary cell names (numbers and ranges; words ignored)."""
    out = []
    for m in re.finditer(r"(\d+)(?:\s*-\s*(\d+))?", plain(cell)):
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) else first
        out.extend(range(first, last + 1))
    return out


# Layout tests ---------------------------------------------------------------

SIMPLE_TESTS = [
    (r"=\s*(-?[\d.]+)", "Equal"),
    (r"\u2260\s*(-?[\d.]+)", "NotEqual"),
    (r"not clamp\s+(-?[\d.]+)\s*\.\.\s*(-?[\d.]+)", "NotClamp"),
    (r"clamp\s+(-?[\d.]+)\s*\.\.\s*(-?[\d.]+)", "Clamp"),
    (r"<\s*(-?[\d.]+)", "Below"),
    (r"\u2264\s*(-?[\d.]+)", "AtMost"),
    (r">\s*(-?[\d.]+)", "Above"),
    (r"\u2265\s*(-?[\d.]+)", "AtLeast"),
]


def parse_simple(text, where):
    text = text.strip()
    for pattern, form in SIMPLE_TESTS:
        m = re.fullmatch(pattern, text)
        if m:
            a = number(m.group(1), where, "a test constant")
            b = number(m.group(2), where, "a test constant") if m.lastindex == 2 else 0
            if form in ("Clamp", "NotClamp") and not a <= b:
                where.fail("the span \"%s\" must run from low to high" % text)
            return (form, a, b)
    where.fail("the test \"%s\" is none of =, \u2260, clamp, not clamp, <, \u2264, >, \u2265"
               % text)


def parse_test(text, where):
    """One test of a code: a list of alternatives (or), each a list of
    conditions that must all hold (and)."""
    text = text.replace(MINUS, "-").strip()
    if " and " in text:
        return [[parse_simple(part, where) for part in text.split(" and ")]]
    if " or " in text:
        alternatives = [parse_simple(part, where) for part in text.split(" or ")]
        if any(form != "Equal" for form, _, _ in alternatives):
            where.fail("only equalities join with \"or\": \"%s\"" % text)
        return [[alt] for alt in alternatives]
    return [[parse_simple(text, where)]]


def holds(condition, r):
    """The test as the families evaluate it, for a whole number r."""
    form, a, b = condition
    if form == "Equal":
        return abs(r - a) <= EPSILON
    if form == "NotEqual":
        return not abs(r - a) <= EPSILON
    if form in ("Clamp", "NotClamp"):
        inside = abs(min(max(r, a), b) - r) <= EPSILON
        return inside if form == "Clamp" else not inside
    d = r - a
    return {"Below": d < -EPSILON, "AtMost": d <= EPSILON, "Above": d > EPSILON,
            "AtLeast": d >= -EPSILON}[form]


def test_values(test):
    return {r for r in range(10) if any(all(holds(c, r) for c in alt) for alt in test)}


# Statements -----------------------------------------------------------------

def facing_statements(text, where):
    """"direction 90", "direction_aim 180", "turret 0", joined by commas;
    "nothing" for an empty code."""
    out = []
    text = plain(text)
    if text == "nothing":
        return out
    for part in text.split(","):
        part = part.strip()
        if part.startswith("the built-in "):
            part = part[len("the built-in "):]
        m = re.fullmatch(r"(direction|direction_aim|turret)\s+(-?[\d.]+)", part)
        if not m:
            where.fail("\"%s\" is not direction d, direction_aim a, turret n or nothing" % part)
        value = c_number(number(m.group(2), where, m.group(1)))
        call = {"direction": "RoomFacing_Direction", "direction_aim": "RoomFacing_Aim",
                "turret": "RoomFacing_Turret"}[m.group(1)]
        out.append("%s(self, %s);" % (call, value))
    return out


def c_string(text):
    """A C++ string literal holding the UTF-8 bytes of the text, escaped so the
    source stays ASCII."""
    out = '"'
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out += "\\" + ch
        elif 32 <= byte < 127:
            out += ch
        else:
            out += '\\x%02X""' % byte
    return out + '"'


MENU_DEFAULTS = {
    "default": "RoomMenu_SelectByDefault(self, other);",
    "default when has_touch \u2264 0.5": "RoomMenu_SelectWithoutTouch(self, other);",
    "default when has_touch > 0.5": "RoomMenu_SelectWithTouch(self, other);",
    "default unless a mission failed": "RoomMenu_SelectUnlessMissionFailed(self, other);",
}


def menu_statements(text, where):
    out = []
    rest = text.replace("`", "").strip()
    while rest:
        m = re.match(r'my_letter\s+"([^"]*)"', rest)
        if m:
            out.append("RoomMenu_Letter(self, %s);" % c_string(m.group(1)))
        else:
            m = re.match(r"(number|override_nav_up|override_nav_down|is_space|is_backspace)"
                         r"\s+(-?\d+)", rest)
            if m:
                call = {"number": "RoomMenu_SlotNumber", "override_nav_up": "RoomMenu_NavUp",
                        "override_nav_down": "RoomMenu_NavDown", "is_space": "RoomMenu_IsSpace",
                        "is_backspace": "RoomMenu_IsBackspace"}[m.group(1)]
                out.append("%s(self, %s);" % (call, m.group(2)))
            else:
                for key in sorted(MENU_DEFAULTS, key=len, reverse=True):
                    if rest.startswith(key):
                        m = re.match(re.escape(key), rest)
                        out.append(MENU_DEFAULTS[key])
                        break
                else:
                    where.fail("menu statement \"%s\" is not in the vocabulary" % rest)
        rest = rest[m.end():].strip()
        if rest.startswith(","):
            rest = rest[1:].strip()
        elif rest:
            where.fail("menu statements are joined by commas: \"%s\"" % rest)
    return out


def room_statement(text, where):
    text = plain(text)
    m = re.fullmatch(r"shift range boxes of obj_par_zombie by (-?\d+)", text)
    if m:
        return "RoomBox_ShiftZombies(self, other, %s);" % m.group(1)
    if text == "relative range boxes of obj_par_enemy":
        return "RoomBox_RelativeEnemies(self, other, 300);"
    m = re.fullmatch(r"set global ([A-Za-z_][A-Za-z0-9_]*) (-?[\d.]+)", text)
    if m:
        return "GlobalVar(uv::%s) = %s;" % (m.group(1), c_number(number(m.group(2), where,
                                                                          "the value")))
    where.fail("room code \"%s\" is not in the vocabulary" % text)


# Reading a table file --------------------------------------------------------

def cells(line):
    text = line.strip()
    if not (text.startswith("|") and text.endswith("|")):
        return None
    return [c.strip() for c in text[1:-1].split("|")]


class Room:
    def __init__(self, name):
        self.name = name
        self.room_code = []          # C++ statements, or None when hand-written
        self.room_hand_written = False
        self.codes = {}              # id -> list of C++ statements
        self.hand_written = set()
        self.layout_ids = set()
        self.kinds = {"range": set(), "aim": set(), "turret": set()}
        self.summary = []            # (values, kind, scope, ids)


def read_table(path):
    name = os.path.basename(path)[:-3]
    room = Room(name)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    section = None
    header = None
    seen = []
    for number_, line in enumerate(lines, 1):
        where = Where(path, number_)
        text = line.strip()
        if number_ == 1:
            if text != "# " + name:
                where.fail("the first line must be \"# %s\"" % name)
            continue
        if text.startswith("room code:"):
            if section is not None:
                where.fail("room code lines come before the first section")
            statement = text[len("room code:"):].strip()
            if statement == "none":
                continue
            if statement == "hand-written":
                room.room_hand_written = True
            else:
                room.room_code.append(room_statement(statement, where))
            continue
        if text.startswith("## "):
            title = text[3:].strip()
            if title not in SECTIONS:
                where.fail("unknown section \"%s\" (sections: %s)" % (title, ", ".join(SECTIONS)))
            if seen and SECTIONS.index(title) <= SECTIONS.index(seen[-1]):
                where.fail("section \"%s\" is out of order or repeated" % title)
            seen.append(title)
            section, header = title, None
            continue
        if text.startswith("#"):
            where.fail("only \"## <section>\" headings are allowed after the title")
        row = cells(line)
        if row is None:
            continue  # prose between tables
        if section is None:
            where.fail("a table row outside every section")
        if header is None:
            header = row
            expected = HEADERS.get(section)
            if section == "range boxes" and header[-1] == "Order":
                expected = expected + ["Order"]
            if expected and [plain(h) for h in header] != expected:
                where.fail("the %s table's columns must be: %s" % (section, " | ".join(expected)))
            if section == "layout summary" and plain(header[0]) != "room_randomizer":
                where.fail("the layout summary's first column must be room_randomizer")
            continue
        if all(re.fullmatch(r":?-+:?", c) for c in row):
            continue  # the line under the header
        if len(row) != len(header):
            where.fail("the row has %d cells, its table %d" % (len(row), len(header)))
        add_row(room, section, header, row, where)
    return room


def add_row(room, section, header, row, where):
    if section == "layout summary":
        values = value_set(row[0], where)
        for title, cell in zip(header[1:], row[1:]):
            room.summary.append((values, plain(title), ids_in(cell), plain(cell)))
        return
    codes = codes_of(row[0], where)
    if section == "hand-written":
        for code in codes:
            room.hand_written.add(code)
        return
    if section == "range boxes":
        statements = range_statements(header, row, where)
    elif section == "layout variants":
        statements = layout_statements(row, where)
        room.layout_ids.update(codes)
    elif section == "facing and others":
        statements = facing_statements(row[1], where)
    else:
        statements = menu_statements(row[1], where)
    for code in codes:
        room.codes.setdefault(code, []).extend(statements)
        for statement in statements:
            kind = ("range" if statement.startswith("RoomBox_") else
                    "aim" if statement.startswith("RoomFacing_Aim") else
                    "turret" if statement.startswith("RoomFacing_Turret") else None)
            if kind:
                room.kinds[kind].add(code)


def range_statements(header, row, where):
    edges = {}
    for k, column in enumerate(EDGE_COLUMNS):
        cell = plain(row[1 + k])
        if cell in ("-", ""):
            continue
        m = re.fullmatch(r"([xy])\s*([+-])\s*(\d+)", cell)
        if m:
            axis = "x" if k < 2 else "y"
            sign = "-" if k in (0, 2) else "+"
            if m.group(1) != axis or m.group(2) != sign:
                where.fail("%s \"%s\" must read %s %s n" % (column, row[1 + k].strip(), axis,
                                                           MINUS if sign == "-" else "+"))
            edges[EDGES[k]] = "RoomBox_Relative(self, RoomEdge::%s, %s);" % (
                EDGES[k].capitalize(), m.group(3))
        else:
            value = c_number(number(cell, where, column))
            edges[EDGES[k]] = "RoomBox_Set(self, RoomEdge::%s, %s);" % (EDGES[k].capitalize(),
                                                                      value)
    if not edges:
        where.fail("a range-box row must set at least one edge")
    order = list(EDGES)
    if len(header) == 6 and plain(row[5]) not in ("", "-"):
        order = [part.strip() for part in plain(row[5]).split(",")]
        if sorted(order) != sorted(edges):
            where.fail("the order \"%s\" must name exactly the edges the row sets" % row[5])
    return [edges[e] for e in order if e in edges]


def layout_statements(row, where):
    tests = [parse_test(part, where) for part in row[2].split(";")]
    values = value_set(row[1], where)
    computed = set()
    for test in tests:
        computed |= test_values(test)
    if computed != values:
        where.fail("the test \"%s\" holds for %s, the row says %s" % (
            row[2].strip(), sorted(computed), sorted(values)))
    action_text = plain(row[3])
    m = re.fullmatch(r"(block, then remove|remove, then block|remove)"
                     r"(?:\s*[;,]\s*then\s+(.+))?", action_text)
    if not m:
        where.fail("the action \"%s\" is not remove; block, then remove; remove, then block"
                   % row[3].strip())
    action = {"remove": "RoomLayout_Remove", "block, then remove": "RoomLayout_BlockThenRemove",
              "remove, then block": "RoomLayout_RemoveThenBlock"}[m.group(1)]
    out = []
    for test in tests:
        alternatives = []
        for alt in test:
            alternatives.append(" && ".join(
                "RoomLayout_Test(RoomTest::%s, %s, %s)" % (form, c_number(a), c_number(b))
                for form, a, b in alt))
        condition = " || ".join(alternatives)
        out.append("if (%s) %s(self, other);" % (condition, action))
    if m.group(2):
        out.extend(facing_statements(m.group(2), where))
    return out


# The room data --------------------------------------------------------------

def room_data(rooms_dir, name, path):
    for file in sorted(os.listdir(rooms_dir)):
        if re.fullmatch(r"\d+_" + re.escape(name) + r"\.json", file):
            with open(os.path.join(rooms_dir, file), encoding="utf-8") as f:
                return json.load(f)
    Where(path, 1).fail("no room %s in %s" % (name, rooms_dir))


def check_against_room(room, data, path):
    placed = {}
    for inst in data.get("instances", []):
        placed[inst["id"]] = inst
    lines = {}
    with open(path, encoding="utf-8") as f:
        for number_, line in enumerate(f.read().split("\n"), 1):
            row = cells(line)
            if row and re.match(r"\s*\d", row[0] or ""):
                try:
                    for code in codes_of(row[0], Where(path, number_)):
                        lines.setdefault(code, number_)
                except TableError:
                    pass
    for code in sorted(set(room.codes) | room.hand_written):
        where = Where(path, lines.get(code, 1))
        inst = placed.get(code)
        if inst is None:
            where.fail("code %d: no instance %d is placed in %s" % (code, code, room.name))
        if inst.get("creation_code") not in (True,
                                             "vtl_RoomCC_%s_%d_Create" % (room.name, code)):
            where.fail("code %d: instance %d of %s has no \"creation_code\": true"
                       % (code, code, room.name))
    has_room_code = bool(room.room_code) or room.room_hand_written
    if has_room_code != (data.get("creation_code") in (True, "vtl_Room_%s_Create" % room.name)):
        Where(path, 1).fail("%s's \"creation_code\" must be %s to match the room code lines"
                            % (room.name, "true" if has_room_code else "absent"))


# Writing --------------------------------------------------------------------

def function(name, statements):
    out = ["void %s(CInstance* self, CInstance* other) {" % name]
    if statements:
        # Every statement of a table's code stands on its first line.
        out.append('    StackTraceScope frame("%s");' % name)
        out.append("    frame.SetLine(1);")
        out.extend("    " + s for s in statements)
    else:
        out.append("    (void)self;")
        out.append("    (void)other;")
    out.append("}")
    return "\n".join(out) + "\n"


def room_source(room, table_name):
    parts = ["// Written by assets/rooms/make_room_code.py from assets/rooms/tables/%s;\n"
             "// edit the table, not this file.\n" % table_name,
             '#include "game/rooms/families.h"\n']
    if room.room_code and not room.room_hand_written:
        parts.append(function("vtl_Room_%s_Create" % room.name, room.room_code))
    for code in sorted(room.codes):
        if code in room.hand_written:
            continue
        parts.append(function("vtl_RoomCC_%s_%d_Create" % (room.name, code), room.codes[code]))
    return "\n".join(parts)


def expectations(room):
    out = ["room %s" % room.name,
           "coded %s" % " ".join(str(c) for c in sorted(set(room.codes) | room.hand_written)),
           "roomcode %s" % " ".join(s.split("(")[0] for s in room.room_code),
           "layout %s" % " ".join(str(c) for c in sorted(room.layout_ids)),
           "handwritten %s" % " ".join(str(c) for c in sorted(room.hand_written))]
    for kind in ("range", "aim", "turret"):
        out.append("%s %s" % (kind, " ".join(str(c) for c in sorted(room.kinds[kind]))))
    for values, title, ids, cell in room.summary:
        kind = summary_kind(title)
        scope = ""
        m = re.search(r"of (\d+)-(\d+)", title)
        if m:
            scope = " scope %s %s" % (m.group(1), m.group(2))
        if kind == "count":
            ids = [int(cell)] if re.fullmatch(r"\d+", cell) else []
        for r in sorted(values):
            out.append("r %d %s%s : %s" % (r, kind, scope, " ".join(str(i) for i in ids)))
    return "\n".join(out) + "\n"


def summary_kind(title):
    t = title.lower()
    if "block" in t:
        return "blocked"
    if "removed" in t:
        return "removed"
    if "moved" in t:
        return "moved"
    if any(word in t for word in ("remain", "staying", "survive", "kept")):
        return "remain"
    if t == "count":
        return "count"
    return "note"


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    tables_dir, rooms_dir, out_dir = argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    summaries = []
    written = set()
    try:
        for table in sorted(os.listdir(tables_dir)):
            if not table.endswith(".md"):
                continue
            path = os.path.join(tables_dir, table)
            room = read_table(path)
            check_against_room(room, room_data(rooms_dir, room.name, path), path)
            written.add("room_%s.cpp" % room.name)
            write(os.path.join(out_dir, "room_%s.cpp" % room.name), room_source(room, table))
            summaries.append(expectations(room))
    except TableError as error:
        sys.stderr.write("make_room_code.py: %s\n" % error)
        return 1
    # The folder is scanned as game sources: a table that is gone leaves no code.
    for old in sorted(os.listdir(out_dir)):
        if old.startswith("room_") and old.endswith(".cpp") and old not in written:
            os.remove(os.path.join(out_dir, old))
    write(os.path.join(out_dir, "room_expectations.txt"), "".join(summaries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
