#!/usr/bin/env python3
"""Writes a carblast-replay script of SECONDS seconds of play as a person
plays: drives for a second or three, turns with a short tap, backs up now and
then, fires every few seconds, pauses. Seeded, so the same arguments give the
same script. For the figures of runs in docs/performance.md:

    bench/typical_script.py SECONDS [SEED] > play.script
"""
import random
import sys


def main():
    seconds = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    end = seconds * 1000
    t = 50
    lines = []

    def tap(key, length):
        nonlocal t
        lines.append(f"{t} press {key}")
        t += length
        lines.append(f"{t} release {key}")

    while t < end - 3000:
        choice = rng.random()
        if choice < 0.45:
            tap("Up", rng.randrange(500, 3000, 10))
        elif choice < 0.70:
            tap(rng.choice(["Left", "Right"]), rng.randrange(60, 300, 10))
        elif choice < 0.80:
            tap("Down", rng.randrange(200, 1000, 10))
        elif choice < 0.95:
            tap("Ctrl", rng.randrange(40, 150, 10))
        t += rng.randrange(50, 800, 10)
    lines.append(f"{end} end")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
