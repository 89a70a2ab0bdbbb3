#!/usr/bin/python3
"""Draws the game's art at build time.

    make_art.py DESCRIPTION_DIR OUT_DIR [--sheet SHEET.png] [--labels]

For every sprite with a "file" and every background of the catalogue
(DESCRIPTION_DIR/sprites.json, backgrounds.json) the recipe registered under
its name draws its frames; a sprite's frames are written as one horizontal
strip. The catalogue's "frame_size" and "frames" must match the recipe's, and
an entry without a recipe stops the build, named.

An image is drawn again only when what it depends on changed: its catalogue
entry, its recipe's own source, the non-recipe source of the recipe's module,
the shared modules and the palette. Those are hashed into
OUT_DIR/art-hashes.json; an image whose hash is unchanged and whose file
exists is left alone. The stamp OUT_DIR/art.stamp is touched at the end.

--labels writes each image's index and frame number on it, for a debugging
session only (no build passes it).
"""
import hashlib
import importlib
import inspect
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

REQUIRED = [("cairo", "python3-cairo"), ("numpy", "python3-numpy"), ("PIL", "python3-pil")]
for _module, _package in REQUIRED:
    try:
        importlib.import_module(_module)
    except ImportError:
        sys.exit(f"make_art.py: the Python module {_module} is missing; "
                 f"install the Debian package {_package} (run with /usr/bin/python3)")

import recipes  # noqa: E402
import style  # noqa: E402

FAMILIES = ["people", "zombies", "items", "hud", "frontend", "thumbs", "world", "overlays"]
SHARED = ["style.py", "palette.py", "palette.json", "recipes.py", "figures.py", "make_art.py"]


def fail(message):
    sys.exit("make_art.py: " + message)


def load_families():
    for family in FAMILIES:
        importlib.import_module(family)


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def read_catalogue(path):
    """A catalogue file: a list of entries, stopping the build on one the
    generator cannot name or place."""
    try:
        entries = read_json(path)
    except (OSError, ValueError) as e:
        fail(f"{path}: {e}")
    if not isinstance(entries, list):
        fail(f"{path}: not a list of entries")
    for at, e in enumerate(entries):
        check_identity(e, os.path.basename(path), at)
    return entries


def check_identity(entry, file, at):
    """An entry carries an integer "index" and a "name" (the error names it
    by its position in the file when it cannot be named otherwise), and its
    "file" is a plain PNG file name: it is written into the output folder."""
    where = f"entry {at} of {file}"
    if not isinstance(entry, dict):
        fail(f"{where} is not an object")
    index = entry.get("index")
    if not isinstance(index, int) or isinstance(index, bool):
        fail(f"{where} has no integer \"index\"")
    where = f"{where} (index {index})"
    name = entry.get("name")
    if not isinstance(name, str) or not name.strip():
        fail(f"{where} has no \"name\"")
    if "file" in entry:
        image = entry["file"]
        if (not isinstance(image, str) or not image.endswith(".png") or
                os.path.basename(image) != image or image.startswith(".")):
            fail(f"{where} \"{name}\": \"file\" must be a plain .png file name, "
                 f"not {json.dumps(image)}")


def shared_digest(extra=()):
    h = hashlib.sha256()
    for name in SHARED:
        with open(os.path.join(HERE, name), "rb") as f:
            h.update(name.encode() + b"\0" + f.read())
    for item in extra:
        h.update(item)
    return h.hexdigest()


def module_rest(module_name):
    """A module's source without the bodies of its recipes: the helpers its
    recipes share."""
    module = sys.modules[module_name]
    source = inspect.getsource(module)
    for r in {id(r.fn): r for r in recipes.RECIPES.values() if r.module == module_name}.values():
        source = source.replace(r.source(), "")
    return source


def check(entry, kind, recipe):
    name = entry["name"]
    if recipe is None:
        fail(f"{kind} {entry['index']} \"{name}\" has no recipe")
    frames = entry.get("frames", 1) if kind == "sprite" else 1
    if recipe.frames != frames:
        fail(f"{kind} {entry['index']} \"{name}\": its recipe draws {recipe.frames} frames, "
             f"the catalogue has {frames}")
    size = entry.get("frame_size")
    if size is None:
        fail(f"{kind} {entry['index']} \"{name}\" has no \"frame_size\"")
    if tuple(size) != recipe.size:
        fail(f"{kind} {entry['index']} \"{name}\": its recipe draws "
             f"{recipe.size[0]} x {recipe.size[1]} frames, the catalogue has "
             f"{size[0]} x {size[1]}")
    if not str(entry.get("shows", "")).strip():
        fail(f"{kind} {entry['index']} \"{name}\" has no \"shows\" line")


def render(entry, recipe, labels):
    frames = []
    for k in range(recipe.frames):
        rgba = recipe.frame(k)
        if rgba.shape != (recipe.size[1], recipe.size[0], 4):
            fail(f"\"{entry['name']}\" frame {k} came out {rgba.shape[1]} x {rgba.shape[0]}")
        if labels:
            rgba = style.debug_label(rgba, f"{entry['index']}.{k}")
        frames.append(rgba)
    return style.png_bytes(style.strip(frames))


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except OSError:
        pass
    with open(path + ".partial", "wb") as f:
        f.write(data)
    os.replace(path + ".partial", path)
    return True


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    labels = "--labels" in argv
    sheet = None
    if "--sheet" in argv:
        at = argv.index("--sheet")
        sheet = argv[at + 1]
        args = [a for a in args if a != sheet]
    if len(args) != 2:
        fail("usage: make_art.py DESCRIPTION_DIR OUT_DIR [--sheet SHEET.png] [--labels]")
    description, out = args
    os.makedirs(out, exist_ok=True)
    started = time.monotonic()
    load_families()
    rooms_digest = []
    import thumbs
    thumbs.ROOMS_DIR = os.path.join(description, "rooms")
    rooms_digest.append(thumbs.rooms_digest(description).encode())
    entries = [("sprite", e) for e in read_catalogue(os.path.join(description, "sprites.json"))
               if "file" in e]
    backgrounds = read_catalogue(os.path.join(description, "backgrounds.json"))
    for at, e in enumerate(backgrounds):
        if "file" not in e:
            fail(f"entry {at} of backgrounds.json (index {e['index']}) \"{e['name']}\" "
                 f"has no \"file\"")
    entries += [("background", e) for e in backgrounds]
    written_by = {}
    for kind, e in entries:
        check(e, kind, recipes.RECIPES.get(e["name"]))
        other = written_by.setdefault(e["file"], e["name"])
        if other != e["name"]:
            fail(f"{kind} {e['index']} \"{e['name']}\" and \"{other}\" both write "
                 f"{e['file']}")
    shared = shared_digest()
    hash_path = os.path.join(out, "art-hashes.json")
    try:
        old = read_json(hash_path)
    except (OSError, ValueError):
        old = {}
    new, drawn = {}, []
    rests = {}
    for kind, e in entries:
        r = recipes.RECIPES[e["name"]]
        if r.module not in rests:
            rests[r.module] = module_rest(r.module)
        h = hashlib.sha256()
        for part in (shared, json.dumps(e, sort_keys=True), r.source(), rests[r.module],
                     "labels" if labels else ""):
            h.update(part.encode() + b"\0")
        if r.module == "thumbs":
            h.update(rooms_digest[0])
        digest = h.hexdigest()
        path = os.path.join(out, e["file"])
        new[e["file"]] = digest
        if old.get(e["file"]) == digest and os.path.exists(path):
            continue
        write_if_changed(path, render(e, r, labels))
        drawn.append(e["name"])
    with open(hash_path + ".partial", "w", encoding="utf-8") as f:
        json.dump(new, f, indent=0, sort_keys=True)
    os.replace(hash_path + ".partial", hash_path)
    if sheet and (drawn or not os.path.exists(sheet)):
        import sheet as contact
        contact.write(sheet, out, entries)
    stamp = os.path.join(out, "art.stamp")
    write_if_changed(stamp, b"drawn\n")
    os.utime(stamp)
    print(f"make_art.py: drew {len(drawn)} of {len(entries)} images in "
          f"{time.monotonic() - started:.2f} s")


if __name__ == "__main__":
    main(sys.argv[1:])
