#!/usr/bin/python3
"""The page's extras in headless Chromium:

- #extra=NAME&fill at device scales 1.25 and 1.5, with the viewport set to
  exactly W x H: the screenshot equals quelvarin-render NAME at W*S x H*S;
- #extra=colours&fill: Space, Right and N step forward through all six
  colours and round, Left and P back; R switches red off; another key shows
  the page again, with the pattern;
- the Extras menu: Checkerboard opens full screen with the checkerboard at the
  canvas's size, and a closing key leaves it.

The stored settings are the same bytes before and after.

Usage: extras_test.py PAGE_DIR QUELVARIN_RENDER"""

import base64
import os
import subprocess
import sys
import tempfile
import time

import webpage

WIDTH, HEIGHT = 400, 260
PIXEL_CASES = [("1.25", "checkerboard"), ("1.5", "checkerboard"), ("1.5", "checkerboard-2"),
               ("1.25", "gamma")]


def archive_string(text):
    data = text.encode("cp1252")
    return bytes([len(data)]) + data


# A visit after agreeing: the grid, text shown, thin lines.
SETTINGS = ((2).to_bytes(4, "little") + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
            + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
            + (1).to_bytes(4, "little") + (0).to_bytes(4, "little"))

WHITE, RED, GREEN, BLUE, BLACK, GREY = ((255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0),
                                        (128, 128, 128))
SPACE = ("Space", " ", 0x20, " ")
RIGHT = ("ArrowRight", "ArrowRight", 0x27, None)
LEFT = ("ArrowLeft", "ArrowLeft", 0x25, None)
N = ("KeyN", "n", 0x4E, "n")
P = ("KeyP", "p", 0x50, "p")
R = ("KeyR", "r", 0x52, "r")
Q = ("KeyQ", "q", 0x51, "q")

CANVAS_COLOURS = """(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add(d[i] + ',' + d[i + 1] + ',' + d[i + 2]);
    return [...seen];
})()"""


def canvas_png(browser, path):
    data = browser.evaluate("document.getElementById('canvas').toDataURL('image/png')")
    with open(path, "wb") as f:
        f.write(base64.b64decode(data.split(",", 1)[1]))
    return browser.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")


def click(browser, selector):
    """A left click in the middle of an element, as a user's."""
    x, y = browser.evaluate(f"""(() => {{
        const r = document.querySelector({selector!r}).getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
    }})()""")
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def main():
    page_dir, tool = sys.argv[1], sys.argv[2]
    check = webpage.Checks()
    with webpage.serve(page_dir) as url, tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "shot.png")
        expected = os.path.join(work, "expected.png")

        for scale, name in PIXEL_CASES:
            device = (round(WIDTH * float(scale)), round(HEIGHT * float(scale)))
            with webpage.profile() as user_data:
                browser = webpage.Browser(user_data, scale, WIDTH, HEIGHT)
                try:
                    browser.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT,
                                 deviceScaleFactor=float(scale), mobile=False)
                    browser.navigate(f"{url}#extra={name}&fill")
                    browser.wait_for("document.documentElement.dataset.drawn === '1'")
                    with open(shot, "wb") as f:
                        f.write(base64.b64decode(browser.call("Page.captureScreenshot", format="png")["data"]))
                    subprocess.run([tool, "--size", f"{device[0]}x{device[1]}", name, expected], check=True)
                    diff = webpage.differing_pixels(shot, expected)
                    check(f"{name} at scale {scale} equals quelvarin-render at {device[0]}x{device[1]} ({diff})",
                          diff == 0)
                finally:
                    browser.close()

        with webpage.profile() as user_data:
            browser = webpage.Browser(user_data)
            try:
                browser.navigate(url)
                browser.wait_for("document.readyState === 'complete'")
                browser.store_settings(SETTINGS)
                browser.navigate("about:blank")
                browser.navigate(f"{url}#extra=colours&fill")
                browser.wait_for("document.documentElement.dataset.drawn === '1'")

                def shows(colour):
                    """Whether the whole canvas turns `colour` within 5 s."""
                    want = [",".join(map(str, colour))]
                    for _ in range(100):
                        if browser.evaluate(CANVAS_COLOURS) == want:
                            return True
                        time.sleep(0.05)
                    return False

                def canvas_is(what, arguments):
                    """The canvas becomes quelvarin-render's picture at its size within 5 s."""
                    for _ in range(50):
                        size = canvas_png(browser, shot)
                        subprocess.run([tool, "--size", f"{size[0]}x{size[1]}", *arguments, expected], check=True)
                        diff = webpage.differing_pixels(shot, expected)
                        if diff == 0:
                            break
                        time.sleep(0.1)
                    check(f"{what}: quelvarin-render {' '.join(arguments)} at {size[0]}x{size[1]} ({diff})",
                          diff == 0)

                def shows_grid(what):
                    """The view shows the stored grid again, as the desktop view does."""
                    browser.wait_for("document.fullscreenElement === null", timeout=10)
                    canvas_is(what, ["--keep-aspect", "grid"])

                check("colours starts white", shows(WHITE))
                for key, colour in [(SPACE, RED), (RIGHT, GREEN), (N, BLUE), (SPACE, BLACK), (RIGHT, GREY),
                                    (N, WHITE), (LEFT, GREY), (P, BLACK), (LEFT, BLUE), (P, GREEN),
                                    (LEFT, RED), (P, WHITE)]:
                    browser.press(*key)
                    check(f"{key[0]} shows {colour}", shows(colour))
                browser.press(*R)
                check("R switches red off", shows((0, 255, 255)))
                browser.press(*Q)
                browser.wait_for("!document.body.classList.contains('fill')", timeout=5)
                check("Q shows the page without #extra", browser.evaluate("location.hash") == "")
                shows_grid("after Q")
                check("the stored settings are as they were", browser.stored_settings() == SETTINGS)

                # The menu: Extras, then Checkerboard, in full screen.
                click(browser, '#menu [data-command="extras"]')
                browser.wait_for("!document.getElementById('extras-menu').hidden", timeout=5)
                click(browser, '#extras-menu [data-extra="checkerboard"]')
                browser.wait_for("document.fullscreenElement !== null", timeout=10)
                canvas_is("the menu's Checkerboard in full screen", ["checkerboard"])
                browser.press(*SPACE)
                check("Space leaves the checkerboard in full screen",
                      browser.evaluate("document.fullscreenElement !== null") is True)
                browser.press(*Q)
                shows_grid("after Q in full screen")
                check("the stored settings are still as they were", browser.stored_settings() == SETTINGS)
                browser.drain()
                errors = browser.errors()
                check(f"no errors in the console {errors}", not errors)
            finally:
                browser.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
