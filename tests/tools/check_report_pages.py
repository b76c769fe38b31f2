#!/usr/bin/env python3
"""Opens the report pages the engine's tests kept in a real browser.

Usage: check_report_pages.py <pages folder> <tarnivox-report-overview>
Each page: headless Chromium builds it without a console message, and the
grid it built has a state (a known symbol) and a hover text for every cell
of every channel's row; tidy finds no error; nothing is fetched from
elsewhere. The overview command is run over the kept reports, one of them
from a future version. With TARNIVOX_SHOTS set to a folder, screenshots of
the pages are left there. A missing browser or checker is a failure.
"""
import html.parser
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time

PAGES = ["errors", "complete", "preview", "cancelled", "not-run", "year", "escaped"]
SYMBOLS = set("\u2713\u25F7\u25D0\u25BE\u2717!\u00B7?")
EXTERNAL = re.compile(r"""(?:src|href)\s*=\s*["']?\s*(?:[a-z]+:|//)|@import|url\(""", re.I)


class Grid(html.parser.HTMLParser):
    """The grid's rows as the browser left them: per row its cells' (symbol, title)."""

    def __init__(self):
        super().__init__()
        # Per grid (an overview has one per recorder): its day columns and its rows.
        self.grids, self.depth, self.cell = [], 0, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table" and attrs.get("class") == "grid":
            self.depth = 1
            self.grids.append({"days": 0, "rows": []})
        elif self.depth:
            grid = self.grids[-1]
            if tag == "tr":
                grid["rows"].append([])
            elif tag == "th" and attrs.get("scope") == "col" and attrs.get("class") != "corner":
                grid["days"] += 1
            elif tag == "td":
                self.cell = [attrs.get("class", ""), attrs.get("title", ""), ""]
                grid["rows"][-1].append(self.cell)

    def handle_endtag(self, tag):
        if tag == "table":
            self.depth = 0
        if tag == "td":
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[2] += data


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def check_page(path, shots, problems):
    text = path.read_text(encoding="utf-8")
    if EXTERNAL.search(text):
        problems.append(f"{path.name}: refers to something outside the page: {EXTERNAL.search(text).group(0)}")
    tidy = run(["tidy", "-errors", "-q", str(path)])
    if tidy.returncode >= 2 or tidy.stderr.strip():
        problems.append(f"{path.name}: tidy finds errors:\n{tidy.stderr}")
    started = time.monotonic()
    browser = run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0",
                   "--dump-dom", path.as_uri()])
    seconds = time.monotonic() - started
    consoles = [line for line in browser.stderr.splitlines() if "CONSOLE" in line]
    if browser.returncode != 0 or consoles:
        problems.append(f"{path.name}: the browser says: {browser.returncode} {consoles}")
    grid = Grid()
    grid.feed(browser.stdout)
    total = 0
    for g, one in enumerate(grid.grids):
        body = [row for row in one["rows"] if row]
        total += len(body) * one["days"]
        for r, row in enumerate(body):
            if len(row) != one["days"]:
                problems.append(f"{path.name}: grid {g} row {r} has {len(row)} cells for {one['days']} days")
            for cell in row:
                if cell[2] not in SYMBOLS or not re.match(r"^[0-9]{8}", cell[1]):
                    problems.append(f"{path.name}: a cell without its state: {cell}")
                    break
    print(f"{path.name}: {path.stat().st_size} bytes, {len(grid.grids)} grids, {total} cells, "
          f"dump-dom in {seconds:.2f} s")
    if shots:
        run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--window-size=1280,900",
             f"--screenshot={shots / (path.stem + '.png')}", path.as_uri()])
    return total


def main():
    pages, overview = pathlib.Path(sys.argv[1]), sys.argv[2]
    for tool in ("chromium", "tidy"):
        if not shutil.which(tool):
            print(f"{tool} is not installed: scripts/setup.sh installs it")
            return 1
    shots = pathlib.Path(os.environ["TARNIVOX_SHOTS"]) if os.environ.get("TARNIVOX_SHOTS") else None
    if shots:
        shots.mkdir(parents=True, exist_ok=True)
    problems = []
    cells = {}
    for name in PAGES:
        path = pages / (name + ".html")
        if not path.exists():
            problems.append(f"{path}: missing (the test that makes it did not run or did not keep it)")
            continue
        cells[name] = check_page(path, shots, problems)
    if cells.get("year") != 64 * 365:
        problems.append(f"year.html: {cells.get('year')} cells, not 23360")
    if cells.get("errors") != 2 * 8:
        problems.append(f"errors.html: {cells.get('errors')} cells, not 16")

    # The command over the kept reports: a page, and a clear word on the report it cannot read.
    reports = sorted(str(p) for p in pages.glob("recorder*.json")) + [str(pages / "future.json")]
    page = pages / "fleet.html"
    made = run([overview, str(page)] + reports)
    if made.returncode != 1 or "future.json: a report of version 2, newer than this program reads" not in made.stderr:
        problems.append(f"overview: exit {made.returncode}, said {made.stderr!r}")
    if page.exists():
        check_page(page, shots, problems)
    else:
        problems.append("overview: no page written")
    swapped = run([overview, reports[0], str(page)])
    if swapped.returncode != 2 or "the page's name comes first" not in swapped.stderr:
        problems.append(f"overview with a report's name first: exit {swapped.returncode}, said {swapped.stderr!r}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
