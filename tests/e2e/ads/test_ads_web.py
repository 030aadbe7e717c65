"""The ads beyond the door, as a sysop runs tolvanes-ads from cron: the web page loaded by a
real browser (headless Chromium; its screenshot is kept in build/test-artefacts/), the Atom
feed read by a real feed parser, and two boards exchanging their ads both ways."""

import fcntl
import html.parser
import os
import select
import shutil
import subprocess
import tempfile
import time

import feedparser
import pytest

BIN = os.path.abspath(os.environ.get("ADS_BIN", "tolvanes-ads"))
ARTEFACTS = os.path.join(os.path.dirname(BIN), "test-artefacts")
RULE = b"=" * 70


def record(date, time_, name, lines):
    head = b"\r\n" + RULE + b"\r\nDATE: " + date + b" TIME: " + time_ + b" FROM: " + name
    return head + b"\r\n" + RULE + b"\r\n" + b"".join(l + b"\r\n" for l in lines) + RULE + b"\r\n"


BOX = b"\xc9" + b"\xcd" * 68 + b"\xbb"
HOSTILE = record(b"12-20-2026", b"14:05:09", b"MALLORY <b>",
                 [b"</pre><script>document.title='PWNED'</script>",
                  b"<img src=x onerror=\"document.title='PWNED'\"> &amp; @CLS@ @USER@",
                  b"BELL\x07ESC\x1b[2J NUL\x00 END", BOX, b"@X1FWHITE ON BLUE@X0C RED \xb0"])
PLAIN = record(b"11-01-2026", b"09:00:00", b"JOHN SMITH",
               [b"FOR SALE: RED BICYCLE, HARDLY USED", b"CALL 555-0101"])
DAMAGED = b"\r\n" + RULE + b"\r\nHALF A RECORD\r\n"


def env():
    return dict(os.environ, TZ="UTC", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") +
                ":verify_asan_link_order=0")


def run(args, cwd, code=0):
    result = subprocess.run([BIN] + [str(a) for a in args], cwd=str(cwd), env=env(),
                            capture_output=True, timeout=120)
    assert result.returncode == code, result.stderr.decode()
    return result


class PageReader(html.parser.HTMLParser):
    """The elements of a page and the text of each <pre>."""

    def __init__(self):
        super().__init__()
        self.tags, self.pres, self.inside = set(), [], False

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == "pre":
            self.inside = True
            self.pres.append("")

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.pres[-1] += data


def chromium(*args):
    with tempfile.TemporaryDirectory() as profile:
        return subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                               "--disable-dev-shm-usage", "--user-data-dir=" + profile,
                               "--hide-scrollbars"] + list(args),
                              capture_output=True, timeout=120)


def test_the_page_in_a_real_browser_shows_a_hostile_ad_as_text(tmp_path):
    (tmp_path / "TOLVANES.DAT").write_bytes(PLAIN + DAMAGED + HOSTILE)
    page = tmp_path / "ads.html"
    page.write_bytes(b"old page")
    os.chmod(str(page), 0o644)
    result = run(["html", "-o", page, "--title", "Night Owl <BBS>"], tmp_path)
    assert result.stdout == b""
    assert result.stderr.decode() == ("tolvanes-ads: TOLVANES.DAT lines 8-10: not an ad record; "
                                      "kept as it stands\n")
    assert os.stat(str(page)).st_mode & 0o777 == 0o644
    assert sorted(os.listdir(str(tmp_path))) == ["TOLVANES.DAT", "ads.html"]

    dom = chromium("--dump-dom", page.as_uri())
    assert dom.returncode == 0, dom.stderr.decode()[-2000:]
    reader = PageReader()
    reader.feed(dom.stdout.decode())
    # Nothing of the ad became markup, and nothing ran.
    assert reader.tags == {"html", "head", "meta", "title", "style", "body", "h1", "main", "pre",
                           "span", "footer"}
    assert "PWNED" not in dom.stdout.decode().split("</title>")[0]
    rule = "=" * 70
    assert reader.pres == [
        "\n".join([rule, "DATE: 11-01-2026 TIME: 09:00:00 FROM: JOHN SMITH", rule,
                   "FOR SALE: RED BICYCLE, HARDLY USED", "CALL 555-0101", rule, ""]),
        "\n".join([rule, "DATE: 12-20-2026 TIME: 14:05:09 FROM: MALLORY <b>", rule,
                   "</pre><script>document.title='PWNED'</script>",
                   "<img src=x onerror=\"document.title='PWNED'\"> &amp; @CLS@ @USER@",
                   "BELLESC[2J NUL END", "\u2554" + "\u2550" * 68 + "\u2557",
                   "WHITE ON BLUE RED \u2591", rule, ""])]
    assert "<title>Night Owl &lt;BBS&gt;</title>" in dom.stdout.decode()

    os.makedirs(ARTEFACTS, exist_ok=True)
    shot = os.path.join(ARTEFACTS, "ads-page.png")
    if os.path.exists(shot):
        os.unlink(shot)
    taken = chromium("--screenshot=" + shot, "--window-size=800,600", page.as_uri())
    assert taken.returncode == 0, taken.stderr.decode()[-2000:]
    with open(shot, "rb") as png:
        head = png.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    assert (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")) == (800, 600)


def test_the_feed_read_by_a_feed_parser_gives_each_ad_once_by_a_stable_id(tmp_path):
    dat = tmp_path / "TOLVANES.DAT"
    newer = record(b"12-24-2026", b"18:00:00", b"SAM SYSOP", [b"@X0EMERRY CHRISTMAS"])
    dat.write_bytes(PLAIN + HOSTILE)
    link = "https://bbs.example/ads.html?a=1&b=2"
    first = run(["feed", "--link", link, "--title", "Night Owl ads"], tmp_path).stdout
    feed = feedparser.parse(first)
    assert not feed.bozo, feed.bozo_exception
    assert feed.version == "atom10"
    assert feed.feed.title == "Night Owl ads"
    assert feed.feed.link == link
    assert [e.title for e in feed.entries] == [
        "</pre><script>document.title='PWNED'</script>", "FOR SALE: RED BICYCLE, HARDLY USED"]
    assert [e.author for e in feed.entries] == ["MALLORY <b>", "JOHN SMITH"]
    assert feed.entries[0].updated == "2026-12-20T14:05:09+00:00"
    assert feed.feed.updated == "2026-12-20T14:05:09+00:00"
    assert feed.entries[1].content[0].value == \
        "FOR SALE: RED BICYCLE, HARDLY USED\nCALL 555-0101"
    assert feed.entries[0].link.startswith(link + "#ad-")
    old_ids = [e.id for e in feed.entries]
    assert len(set(old_ids)) == 2 and all(i.startswith("urn:uuid:") for i in old_ids)

    # A new ad: it comes first, the others keep their ids; --count keeps the newest only.
    with open(str(dat), "ab") as f:
        f.write(newer)
    feed = feedparser.parse(run(["feed", "--count", "2"], tmp_path).stdout)
    assert not feed.bozo
    assert [e.title for e in feed.entries] == ["MERRY CHRISTMAS",
                                               "</pre><script>document.title='PWNED'</script>"]
    assert feed.entries[1].id == old_ids[0]
    assert feed.feed.updated == "2026-12-24T18:00:00+00:00"


def exchange(north, south, share):
    """One exchange both ways: each board exports its own ads and imports the other's."""
    run(["-d", north, "export", "--board", "North Star", "-o", share / "north.jsonl"], share)
    run(["-d", south, "export", "--board", "South Bay", "-o", share / "south.jsonl"], share)
    said_north = run(["-d", north, "import", "--board", "North Star", share / "south.jsonl"],
                     share).stdout.decode()
    said_south = run(["-d", south, "import", share / "north.jsonl"], share).stdout.decode()
    return said_north, said_south


def imported(rec, name, board):
    return rec.replace(b" FROM: " + name + b"\r\n", b" FROM: " + name + b" (from " + board +
                       b")\r\n")


def test_two_boards_exchange_both_ways_each_ad_once_and_again_nothing(tmp_path):
    north, south, share = tmp_path / "north", tmp_path / "south", tmp_path / "share"
    for d in (north, south, share):
        d.mkdir()
    n1 = PLAIN
    n2 = record(b"12-20-2026", b"14:05:09", b"JANE DOE",
                [b"@X1FBLUE TENT @X0Efor four \xb0", RULE, b"PRICE 20 @@ ASK"])
    s1 = record(b"12-21-2026", b"08:00:00", b"BOB", [b"WANTED: 2400 BAUD MODEM"])
    # An ad too wide to share (a hand edit) stays home and is reported.
    wide = record(b"12-22-2026", b"08:00:00", b"WIDE", [b"x" * 71])
    (north / "TOLVANES.DAT").write_bytes(n1 + n2)
    (south / "TOLVANES.DAT").write_bytes(s1 + wide)

    said = exchange(north, south, share)
    assert said == ("imported 1 ad; 0 already here\n", "imported 2 ads; 0 already here\n")
    assert (north / "TOLVANES.DAT").read_bytes() == n1 + n2 + imported(s1, b"BOB", b"South Bay")
    assert (south / "TOLVANES.DAT").read_bytes() == \
        s1 + wide + imported(n1, b"JOHN SMITH", b"North Star") + \
        imported(n2, b"JANE DOE", b"North Star")
    north_export = (share / "north.jsonl").read_bytes()
    assert north_export.count(b"\n") == 2

    # Again: each board's export holds its own ads only, the same ids, and nothing is added.
    before = ((north / "TOLVANES.DAT").read_bytes(), (south / "TOLVANES.DAT").read_bytes())
    said = exchange(north, south, share)
    assert said == ("imported 0 ads; 1 already here\n", "imported 0 ads; 2 already here\n")
    assert ((north / "TOLVANES.DAT").read_bytes(), (south / "TOLVANES.DAT").read_bytes()) == before
    assert (share / "north.jsonl").read_bytes() == north_export
    result = run(["-d", south, "export", "--board", "South Bay"], share)
    assert result.stderr.decode() == ("tolvanes-ads: %s/TOLVANES.DAT: ad 2 (12-22-2026 08:00:00) "
                                      "not exported: a line is longer than 70 characters\n"
                                      % south)

    # A board's own ads coming back are recognised by its name; a new board gets every ad.
    said = run(["-d", north, "import", "--board", "North Star", share / "north.jsonl"], share)
    assert said.stdout == b"imported 0 ads; 0 already here, 2 this board's own\n"
    third = tmp_path / "third"
    third.mkdir()
    run(["-d", third, "import", share / "north.jsonl", share / "south.jsonl",
         share / "north.jsonl"], share)
    listed = run(["-d", third, "list"], share).stdout.decode().splitlines()
    assert listed == [
        "   1  11-01-2026 09:00:00  JOHN SMITH (from North Star)  "
        "FOR SALE: RED BICYCLE, HARDLY USED",
        "   2  12-20-2026 14:05:09  JANE DOE (from North Star)  "
        "@X1FBLUE TENT @X0Efor four \u2591",
        "   3  12-21-2026 08:00:00  BOB (from South Bay)       WANTED: 2400 BAUD MODEM"]


def test_a_damaged_or_oversized_import_adds_nothing(tmp_path):
    share = tmp_path
    (tmp_path / "north").mkdir()
    (tmp_path / "north" / "TOLVANES.DAT").write_bytes(PLAIN + HOSTILE)
    run(["-d", "north", "export", "--board", "North Star", "-o", "good.jsonl"], share)
    good = (share / "good.jsonl").read_bytes()
    first = good.split(b"\n")[0]
    cases = {
        "broken JSON": (first + b"\n\n{\"id\": \n", "bad.jsonl: line 3: not a JSON value"),
        "a line changed after export":
            (first.replace(b"RED BICYCLE", b"RED TRICYCLE") + b"\n",
             "bad.jsonl: line 1: the id does not match the ad"),
        "a control character": (first.replace(b"CALL 555", b"CALL \\u001b[2J555") + b"\n",
                                "bad.jsonl: line 1: line 2 holds U+001B"),
    }
    dat = tmp_path / "TOLVANES.DAT"
    dat.write_bytes(DAMAGED)
    for name, (bad, message) in cases.items():
        (share / "bad.jsonl").write_bytes(bad)
        result = run(["import", "good.jsonl", "bad.jsonl"], share, code=1)
        assert result.stderr.decode().startswith(
            "tolvanes-ads: " + message), (name, result.stderr)
        assert result.stderr.decode().endswith("; nothing was added\n"), name
        assert dat.read_bytes() == DAMAGED, name
    result = run(["import", "--max", "1", "good.jsonl"], share, code=1)
    assert result.stderr.decode() == ("tolvanes-ads: good.jsonl: line 2: more than 1 ads in one "
                                      "import (--max raises the limit); nothing was added\n")
    assert dat.read_bytes() == DAMAGED
    # Into a file cut off in the middle of a line: the line is ended first, nothing is lost.
    dat.write_bytes(DAMAGED + b"HALF")
    result = subprocess.run([BIN, "import", "-"], cwd=str(share), env=env(), input=good,
                            capture_output=True, timeout=60)
    assert result.stdout == b"imported 2 ads; 0 already here\n", result.stderr
    assert dat.read_bytes() == DAMAGED + b"HALF\r\n" + \
        imported(PLAIN, b"JOHN SMITH", b"North Star") + imported(HOSTILE, b"MALLORY <b>",
                                                                b"North Star").replace(
            b"BELL\x07ESC\x1b[2J NUL\x00 END", b"BELLESC[2J NUL END")


def test_import_waits_for_a_nodes_save_and_a_missing_database_is_no_ads(tmp_path):
    (tmp_path / "north").mkdir()
    (tmp_path / "north" / "TOLVANES.DAT").write_bytes(PLAIN)
    run(["-d", "north", "export", "--board", "North Star", "-o", "north.jsonl"], tmp_path)
    assert b"<footer>0 ads</footer>" in run(["html"], tmp_path).stdout
    result = run(["-d", "north", "export", "--board", "B", "-o", "north/TOLVANES.DAT"], tmp_path, 1)
    assert result.stderr == b"tolvanes-ads: north/TOLVANES.DAT: is the ad database itself; " \
        b"nothing was written\n"
    assert (tmp_path / "north" / "TOLVANES.DAT").read_bytes() == PLAIN
    assert run(["export", "--board", "Empty"], tmp_path).stdout == b""
    dat = tmp_path / "TOLVANES.DAT"
    assert run(["-n", "import", "north.jsonl"], tmp_path).stdout == \
        b"would import 1 ad; 0 already here\n"
    assert not dat.exists()  # a dry run creates nothing
    dat.write_bytes(b"")
    with open(str(dat), "r+b") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)  # a node saving an ad
        tool = subprocess.Popen([BIN, "import", "north.jsonl"], cwd=str(tmp_path), env=env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        said, deadline = b"", time.monotonic() + 30
        while b"waiting for it..." not in said:
            assert time.monotonic() < deadline, said
            if select.select([tool.stderr], [], [], 1)[0]:
                said += os.read(tool.stderr.fileno(), 4096)
        assert tool.poll() is None and dat.read_bytes() == b""
        fcntl.lockf(held, fcntl.LOCK_UN)
        out, _ = tool.communicate(timeout=30)
    assert tool.returncode == 0 and out == b"imported 1 ad; 0 already here\n"
    assert dat.read_bytes() == imported(PLAIN, b"JOHN SMITH", b"North Star")


@pytest.mark.parametrize("args, message", [
    (["export"], "export needs --board NAME (this board's name)"),
    (["export", "--board", "A (B)"], "--board: the board name holds ( or )"),
    (["feed", "--count", "0"], "--count takes a number from 1 to 1000"),
    (["import"], "import needs exchange files"),
    (["html", "--link", "x"], "--link goes with feed"),
    (["html", "extra"], "html takes no arguments"),
])
def test_wrong_usage_of_the_new_commands(tmp_path, args, message):
    result = run(args, tmp_path, code=2)
    assert result.stderr.decode() == "tolvanes-ads: %s\nTry 'tolvanes-ads --help'.\n" % message


def test_help_and_manual_name_every_new_command_and_option():
    helped = run(["--help"], "/").stdout.decode()
    manual = open(os.path.join(os.environ.get("TOLVANES_SOURCE_DIR", "."),
                               "man/tolvanes-ads.1")).read()
    for word in ("html", "feed", "export", "import", "-o", "--title", "--link", "--count",
                 "--board", "--max"):
        assert word in helped, word
        assert word.replace("-", "\\-") in manual, word


def test_a_full_filesystem_leaves_the_database_and_the_old_page_as_they_were(tmp_path):
    """On a small filesystem of its own (a user and mount namespace), filled up: the import and
    the page fail with the reason and leave both files as they were."""
    if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
        pytest.skip("no user namespaces here")
    fixture = tmp_path / "FIXTURE.DAT"
    fixture.write_bytes(PLAIN * 20)
    (tmp_path / "north").mkdir()
    (tmp_path / "north" / "TOLVANES.DAT").write_bytes(b"".join(
        record(b"12-20-2026", b"14:%02d:%02d" % (n // 60, n % 60), b"SELLER %d" % n,
               [b"ITEM NUMBER %d FOR SALE" % n] * 10) for n in range(300)))
    run(["-d", "north", "export", "--board", "North Star", "-o", "north.jsonl"], tmp_path)
    mount = tmp_path / "mnt"
    mount.mkdir()
    script = """
        set -e
        mount -t tmpfs -o size=64k tmpfs "$1"
        cp "$2" "$1/TOLVANES.DAT"
        echo old > "$1/ads.html"
        dd if=/dev/zero of="$1/FILLER" bs=1k count=1000 2>/dev/null || true
        rc=0; "$3" -d "$1" import "$4" 2>&1 || rc=$?; echo "import $rc"
        rc=0; "$3" -d "$1" html -o "$1/ads.html" 2>&1 || rc=$?; echo "html $rc"
        cmp "$2" "$1/TOLVANES.DAT" && echo same
        cat "$1/ads.html"
        ls "$1"
    """
    result = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", str(mount), str(fixture),
                             BIN, str(tmp_path / "north.jsonl")], capture_output=True, env=env())
    lines = result.stdout.decode().splitlines()
    assert lines == [
        "tolvanes-ads: %s/TOLVANES.DAT: cannot be written (No space left on device); nothing "
        "was added" % mount, "import 1",
        "tolvanes-ads: %s/ads.html: cannot be written (No space left on device); it is left as "
        "it was" % mount, "html 1", "same", "old", "FILLER", "TOLVANES.DAT", "ads.html"], \
        result.stderr.decode()
