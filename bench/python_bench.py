#!/usr/bin/python3
"""The Python package's figures, each pair measured in one process, alternating:

1. a 1024 x 768 x 256 PCX into a numpy array: mavrok.open(p).to_numpy() beside Pillow's own
   Image.open(p).load() of the same file;
2. mavrok.identify of 10,000 small files of the six formats on one core (beside --identify);
3. mavrok.open from 1 and from 8 threads (the lock released in every call);
4. mavrok.dask.to_png of a folder of 2,000 mixed pictures on local clusters of 1, 2 and 4
   worker processes (beside --to-png on all cores), each output compared with --to-png's files.

    PYTHONPATH=build/python bench/python_bench.py [--program build/mavrok] [--rounds 5] [--files 2000]

Figures only: nothing is asserted.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import warnings

import numpy
from PIL import Image

import mavrok
import mavrok.dask

warnings.filterwarnings("ignore", module="distributed.node")  # a second cluster on another HTTP port


def dac(level):
    return (level << 2) | (level >> 4)


def big_pcx(path):
    """1024 x 768, 256 colours in 6-bit DAC levels, detailed (runs short, as in a photo)."""
    rng = numpy.random.default_rng(7)
    y, x = numpy.mgrid[0:768, 0:1024]
    index = ((x // 3 + y // 2 + ((x * y) >> 9) + rng.integers(0, 4, (768, 1024))) % 256).astype(numpy.uint8)
    im = Image.frombytes("P", (1024, 768), index.tobytes())
    im.putpalette(bytes(dac(v) for i in range(256) for v in ((i * 7) % 64, (i * 13) % 64, (i * 29) % 64)))
    im.save(path)


def photo(width, height, seed):
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width]
    rgb = numpy.stack([(x * 255) // width, (y * 255) // height, ((x - width // 2) ** 2 + (y - height // 2) ** 2) // 97],
                      axis=2)
    return ((rgb + rng.integers(0, 24, rgb.shape)) % 256).astype(numpy.uint8)


# The mixed folder: what each format holds, small and large.
MIXED = [(3, "19", "svga"), (3, "18", "svga"), (6, "18", "svga"), (6, "13", "svga"), (0, "257", "svga"),
         (0, "19", "svga"), (1, "4", "svga"), (1, "16", "svga"), (2, "HG", "hercules"), (2, "6", "svga"),
         (7, "13", "svga"), (7, "4", "cga")]


def made_pictures(folder, count, seed=1):
    os.makedirs(folder, exist_ok=True)
    kinds = []
    for i, (type_, mode, adapter) in enumerate(MIXED):
        made = mavrok.make(photo(320, 240, seed + i), type_, mode, adapter=adapter,
                           dither="none" if type_ == 7 else "diffusion")
        kinds.append((bytes(made), os.path.splitext(made.name)[1]))
    paths = []
    for n in range(count):
        data, extension = kinds[n % len(kinds)]
        path = os.path.join(folder, f"P{n:05d}{extension}")
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def alternate(calls, rounds):
    """Median and best seconds of each call, the calls taking turns."""
    times = {name: [] for name in calls}
    for _ in range(rounds):
        for name, call in calls.items():
            times[name].append(timed(call))
    return {name: (statistics.median(t), min(t)) for name, t in times.items()}


def decode_bench(work, rounds):
    path = os.path.join(work, "BIG.PCX")
    big_pcx(path)
    assert numpy.array_equal(mavrok.open(path).to_numpy(), numpy.asarray(Image.open(path)))

    def ours():
        for _ in range(20):
            mavrok.open(path).to_numpy()

    def pillows():
        for _ in range(20):
            Image.open(path).load()

    figures = alternate({"mavrok.open(p).to_numpy()": ours, "Image.open(p).load()": pillows}, rounds)
    print("1. 1024 x 768 x 256 PCX into pixels, ms a picture (median / best of %d rounds of 20)" % rounds)
    for name, (median, best) in figures.items():
        print(f"   {name:28s} {median * 50:7.2f} / {best * 50:7.2f}")
    ratio = figures["mavrok.open(p).to_numpy()"][0] / figures["Image.open(p).load()"][0]
    print(f"   mavrok / Pillow (medians): {ratio:.2f}")


def identify_bench(work, program, rounds):
    folder = os.path.join(work, "small")
    paths = made_pictures(folder, 10000, seed=5)
    cores = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cores[-1]})
    try:
        def ours():
            for p in paths:
                mavrok.identify(p)

        calls = {"mavrok.identify, 10,000 paths": ours}
        if program:
            calls["mavrok --identify (one process)"] = lambda: subprocess.run(
                ["taskset", "-c", str(cores[-1]), program, "--identify", *paths], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        figures = alternate(calls, rounds)
    finally:
        os.sched_setaffinity(0, set(cores))
    print("2. identify 10,000 small files on one core, s (median / best of %d); µs a file" % rounds)
    for name, (median, best) in figures.items():
        print(f"   {name:34s} {median:6.3f} / {best:6.3f}   {median * 100:6.1f} µs")


def threads_bench(work, rounds):
    paths = made_pictures(os.path.join(work, "threads"), 96, seed=9)

    def with_threads(n):
        def run():
            chunks = [paths[i::n] for i in range(n)]
            threads = [threading.Thread(target=lambda c=c: [mavrok.open(p).png_bytes() for p in c]) for c in chunks]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        return run

    figures = alternate({"1 thread": with_threads(1), "8 threads": with_threads(8)}, rounds)
    print("3. open + png_bytes of 96 mixed pictures, s (median / best of %d)" % rounds)
    for name, (median, best) in figures.items():
        print(f"   {name:10s} {median:6.3f} / {best:6.3f}")
    print(f"   8 threads / 1: {figures['1 thread'][0] / figures['8 threads'][0]:.1f} x faster")


WORKERS = (1, 2, 4)


def dask_bench(work, program, files, rounds):
    from distributed import Client, LocalCluster

    folder = os.path.join(work, "archive")
    made_pictures(folder, files, seed=11)
    warm = os.path.join(work, "warm")
    made_pictures(warm, 24, seed=13)
    clusters = {}
    try:
        for n in WORKERS:
            cluster = LocalCluster(n_workers=n, threads_per_worker=1, dashboard_address=None)
            client = Client(cluster)
            client.wait_for_workers(n)
            mavrok.dask.to_png(warm, os.path.join(work, f"warm-out-{n}"), client=client)
            clusters[n] = (cluster, client)

        def convert(n):
            def run():
                out = os.path.join(work, f"out-{n}")
                shutil.rmtree(out, ignore_errors=True)
                table = mavrok.dask.to_png(folder, out, client=clusters[n][1])
                assert table["saved"].all()
            return run

        calls = {f"{n} worker{'s' if n > 1 else ''}": convert(n) for n in WORKERS}
        if program:
            def command_line():
                out = os.path.join(work, "out-cli")
                shutil.rmtree(out, ignore_errors=True)
                subprocess.run([program, f"--to-png={out}", "--quiet", *sorted(os.path.join(folder, f)
                                                                              for f in os.listdir(folder))],
                               check=True)
            calls[f"mavrok --to-png ({os.cpu_count()} cores)"] = command_line
        figures = alternate(calls, rounds)
    finally:
        for cluster, client in clusters.values():
            client.close()
            cluster.close()
    same = {n: subprocess.run(["diff", "-r", os.path.join(work, f"out-{n}"), os.path.join(work, "out-cli")],
                              capture_output=True).returncode == 0 for n in WORKERS} if program else None
    print(f"4. to_png of {files} mixed pictures, s (median / best of {rounds})")
    for name, (median, best) in figures.items():
        print(f"   {name:24s} {median:6.2f} / {best:6.2f}   {files / median:6.0f} files/s")
    print(f"   4 workers / 1: {figures['1 worker'][0] / figures['4 workers'][0]:.2f} x faster; "
          f"2 workers / 1: {figures['1 worker'][0] / figures['2 workers'][0]:.2f} x faster")
    if same is not None:
        print("   the files of --to-png: " + ", ".join(f"{n} worker{'s' if n > 1 else ''} "
                                                      f"{'the same' if same[n] else 'DIFFERENT'}" for n in WORKERS))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "mavrok"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--only", choices=["decode", "identify", "threads", "dask"])
    args = parser.parse_args()
    program = args.program if os.access(args.program, os.X_OK) else None
    print(f"mavrok {mavrok.version}, numpy {numpy.__version__}, Pillow {Image.__version__}, "
          f"{os.cpu_count()} cores, Python {sys.version.split()[0]}")
    with tempfile.TemporaryDirectory(prefix="mavrok-python-bench-") as work:
        if args.only in (None, "decode"):
            decode_bench(work, args.rounds)
        if args.only in (None, "identify"):
            identify_bench(work, program, args.rounds)
        if args.only in (None, "threads"):
            threads_bench(work, args.rounds)
        if args.only in (None, "dask"):
            dask_bench(work, program, args.files, args.rounds)


if __name__ == "__main__":
    main()
