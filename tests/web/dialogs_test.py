#!/usr/bin/python3
"""The page's dialogs and status line, as a user sees them: "I don't agree"
on the first visit leaves one line and stores nothing; Change text takes
typing only up to its limits and refuses what Windows-1252 cannot hold, and
OK stores the captions' Windows-1252 bytes; About shows the icon; a browser
without devicePixelContentBoxSize gets a canvas of the CSS size times the
device-pixel ratio and a status line that says so.

Usage: dialogs_test.py PAGE_DIR"""

import sys

import webpage


def main():
    check = webpage.Checks()

    with webpage.serve(sys.argv[1]) as url:
        with webpage.profile() as user_data:
            browser = webpage.Browser(user_data)
            try:
                browser.navigate(url)
                browser.wait_for("document.getElementById('welcome').open")
                browser.evaluate("document.querySelector('#welcome button[value=decline]').click()")
                browser.wait_for("document.body.className === 'ended'")
                text = browser.evaluate("document.body.innerText.trim()")
                check(f"declining leaves one line ({text!r})", text.count("\n") == 0 and "agree" in text)
                check("declining stores nothing", browser.evaluate("localStorage.length") == 0)
            finally:
                browser.close()

        with webpage.profile() as user_data:
            browser = webpage.Browser(user_data)
            try:
                browser.navigate(url)
                browser.wait_for("document.getElementById('welcome').open")
                browser.press("Enter", "Enter", 0x0D, "\r")
                browser.wait_for(f"localStorage.getItem('{webpage.STORAGE_KEY}') !== null")

                browser.evaluate("document.querySelector('#menu [data-command=\"OPTIONS_CHANGE_TEXT\"]').click()")
                browser.wait_for("document.getElementById('change-text').open")
                check("Change text shows the current captions",
                      browser.evaluate("[document.getElementById('top-text').value,"
                                       " document.getElementById('bottom-text').value]")
                      == ["Quelvarin", "\u00a9Vorandelkisto"])
                # Typing into the emptied edits: a Cyrillic letter is refused,
                # and the top edit takes no more than 10 characters.
                browser.evaluate("document.getElementById('top-text').select()")
                browser.evaluate("document.getElementById('top-text').focus()")
                browser.call("Input.insertText", text="\u20ac\u0416 Studio 12345678")
                top = browser.evaluate("document.getElementById('top-text').value")
                check(f"the top edit refuses a Cyrillic letter ({top!r})", "\u0416" not in top)
                browser.evaluate("document.getElementById('top-text').value = ''")
                browser.evaluate("document.getElementById('top-text').focus()")
                browser.call("Input.insertText", text="\u20ac Studio 12345678")
                top = browser.evaluate("document.getElementById('top-text').value")
                check(f"the top edit takes 10 characters ({top!r})", top == "\u20ac Studio 1")
                browser.press("Enter", "Enter", 0x0D, "\r")  # OK is the default button
                browser.wait_for("!document.getElementById('change-text').open")
                stored = browser.stored_settings()
                check(f"OK stores the caption's Windows-1252 bytes ({stored!r})",
                      stored[4:15] == b"\x0a\x80 Studio 1")

                browser.evaluate("document.querySelector('#toolbar [data-command=\"APP_ABOUT\"]').click()")
                browser.wait_for("document.getElementById('about').open")
                icon = browser.evaluate("""(() => {
                    const i = document.querySelector('#about img');
                    return i.complete && i.naturalWidth === 32 && i.getBoundingClientRect().width > 0;
                })()""")
                check("About shows the icon", icon is True)
                foreign = browser.evaluate("""performance.getEntriesByType('resource')
                    .map((r) => r.name).filter((n) => !n.startsWith(location.origin + '/'))""")
                check(f"every request stays on the page's origin {foreign}", foreign == [])
                browser.drain()
                errors = browser.errors()
                check(f"no errors in the console, no refusals by the Content-Security-Policy {errors}", not errors)
            finally:
                browser.close()
        with webpage.profile() as user_data:
            browser = webpage.Browser(user_data, scale=1.5)
            try:
                browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
                    "Object.defineProperty(ResizeObserverEntry.prototype, 'devicePixelContentBoxSize',"
                    " {get() { return undefined; }});"))
                browser.navigate(url)
                browser.wait_for("document.documentElement.dataset.drawn === '1'")
                status = browser.evaluate("document.getElementById('status').textContent")
                check(f"without the device-pixel size the status line warns ({status!r})", "resampled" in status)
                sized = browser.evaluate("""(() => {
                    const c = document.getElementById('canvas');
                    const r = c.getBoundingClientRect();
                    return c.width === Math.round(r.width * 1.5) && c.height === Math.round(r.height * 1.5);
                })()""")
                check("the canvas is the CSS size times the device-pixel ratio", sized is True)
            finally:
                browser.close()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
