#!/usr/bin/python3
"""The page in WebKit (WebKitGTK's MiniBrowser through WebKitWebDriver, on
the X display in DISPLAY) draws what quelvarin-render draws, pixel for
pixel, at device-pixel ratios 1 and 2 (GDK_SCALE), in a window of an even
and of an odd size. WebKit gives no devicePixelContentBoxSize, so the page
takes the canvas's CSS size times the ratio, which is exact at a whole ratio
with the canvas on whole CSS pixels; there the status line must not say that
the pattern may be resampled.

- #pattern=NAME&fill: the screenshot, the viewport in device pixels, is the
  canvas's size and equals quelvarin-render at that size.
- The view without #fill: the 4:3 canvas at the top-left of the view on
  white, as the desktop view shows it, over the view's device pixels.
- The view moved to a fractional CSS position (a quarter pixel more padding
  above it): the page cannot know where the browser puts the canvas's
  pixels, and says so; moved back, it says so no more.

Usage: webkit_pixels_test.py PAGE_DIR QUELVARIN_RENDER (on an X display)"""

import os
import subprocess
import sys
import tempfile
import time

import webkit_browser
import webpage
from pixels_test import FIRST_RUN_SETTINGS

RATIOS = [1, 2]
WINDOWS = [("even", 800, 600), ("odd", 643, 487)]  # the browser's window, CSS pixels
FILL_PATTERNS = ["grid", "testcard"]
VIEW_PATTERN = "grid-circle"
WARNING = "does not give the canvas's size in device pixels"
STATUS = "document.getElementById('status').textContent"


def image_size(path):
    text = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout
    return tuple(int(n) for n in text.split())


def main():
    page_dir, tool = sys.argv[1], sys.argv[2]
    check = webpage.Checks()
    started = time.monotonic()

    compare = webpage.picture_check(check, "webkit")

    with webpage.serve(page_dir) as url, tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "shot.png")
        part = os.path.join(work, "part.png")
        expected = os.path.join(work, "expected.png")
        for ratio in RATIOS:
            browser = webkit_browser.WebKit(ratio)
            print(f"WebKit started at ratio {ratio} in {time.monotonic() - started:.1f} s", flush=True)
            try:
                def show(address):
                    browser.navigate("about:blank")
                    browser.navigate(f"{url}#{address}")
                    browser.wait_for("document.documentElement.dataset.drawn === '1'")

                def no_warning(where):
                    status = browser.evaluate(STATUS)
                    check(f"no warning of resampling {where} ({status!r})", WARNING not in status)

                browser.navigate(url)  # the page's origin, for its storage
                for window_name, width, height in WINDOWS:
                    browser.driver.set_window_size(width, height)
                    where = f"at ratio {ratio}, {window_name} window {width}x{height}"

                    # The first visit: nothing stored.
                    browser.evaluate("localStorage.clear()")
                    for name in FILL_PATTERNS:
                        show(f"pattern={name}&fill")
                        check(f"the page's ratio is {ratio}", browser.evaluate("devicePixelRatio") == ratio)
                        canvas = browser.evaluate("[document.getElementById('canvas').width,"
                                                  " document.getElementById('canvas').height]")
                        browser.screenshot(shot)
                        seen = image_size(shot)
                        check(f"{name} fill {where}: the canvas ({canvas[0]}x{canvas[1]}) is the viewport's"
                              f" device size ({seen[0]}x{seen[1]})", tuple(canvas) == seen)
                        subprocess.run([tool, "--size", f"{seen[0]}x{seen[1]}", name, expected], check=True)
                        compare(f"{name} fill {where}", shot, expected)
                        no_warning(f"with {name} fill {where}")

                    # A later visit, after agreeing to the disclaimer.
                    browser.store_settings(FIRST_RUN_SETTINGS)
                    show(f"pattern={VIEW_PATTERN}")
                    check("no dialog covers the view",
                          not browser.evaluate("document.querySelector('dialog[open]') !== null"))
                    left, top, right, bottom = (round(v * ratio) for v in browser.evaluate("""(() => {
                        const r = document.getElementById('view').getBoundingClientRect();
                        return [r.left, r.top, r.right, r.bottom];
                    })()"""))
                    browser.screenshot(shot)
                    subprocess.run(["convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                                    "+repage", part], check=True)
                    subprocess.run([tool, "--size", f"{right - left}x{bottom - top}", "--keep-aspect",
                                    VIEW_PATTERN, expected], check=True)
                    compare(f"{VIEW_PATTERN} in the view ({right - left}x{bottom - top} at {left},{top}) {where}",
                            part, expected)
                    no_warning(f"in the view {where}")

                # The view a quarter of a CSS pixel lower, and back.
                menu = "document.getElementById('menu').style"
                browser.evaluate(f"{menu}.paddingTop = 'calc(2px + 0.25px)'")
                try:
                    browser.wait_for(f"{STATUS}.includes({WARNING!r})", timeout=10)
                except RuntimeError:
                    pass
                status = browser.evaluate(STATUS)
                top = browser.evaluate("document.getElementById('canvas').getBoundingClientRect().top")
                check(f"at ratio {ratio} the canvas at {top} CSS pixels from the top brings the warning"
                      f" ({status!r})", WARNING in status)
                browser.evaluate(f"{menu}.paddingTop = ''")
                try:
                    browser.wait_for(f"!{STATUS}.includes({WARNING!r})", timeout=10)
                except RuntimeError:
                    pass
                no_warning(f"at ratio {ratio} once the canvas is on whole CSS pixels again")
            except Exception:
                print(browser.said(), flush=True)
                raise
            finally:
                browser.close()
    print(f"{time.monotonic() - started:.1f} s", flush=True)
    if check.failures:
        print("FAILED: " + ", ".join(check.failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
