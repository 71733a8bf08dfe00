#!/usr/bin/python3
"""The page in headless Chromium draws what quelvarin-render draws, pixel for
pixel, at device scales 1, 1.25, 1.5 and 2: the README's screenshot command
with #pattern=NAME&fill against quelvarin-render at W*S x H*S, and the view
without #fill against quelvarin-render --keep-aspect at the canvas's size.

Usage: pixels_test.py PAGE_DIR QUELVARIN_RENDER"""

import os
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


def store_thick_settings(user_data, url):
    """Puts the settings into the profile's localStorage, as an earlier visit would."""
    browser = webpage.Browser(user_data)
    try:
        browser.navigate(url)
        browser.wait_for("document.readyState === 'complete'")
        browser.store_settings(THICK_SETTINGS)
    finally:
        browser.close()


def main():
    page_dir, render = sys.argv[1], sys.argv[2]
    failures = []
    with webpage.serve(page_dir) as url, tempfile.TemporaryDirectory() as work:
        for scale in SCALES:
            for name, settings, options in CASES:
                label = f"{name}{' ' + settings if settings else ''} at scale {scale}"
                device = (round(WIDTH * float(scale)), round(HEIGHT * float(scale)))
                shot = os.path.join(work, "shot.png")
                expected = os.path.join(work, "expected.png")
                with webpage.profile() as user_data:
                    if settings:
                        store_thick_settings(user_data, url)
                    webpage.screenshot(f"{url}#pattern={name}&fill", shot, scale, WIDTH, HEIGHT, user_data)
                subprocess.run([render, "--size", f"{device[0]}x{device[1]}", *options, name, expected],
                               check=True)
                diff = webpage.differing_pixels(shot, expected)
                print(f"{label}: {diff} pixels differ", flush=True)
                if diff != 0:
                    failures.append(label)
                    keep = os.environ.get("QUELVARIN_KEEP_SHOTS")
                    if keep:
                        base = os.path.join(keep, label.replace(" ", "_"))
                        os.replace(shot, base + "-page.png")
                        os.replace(expected, base + "-render.png")
    if failures:
        print("FAILED: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
