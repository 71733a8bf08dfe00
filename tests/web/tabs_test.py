#!/usr/bin/python3
"""Two tabs of the page in one browser share the stored settings: a change in
one shows in the other, and the other's next change builds on it instead of
writing its older settings back. Each row is a change in tab A, then a key
in tab B; the stored bytes must hold both.

Usage: tabs_test.py PAGE_DIR"""

import base64
import sys

import webpage


def archive_string(text):
    data = text.encode("cp1252")
    return bytes([len(data)]) + data


def settings(pattern, show_text, thick_lines):
    return ((pattern).to_bytes(4, "little") + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
            + archive_string("Quelvarin") + archive_string("\u00a9Vorandelkisto")
            + (show_text).to_bytes(4, "little") + (thick_lines).to_bytes(4, "little"))


FIRST_RUN = settings(1, 1, 0)

# What A does, the button B then shows pressed, the key B presses, and the
# bytes stored after both.
KEY_L = ("KeyL", "l", 0x4C, "l")
KEY_T = ("KeyT", "t", 0x54, "t")
ROWS = [
    ("F1 in A", lambda a: a.press("F1", "F1", 0x70), "01_grid", KEY_L, settings(2, 1, 1)),
    ("the Colorbar 100% button in A",
     lambda a: a.evaluate("document.querySelector('[data-image=\"05_bars100\"]').click()"),
     "05_bars100", KEY_T, settings(11, 0, 0)),
]


def main():
    check = webpage.Checks()
    with webpage.serve(sys.argv[1]) as url, webpage.profile() as user_data:
        a = webpage.Browser(user_data)
        try:
            a.navigate(url)
            a.wait_for("document.readyState === 'complete'")
            for label, change, shown, key, expected in ROWS:
                a.store_settings(FIRST_RUN)
                a.navigate("about:blank")
                a.navigate(url)
                a.wait_for("document.documentElement.dataset.drawn === '1'")
                b = a.open_tab(url)
                try:
                    b.wait_for("document.documentElement.dataset.drawn === '1'")
                    # B's red channel off: channels are never stored, and what
                    # A stores leaves them as B has them.
                    b.press("KeyR", "r", 0x52)
                    change(a)
                    try:
                        b.wait_for(f"document.querySelector('[data-image=\"{shown}\"]')"
                                   ".getAttribute('aria-pressed') === 'true'", timeout=5)
                    except RuntimeError:
                        pass
                    check(f"{label}: tab B shows it ({shown} pressed: {b.pressed(shown)})",
                          b.pressed(shown) == "true")
                    check(f"{label}: tab B's red channel stays off (pressed: {b.pressed('12_red')})",
                          b.pressed("12_red") == "false")
                    b.press(*key)
                    # A's copy of the storage follows B's writes a moment later.
                    text = base64.b64encode(expected).decode()
                    try:
                        a.wait_for(f"localStorage.getItem({webpage.STORAGE_KEY!r}) === {text!r}", timeout=5)
                    except RuntimeError:
                        pass
                    stored = b.stored_settings()
                    check(f"{label}, then {key[0]} in B: the stored bytes hold both ({stored!r})",
                          stored == expected)
                    check(f"{label}, then {key[0]} in B: tab A sees them", a.stored_settings() == expected)
                    b.drain()
                    errors = b.errors()
                    check(f"{label}: no errors in tab B {errors}", not errors)
                finally:
                    b.close()
        finally:
            a.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
