"""WebKitGTK's MiniBrowser driven through WebKitWebDriver (classic WebDriver,
with Selenium's client), one page, on the X display in DISPLAY.

The device-pixel ratio is GTK's window scale, GDK_SCALE (a whole number), in
the environment that WebKitWebDriver hands to the browser it starts. The
WebDriver screenshot is the viewport in device pixels."""

import base64
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.common.exceptions import JavascriptException
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

import webpage

DRIVER = os.environ.get("WEBKIT_WEBDRIVER", "WebKitWebDriver")
MINIBROWSER_PLACES = [
    "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/libexec/webkit2gtk-4.1/MiniBrowser",
]


def minibrowser():
    """The MiniBrowser that webkit2gtk-driver installs."""
    named = os.environ.get("WEBKIT_MINIBROWSER")
    if named:
        return named
    for place in MINIBROWSER_PLACES:
        if os.access(place, os.X_OK):
            return place
    raise SystemExit("WebKit's MiniBrowser is missing: install webkit2gtk-driver")


class WebKit(webpage.PageScript):
    """Starts MiniBrowser at the given whole device-pixel ratio, on a
    fresh profile, with the window's inner size `width` x `height` in CSS
    pixels where the display lets the window be that large."""

    def __init__(self, ratio=1, width=800, height=600):
        if shutil.which(DRIVER) is None:
            raise SystemExit(f"{DRIVER} is missing: install webkit2gtk-driver")
        self.home = tempfile.mkdtemp(prefix="quelvarin-webkit-")
        environment = {**os.environ, "GDK_SCALE": str(ratio), "GDK_DPI_SCALE": "1",
                       "HOME": self.home, "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                       "XDG_DATA_HOME": os.path.join(self.home, "data"),
                       "XDG_CONFIG_HOME": os.path.join(self.home, "config")}
        options = Options()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        # Selenium 4.8 sends its old "platform": "ANY" as a platform named
        # "any", which the driver cannot match.
        options.set_capability("platform", None)
        self.log = os.path.join(self.home, "driver.log")
        # Selenium's own WebKitGTK class gives the driver no environment of
        # ours: the driver is started here and reached as a remote one.
        self.service = Service(executable_path=DRIVER, log_path=self.log, env=environment)
        self.driver = None
        try:
            self.service.start()
            self.driver = webdriver.Remote(command_executor=self.service.service_url, options=options)
            self.driver.set_script_timeout(30)
            self.driver.set_window_size(width, height)
        except BaseException:
            self.close()
            raise

    def evaluate(self, expression):
        try:
            return self.driver.execute_script(f"return ({expression});")
        except JavascriptException as e:
            raise RuntimeError(f"{expression}: {e.msg}") from None

    def navigate(self, url):
        self.driver.get(url)

    def screenshot(self, path):
        """The viewport in device pixels, as a PNG."""
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.driver.get_screenshot_as_base64()))

    def said(self):
        """The last lines of the driver's and the browser's output."""
        with open(self.log, errors="replace") as f:
            return f.read()[-2000:]

    def close(self):
        try:
            if self.driver is not None:
                self.driver.quit()
        finally:
            self.service.stop()
            shutil.rmtree(self.home, ignore_errors=True)
