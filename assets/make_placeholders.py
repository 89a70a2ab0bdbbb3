#!/usr/bin/env python3
"""Makes the game's sounds at build time.

    make_placeholders.py DESCRIPTION_DIR OUT_DIR

Reads the sound list of the game's description and writes one Ogg Vorbis
file per sound into OUT_DIR, then the stamp file "placeholders.stamp" (the
images are drawn by art/make_art.py). Sounds are synthesized into WAV files
under OUT_DIR/wav (voice lines spoken by espeak-ng) and encoded by oggenc
with a fixed stream serial, so every build makes the same bytes; a file
whose bytes would not change is left alone, and a WAV that did not change
is not encoded again.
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
import wave

RATE = 22050          # synthesis rate of the effects and music
ENGINE_RATE = 48000   # the mixer's rate: every sound is encoded at it

# Loudness of the mix at the default volumes (music 0.9, voice 0.8): a
# voice line stands well above the music bed in every 100 ms it speaks in.
VOICE_RMS = 10 ** (-12 / 20)   # the spoken 100 ms windows' mean RMS
VOICE_PEAK = 0.97
MUSIC_RMS = 10 ** (-27 / 20)   # the tracks' RMS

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
    """A looping double thump, one beat a second, as loud over the loop as a
    track: it belongs to the music's group and plays under the game-over
    line, which must stand as far above the two together as above a track."""
    out = [0.0] * RATE
    for start in (0, int(0.25 * RATE)):
        for i in range(int(0.12 * RATE)):
            out[start + i] += math.exp(-i / (0.03 * RATE)) * math.sin(
                2 * math.pi * 55 * i / RATE)
    level = math.sqrt(sum(s * s for s in out) / len(out))
    return [s * MUSIC_RMS / level for s in out]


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
    level = math.sqrt(sum(s * s for s in out) / len(out))
    return [s * MUSIC_RMS / level for s in out]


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


def windows_rms(samples, size):
    return [math.sqrt(sum(s * s for s in samples[at:at + size]) / size)
            for at in range(0, len(samples) - size + 1, size)]


def speech_gain(samples, rate):
    """The gain that brings the spoken windows (those within 30 dB of the
    loudest) to VOICE_RMS, held so that no sample passes VOICE_PEAK."""
    levels = windows_rms(samples, rate // 10) or [0.0]
    loudest = max(levels)
    if loudest <= 0:
        return 1.0
    spoken = [r for r in levels if r >= loudest * 10 ** (-30 / 20)]
    mean = math.sqrt(sum(r * r for r in spoken) / len(spoken))
    peak = max(abs(s) for s in samples)
    return min(VOICE_RMS / mean, VOICE_PEAK / peak)


def speak(espeak, voice, text, wav):
    """espeak-ng's speech at the voice lines' loudness, rewritten only when
    it differs."""
    run([espeak, "-v", voice, "-s", "150", "-w", wav + ".spoken", text])
    with wave.open(wav + ".spoken", "rb") as spoken:
        rate = spoken.getframerate()
        if spoken.getsampwidth() != 2 or spoken.getnchannels() != 1:
            sys.exit(f"make_placeholders.py: espeak-ng wrote {wav}.spoken in an unexpected form")
        pcm = array.array("h", spoken.readframes(spoken.getnframes()))
    os.remove(wav + ".spoken")
    if sys.byteorder != "little":
        pcm.byteswap()
    samples = [v / 32767 for v in pcm]
    gain = speech_gain(samples, rate)
    return write_if_changed(wav, wav_bytes([gain * v for v in samples], rate))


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
