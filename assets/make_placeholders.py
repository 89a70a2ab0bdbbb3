#!/usr/bin/env python3
"""Makes the game's placeholder art and sounds at build time.

    make_placeholders.py DESCRIPTION_DIR OUT_DIR

Reads the sprite, background and sound lists of the game's description and
writes one PNG per sprite (a horizontal strip of its frames) and background
and one Ogg Vorbis file per sound into OUT_DIR, then the stamp file
"placeholders.stamp". Sounds are synthesized into WAV files under OUT_DIR/wav
(voice lines spoken by espeak-ng) and encoded by oggenc with a fixed stream
serial, so every build makes the same bytes; a file whose bytes would not
change is left alone, and a WAV that did not change is not encoded again.

Art: sprites are flat shapes in a colour per kind with the frame number on
each frame, so a screenshot shows which sub-image is drawn; textures (the
images on pages of their own) are tileable with a seam line along two edges,
so UV repetition shows; glyph sprites carry the key or button letter and the
level thumbnails their level number.
"""
import array
import concurrent.futures
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

RATE = 22050          # synthesis rate of the effects and music
ENGINE_RATE = 48000   # the mixer's rate: every sound is encoded at it

# --- images ------------------------------------------------------------------

# A 3 x 5 pixel font: digits, capitals and a few signs, one string per row.
GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001010010010", "8": "111101111101111",
    "9": "111101111001111", "A": "010101111101101", "B": "110101110101110",
    "C": "011100100100011", "D": "110101101101110", "E": "111100110100111",
    "F": "111100110100100", "L": "100100100100111", "R": "110101110101101",
    "S": "011100010001110", "W": "101101101111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111", "#": "101111101111101",
    "-": "000000111000000",
}


class Canvas:
    """An RGBA image held as one bytearray, row by row."""

    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.data = bytearray(bytes(colour) * (width * height))

    def rect(self, x0, y0, x1, y1, colour):
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        if x0 >= x1:
            return
        run = bytes(colour) * (x1 - x0)
        for y in range(y0, y1):
            at = (y * self.width + x0) * 4
            self.data[at:at + len(run)] = run

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r), int(cy + r) + 1):
            dy = y + 0.5 - cy
            if abs(dy) > r:
                continue
            half = math.sqrt(r * r - dy * dy)
            self.rect(int(round(cx - half)), y, int(round(cx + half)), y + 1, colour)

    def text(self, x, y, text, scale, colour):
        for ch in text:
            bits = GLYPHS.get(ch, GLYPHS["#"])
            for row in range(5):
                for col in range(3):
                    if bits[row * 3 + col] == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale,
                                  y + (row + 1) * scale, colour)
            x += 4 * scale

    def blit(self, other, x, y):
        for row in range(other.height):
            src = other.data[row * other.width * 4:(row + 1) * other.width * 4]
            at = ((y + row) * self.width + x) * 4
            self.data[at:at + len(src)] = src

    def png(self):
        raw = bytearray()
        stride = self.width * 4
        for y in range(self.height):
            raw.append(0)
            raw.extend(self.data[y * stride:(y + 1) * stride])

        def chunk(tag, body):
            return (struct.pack(">I", len(body)) + tag + body +
                    struct.pack(">I", zlib.crc32(tag + body)))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def text_width(text, scale):
    return (4 * len(text) - 1) * scale


def centred_text(canvas, text, scale, colour):
    canvas.text((canvas.width - text_width(text, scale)) // 2,
                (canvas.height - 5 * scale) // 2, text, scale, colour)


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)

# Per-kind colours: a screenshot tells the kinds apart at a glance.
KIND_COLOURS = {
    "play": (64, 160, 255, 255), "zombie": (70, 150, 60, 255), "hud": (230, 200, 40, 255),
    "button": (150, 150, 170, 255), "glyph": (40, 40, 40, 255), "thumb": (120, 60, 160, 255),
    "mark": (200, 170, 30, 255), "body": (50, 110, 220, 255), "flash": (255, 200, 60, 255),
    "icon": (220, 120, 40, 255), "turret": (110, 110, 120, 255), "flat": (180, 80, 140, 255),
    "texture": (120, 110, 90, 255),
}
GLYPH_LETTERS = {"spr_glyphs_generic": "ABXYLR", "spr_glyphs_keyboard": "WASDZX",
                 "spr_glyphs_xb": "ABXYLR", "spr_glyphs_ps": "XCSTLR"}


def sprite_kind(name, index, own_page):
    if own_page:
        return "texture"
    if name in GLYPH_LETTERS:
        return "glyph"
    for prefix, kind in (("spr_levels_", "thumb"), ("spr_mark_", "mark"), ("spr_icon_", "icon"),
                         ("spr_turret_", "turret")):
        if name.startswith(prefix):
            return kind
    special = {"spr_player": "play", "spr_zombie": "zombie", "spr_hud": "hud",
               "spr_button": "button", "spr_muzzle_flash": "flash", "spr_fire": "flash"}
    if name in special:
        return special[name]
    if 27 <= index <= 34 or 58 <= index <= 74:
        return "body"
    return "flat"


def texture_tile(side, colour, label):
    """A tileable square: flat colour, a dark seam along the top and left
    edges (so each repeat shows where it starts) and a label."""
    c = Canvas(side, side, colour)
    seam = tuple(max(0, v - 70) for v in colour[:3]) + (255,)
    c.rect(0, 0, side, 2, seam)
    c.rect(0, 0, 2, side, seam)
    centred_text(c, label, 3, WHITE)
    return c


def sprite_frame(kind, name, k, size):
    colour = KIND_COLOURS[kind]
    if kind == "texture":
        return texture_tile(size, colour, str(k))
    c = Canvas(size, size)
    if kind == "glyph":
        c.disc(size / 2, size / 2, size / 2 - 1, (230, 230, 230, 255))
        centred_text(c, GLYPH_LETTERS[name][k % len(GLYPH_LETTERS[name])], 4, BLACK)
        return c
    if kind == "thumb":
        c.rect(0, 0, size, size, colour)
        c.rect(0, 0, size, 1, WHITE)
        centred_text(c, str(k + 1), 3, WHITE)  # the level number
        return c
    if kind in ("button", "mark", "icon", "hud"):
        c.rect(1, 4, size - 1, size - 4, colour)
    else:
        c.disc(size / 2, size / 2, size / 2 - 2, colour)
    centred_text(c, str(k), 3, WHITE)
    return c


def logo():
    """The intro logo: a red plate with a light band and a dark frame."""
    c = Canvas(256, 128, (60, 10, 10, 255))
    c.rect(4, 4, 252, 124, (200, 40, 40, 255))
    c.rect(4, 52, 252, 76, (240, 220, 200, 255))
    return c


# Projectiles are small: their collision box is the whole image, so the two
# pistol bullets (20 units apart) and a pellet do not touch what lies beside
# their path. Width and height before the objects' own x scale of 2.
PROJECTILES = {"spr_pistol_bullet": (12, 4, (255, 230, 90, 255)),
               "spr_bullet": (12, 4, (255, 170, 40, 255)),
               "spr_pellet": (8, 4, (255, 120, 30, 255))}


def blade():
    """The saw blade: a light grey disc with a dark hub, 28 units across."""
    c = Canvas(32, 32)
    c.disc(16, 16, 14, (200, 200, 210, 255))
    c.disc(16, 16, 4, (60, 60, 70, 255))
    return c


def menu_button(frames, width):
    """A menu button (or keyboard key) WIDTH x 64 a frame, drawn at half size
    (a box of WIDTH / 2 x 32): grey normal, light selected, dark pressed."""
    shades = [(150, 150, 150, 255), (235, 235, 235, 255), (90, 90, 90, 255)]
    strip = Canvas(width * frames, 64)
    for k in range(frames):
        strip.rect(k * width, 0, k * width + width, 64, (40, 40, 40, 255))
        strip.rect(k * width + 4, 4, k * width + width - 4, 60, shades[k % 3])
    return strip


def sprite_png(entry):
    name, frames, index = entry["name"], entry.get("frames", 1), entry["index"]
    if name == "spr_button":
        return menu_button(frames, 256).png()
    if name == "spr_key":
        return menu_button(frames, 160).png()
    if name == "spr_logo":
        return logo().png()
    if name in PROJECTILES:
        w, h, colour = PROJECTILES[name]
        return Canvas(w, h, colour).png()
    if name == "spr_blade":
        return blade().png()
    own = entry.get("own_page", False)
    kind = sprite_kind(name, index, own)
    size = 64 if own else 32
    strip = Canvas(size * frames, size)
    for k in range(frames):
        strip.blit(sprite_frame(kind, name, k, size), k * size, 0)
    return strip.png()


def background_png(entry):
    name, index = entry["name"], entry["index"]
    if name == "bg_pointer":
        c = Canvas(24, 24)
        for y in range(20):
            c.rect(0, y, max(1, 14 - abs(y - 10) * 14 // 10 if y > 10 else y * 14 // 10), y + 1,
                   WHITE)
        return c.png()
    if name == "bg_menu_backdrop":
        c = Canvas(256, 144)
        for y in range(144):
            c.rect(0, y, 256, y + 1, (20, 10 + y // 4, 30 + y // 3, 255))
        return c.png()
    if name in ("bg_title_logo", "bg_concept_art"):
        c = Canvas(256, 128, (90, 20, 20, 255))
        centred_text(c, str(index), 6, WHITE)
        return c.png()
    shade = 60 + (index * 37) % 120
    colour = (shade, (shade * 3 + index * 11) % 200 + 30, (index * 53) % 160 + 40, 255)
    return texture_tile(64, colour, str(index)).png()


# --- sounds ------------------------------------------------------------------

def envelope(n, attack, decay):
    """Linear attack then exponential decay over n samples."""
    a = max(1, int(attack * RATE))
    return [(i / a if i < a else math.exp(-(i - a) / (decay * RATE))) for i in range(n)]


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def lowpass(samples, alpha):
    out, y = [], 0.0
    for s in samples:
        y += alpha * (s - y)
        out.append(y)
    return out


def sweep(n, f0, f1, amp=0.6):
    out, phase = [], 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * f / RATE
        out.append(amp * math.sin(phase))
    return out


def fade_ends(samples, seconds=0.005):
    n = min(len(samples) // 2, int(seconds * RATE))
    for i in range(n):
        samples[i] *= i / n
        samples[-1 - i] *= i / n
    return samples


def effect(name, rng):
    """A synthesized effect from its name's family."""
    if name in ("snd_gun", "snd_smg", "snd_smg_2", "snd_mini_gun", "snd_shoty", "snd_turret"):
        length = 0.25 if name == "snd_shoty" else 0.12
        n = int(length * RATE)
        env = envelope(n, 0.002, length / 4)
        bright = lowpass(noise(rng, n), 0.8 if name != "snd_shoty" else 0.5)
        return [0.9 * e * s for e, s in zip(env, bright)]
    if name == "snd_saw":  # a looping buzz: whole periods of a sawtooth
        period = RATE // 110
        return [0.4 * (2.0 * (i % period) / period - 1.0) for i in range(period * 110)]
    if name.startswith(("snd_zombies_", "snd_zombie_attack_")):
        n = int(0.8 * RATE)
        groan = lowpass(noise(rng, n), 0.03)
        wobble = [0.5 + 0.5 * math.sin(2 * math.pi * 4 * i / RATE) for i in range(n)]
        env = envelope(n, 0.1, 0.4)
        return fade_ends([6.0 * g * w * e for g, w, e in zip(groan, wobble, env)])
    if name == "snd_gong":
        n = int(2.5 * RATE)
        partials = [(110.0, 1.0), (262.3, 0.6), (413.7, 0.4), (587.1, 0.3), (791.9, 0.2)]
        return fade_ends([0.25 * math.exp(-i / (0.8 * RATE)) *
                          sum(a * math.sin(2 * math.pi * f * i / RATE) for f, a in partials)
                          for i in range(n)])
    if name == "snd_door":
        return fade_ends([0.5 * s for s in sweep(int(0.6 * RATE), 180, 90)])
    if name in ("snd_key_1", "snd_key_2", "snd_key_fail"):
        n = int(0.04 * RATE)
        click = [e * s for e, s in zip(envelope(n, 0.0005, 0.006), noise(rng, n))]
        if name == "snd_key_fail":
            return click + [0.0] * int(0.06 * RATE) + click
        return click
    n = int(0.3 * RATE)  # pick-ups, hits, smashes: a bright sweep over a noise tail
    tail = [0.3 * e * s for e, s in zip(envelope(n, 0.001, 0.05), noise(rng, n))]
    rise = sweep(n, 400 + rng.randint(0, 400), 900 + rng.randint(0, 600), 0.4)
    return fade_ends([a + b * e for a, b, e in zip(tail, rise, envelope(n, 0.005, 0.1))])


def heart_beat():
    """A looping double thump, one beat a second."""
    out = [0.0] * RATE
    for start in (0, int(0.25 * RATE)):
        for i in range(int(0.12 * RATE)):
            out[start + i] += 0.8 * math.exp(-i / (0.03 * RATE)) * math.sin(
                2 * math.pi * 55 * i / RATE)
    return out


SCALES = [(0, 2, 3, 5, 7, 8, 10), (0, 2, 4, 5, 7, 9, 11)]


def music(number, rng):
    """Track n: a bass and a melody at its own tempo and key, a whole number
    of bars long (20 to 30 s) so the end meets the start."""
    tempo = 84 + 9 * number
    root = 110.0 * 2 ** ((number * 5 % 12) / 12)
    scale = SCALES[number % 2]
    beat = int(RATE * 60 / tempo)
    bars = max(1, int(round(25 * RATE / (beat * 4))))
    bars = min(bars, 30 * RATE // (beat * 4))
    while bars * beat * 4 < 20 * RATE:
        bars += 1
    tones = {}

    def tone(freq, n, amp):
        key = (round(freq, 3), n, amp)
        if key not in tones:
            decay = n / RATE / 2
            tones[key] = [amp * math.exp(-i / (decay * RATE)) *
                          math.sin(2 * math.pi * freq * i / RATE) for i in range(n)]
        return tones[key]

    out = []
    for _bar in range(bars):
        for step in range(8):
            degree = scale[rng.randrange(len(scale))]
            half = beat // 2
            melody = tone(root * 2 * 2 ** (degree / 12), half, 0.25)
            bass = tone(root / 2 * 2 ** (scale[(step // 2) % 3 * 2] / 12), half, 0.3)
            out.extend(m + b for m, b in zip(melody, bass))
    return out


VOICE_LINES = [
    ("nuke", "Nuke!", "¡Bomba!"),
    ("one_shot_kill", "One shot kills!", "¡Un disparo, una baja!"),
    ("penetration", "Piercing rounds!", "¡Balas perforantes!"),
    ("saw", "Saw blade!", "¡Sierra!"),
    ("assault_rifle", "Assault rifle!", "¡Fusil de asalto!"),
    ("pistols", "Dual pistols!", "¡Pistolas dobles!"),
    ("shotgun", "Shotgun!", "¡Escopeta!"),
    ("smg", "Sub machine gun!", "¡Subfusil!"),
    ("health_pickup", "Health restored", "Salud restaurada"),
    ("turret_unlock", "Turret unlocked", "Torreta desbloqueada"),
    ("turret_placed", "Turret placed", "Torreta colocada"),
    ("gameover_1", "You are dead", "Estás muerto"),
    ("gameover_2", "Game over", "Fin del juego"),
    ("gameover_3", "They got you", "Te atraparon"),
    ("game_intro", "Welcome to Valmorth Tessrift", None),
    ("missions", "Missions", "Misiones"),
    ("onslaught", "Onslaught", "Asalto"),
    ("defence", "Defence", "Defensa"),
    ("survival", "Survival", "Supervivencia"),
    ("co_op", "Co-op", "Cooperativo"),
    ("company", "Valmorth presents", "Valmorth presenta"),
    ("mission_complete", "Mission complete", "Misión cumplida"),
    ("objective_complete", "Objective complete", "Objetivo cumplido"),
]


def wav_bytes(samples, rate=RATE):
    pcm = array.array("h", (int(max(-1.0, min(1.0, s)) * 32767) for s in samples))
    if sys.byteorder != "little":
        pcm.byteswap()
    data = pcm.tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


# --- output ------------------------------------------------------------------

def write_if_changed(path, data):
    """True when the file was (re)written."""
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


def tool(name, package):
    path = shutil.which(name)
    if not path:
        sys.exit(f"make_placeholders.py: {name} is missing; install the Debian package {package}")
    return path


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"make_placeholders.py: {' '.join(command)} failed: "
                 f"{result.stderr.decode(errors='replace')}")


def encode(oggenc, wav, ogg, changed):
    if changed or not os.path.exists(ogg):
        # A fixed serial keeps the stream's bytes the same on every build.
        run([oggenc, "-Q", "-q", "3", "-s", "1", "--resample", str(ENGINE_RATE), "-o",
             ogg + ".partial", wav])
        os.replace(ogg + ".partial", ogg)


def speak(espeak, voice, text, wav):
    """espeak-ng's own WAV, rewritten only when it differs."""
    run([espeak, "-v", voice, "-s", "150", "-w", wav + ".spoken", text])
    with open(wav + ".spoken", "rb") as f:
        data = f.read()
    os.remove(wav + ".spoken")
    return write_if_changed(wav, data)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_placeholders.py DESCRIPTION_DIR OUT_DIR")
    description, out = sys.argv[1], sys.argv[2]
    oggenc = tool("oggenc", "vorbis-tools")
    espeak = tool("espeak-ng", "espeak-ng")
    wav_dir = os.path.join(out, "wav")
    os.makedirs(wav_dir, exist_ok=True)

    def entries(kind):
        with open(os.path.join(description, kind + ".json"), encoding="utf-8") as f:
            return json.load(f)

    # A sprite given by "size" is a plain block built by gamepack itself.
    for entry in (e for e in entries("sprites") if "file" in e):
        write_if_changed(os.path.join(out, entry["file"]), sprite_png(entry))
    for entry in entries("backgrounds"):
        write_if_changed(os.path.join(out, entry["file"]), background_png(entry))

    voices = {}
    for key, english, spanish in VOICE_LINES:
        voices["snd_en_" + key] = ("en", english)
        if spanish:
            voices["snd_es_" + key] = ("es", spanish)
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for entry in entries("sounds"):
            name = entry["name"]
            wav = os.path.join(wav_dir, name + ".wav")
            ogg = os.path.join(out, entry["file"])
            # Each sound draws from a generator seeded by its own name.
            rng = random.Random(name)
            if name in voices:
                voice, text = voices[name]
                jobs.append(pool.submit(
                    lambda v=voice, t=text, w=wav, o=ogg: encode(oggenc, w, o,
                                                                 speak(espeak, v, t, w))))
                continue
            if name == "snd_heart_beat":
                samples = heart_beat()
            elif name.startswith("snd_music_"):
                samples = music(int(name.rsplit("_", 1)[1]), rng)
            else:
                samples = effect(name, rng)
            changed = write_if_changed(wav, wav_bytes(samples))
            jobs.append(pool.submit(encode, oggenc, wav, ogg, changed))
        for job in jobs:
            job.result()
    write_if_changed(os.path.join(out, "placeholders.stamp"), b"made\n")
    os.utime(os.path.join(out, "placeholders.stamp"))


if __name__ == "__main__":
    main()
