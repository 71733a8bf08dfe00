#!/usr/bin/python3
"""Takes a screenshot of one KWin output at its own device pixels.

    kwin_screenshot.py OUTPUT FILE

Asks KWin's org.kde.KWin.ScreenShot2 interface on the session bus for
CaptureScreen(OUTPUT, {native-resolution: true}) through a pipe, and writes
the picture to FILE as raw RGB bytes, one row after another. Prints its size
as WIDTHxHEIGHT. Exits 1 with a message when KWin gives no picture.
"""
import os
import sys
import threading

import dbus


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: kwin_screenshot.py OUTPUT FILE")
    name, path = sys.argv[1], sys.argv[2]
    read_end, write_end = os.pipe()
    chunks = []

    def drain():
        with os.fdopen(read_end, "rb") as pipe:
            while True:
                chunk = pipe.read(1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)

    # A daemon: whoever still holds the pipe's other end cannot keep this
    # program waiting.
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    try:
        bus = dbus.SessionBus()
        shooter = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                                 "org.kde.KWin.ScreenShot2")
        options = {"native-resolution": dbus.Boolean(True), "include-cursor": dbus.Boolean(False)}
        reply = shooter.CaptureScreen(name, options, dbus.types.UnixFd(write_end), timeout=20)
    except dbus.DBusException as error:
        sys.exit(f"kwin_screenshot.py: {error.get_dbus_message()}")
    os.close(write_end)
    reader.join(timeout=20)
    if reader.is_alive():
        sys.exit("kwin_screenshot.py: KWin did not finish writing the picture")
    data = b"".join(chunks)
    width, height, stride = int(reply["width"]), int(reply["height"]), int(reply["stride"])
    image_format = int(reply["format"])
    # QImage's 32-bit formats, little-endian: blue, green, red, alpha bytes.
    if image_format not in (4, 5, 6):
        sys.exit(f"kwin_screenshot.py: picture format {image_format}, not a 32-bit one")
    if len(data) < stride * height:
        sys.exit(f"kwin_screenshot.py: {len(data)} bytes, not {stride * height}")
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        out = rgb[y * width * 3:(y + 1) * width * 3]
        out[0::3] = row[2::4]
        out[1::3] = row[1::4]
        out[2::3] = row[0::4]
        rgb[y * width * 3:(y + 1) * width * 3] = out
    with open(path, "wb") as file:
        file.write(rgb)
    print(f"{width}x{height}")


if __name__ == "__main__":
    main()
