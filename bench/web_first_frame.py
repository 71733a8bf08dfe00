#!/usr/bin/python3
"""The time from navigation to the page's first frame, at 1920 x 1080 and
device scale 1 in headless Chromium: the test card in #fill, and the view with
its toolbar. Medians of five loads of a page already in the browser's cache.

Usage: web_first_frame.py PAGE_DIR"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webpage  # noqa: E402

# settings.dat of a first run, so that no disclaimer is due.
FIRST_RUN = (b"\x01\0\0\0\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto"
             b"\x01\0\0\0\0\0\0\0")


def main():
    with webpage.serve(sys.argv[1]) as url, webpage.profile() as user_data:
        browser = webpage.Browser(user_data, 1, 1920, 1080)
        try:
            browser.call("Emulation.setDeviceMetricsOverride", width=1920, height=1080,
                         deviceScaleFactor=1, mobile=False)
            browser.navigate(url)
            browser.wait_for("document.documentElement.dataset.drawn === '1'")
            browser.store_settings(FIRST_RUN)
            for address in ("#pattern=testcard&fill", "#pattern=testcard"):
                times = []
                for _ in range(6):
                    browser.navigate("about:blank")
                    browser.navigate(url + address)
                    browser.wait_for("document.documentElement.dataset.drawn === '1'")
                    times.append(browser.evaluate(
                        "performance.getEntriesByName('quelvarin-first-frame')[0].startTime"))
                times = times[1:]  # the first load fills the cache
                print(f"navigation to first frame, 1920x1080, {address}: median {statistics.median(times):.0f} ms"
                      f" (min {min(times):.0f}, max {max(times):.0f}, {len(times)} loads)")
        finally:
            browser.close()


if __name__ == "__main__":
    main()
