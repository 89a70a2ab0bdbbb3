"""The art's one colour table (palette.json), shared with the pixel tests."""
import json
import os

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "palette.json")

with open(PATH, encoding="utf-8") as _f:
    _TABLE = json.load(_f)

IMAGES = _TABLE["images"]
NAMED = _TABLE["named"]


def key(name):
    """The key colour of an image (the hue most of its pixels carry)."""
    return IMAGES[name]


def named(name):
    return NAMED[name]
