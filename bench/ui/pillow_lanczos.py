#!/usr/bin/env python3
"""Times Pillow's Lanczos on the 1024 x 1024 picture of ResampleBench.cpp (the same channel
values from the position) to 64 x 64 and 256 x 256, runs the bench's own rows in the same run,
and prints every rate in source megapixels a second with the ratio to Pillow.

    /usr/bin/python3 bench/ui/pillow_lanczos.py build/bench/bench_ui

Needs the system Python with python3-pil (not part of the set-up: nothing in CI runs it)."""
import json
import subprocess
import sys
import time

from PIL import Image

SIDE = 1024


def test_picture():
    data = bytearray(SIDE * SIDE * 4)
    i = 0
    for y in range(SIDE):
        for x in range(SIDE):
            data[i] = (x * 7 + y * 3) & 255
            data[i + 1] = (x ^ y) & 255
            data[i + 2] = ((x * y) >> 4) & 255
            data[i + 3] = 255
            i += 4
    return Image.frombytes("RGBA", (SIDE, SIDE), bytes(data))


def pillow_rate(picture, n, seconds=1.0):
    picture.resize((n, n), Image.LANCZOS)  # warm-up
    runs, start = 0, time.perf_counter()
    while time.perf_counter() - start < seconds:
        picture.resize((n, n), Image.LANCZOS)
        runs += 1
    return SIDE * SIDE / 1e6 * runs / (time.perf_counter() - start)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    picture = test_picture()
    pillow = {n: pillow_rate(picture, n) for n in (64, 256)}
    out = subprocess.run([sys.argv[1], "--benchmark_filter=BM_(LanczosDownscale|ToolkitHighQualityRescale)",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    print(f"{'1024^2 ->':<34}{'MPix/s':>10}{'x Pillow':>10}")
    for n in (64, 256):
        print(f"{'Pillow LANCZOS ' + str(n) + '^2':<34}{pillow[n]:>10.1f}{1.0:>10.2f}")
        for row in json.loads(out)["benchmarks"]:
            if row["name"].endswith(f"/{n}"):
                r = row["source_MPix/s"]
                print(f"{row['name']:<34}{r:>10.1f}{r / pillow[n]:>10.2f}")


if __name__ == "__main__":
    main()
