"""A tree of pictures made PNG files on a dask.distributed cluster, as ``mavrok --to-png`` makes them.

    from dask.distributed import Client
    import mavrok.dask
    table = mavrok.dask.to_png("/archive", "/archive-png", client=Client("tcp://scheduler:8786"))

Each directory of the tree is converted as ``mavrok --to-png=OUT/DIR DIR/*`` converts it: the
same files (OUT/DIR/BASE.png, BASE the file name without its last extension, or the whole name
where another file of the directory has the same base: LOGO.PCX.png beside LOGO.OGF.png; a DCX
file's pages BASE-1.png, BASE-2.png, ...; of two files for one PNG name only the first is
saved), the same pixels. Names beginning with a
dot are passed over, as a shell's pattern passes them over. The workers read the pictures and
write the PNG files themselves: on a cluster of several machines the tree and OUT lie on a
file system that every worker sees at the same path, and every worker has mavrok installed.
"""
import collections
import math
import os

import mavrok

COLUMNS = ("path", "png", "saved", "type", "mode", "adapter", "width", "height", "message")


def _names_in(directory):
    """The visible entries of a directory, in the order of their names' bytes."""
    with os.scandir(directory) as entries:
        return sorted((e for e in entries if not e.name.startswith(".")), key=lambda e: os.fsencode(e.name))


def _page_count(path):
    """The pages of a DCX file, None for any other file or one whose table cannot be read (which
    the recogniser then describes), as --to-png takes it."""
    try:
        with open(path, "rb") as f:
            if not mavrok._mavrok.has_pages(f.read(4)):
                return None
            f.seek(0)
            return mavrok._mavrok.page_count(f.read())
    except (OSError, mavrok.Error):
        return None


def plan(folder, out):
    """The conversions of a tree: (path, target, earlier, page) for every file and every page of a
    DCX file (page 0: the file itself), earlier the file that already takes the target's name ('' when
    none), in the order of the tree."""
    folder, out = os.path.abspath(folder), os.path.abspath(out)
    jobs = []

    def walk(directory, target_dir):
        taken = {}
        subdirectories, files = [], []
        for entry in _names_in(directory):
            if entry.is_dir(follow_symlinks=False):
                if os.path.abspath(entry.path) != out:
                    subdirectories.append(entry)
            elif entry.is_file():
                files.append(entry)
        bases = collections.Counter(os.path.splitext(e.name)[0] for e in files)
        for entry in files:
            base = os.path.splitext(entry.name)[0]
            target = os.path.join(target_dir, entry.name if bases[base] > 1 else base)
            count = _page_count(entry.path)
            parts = [(entry.path, target + ".png", 0)] if count is None else \
                [(f"{entry.path}#{n}", f"{target}-{n}.png", n) for n in range(1, count + 1)]
            for name, png, page in parts:
                earlier = taken.setdefault(png, name)
                jobs.append((name, png, "" if earlier == name else earlier, page))
        for entry in subdirectories:
            walk(entry.path, os.path.join(target_dir, entry.name))

    walk(folder, out)
    return jobs


def _source(name, page):
    """What a job shows: the file's path, or the bytes of a DCX file's page."""
    if not page:
        return name
    path = name[:name.rindex("#")]
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise mavrok.Error(f"cannot be read: {e.strerror or e}", "unreadable") from e
    return mavrok._mavrok.page(data, page)


def convert(jobs, type=None, mode=None, adapter=None):
    """Converts (path, target, earlier, page) jobs here; a row of COLUMNS for each. Runs on a worker."""
    rows = []
    for path, target, earlier, page in jobs:
        row = dict.fromkeys(COLUMNS)
        row.update(path=path, saved=False, message="")
        if earlier:
            row["message"] = f"not saved: {target} is the picture of {earlier}"
            rows.append(row)
            continue
        try:
            picture = mavrok._show(_source(path, page), type, mode, adapter)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            picture.save_png(target)
        except mavrok.Error as e:
            row["message"] = str(e)
        except OSError as e:
            row["message"] = f"cannot write {target}: {e.strerror or e}"
        else:
            message = "shown only in part: " + picture.incomplete if picture.incomplete else picture.warning
            row.update(png=target, saved=True, type=picture.type, mode=picture.mode, adapter=picture.adapter,
                       width=picture.width, height=picture.height, message=message)
        rows.append(row)
    return rows


def _batches(jobs, workers):
    """Enough batches for every worker to take several (a slow one holds up no other), few enough
    that the scheduler's cost a task stays small beside the pictures'."""
    size = max(1, min(64, math.ceil(len(jobs) / (8 * max(1, workers)))))
    return [jobs[i:i + size] for i in range(0, len(jobs), size)]


def _table(rows):
    try:
        import pandas
    except ImportError:
        return rows
    return pandas.DataFrame(rows, columns=COLUMNS)


def _threads_of(client):
    workers = client.scheduler_info().get("workers", {})
    return sum(w.get("nthreads", 1) for w in workers.values()) or 1


def to_png(folder, out, client=None, type=None, mode=None, adapter=None):
    """Converts every picture of the tree under folder into out, mirroring its directories, on
    the client's cluster (None: the current client, else a local cluster of a worker process a
    core, for this call). Answers a pandas DataFrame (a list of dicts without pandas) with a row
    of COLUMNS a file, in the order of the tree; a file that gave no PNG has saved False and
    the command line's reason in message. type, mode and adapter overrule what is recognised,
    as --type, --mode and --adapter do."""
    from distributed import Client, LocalCluster, get_client

    options = (mavrok._type_number(type), mavrok._mode_word(mode), mavrok._adapter_name(adapter))
    jobs = plan(folder, out)
    os.makedirs(out, exist_ok=True)
    own_cluster = None
    if client is None:
        try:
            client = get_client()
        except ValueError:
            own_cluster = LocalCluster(n_workers=os.cpu_count() or 1, threads_per_worker=1, processes=True,
                                       dashboard_address=None)
            client = Client(own_cluster)
    try:
        futures = client.map(convert, _batches(jobs, _threads_of(client)), type=options[0], mode=options[1],
                             adapter=options[2], pure=False)
        rows = [row for batch in client.gather(futures) for row in batch]
    finally:
        if own_cluster is not None:
            client.close()
            own_cluster.close()
    return _table(rows)
