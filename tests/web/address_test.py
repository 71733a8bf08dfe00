#!/usr/bin/python3
"""Addresses the page cannot use whole: it still starts (a drawn canvas of
the view's size, a toolbar with its buttons), says in the status line what
was wrong, shows at most 80 characters of what the address held with
invisible characters written out, and throws nothing, in Chromium and in
Firefox. The same for the address changed while the page runs, and a bad
address followed by a good one is named no more.

Usage: address_test.py PAGE_DIR"""

import sys

import firefox_browser
import webpage

LONG = "x" * 200000

# The address's hash, what the status line must hold, what it must not hold.
ROWS = [
    ("#pattern=%", ["percent-encoding", "\u201Cpattern=%\u201D"], []),
    ("#pattern=%E0%A4%A", ["percent-encoding", "pattern=%E0%A4%A"], []),
    ("#fill&pattern=%ZZ", ["percent-encoding"], []),
    ("#pattern=" + LONG, ["No pattern is called", "x" * 80 + "\u2026"], ["x" * 81]),
    ("#pattern=a%0Ab%E2%80%AEc%00d", ["a\\u{A}b\\u{202E}c\\u{0}d"], ["\n", "\u202E", "\0"]),
    # A name cut short by a NUL names nothing, for an extra as for a pattern.
    ("#extra=checkerboard%00junk", ["No extra is called", "\u201Ccheckerboard\\u{0}junk\u201D"], []),
    ("#pattern=grid%00", ["No pattern is called", "\u201Cgrid\\u{0}\u201D"], []),
    # Characters that show nothing are written out: word joiner, zero width
    # space, Arabic letter mark, soft hyphen, byte order mark, combining
    # grapheme joiner, language tag, cancel tag, a variation selector.
    ("#extra=gamma%E2%81%A0%E2%80%8B%D8%9C%C2%AD%EF%BB%BF%CD%8F%F3%A0%80%81%F3%A0%81%BF%EF%B8%8F",
     ["gamma\\u{2060}\\u{200B}\\u{61C}\\u{AD}\\u{FEFF}\\u{34F}\\u{E0001}\\u{E007F}\\u{FE0F}\u201D"],
     ["\u2060", "\u200B", "\u061C", "\u00AD", "\uFEFF", "\u034F", "\U000E0001", "\U000E007F", "\uFE0F"]),
    # Letters of any script are shown as they are.
    ("#pattern=%D0%B4%CE%BB%D8%A7%D7%90%E0%A4%95%E6%97%A5%EA%B0%80%C3%A9",
     ["\u201C\u0434\u03BB\u0627\u05D0\u0915\u65E5\uAC00\u00E9\u201D"], ["\\u{"]),
]

STARTED = """(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const buttons = document.querySelectorAll('#toolbar button');
    return document.documentElement.dataset.drawn === '1' && c.width === Math.round(r.width * devicePixelRatio)
        && buttons.length > 0 && [...buttons].every((b) => b.title !== '' && b.querySelector('img'));
})()"""


def status(tab):
    return tab.evaluate("document.getElementById('status').textContent")


def check_status(check, label, text, wanted, unwanted):
    shown = text if len(text) < 300 else text[:300] + f"... ({len(text)} characters)"
    check(f"{label}: the status line says what was wrong ({shown!r})",
          all(w in text for w in wanted) and not any(u in text for u in unwanted) and len(text) < 400)


def start_rows(check, browser, url, browser_name=""):
    """Each address of ROWS as the page starts with it."""
    for hash_, wanted, unwanted in ROWS:
        label = browser_name + (hash_ if len(hash_) < 40 else hash_[:40] + "...")
        browser.navigate("about:blank")
        browser.events.clear()
        browser.navigate(url + hash_)
        started = True
        try:
            browser.wait_for(STARTED, timeout=20)
        except RuntimeError:
            started = False
        check(f"{label}: the page starts", started)
        check_status(check, label, status(browser), wanted, unwanted)
        browser.evaluate("0")  # takes in what the page logged
        errors = browser.errors()
        check(f"{label}: no errors {errors}", not errors)


def main():
    check = webpage.Checks()
    with webpage.serve(sys.argv[1]) as url, webpage.profile() as user_data:
        firefox = firefox_browser.Firefox()
        try:
            start_rows(check, firefox, url, "Firefox ")
        finally:
            firefox.close()
        browser = webpage.Browser(user_data)
        try:
            start_rows(check, browser, url)

            # The address changed while the page runs: the pattern stays.
            browser.navigate("about:blank")
            browser.navigate(url + "#pattern=grid")
            browser.wait_for(STARTED, timeout=20)
            # A bad address, then a good one: the bad one is named no more.
            for bad, good in [("#pattern=nosuch", "#pattern=grid"), ("#extra=nosuch", "#extra=gamma"),
                              ("#pattern=nosuch", "")]:
                browser.evaluate(f"location.hash = {bad!r}")
                browser.wait_for("new Promise((done) => setTimeout(() => done(true), 200))")
                named = "nosuch" in status(browser)
                browser.evaluate(f"location.hash = {good!r}")
                browser.wait_for("new Promise((done) => setTimeout(() => done(true), 200))")
                check(f"{bad} then {good or 'no address'}: the status line names the bad one, then no more "
                      f"({status(browser)!r})", named and "nosuch" not in status(browser))
            browser.evaluate("location.hash = '#pattern=grid'")
            for hash_, wanted, unwanted in ROWS[:2]:
                browser.events.clear()
                browser.evaluate(f"location.hash = {hash_!r}")
                browser.wait_for("new Promise((done) => setTimeout(() => done(true), 200))")
                check_status(check, f"{hash_} while running", status(browser), wanted, unwanted)
                grid = browser.evaluate(
                    "document.querySelector('#toolbar button[data-image=\"01_grid\"]').getAttribute('aria-pressed')")
                check(f"{hash_} while running: the grid stays chosen", grid == "true")
                browser.drain()
                errors = browser.errors()
                check(f"{hash_} while running: no errors {errors}", not errors)
        finally:
            browser.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
