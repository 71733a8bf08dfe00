#!/usr/bin/python3
"""The page in headless Chromium draws what quelvarin-render draws, pixel for
pixel, at device scales 1, 1.25, 1.5 and 2, with #pattern=NAME&fill:

- through the DevTools protocol, with the viewport set to exactly W x H at
  scale S: the screenshot equals quelvarin-render at W*S x H*S;
- with the README's command (chromium --screenshot): the screenshot equals
  quelvarin-render at the canvas's size, seen through the W*S x H*S
  screenshot. At a fractional scale Chromium's window there is a few device
  pixels larger than the screenshot (400 x 300 at 1.25 gives a viewport of
  503 x 377 device pixels and a 500 x 375 screenshot), so the page rightly
  draws at that size and the screenshot shows its top-left part; the test
  tries the sizes up to 4 pixels larger and needs one to match exactly.

Usage: pixels_test.py PAGE_DIR QUELVARIN_RENDER"""

import base64
import itertools
import math
import os
import shutil
import subprocess
import sys
import tempfile

import webpage

WIDTH, HEIGHT = 400, 260  # not 4:3: the stretch is anisotropic
SCALES = ["1", "1.25", "1.5", "2"]
TOP, BOTTOM = "Studio 2", "Mon \u00e9cran"

# name, the page's settings (None: first visit), quelvarin-render's options.
CASES = [
    ("testcard", None, []),
    ("sweep", None, []),
    ("grid-circle", None, []),
    ("testcard", "thick", ["--thick-lines", "--top", TOP, "--bottom", BOTTOM]),
]


def archive_string(text):
    data = text.encode("cp1252")
    return bytes([len(data)]) + data


# settings.dat for the test card with thick lines and its own captions.
THICK_SETTINGS = (
    (1).to_bytes(4, "little") + archive_string(TOP) + archive_string(BOTTOM)
    + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
    + (1).to_bytes(4, "little") + (1).to_bytes(4, "little"))


# settings.dat as a first run leaves it: a visit after agreeing.
FIRST_RUN_SETTINGS = (
    (1).to_bytes(4, "little") + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
    + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
    + (1).to_bytes(4, "little") + (0).to_bytes(4, "little"))


def store_thick_settings(user_data, url):
    """Puts the settings into the profile's localStorage, as an earlier visit would."""
    browser = webpage.Browser(user_data)
    try:
        browser.navigate(url)
        browser.wait_for("document.readyState === 'complete'")
        browser.store_settings(THICK_SETTINGS)
    finally:
        browser.close()


def render(tool, name, options, size, crop, path):
    """quelvarin-render at `size`, cut to its top-left `crop`."""
    subprocess.run([tool, "--size", f"{size[0]}x{size[1]}", *options, name, path], check=True)
    if size != crop:
        subprocess.run(["convert", path, "-crop", f"{crop[0]}x{crop[1]}+0+0", "+repage", path], check=True)


def main():
    page_dir, tool = sys.argv[1], sys.argv[2]
    failures = []

    def report(label, diff, shot, expected):
        print(f"{label}: {diff} pixels differ", flush=True)
        if diff != 0:
            failures.append(label)
            keep = os.environ.get("QUELVARIN_KEEP_SHOTS")
            if keep:
                base = os.path.join(keep, label.replace(" ", "_"))
                shutil.copy(shot, base + "-page.png")
                shutil.copy(expected, base + "-render.png")

    with webpage.serve(page_dir) as url, tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "shot.png")
        expected = os.path.join(work, "expected.png")
        for scale in SCALES:
            device = (round(WIDTH * float(scale)), round(HEIGHT * float(scale)))

            # The viewport exactly W x H at scale S, screenshots through the protocol.
            with webpage.profile() as user_data:
                browser = webpage.Browser(user_data, scale, WIDTH, HEIGHT)
                try:
                    browser.navigate(url)
                    browser.wait_for("document.readyState === 'complete'")
                    for name, settings, options in CASES:
                        if settings:
                            browser.store_settings(THICK_SETTINGS)
                        else:
                            browser.evaluate("localStorage.clear()")
                        browser.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT,
                                     deviceScaleFactor=float(scale), mobile=False)
                        browser.navigate("about:blank")
                        browser.navigate(f"{url}#pattern={name}&fill")
                        browser.wait_for("document.documentElement.dataset.drawn === '1'")
                        data = browser.call("Page.captureScreenshot", format="png")["data"]
                        with open(shot, "wb") as f:
                            f.write(base64.b64decode(data))
                        render(tool, name, options, device, device, expected)
                        report(f"{name}{' ' + settings if settings else ''} at scale {scale}, exact viewport",
                               webpage.differing_pixels(shot, expected), shot, expected)
                    # The view without #fill: the 4:3 canvas at the top-left on
                    # white, as the desktop view shows it, at the canvas's device size.
                    browser.store_settings(FIRST_RUN_SETTINGS)
                    browser.navigate("about:blank")
                    browser.navigate(f"{url}#pattern=grid-circle")
                    browser.wait_for("document.documentElement.dataset.drawn === '1'")
                    box = browser.evaluate("""(() => {
                        const c = document.getElementById('canvas');
                        const r = c.getBoundingClientRect();
                        return [r.left * devicePixelRatio, r.top * devicePixelRatio, c.width, c.height];
                    })()""")
                    data = browser.call("Page.captureScreenshot", format="png")["data"]
                    full = os.path.join(work, "page.png")
                    with open(full, "wb") as f:
                        f.write(base64.b64decode(data))
                    # A canvas at a fractional device position is snapped to a
                    # whole pixel, to one side or the other.
                    width, height = box[2], box[3]
                    subprocess.run([tool, "--size", f"{width}x{height}", "--keep-aspect", "grid-circle", expected],
                                   check=True)
                    diffs = []
                    for left in sorted({math.floor(box[0]), math.ceil(box[0])}):
                        for top in sorted({math.floor(box[1]), math.ceil(box[1])}):
                            subprocess.run(["convert", full, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                                            shot], check=True)
                            diffs.append(webpage.differing_pixels(shot, expected))
                            if diffs[-1] == 0:
                                break
                        if diffs[-1] == 0:
                            break
                    report(f"the view ({width}x{height} at {box[0]:g},{box[1]:g}) at scale {scale}",
                           0 if 0 in diffs else min(d for d in diffs if isinstance(d, int)), shot, expected)
                finally:
                    browser.close()

            # The README's command, each on a fresh profile.
            for name, settings, options in CASES:
                label = f"{name}{' ' + settings if settings else ''} at scale {scale}, chromium --screenshot"
                with webpage.profile() as user_data:
                    if settings:
                        store_thick_settings(user_data, url)
                    webpage.screenshot(f"{url}#pattern={name}&fill", shot, scale, WIDTH, HEIGHT, user_data)
                found = None
                for dx, dy in sorted(itertools.product(range(5), range(5)), key=lambda d: (d[0] + d[1], d)):
                    render(tool, name, options, (device[0] + dx, device[1] + dy), device, expected)
                    if webpage.differing_pixels(shot, expected) == 0:
                        found = (dx, dy)
                        break
                if found is None:
                    render(tool, name, options, device, device, expected)
                    report(label, webpage.differing_pixels(shot, expected), shot, expected)
                else:
                    print(f"{label}: equals quelvarin-render at {device[0] + found[0]}x{device[1] + found[1]}"
                          f" seen through {device[0]}x{device[1]}", flush=True)
    if failures:
        print("FAILED: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
