#!/usr/bin/python3
"""Hostile stored settings: every file of the settings loader's corpus, and a
few values that are not even base64, put into localStorage one by one. Each
gives a page that draws, and nothing uncaught in the console. Loading writes
nothing: the stored text is the same afterwards. Text the page cannot read
whole is still in localStorage, as it was, after the user changed a setting.

Usage: hostile_settings_test.py PAGE_DIR CORPUS_DIR"""

import base64
import glob
import hashlib
import os
import sys

import webpage

# Stored values that no save ever makes, as they are kept (not base64-encoded).
RAW_VALUES = {
    "not base64": "%%% not base64 %%%",
    "empty": "",
    "a length of 2^32-1": base64.b64encode(b"\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff").decode(),
    "pattern code -2^31": base64.b64encode(b"\0\0\0\x80").decode(),
    "2 MB of 0xFF": base64.b64encode(b"\xff" * (2 << 20)).decode(),
}


# The SHA-256 of every stored value, by key.
STORED_DIGESTS = """(async () => {
    const digests = {};
    for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        const bytes = new TextEncoder().encode(localStorage.getItem(key));
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        digests[key] = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
    }
    return digests;
})()"""


def main():
    page_dir, corpus = sys.argv[1], sys.argv[2]
    values = {os.path.basename(p): base64.b64encode(open(p, "rb").read()).decode()
              for p in sorted(glob.glob(os.path.join(corpus, "*")))}
    values.update(RAW_VALUES)
    failures = []
    with webpage.serve(page_dir) as url, webpage.profile() as user_data:
        browser = webpage.Browser(user_data)
        try:
            browser.navigate(url + "#pattern=grid")
            browser.wait_for("document.readyState === 'complete'")
            for name, value in values.items():
                browser.evaluate("localStorage.clear()")
                browser.store_settings(value)
                digest = hashlib.sha256(value.encode()).hexdigest()
                browser.events.clear()
                browser.navigate("about:blank")
                browser.navigate(url)
                problem = None
                try:
                    browser.wait_for("document.documentElement.dataset.drawn === '1'", timeout=20)
                except RuntimeError as e:
                    problem = str(e)
                if problem is None:
                    # A drawn frame fills the canvas's backing store at the view's
                    # size in device pixels (a code without a pattern draws white).
                    sized = browser.evaluate("""(() => {
                        const c = document.getElementById('canvas');
                        const r = c.getBoundingClientRect();
                        return c.width > 0 && c.width === Math.round(r.width * devicePixelRatio)
                            && c.height === Math.round(r.height * devicePixelRatio);
                    })()""")
                    browser.drain()
                    errors = browser.errors()
                    status = browser.evaluate("document.getElementById('status').textContent")
                    unchanged = browser.evaluate(STORED_DIGESTS).get(webpage.STORAGE_KEY) == digest
                    # A user change: T shows or hides the captions.
                    browser.press("KeyT", "t", 0x54, "t")
                    unreadable = "damaged" in status or "not readable" in status
                    kept = digest in browser.evaluate(STORED_DIGESTS).values()
                    if errors:
                        problem = f"errors: {errors}"
                    elif not sized:
                        problem = "the canvas is not the view's size"
                    elif not unchanged:
                        problem = "loading changed the stored text"
                    elif unreadable and not kept:
                        problem = "the unreadable stored text is gone after a change"
                    print(f"{name}: {'FAILED ' + problem if problem else 'draws'}; status line: {status}",
                          flush=True)
                else:
                    print(f"{name}: FAILED {problem}", flush=True)
                if problem:
                    failures.append(name)
        finally:
            browser.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
