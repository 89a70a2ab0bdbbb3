"""Writes the audio tests' sounds into OUT_DIR: 16-bit PCM WAVs, and Ogg
Vorbis files encoded from them with oggenc (vorbis-tools).

  make_test_sounds.py OUT_DIR OGGENC
"""
import math
import os
import struct
import subprocess
import sys


def wav(path, rate, channels, samples):
    data = b"".join(struct.pack("<h", max(-32768, min(32767, int(s)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    out, oggenc = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    rate = 44100
    tone = [20000 * math.sin(2 * math.pi * 440 * i / rate) for i in range(rate)]
    wav(os.path.join(out, "tone_1s_mono.wav"), rate, 1, tone)
    short = [12000 * math.sin(2 * math.pi * 660 * i / rate) for i in range(rate // 10)]
    stereo = [v for s in short for v in (s, -s)]
    wav(os.path.join(out, "beep_stereo.wav"), rate, 2, stereo)
    for name in ("tone_1s_mono", "beep_stereo"):
        subprocess.run([oggenc, "-Q", "-q", "4", "-o", os.path.join(out, name + ".ogg"),
                        os.path.join(out, name + ".wav")], check=True)


if __name__ == "__main__":
    main()
