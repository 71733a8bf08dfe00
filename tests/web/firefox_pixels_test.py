#!/usr/bin/python3
"""The page in headless Firefox ESR draws what quelvarin-render draws, pixel
for pixel, at device-pixel ratios 1.25, 1.5, 2 and 1 (Firefox's
layout.css.devPixelsPerPx), in a viewport of an even and of an odd size in
CSS pixels; one Firefox start serves them all.

- #pattern=NAME&fill: the whole viewport, W x H CSS pixels, is
  quelvarin-render at round(W*S) x round(H*S). The odd size gives fractions
  at 1.25 and 1.5 (403 x 263 is 503.75 x 328.75 device pixels at 1.25, and
  Firefox's viewport is 504 x 329), so a canvas a pixel too large or too
  small shows at the right and bottom edges, where the pattern's border is.
- The view without #fill: the 4:3 canvas at the top-left of the view on
  white, as the desktop view shows it, over the view's device pixels.
- The ratio changed while the page shows (a move to another monitor): the
  page draws again at the new size in device pixels.

The pictures are of the viewport's exact device rectangle, taken through the
browser's window: BiDi's captureScreenshot drops the last column and row at
a fractional size (604 x 394 of 605 x 395), so it is only checked to show
the top-left part of that picture, once for each ratio and size.

Usage: firefox_pixels_test.py PAGE_DIR QUELVARIN_RENDER"""

import math
import os
import subprocess
import sys
import tempfile
import time

import firefox_browser
import webpage
from pixels_test import FIRST_RUN_SETTINGS

RATIOS = ["1.25", "1.5", "2", "1"]  # the first is the profile's at the start
SIZES = [("even", 400, 260), ("odd", 403, 263)]  # CSS pixels
FILL_PATTERNS = ["testcard", "sweep"]
VIEW_PATTERNS = ["grid-circle", "bars100"]  # neither follows the screen's width


def device(length, ratio):
    """A length in CSS pixels in whole device pixels, rounded as layout rounds."""
    return math.floor(length * float(ratio) + 0.5)


def image_size(path):
    text = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout
    return tuple(int(n) for n in text.split())


def crop(path, width, height, left, top, out):
    subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+{top}", "+repage", out], check=True)


def main():
    page_dir, tool = sys.argv[1], sys.argv[2]
    check = webpage.Checks()
    started = time.monotonic()

    compare = webpage.picture_check(check, "firefox")

    with webpage.serve(page_dir) as url, tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "picture.png")
        shot = os.path.join(work, "shot.png")
        part = os.path.join(work, "part.png")
        expected = os.path.join(work, "expected.png")
        browser = firefox_browser.Firefox(RATIOS[0])
        print(f"Firefox started in {time.monotonic() - started:.1f} s", flush=True)
        try:
            def show(address):
                browser.navigate("about:blank")
                browser.navigate(f"{url}#{address}")
                browser.wait_for("document.documentElement.dataset.drawn === '1'")

            def check_fill(name, ratio, width, height, label):
                full = (device(width, ratio), device(height, ratio))
                taken = browser.capture(picture)
                check(f"Firefox's viewport {label} is {full[0]}x{full[1]} device pixels ({taken})", taken == full)
                subprocess.run([tool, "--size", f"{full[0]}x{full[1]}", name, expected], check=True)
                compare(f"{name} fill {label}", picture, expected)

            browser.navigate(url)  # the page's origin, for its storage
            for ratio in RATIOS:
                if ratio != RATIOS[0]:
                    # A move to a monitor of another scale, the page shown.
                    _, width, height = SIZES[-1]
                    show(f"pattern={FILL_PATTERNS[0]}&fill")
                    browser.set_ratio(ratio)
                    try:
                        browser.wait_for(f"document.getElementById('canvas').width === {device(width, ratio)}",
                                         timeout=5)
                    except RuntimeError:
                        pass  # the picture shows what is wrong
                    check_fill(FILL_PATTERNS[0], ratio, width, height,
                               f"after the ratio changed to {ratio} with the page shown, {width}x{height}")
                for size_name, width, height in SIZES:
                    browser.set_viewport(width, height)
                    where = f"at {ratio}, {size_name} {width}x{height}"

                    # The first visit: nothing stored.
                    browser.evaluate("localStorage.clear()")
                    for name in FILL_PATTERNS:
                        show(f"pattern={name}&fill")
                        check(f"the page's ratio is {ratio}", browser.evaluate("devicePixelRatio") == float(ratio))
                        check_fill(name, ratio, width, height, where)
                        if name != FILL_PATTERNS[0]:
                            continue
                        browser.screenshot(shot)
                        shown = image_size(shot)
                        crop(picture, *shown, 0, 0, part)
                        compare(f"BiDi's screenshot ({shown[0]}x{shown[1]}) of {name} fill {where},"
                                f" against the picture's top-left", shot, part)

                    # A later visit, after agreeing to the disclaimer.
                    browser.store_settings(FIRST_RUN_SETTINGS)
                    for name in VIEW_PATTERNS:
                        show(f"pattern={name}")
                        check("no dialog covers the view", not browser.evaluate(
                            "document.querySelector('dialog[open]') !== null"))
                        rect = browser.evaluate("""(() => {
                            const r = document.getElementById('view').getBoundingClientRect();
                            return [r.left, r.top, r.right, r.bottom];
                        })()""")
                        left, top, right, bottom = (device(v, ratio) for v in rect)
                        browser.capture(picture)
                        crop(picture, right - left, bottom - top, left, top, part)
                        subprocess.run([tool, "--size", f"{right - left}x{bottom - top}", "--keep-aspect", name,
                                        expected], check=True)
                        compare(f"{name} in the view ({right - left}x{bottom - top} at {left},{top}) {where}",
                                part, expected)
            errors = browser.errors()
            check(f"the page logged no errors ({errors})", not errors)
        finally:
            browser.close()
    print(f"{time.monotonic() - started:.1f} s", flush=True)
    if check.failures:
        print("FAILED: " + ", ".join(check.failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
