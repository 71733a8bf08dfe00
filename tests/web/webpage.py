"""What the web page's tests share: the page served from 127.0.0.1, headless
Chromium on a fresh profile, and a small DevTools-protocol client."""

import asyncio
import base64
import contextlib
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websockets

CHROMIUM = os.environ.get("CHROMIUM", "chromium")
# Chromium as root needs --no-sandbox; the rest keeps it off the network.
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--hide-scrollbars", "--disable-gpu", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--disable-extensions", "--mute-audio",
]
STORAGE_KEY = "quelvarin.settings.dat"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript", ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(page_dir):
    """Serves the page's folder on 127.0.0.1; yields the page's URL."""
    for name in ("index.html", "page.js", "quelvarin.mjs", "quelvarin.wasm"):
        if not os.path.isfile(os.path.join(page_dir, name)):
            raise SystemExit(f"{page_dir}/{name} is missing: build the page with make web")
    handler = functools.partial(QuietHandler, directory=page_dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def profile():
    """A fresh Chromium profile folder."""
    folder = tempfile.mkdtemp(prefix="quelvarin-chromium-")
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def screenshot(url, path, scale, width, height, user_data_dir, budget_ms=2000):
    """The README's command: a W*S x H*S screenshot of the page."""
    subprocess.run([CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={user_data_dir}",
                    f"--force-device-scale-factor={scale}", f"--window-size={width},{height}",
                    f"--virtual-time-budget={budget_ms}", f"--screenshot={path}", url],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PageScript:
    """What a driven browser does through its `evaluate` of script in the
    page, whichever browser it is."""

    def call(self, method, **params):
        """One command of the browser's protocol, JSON over the socket; the
        events that come before its answer are kept in `events`. Each
        browser's `error_in` finds the error in an answer, or None."""
        self.next_id += 1
        ident = self.next_id
        self.loop.run_until_complete(
            self.socket.send(json.dumps({"id": ident, "method": method, "params": params})))
        while True:
            message = json.loads(self.loop.run_until_complete(asyncio.wait_for(self.socket.recv(), 60)))
            if message.get("id") == ident:
                error = self.error_in(message)
                if error is not None:
                    raise RuntimeError(f"{method}: {error}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, expression, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.evaluate(expression):
                    return
            except RuntimeError:
                pass
            time.sleep(0.05)
        raise RuntimeError(f"timed out waiting for {expression}")

    def store_settings(self, data):
        text = base64.b64encode(data).decode() if isinstance(data, bytes) else data
        self.evaluate(f"localStorage.setItem({json.dumps(STORAGE_KEY)}, {json.dumps(text)})")

    def pressed(self, image):
        """Whether the toolbar button with that image shows pressed."""
        return self.evaluate(
            f"document.querySelector('#toolbar [data-image=\"{image}\"]').getAttribute('aria-pressed')")


class Browser(PageScript):
    """Headless Chromium driven through the DevTools protocol, one page."""

    def __init__(self, user_data_dir, scale=1, width=800, height=600):
        port = free_port()
        self.port = port
        self.process = subprocess.Popen(
            [CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={user_data_dir}",
             f"--force-device-scale-factor={scale}", f"--window-size={width},{height}",
             f"--remote-debugging-port={port}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.events = []
        deadline = time.monotonic() + 30
        while True:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=2) as r:
                    targets = [t for t in json.load(r) if t.get("type") == "page"]
                if targets:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("Chromium did not offer its DevTools port")
            time.sleep(0.1)
        # Debian 12's websockets has the asyncio interface only.
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.socket = self.loop.run_until_complete(
            websockets.connect(targets[0]["webSocketDebuggerUrl"], max_size=None, open_timeout=30))
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Log.enable")

    def error_in(self, message):
        return message.get("error")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def press(self, code, key, vk, text=None, modifiers=0):
        """One key, pressed and released, as a keyboard sends it: a key that
        types `text` sends it with the key press. `modifiers` as the protocol
        has them: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        common = {"code": code, "key": key, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
                  "modifiers": modifiers}
        if text is None:
            self.call("Input.dispatchKeyEvent", type="rawKeyDown", **common)
        else:
            self.call("Input.dispatchKeyEvent", type="keyDown", text=text, unmodifiedText=text, **common)
        self.call("Input.dispatchKeyEvent", type="keyUp", **common)

    def stored_settings(self):
        value = self.evaluate(f"localStorage.getItem({json.dumps(STORAGE_KEY)})")
        return None if value is None else base64.b64decode(value)

    def errors(self):
        """Uncaught exceptions and console errors seen so far."""
        found = []
        for event in self.events:
            method = event.get("method")
            params = event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(json.dumps(params.get("exceptionDetails", {}))[:400])
            elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                found.append(json.dumps(params.get("args", []))[:400])
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                found.append(params["entry"].get("text", "")[:400])
        return found

    def drain(self):
        """Collects the events that came in without a call."""
        self.call("Runtime.evaluate", expression="0")

    def open_tab(self, url):
        """A second page of the same browser (the same profile and storage),
        showing `url`, driven through its own connection."""
        target = self.call("Target.createTarget", url=url)["targetId"]
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=10) as r:
            socket_url = next(t["webSocketDebuggerUrl"] for t in json.load(r) if t.get("id") == target)
        return Tab(self.loop, socket_url)

    def close(self):
        with contextlib.suppress(Exception):
            self.call("Browser.close")
        with contextlib.suppress(Exception):
            self.loop.run_until_complete(self.socket.close())
            self.loop.close()
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Tab(PageScript):
    """Another page of a Browser: the same calls, over its own connection."""

    def __init__(self, loop, socket_url):
        self.loop = loop
        self.next_id = 0
        self.events = []
        self.socket = loop.run_until_complete(websockets.connect(socket_url, max_size=None, open_timeout=30))
        self.call("Runtime.enable")
        self.call("Page.enable")

    error_in = Browser.error_in
    evaluate = Browser.evaluate
    navigate = Browser.navigate
    press = Browser.press
    stored_settings = Browser.stored_settings
    errors = Browser.errors
    drain = Browser.drain

    def close(self):
        with contextlib.suppress(Exception):
            self.call("Page.close")
        with contextlib.suppress(Exception):
            self.loop.run_until_complete(self.socket.close())


def differing_pixels(a, b):
    """The number of pixels in which two images differ (ImageMagick), or a
    message when their sizes differ."""
    sizes = [subprocess.run(["identify", "-format", "%wx%h", p], capture_output=True, text=True,
                            check=True).stdout for p in (a, b)]
    if sizes[0] != sizes[1]:
        return f"sizes differ: {sizes[0]} and {sizes[1]}"
    done = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    if done.returncode not in (0, 1):
        return f"compare failed: {done.stderr.strip()}"
    return int(float(done.stderr.split()[0]))


def picture_check(check, browser_name):
    """A check that a browser's screenshot equals quelvarin-render's picture,
    pixel for pixel: compare(label, shot, expected). Where they differ and
    QUELVARIN_KEEP_SHOTS names a folder, both pictures are kept there."""

    def compare(label, shot, expected):
        diff = differing_pixels(shot, expected)
        check(f"{label}: {diff} pixels differ", diff == 0)
        keep = os.environ.get("QUELVARIN_KEEP_SHOTS")
        if diff != 0 and keep:
            base = os.path.join(keep, browser_name + "-" + label.replace(" ", "_").replace(",", ""))
            shutil.copy(shot, base + "-page.png")
            shutil.copy(expected, base + "-render.png")

    return compare


class Checks:
    """Named checks: each prints ok or FAILED; failures lists the failed ones."""

    def __init__(self):
        self.failures = []

    def __call__(self, what, ok):
        print(f"{'ok' if ok else 'FAILED'}: {what}", flush=True)
        if not ok:
            self.failures.append(what)
