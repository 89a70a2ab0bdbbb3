#!/usr/bin/python3
"""Takes one screenshot per level room at noon, at night and in fog, seen
from the player's start, for review beside the level sheet.

    level_shots.py RUNNER ROOMS_DIR OUT_DIR [ROOM ...]

Every level room of ROOMS_DIR (index 15 and up; or only the rooms named)
is played off-screen by RUNNER in its own mode (missions 0, onslaught and
survival 1, defence 2) with the weather given, its start-up screen left with
Escape, and the frame of step 40 is saved as OUT_DIR/<room>-<weather>.png
(weather noon, night or fog). Three runners work at a time.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

WEATHERS = [("noon", 0), ("fog", 1), ("night", 2)]
STEP = 40


def level_rooms(rooms_dir):
    out = []
    for name in sorted(os.listdir(rooms_dir)):
        if name.endswith(".json"):
            with open(os.path.join(rooms_dir, name), encoding="utf-8") as f:
                room = json.load(f)
            if room.get("index", -1) >= 15:
                out.append(room["name"])
    return out


def mode_of(room):
    if room.startswith("rm_mission_"):
        return ["--global=game_mode=0"]
    if room.startswith("rm_defence_"):
        return ["--global=game_mode=2"]
    if room.startswith("rm_survival_"):
        return ["--global=game_mode=1", "--global=survival_mode=1"]
    return ["--global=game_mode=1"]


def shoot(runner, script, room, weather, value, out):
    file = os.path.join(out, f"{room}-{weather}.png")
    args = [runner, "--video=egl", "--audio=null", "--clock=virtual", "--no-splash",
            "--room=" + room, *mode_of(room), "--global=coop=0",
            f"--global=weatherSelected={value}", f"--global=weather={value}",
            "--input=" + script, f"--max-steps={STEP + 1}", f"--screenshot={STEP}:{file}"]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        return f"{room} {weather}: the runner ended with {done.returncode}\n{done.stderr[-800:]}"
    return None


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: level_shots.py RUNNER ROOMS_DIR OUT_DIR [ROOM ...]")
    runner, rooms_dir, out = argv[:3]
    rooms = argv[3:] or level_rooms(rooms_dir)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "start.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("# Escape leaves the start-up screen.\n2 key down escape\n3 key up escape\n")
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            jobs = [pool.submit(shoot, runner, script, room, weather, value, out)
                    for room in rooms for weather, value in WEATHERS]
            failed = [j.result() for j in jobs if j.result()]
    for f in failed:
        print("level_shots.py: " + f, file=sys.stderr)
    print(f"level_shots.py: {3 * len(rooms) - len(failed)} screenshots in {out}")
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
