#!/usr/bin/python3
"""Keys through the DevTools protocol: R, L (on a Russian layout, where the
key that carries L on a US keyboard types a Cyrillic letter), T, F5 and F on
a first visit after agreeing to the disclaimer. The stored settings bytes are
then those the desktop program writes for that state, and F opened full
screen, which another key closes.

Usage: keys_test.py PAGE_DIR"""

import sys

import webpage


def archive_string(text):
    data = text.encode("cp1252")
    return bytes([len(data)]) + data


# What the desktop program writes after R, L, T and F5 from its first run:
# the 100 % colour bars, the default captions, captions off, thick lines on.
# The channels are not stored.
EXPECTED = ((11).to_bytes(4, "little") + archive_string("Quelvarin")
            + archive_string("\u00a9Vorandelkisto") + archive_string("Quelvarin")
            + archive_string("\u00a9Vorandelkisto") + (0).to_bytes(4, "little")
            + (1).to_bytes(4, "little"))

# code, key, Windows virtual-key code, text typed
KEYS = [("KeyR", "r", 0x52, "r"), ("KeyL", "\u0434", 0x4C, "\u0434"), ("KeyT", "t", 0x54, "t"),
        ("F5", "F5", 0x74, None)]

# Keys with Ctrl or Meta are the browser's: none changes the settings or
# opens full screen, and the page leaves each to the browser. Ctrl+R last: the
# browser may reload the page for it.
BROWSER_KEYS = [("Ctrl+L", ("KeyL", "l", 0x4C, None, 2)), ("Ctrl+A", ("KeyA", "a", 0x41, None, 2)),
                ("Ctrl+F", ("KeyF", "f", 0x46, None, 2)), ("Meta+T", ("KeyT", "t", 0x54, None, 4)),
                ("Ctrl+Shift+G", ("KeyG", "G", 0x47, None, 10)), ("Ctrl+F5", ("F5", "F5", 0x74, None, 2)),
                ("Ctrl+R", ("KeyR", "r", 0x52, None, 2))]

# Left by the page to the browser: recorded after the page's own listener.
RECORD_KEYS = """window.keysLeft = [];
    window.addEventListener('keydown', (e) => keysLeft.push(e.code + (e.defaultPrevented ? ' taken' : ' left')));"""

# A held key: 40 repeats of R within one task give one drawing at the next
# frame, not 40 (an even number of R leaves the settings as they were).
HELD_KEY = """new Promise((done) => {
    let draws = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) { ++draws; return put.apply(this, args); };
    for (let i = 0; i < 40; ++i)
        document.dispatchEvent(new KeyboardEvent('keydown', {code: 'KeyR', key: 'r', repeat: i > 0, bubbles: true}));
    const during = draws;
    requestAnimationFrame(() => requestAnimationFrame(() => {
        CanvasRenderingContext2D.prototype.putImageData = put;
        done([during, draws]);
    }));
})"""


def main():
    check = webpage.Checks()

    with webpage.serve(sys.argv[1]) as url, webpage.profile() as user_data:
        browser = webpage.Browser(user_data)
        try:
            browser.navigate(url)
            browser.wait_for("document.documentElement.dataset.drawn === '1'")
            check("the disclaimer shows on the first visit",
                  browser.evaluate("document.getElementById('welcome').open") is True)
            check("nothing is stored before agreeing", browser.stored_settings() is None)
            browser.press("Enter", "Enter", 0x0D, "\r")  # "I agree" is the default button
            browser.wait_for("!document.getElementById('welcome').open")
            browser.wait_for(f"localStorage.getItem('{webpage.STORAGE_KEY}') !== null", timeout=5)
            first_run = browser.stored_settings()
            check("agreeing stores the first run's settings", first_run is not None and first_run[:4] == b"\x01\0\0\0")
            for key in KEYS:
                browser.press(*key)
            check("the Red button is up after R", browser.pressed("12_red") == "false")
            stored = browser.stored_settings()
            check(f"stored bytes equal the desktop program's ({stored!r})", stored == EXPECTED)
            draws = browser.evaluate(HELD_KEY)
            check(f"a held key draws once, at the next frame (draws during the keys, after the frame: {draws})",
                  draws == [0, 1])
            check("the held key's settings are kept", browser.stored_settings() == EXPECTED)
            browser.evaluate(RECORD_KEYS)
            for label, key in BROWSER_KEYS:
                browser.press(*key)
                check(f"{label} changes no setting", browser.stored_settings() == EXPECTED)
                check(f"{label} opens no full screen", browser.evaluate("document.fullscreenElement") is None)
                browser.wait_for("document.readyState === 'complete'")
                left = browser.evaluate("window.keysLeft ? keysLeft.pop() : 'reloaded'")
                check(f"{label} is left to the browser ({left})", left in (key[0] + " left", "reloaded"))
                if left == "reloaded":
                    browser.wait_for("document.documentElement.dataset.drawn === '1'")
                    browser.evaluate(RECORD_KEYS)
            browser.press("KeyF", "f", 0x46, "f")
            browser.wait_for("document.fullscreenElement !== null", timeout=10)
            check("F opens full screen on the view",
                  browser.evaluate("document.fullscreenElement && document.fullscreenElement.id") == "view")
            browser.press("KeyG", "g", 0x47, "g")
            check("G acts in full screen", browser.pressed("13_green") == "false")
            browser.press("Space", " ", 0x20, " ")
            browser.wait_for("document.fullscreenElement === null", timeout=10)
            check("Space closes full screen", browser.evaluate("document.fullscreenElement") is None)
            browser.drain()
            errors = browser.errors()
            check(f"no errors in the console {errors}", not errors)
        finally:
            browser.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
