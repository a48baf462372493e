"""mavrok.dask.to_png on clusters of 2 and 4 worker processes, and on a scheduler and workers
started from the command line as on several machines: the files that --to-png writes."""
import filecmp
import os
import random
import shutil
import subprocess
import sys
import time

import pytest
from distributed import Client, LocalCluster

import mavrok.dask
from conftest import SOURCE_DIR, cli_lines, dcx, run

EXAMPLE = os.path.join(SOURCE_DIR, "examples", "archive_to_png.py")


@pytest.fixture(scope="module")
def archive(pictures, photo_png, tmp_path_factory):
    """A tree of 42 files: pictures of every type, others that are none, two of one base name, a
    DCX file of two pages the first of whose PNG names a PCX file takes, a hidden one."""
    root = tmp_path_factory.mktemp("archive")
    paths = sorted(pictures.values())
    random.Random(3).shuffle(paths)
    for i, path in enumerate(paths[:32]):
        folder = root / ("" if i < 20 else "disk2" if i < 28 else "disk2/old photos")
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy(path, folder / os.path.basename(path).lower())
    shutil.copy(paths[0], root / "disk2" / (os.path.splitext(os.path.basename(paths[0]))[0] + ".BAK"))
    shutil.copy(paths[1], root / "disk2" / "old photos" / "dup.pcx")
    shutil.copy(paths[2], root / "disk2" / "old photos" / "dup.ogf")
    (root / "readme.txt").write_text("scanned from floppies\n")
    (root / "empty.pcx").write_bytes(b"")
    (root / "disk2" / "old photos" / "Notes.TXT").write_text("1995\n")
    (root / "disk2" / "noise.scn").write_bytes(random.Random(1).randbytes(4000))
    shutil.copy(photo_png, root / "photo.png")
    (root / ".hidden.pcx").write_bytes(b"")
    pcx = [open(pictures[(3, mode, "svga")], "rb").read() for mode in ("16", "19")]
    (root / "disk2" / "pages.dcx").write_bytes(dcx(*pcx))
    (root / "disk2" / "pages-1.pcx").write_bytes(pcx[1])
    assert sum(1 for _, _, names in os.walk(root) for name in names if not name.startswith(".")) == 42
    return root


def command_line_copy(program, archive, out):
    """What --to-png writes of each directory, and {path: message} of the files it did not save."""
    failed = {}
    for directory, subdirectories, names in os.walk(archive):
        subdirectories.sort()
        files = sorted((os.path.join(directory, n) for n in names if not n.startswith(".")), key=os.fsencode)
        target = os.path.join(out, os.path.relpath(directory, archive))
        r = run([program, f"--to-png={target}", *files])
        failed.update({path: message for path, message in cli_lines(r.stderr).items() if not message.startswith("saved")})
    return failed


def same_trees(a, b):
    compared = filecmp.dircmp(a, b)
    assert not compared.left_only and not compared.right_only and not compared.funny_files, (a, b)
    _, mismatch, errors = filecmp.cmpfiles(a, b, compared.common_files, shallow=False)
    assert not mismatch and not errors, (a, mismatch)
    for sub in compared.common_dirs:
        same_trees(os.path.join(a, sub), os.path.join(b, sub))


@pytest.fixture(scope="module")
def expected(program, archive, tmp_path_factory):
    out = tmp_path_factory.mktemp("command-line")
    return out, command_line_copy(program, archive, out)


@pytest.mark.parametrize("workers", [2, 4])
def test_a_local_cluster_writes_the_files_of_to_png(archive, expected, tmp_path, workers):
    reference, failed = expected
    with LocalCluster(n_workers=workers, threads_per_worker=1, dashboard_address=None) as cluster, \
            Client(cluster, timeout=60) as client:
        client.wait_for_workers(workers, timeout=60)
        table = mavrok.dask.to_png(archive, tmp_path / "out", client=client)
    same_trees(reference, tmp_path / "out")
    rows = table.to_dict("records")
    assert len(rows) == 43  # the DCX file's two pages a row each
    said_here = {p: m.replace(str(reference), str(tmp_path / "out")) for p, m in failed.items()}
    assert {r["path"]: r["message"] for r in rows if not r["saved"]} == said_here
    for row in rows:
        if row["saved"] and "#" not in row["path"]:
            found = mavrok.identify(row["path"])
            assert (row["type"], row["mode"], row["adapter"]) == (found.type, found.mode, found.adapter)
            assert os.path.isfile(row["png"])


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def test_a_scheduler_and_workers_started_by_hand_run_the_example(archive, expected, tmp_path):
    """As on a cluster of machines: dask scheduler, dask worker ... and the example, on loopback."""
    reference, failed = expected
    scheduler_file = tmp_path / "scheduler.json"
    dask = shutil.which("dask") or "dask"
    processes = [subprocess.Popen([dask, "scheduler", "--host", "127.0.0.1", "--port", "0",
                                   "--no-dashboard", "--scheduler-file", str(scheduler_file)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        assert wait_for(scheduler_file.exists, 60)
        for _ in range(2):
            processes.append(subprocess.Popen([dask, "worker", "--scheduler-file",
                                               str(scheduler_file), "--nthreads", "1", "--no-dashboard"],
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        with Client(scheduler_file=str(scheduler_file), timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
        r = subprocess.run([sys.executable, EXAMPLE, "--scheduler-file", str(scheduler_file), str(archive),
                            str(tmp_path / "out"), "--table", str(tmp_path / "table.csv")],
                           capture_output=True, text=True, timeout=120)
        assert r.returncode == 1, r.stderr  # the files that are no pictures
        assert f"{43 - len(failed)} of 43 files saved" in r.stdout, r.stdout + r.stderr
        same_trees(reference, tmp_path / "out")
        assert len((tmp_path / "table.csv").read_text().splitlines()) == 44
    finally:
        for p in reversed(processes):
            p.terminate()
        for p in processes:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
