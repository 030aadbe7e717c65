"""tolvanes-ads over large databases: peak resident set (the maximum resident set size of
/usr/bin/time -v) and wall time of list, html, feed, export, and an import of an exchange file
(667 ads: a third of the bench's ads have a line too wide to share) into the database, for
20,000 and 200,000 ads and a 102 MB database, each beside a one-pass awk over the same file (awk
prints every FROM name: one read of every byte and a line of output for each ad). Memory flat
means: the same peak whatever the size; time linear: ten times the ads, about ten times the
time. Each figure is the median of the runs; output goes to /dev/null (list, export) or a file
(-o: html, feed).

    /usr/bin/python3 bench/ads_tool.py [--runs 3]

The program is build-bench/tolvanes-ads (bash bench/run_all.sh builds it), or ADS_BIN.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from memory import database

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ADS = os.path.abspath(os.environ.get("ADS_BIN") or
                      os.path.join(ROOT, "build-bench", "tolvanes-ads"))
AWK = ["awk", "/^DATE: / { print substr($0, 39) }"]


def measured(argv, cwd):
    """(peak KiB, wall seconds) of one run, its standard output to /dev/null."""
    with open(os.devnull, "wb") as null:
        result = subprocess.run(["/usr/bin/time", "-v"] + argv, cwd=cwd, stdout=null,
                                stderr=subprocess.PIPE, env=dict(os.environ, TZ="UTC"))
    text = result.stderr.decode()
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (argv, text[-2000:]))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    clock = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", text).group(1)
    seconds = 0.0
    for part in clock.split(":"):
        seconds = seconds * 60 + float(part)
    return peak, seconds


def ads_database(path, ads):
    """The bench's records until the file holds ads of them (memory.py writes 1,000 a block)."""
    database(path, 1)
    one_block = os.path.getsize(path)
    database(path, one_block * (ads // 1000) - 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if not os.access(ADS, os.X_OK):
        sys.exit("no tolvanes-ads at %s: build it or set ADS_BIN" % ADS)
    work = tempfile.mkdtemp(prefix="tv_ads_bench_")
    try:
        exchange = os.path.join(work, "exchange.jsonl")
        source = os.path.join(work, "source")
        os.mkdir(source)
        ads_database(os.path.join(source, "TOLVANES.DAT"), 1000)
        # A third of the bench's ads have a line too long to share: export leaves them out.
        subprocess.run([ADS, "-d", source, "export", "--board", "Bench Board", "-o", exchange],
                       check=True, stderr=subprocess.DEVNULL)
        sizes = [("20,000 ads", lambda p: ads_database(p, 20000)),
                 ("200,000 ads", lambda p: ads_database(p, 200000)),
                 ("102 MB", lambda p: database(p, 102 * 1000 * 1000))]
        print("tolvanes-ads: %s" % ADS)
        print("machine: %d cores, load %s" % (os.cpu_count(),
                                             " ".join(open("/proc/loadavg").read().split()[:3])))
        for name, make in sizes:
            d = os.path.join(work, "door")
            os.makedirs(d, exist_ok=True)
            dat = os.path.join(d, "TOLVANES.DAT")
            make(dat)
            size = os.path.getsize(dat)
            pristine = dat + ".pristine"
            shutil.copyfile(dat, pristine)
            commands = [
                ("awk, one pass", AWK + [dat]),
                ("list", [ADS, "-d", d, "list"]),
                ("html", [ADS, "-d", d, "html", "-o", os.path.join(work, "ads.html")]),
                ("feed", [ADS, "-d", d, "feed", "-o", os.path.join(work, "ads.xml")]),
                ("export", [ADS, "-d", d, "export", "--board", "Bench"]),
                ("import 667 ads", [ADS, "-d", d, "import", exchange]),
            ]
            print("\n%s (%.1f MB)" % (name, size / 1e6))
            for label, argv in commands:
                runs = []
                for _ in range(args.runs):
                    shutil.copyfile(pristine, dat)
                    runs.append(measured(argv, d))
                peak = statistics.median(r[0] for r in runs)
                wall = statistics.median(r[1] for r in runs)
                print("  %-18s peak %7.1f MB   %6.2f s" % (label, peak / 1024, wall))
            os.unlink(pristine)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
