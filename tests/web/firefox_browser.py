"""Headless Firefox ESR driven through WebDriver BiDi, one page.

The device-pixel ratio is Firefox's own: the profile preference
layout.css.devPixelsPerPx, set before the start and changed while Firefox
runs, so that one start serves every ratio. (BiDi's setViewport takes a
devicePixelRatio too, but that one only emulates the ratio: the canvas's
devicePixelContentBoxSize stays in CSS pixels.) Changing the preference, and
taking a picture of the exact device rectangle of the viewport, need the
browser's own window, which BiDi reaches with --remote-allow-system-access."""

import asyncio
import base64
import contextlib
import json
import math
import os
import shutil
import subprocess
import tempfile
import time

import websockets

import webpage

FIREFOX = os.environ.get("FIREFOX", "firefox-esr")

# Keeps a fresh profile quiet and off the network; the remote agent adds its
# own recommended preferences on top.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
}

# A picture of the viewport, device pixel for device pixel. BiDi's
# captureScreenshot takes innerWidth x innerHeight, whole CSS pixels, times
# the ratio, and cuts the fraction off: a viewport of 602 x 392 device pixels
# at 1.5 (401.33 x 261.33 CSS pixels) comes out as 601 x 391, without the
# last column and row. Here the browser draws the viewport at the ratio into
# a picture of the viewport's size in device pixels, which the page measures
# (visualViewport is the exact CSS size: 602 / 1.5, not 401).
CAPTURE = """(async () => {
  const [width, height, ratio] = %s;
  const global = gBrowser.selectedBrowser.browsingContext.currentWindowGlobal;
  // A rectangle a CSS pixel larger than the viewport: the canvas keeps the
  // viewport's device pixels from its top-left corner and drops the rest.
  const snapshot = await global.drawSnapshot(
      new DOMRect(0, 0, width / ratio + 1, height / ratio + 1), ratio, "rgb(255,255,255)");
  if (snapshot.width < width || snapshot.height < height) {
    throw new Error(`the snapshot is ${snapshot.width} x ${snapshot.height}, not ${width} x ${height}`);
  }
  const canvas = document.createElementNS("http://www.w3.org/1999/xhtml", "canvas");
  canvas.width = width;
  canvas.height = height;
  canvas.getContext("2d").drawImage(snapshot, 0, 0);
  snapshot.close();
  const url = canvas.toDataURL("image/png");
  return {png: url.slice(url.indexOf(",") + 1), width: canvas.width, height: canvas.height};
})()"""


class Firefox(webpage.PageScript):
    """Starts headless Firefox on a fresh profile at the given ratio."""

    def __init__(self, ratio="1"):
        self.profile = tempfile.mkdtemp(prefix="quelvarin-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in {**PREFERENCES, "layout.css.devPixelsPerPx": str(ratio)}.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        port = webpage.free_port()
        self.log = open(os.path.join(self.profile, "firefox.log"), "w")
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
             "--remote-allow-system-access", f"--remote-debugging-port={port}", "about:blank"],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.next_id = 0
        self.events = []
        # Debian 12's websockets has the asyncio interface only.
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.socket = None
        try:
            self._connect(port)
            self.call("session.new", capabilities={})
            self.call("session.subscribe", events=["log.entryAdded"])
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            chrome = self.call("browsingContext.getTree", **{"moz:scope": "chrome"})["contexts"]
            self.chrome_context = next(c["context"] for c in chrome
                                       if c["url"] == "chrome://browser/content/browser.xhtml")
        except BaseException:
            self.close()
            raise

    def _connect(self, port):
        deadline = time.monotonic() + 60
        while self.socket is None:
            try:
                self.socket = self.loop.run_until_complete(
                    websockets.connect(f"ws://127.0.0.1:{port}/session", max_size=None, open_timeout=10))
            except (OSError, asyncio.TimeoutError, websockets.exceptions.InvalidHandshake):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.log.flush()
                    with open(self.log.name, errors="replace") as f:
                        said = f.read()[-2000:]
                    raise RuntimeError(f"Firefox did not offer its WebDriver BiDi port:\n{said}")
                time.sleep(0.1)

    def error_in(self, message):
        if message.get("type") != "error":
            return None
        return f"{message.get('error')}: {message.get('message')}"

    def _evaluate(self, context, expression):
        # The value comes back as JSON text: BiDi's own serialisation of
        # objects is a tree of typed nodes.
        result = self.call("script.evaluate", target={"context": context}, awaitPromise=True,
                           expression=f"(async () => JSON.stringify(await ({expression})))()")
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise RuntimeError(f"{expression}: {details.get('text')}")
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def evaluate(self, expression):
        """Evaluates in the page; the value as JSON gives it."""
        return self._evaluate(self.context, expression)

    def evaluate_in_browser(self, expression):
        """Evaluates in the browser's own window."""
        return self._evaluate(self.chrome_context, expression)

    def set_ratio(self, ratio):
        self.evaluate_in_browser(
            f"Services.prefs.setStringPref('layout.css.devPixelsPerPx', {json.dumps(str(ratio))})")

    def set_viewport(self, width, height):
        """The page's viewport, in CSS pixels."""
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height})

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def capture(self, path):
        """A PNG of the whole viewport in device pixels; gives its size."""
        width, height, ratio = self.evaluate("[visualViewport.width, visualViewport.height, devicePixelRatio]")
        size = [math.floor(width * ratio + 0.5), math.floor(height * ratio + 0.5), ratio]
        found = self.evaluate_in_browser(CAPTURE % json.dumps(size))
        with open(path, "wb") as f:
            f.write(base64.b64decode(found["png"]))
        return found["width"], found["height"]

    def screenshot(self, path):
        """BiDi's own screenshot of the viewport."""
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def errors(self):
        """Errors that the page logged or threw so far."""
        return [json.dumps(e["params"])[:400] for e in self.events
                if e.get("method") == "log.entryAdded" and e["params"].get("level") == "error"]

    def close(self):
        if self.socket is not None:
            with contextlib.suppress(Exception):
                self.call("browser.close")
            with contextlib.suppress(Exception):
                self.loop.run_until_complete(self.socket.close())
        elif self.process.poll() is None:
            self.process.terminate()
        self.loop.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
