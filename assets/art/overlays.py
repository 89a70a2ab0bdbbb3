"""Overlays drawn over the view: the hurt tint, the low-health pulse, the
night shade and the fog layers' texture. Each is translucent as its use
needs: the view must stay readable under it."""
import numpy as np

import style
from palette import key
from recipes import recipe


def vignette(w, h, colour, edge_alpha, clear_radius, power=2.0):
    """The colour with alpha 0 inside clear_radius (a fraction of the half
    diagonal) rising to edge_alpha at the corners."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    dx = (x + 0.5 - w / 2) / (w / 2)
    dy = (y + 0.5 - h / 2) / (h / 2)
    r = np.sqrt(dx * dx + dy * dy) / np.sqrt(2)
    t = np.clip((r - clear_radius) / (1 - clear_radius), 0, 1) ** power
    out = style.shaded(colour, np.ones((h, w)))
    out[:, :, 3] = np.rint(255 * edge_alpha * t).astype(np.uint8)
    return out


@recipe("bg_30", (64, 64))
def hurt_tint(name, k, w, h):
    """The hurt tint, stretched over the view for each hit: a red vignette,
    clear in the middle, rising to 65 % opaque in the corners (under 20 %
    over nine tenths of the view, so the floor keeps its colours)."""
    return vignette(w, h, key(name), 0.65, 0.45, 2.2)


@recipe("bg_31", (64, 64))
def low_health(name, k, w, h):
    """The low-health pulse (drawn at alpha 0.45): a dark red vignette over
    the outer half of the view."""
    return vignette(w, h, key(name), 0.9, 0.35, 1.4)


@recipe("bg_59", (64, 64))
def night(name, k, w, h):
    """Night shading over the whole view: deep blue, half transparent in
    the middle (the players' surroundings stay visible) and darker toward
    the edges."""
    out = vignette(w, h, key(name), 1.0, 0.0, 1.0)
    alpha = 0.45 + 0.4 * out[:, :, 3] / 255.0
    out[:, :, 3] = np.rint(255 * alpha).astype(np.uint8)
    return out


@recipe("bg_fog", (64, 64))
def fog(name, k, w, h):
    """Fog: soft drifting wisps of pale grey-blue. The fog model stacks
    five layers of it over the room, so each is thin (4 % to 24 % opaque,
    about half opaque together) and the floor shows through."""
    n = style.noise(w, h, style.seed_of(name), 24, 3)
    out = style.shaded(key(name), 1 + 0.04 * n)
    out[:, :, 3] = np.rint(255 * (0.14 + 0.1 * n)).astype(np.uint8)
    return out
