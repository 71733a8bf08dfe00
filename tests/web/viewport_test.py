#!/usr/bin/python3
"""The canvas never reaches past the viewport's device pixels. DevTools'
device mode gives viewports of odd CSS size at fractional ratios; there, with
#pattern=grid&fill, the screenshot of the viewport has the canvas's size and
equals quelvarin-render at that size, the grid's border on its last row and
column.

Usage: viewport_test.py PAGE_DIR QUELVARIN_RENDER"""

import base64
import os
import subprocess
import sys
import tempfile

import webpage

# The browser's ratio, then the CSS sizes of the viewport at that ratio.
ROWS = [
    ("1.25", [(401, 301), (333, 251), (501, 377)]),
    ("1.5", [(333, 251), (401, 301)]),
    ("1.75", [(399, 299)]),
]


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True).stdout
    return [int(n) for n in out.split()]


def main():
    page_dir, tool = sys.argv[1], sys.argv[2]
    check = webpage.Checks()
    with webpage.serve(page_dir) as url, tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "shot.png")
        expected = os.path.join(work, "expected.png")
        for scale, sizes in ROWS:
            with webpage.profile() as user_data:
                browser = webpage.Browser(user_data, scale)
                try:
                    for width, height in sizes:
                        label = f"{width} x {height} at {scale}"
                        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                                     deviceScaleFactor=float(scale), mobile=False)
                        browser.navigate("about:blank")
                        browser.navigate(f"{url}#pattern=grid&fill")
                        browser.wait_for("document.documentElement.dataset.drawn === '1'")
                        canvas = browser.evaluate(
                            "[document.getElementById('canvas').width, document.getElementById('canvas').height]")
                        with open(shot, "wb") as f:
                            f.write(base64.b64decode(browser.call("Page.captureScreenshot", format="png")["data"]))
                        seen = image_size(shot)
                        check(f"{label}: the canvas ({canvas}) is the viewport's device size ({seen})", canvas == seen)
                        subprocess.run([tool, "--size", f"{seen[0]}x{seen[1]}", "grid", expected], check=True)
                        diff = webpage.differing_pixels(shot, expected)
                        check(f"{label}: the viewport shows the whole grid ({diff} pixels differ)", diff == 0)
                finally:
                    browser.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
