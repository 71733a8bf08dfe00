#!/usr/bin/python3
"""What the page stores, and when, as the README says: nothing before the
first visit's agreement, the record once at that agreement, and afterwards
only a change of its bytes; a change of address that leaves the bytes as
they are writes nothing. Stored text that cannot be read is kept aside only
when it is first written over. A stored value or an opened file of more than
1 MiB is not read at all. Every write to localStorage is counted in the page
itself.

Usage: storage_test.py PAGE_DIR"""

import base64
import os
import sys
import tempfile

import webpage

BACKUP_KEY = "quelvarin.settings.dat.unreadable"
LIMIT = 1 << 20


def archive_string(text):
    data = text.encode("cp1252")
    return bytes([len(data)]) + data


def settings(pattern, show_text=1, thick_lines=0):
    return (pattern.to_bytes(4, "little") + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
            + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
            + show_text.to_bytes(4, "little") + thick_lines.to_bytes(4, "little"))


GRID = settings(2)
BARS100 = settings(11)
# The grid's record, then bytes the loader never reads, to `size` bytes.
def grid_of_size(size):
    return GRID + b"\0" * (size - len(GRID))


# Counts every write to localStorage, by key, from before the page's own
# scripts run.
COUNT_WRITES = """
window.quelvarinWrites = [];
(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
        if (this === window.localStorage) window.quelvarinWrites.push(key);
        return setItem.call(this, key, value);
    };
})();
"""
DRAWN = "document.documentElement.dataset.drawn === '1'"
SETTLE = "new Promise((done) => setTimeout(() => done(true), 300))"


def writes(browser):
    return browser.evaluate("window.quelvarinWrites.length")


def status(browser):
    return browser.evaluate("document.getElementById('status').textContent")


def stored_keys(browser):
    return browser.evaluate("Object.keys(localStorage).sort()")


def fresh_start(browser, url, hash_, stored=None):
    """The page at url+hash_ over an empty local storage (or one holding
    `stored`, bytes or text), as a new load."""
    browser.navigate(url + "#fill")  # the page's origin, with no disclaimer and nothing chosen
    browser.wait_for(DRAWN)
    browser.evaluate("localStorage.clear()")
    if stored is not None:
        browser.store_settings(stored)
    browser.navigate("about:blank")
    browser.events.clear()
    browser.navigate(url + hash_)
    browser.wait_for("document.readyState === 'complete' && window.quelvarinWrites !== undefined")


def set_hash(browser, hash_):
    browser.evaluate(f"location.hash = {hash_!r}")
    browser.wait_for(SETTLE)


def open_file(browser, path):
    """Chooses `path` in the page's Open settings.dat... file input."""
    root = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", nodeId=root, selector="#open-file")["nodeId"]
    browser.call("DOM.setFileInputFiles", files=[path], nodeId=node)
    browser.wait_for(SETTLE)


def first_visit(check, browser, url):
    fresh_start(browser, url, "#pattern=grid")
    browser.wait_for("document.getElementById('welcome').open")
    browser.wait_for(SETTLE)
    check("first visit, the disclaimer open: nothing is stored", stored_keys(browser) == [] and writes(browser) == 0)
    set_hash(browser, "#pattern=bars100")
    check("first visit, an address while the disclaimer is open: nothing is stored",
          stored_keys(browser) == [] and writes(browser) == 0)
    browser.evaluate("document.querySelector('#welcome button[value=agree]').click()")
    browser.wait_for(SETTLE)
    check(f"agreeing stores the record once ({writes(browser)} writes)",
          writes(browser) == 1 and browser.stored_settings() == BARS100)

    # Changes of address that leave the bytes as they are write nothing.
    for hash_ in ["#pattern=bars100", "#pattern=11", "#extra=checkerboard", "#extra=checkerboard%00junk",
                  "#pattern=nosuch", "#fill", "#pattern=bars100&fill", ""]:
        set_hash(browser, hash_)
        browser.press("Escape", "Escape", 0x1B)  # leaves an extra or the kiosk view
    check(f"addresses with the same bytes write nothing ({writes(browser)} writes in all)",
          writes(browser) == 1 and browser.stored_settings() == BARS100)
    browser.press("KeyR", "r", 0x52, "r")
    check(f"a channel switched writes nothing ({writes(browser)} writes in all)", writes(browser) == 1)
    set_hash(browser, "#pattern=grid")
    check(f"an address naming another pattern writes once ({writes(browser)} writes in all)",
          writes(browser) == 2 and browser.stored_settings() == GRID)
    browser.press("F1", "F1", 0x70)
    check(f"F1 on the grid writes nothing ({writes(browser)} writes in all)", writes(browser) == 2)
    browser.press("KeyL", "l", 0x4C, "l")
    check(f"L writes the thick lines ({writes(browser)} writes in all)",
          writes(browser) == 3 and browser.stored_settings() == settings(2, 1, 1))


def later_visit(check, browser, url):
    fresh_start(browser, url, "#pattern=grid", GRID)
    browser.wait_for(DRAWN)
    browser.wait_for(SETTLE)
    check(f"a later visit naming the stored pattern writes nothing ({writes(browser)} writes)",
          writes(browser) == 0 and browser.stored_settings() == GRID)


def damaged(check, browser, url):
    # The grid's pattern code, then a caption cut short.
    text = base64.b64encode(GRID[:8]).decode()
    fresh_start(browser, url, "", text)
    browser.wait_for(DRAWN)
    browser.wait_for(SETTLE)
    check(f"damaged stored text: nothing is written at load ({stored_keys(browser)})",
          writes(browser) == 0 and stored_keys(browser) == [webpage.STORAGE_KEY])
    browser.press("KeyT", "t", 0x54, "t")
    kept = browser.evaluate(f"localStorage.getItem({BACKUP_KEY!r})")
    check(f"damaged stored text: a change keeps it aside, then writes ({status(browser)!r})",
          kept == text and writes(browser) == 2 and BACKUP_KEY in status(browser))


def too_large(check, browser, url):
    for size, read in [(LIMIT, True), (LIMIT + 1, False)]:
        fresh_start(browser, url, "", grid_of_size(size))
        browser.wait_for(DRAWN)
        text = status(browser)
        grid = browser.pressed("01_grid") == "true"
        if read:
            check(f"stored bytes of exactly 1 MiB are read ({text[:120]!r})", grid and "1 MiB" not in text)
        else:
            check(f"stored bytes over 1 MiB are not read ({text[:160]!r})",
                  not grid and browser.pressed("03_testcard") == "true" and "not readable" in text
                  and "1 MiB" in text and writes(browser) == 0)

    folder = tempfile.mkdtemp(prefix="quelvarin-open-")
    try:
        for size, read in [(LIMIT, True), (LIMIT + 1, False)]:
            path = os.path.join(folder, f"settings-{size}.dat")
            with open(path, "wb") as f:
                f.write(grid_of_size(size))
            fresh_start(browser, url, "", BARS100)
            browser.wait_for(DRAWN)
            open_file(browser, path)
            text = status(browser)
            if read:
                check(f"an opened file of exactly 1 MiB is read ({text!r})", browser.pressed("01_grid") == "true")
            else:
                check(f"an opened file over 1 MiB is not read ({text!r})",
                      browser.pressed("05_bars100") == "true" and "not read" in text and "1 MiB" in text
                      and browser.stored_settings() == BARS100)
    finally:
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)


def main():
    check = webpage.Checks()
    with webpage.serve(sys.argv[1]) as url, webpage.profile() as user_data:
        browser = webpage.Browser(user_data)
        try:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_WRITES)
            first_visit(check, browser, url)
            later_visit(check, browser, url)
            damaged(check, browser, url)
            too_large(check, browser, url)
            browser.drain()
            errors = browser.errors()
            check(f"no errors {errors}", not errors)
        finally:
            browser.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
