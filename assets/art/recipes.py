"""The recipe registry: each family module registers the images it draws.

A recipe states the frame size and frame count it draws; the generator
checks them against the catalogue before drawing.
"""
import inspect

RECIPES = {}


class Recipe:
    def __init__(self, fn, size, frames, name):
        self.fn, self.size, self.frames, self.name = fn, tuple(size), frames, name
        self.module = fn.__module__

    def frame(self, k):
        return self.fn(self.name, k, self.size[0], self.size[1])

    def source(self):
        return inspect.getsource(self.fn)


def recipe(names, size, frames=1):
    """Registers fn(name, k, w, h) -> RGBA array as the recipe of each name."""
    if isinstance(names, str):
        names = [names]

    def register(fn):
        for n in names:
            if n in RECIPES:
                raise ValueError(f"two recipes draw {n}")
            RECIPES[n] = Recipe(fn, size, frames, n)
        return fn
    return register
