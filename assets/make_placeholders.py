#!/usr/bin/env python3
"""Makes the game's placeholder art and sounds at build time.

    make_placeholders.py OUT_DIR

Writes PNG images and WAV sounds into OUT_DIR (created when missing); a file
whose bytes would not change is left alone, so the data file is packed again
only when a placeholder really changes. The output depends on nothing but
this script, so every build makes the same bytes.
"""
import math
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    """PNG bytes of an RGBA image; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def wav(rate, samples):
    """16-bit mono PCM WAV bytes of samples in -1 .. 1."""
    data = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


CLEAR = (0, 0, 0, 0)


def player(x, y):
    """Four 32 x 32 frames: a blue disc whose white marker turns a quarter per frame."""
    frame, fx = divmod(x, 32)
    dx, dy = fx - 15.5, y - 15.5
    if dx * dx + dy * dy > 14 * 14:
        return CLEAR
    angle = frame * math.pi / 2
    mx, my = 9 * math.cos(angle), -9 * math.sin(angle)
    if (dx - mx) ** 2 + (dy - my) ** 2 < 16:
        return (255, 255, 255, 255)
    return (64, 160, 255, 255)


def zombie(x, y):
    """A green blob in an ellipse, transparent around it."""
    dx, dy = (x - 15.5) / 12, (y - 15.5) / 15
    return (70, 150, 60, 255) if dx * dx + dy * dy < 1 else CLEAR


def logo(x, y):
    """The intro logo: a red plate with a light band and a dark frame."""
    if x < 4 or y < 4 or x >= 252 or y >= 124:
        return (60, 10, 10, 255)
    if 52 <= y < 76:
        return (240, 220, 200, 255)
    return (200, 40, 40, 255)


def floor(x, y):
    """A grey floor tile of four squares."""
    light = ((x // 32) + (y // 32)) % 2 == 0
    shade = 96 if light else 80
    if x % 32 == 0 or y % 32 == 0:
        shade -= 24
    return (shade, shade, shade + 8, 255)


def beep(rate, seconds, frequencies):
    count = int(rate * seconds)
    out = []
    for i in range(count):
        t = i / rate
        envelope = min(1.0, (count - i) / (rate * 0.01))  # no click at the end
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        out.append(0.5 * envelope * value)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_placeholders.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "spr_player.png": png(128, 32, player),
        "spr_zombie.png": png(32, 32, zombie),
        "spr_logo.png": png(256, 128, logo),
        "bg_floor.png": png(64, 64, floor),
        "snd_click.wav": wav(22050, beep(22050, 0.05, [1000])),
        "snd_intro.wav": wav(22050, beep(22050, 0.5, [262, 330, 392])),
    }
    for name, data in files.items():
        path = os.path.join(out, name)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(path + ".partial", "wb") as f:
            f.write(data)
        os.replace(path + ".partial", path)


if __name__ == "__main__":
    main()
