#!/usr/bin/python3
"""An archive of DOS pictures made PNG files on a Dask cluster, as `mavrok --to-png` makes them.

    examples/archive_to_png.py ARCHIVE OUT                       # a local cluster, a worker a core
    examples/archive_to_png.py --workers 4 ARCHIVE OUT
    examples/archive_to_png.py --scheduler tcp://HOST:8786 ARCHIVE OUT    # a running cluster
    examples/archive_to_png.py --scheduler-file FILE ARCHIVE OUT

OUT mirrors the directories of ARCHIVE; --table FILE.csv keeps what each file gave. On a cluster
of several machines, ARCHIVE and OUT are paths that every worker sees (a shared file system).
Status 1 when any file gave no PNG or was shown only in part, as for --to-png.
"""
import argparse
import os
import sys
import time

from distributed import Client, LocalCluster

import mavrok.dask


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archive")
    parser.add_argument("out")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="the address of a running scheduler")
    where.add_argument("--scheduler-file", help="the file a running scheduler wrote (dask scheduler --scheduler-file)")
    where.add_argument("--workers", type=int, default=os.cpu_count(), help="worker processes of a local cluster")
    parser.add_argument("--table", help="a CSV file of what each file gave")
    args = parser.parse_args()

    if args.scheduler or args.scheduler_file:
        client, cluster = Client(args.scheduler, scheduler_file=args.scheduler_file, timeout=60), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, dashboard_address=None)
        client = Client(cluster)
    try:
        started = time.monotonic()
        table = mavrok.dask.to_png(args.archive, args.out, client=client)
        seconds = time.monotonic() - started
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    rows = table.to_dict("records") if hasattr(table, "to_dict") else table
    in_part = [row for row in rows if row["saved"] and row["message"].startswith("shown only in part")]
    for row in rows:
        if not row["saved"] or row in in_part:
            print(f"{row['path']}: {row['message']}", file=sys.stderr)
    saved = sum(1 for row in rows if row["saved"])
    print(f"{saved} of {len(rows)} files saved as PNG in {args.out} ({seconds:.1f} s)")
    if args.table:
        import csv

        with open(args.table, "w", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=mavrok.dask.COLUMNS)
            writer.writeheader()
            writer.writerows(rows)
    return 0 if saved == len(rows) and not in_part else 1


if __name__ == "__main__":
    sys.exit(main())
