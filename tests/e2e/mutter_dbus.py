#!/usr/bin/python3
"""Sets the scale of mutter's one monitor, and takes screenshots of it at its
own device pixels.

    mutter_dbus.py scale PERCENT
    mutter_dbus.py screenshot FILE

`scale` asks org.gnome.Mutter.DisplayConfig for the scales the monitor's
current mode supports, picks the one nearest to PERCENT / 100 as GNOME's
display settings do, and applies it for this session (method 1); none
within 0.05 of it is an error. Prints the scale mutter took and the
monitor's mode as SCALE WIDTHxHEIGHT.

`screenshot` records the monitor through org.gnome.Mutter.ScreenCast
(CreateSession, RecordMonitor, Start), waits for its PipeWire stream, and has
gst-launch-1.0 take one frame of it, which goes to FILE as a PPM picture.
Prints the stream's node id.

Exits 1 with a message when mutter refuses or gives nothing.
"""
import os
import re
import subprocess
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig")
SCREEN_CAST = ("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast")


def current_state(bus):
    config = dbus.Interface(bus.get_object(*DISPLAY_CONFIG), DISPLAY_CONFIG[0])
    serial, monitors, logical_monitors, _ = config.GetCurrentState()
    if len(monitors) != 1:
        sys.exit(f"mutter_dbus.py: {len(monitors)} monitors, not one")
    connector = str(monitors[0][0][0])
    current = [mode for mode in monitors[0][1] if mode[6].get("is-current", False)]
    if not current:
        sys.exit(f"mutter_dbus.py: monitor {connector} has no current mode")
    return config, serial, connector, current[0], logical_monitors


def set_scale(bus, percent):
    config, serial, connector, mode, _ = current_state(bus)
    mode_id, width, height = str(mode[0]), int(mode[1]), int(mode[2])
    scales = [float(scale) for scale in mode[5]]
    wanted = percent / 100
    scale = min(scales, key=lambda s: abs(s - wanted))
    # GNOME's nearest scale is within a hundredth or two of the round one;
    # only whole scales on offer means fractional scaling is off.
    if abs(scale - wanted) > 0.05:
        offered = ", ".join(f"{s:.6g}" for s in scales)
        sys.exit(f"mutter_dbus.py: {width}x{height} offers no scale near {wanted:g}, only {offered}")
    logical = [(0, 0, dbus.Double(scale), dbus.UInt32(0), True,
                [(connector, mode_id, dbus.Dictionary({}, signature="sv"))])]
    config.ApplyMonitorsConfig(dbus.UInt32(serial), dbus.UInt32(1), logical,
                               dbus.Dictionary({}, signature="sv"))
    # The new state, as mutter has it now.
    _, _, _, _, logical_monitors = current_state(bus)
    taken = float(logical_monitors[0][2])
    print(f"{taken:.6g} {width}x{height}")


def screenshot(bus, path):
    _, _, connector, _, _ = current_state(bus)
    cast = dbus.Interface(bus.get_object(*SCREEN_CAST), SCREEN_CAST[0])
    session_path = cast.CreateSession(dbus.Dictionary({}, signature="sv"))
    session = dbus.Interface(bus.get_object(SCREEN_CAST[0], session_path),
                             "org.gnome.Mutter.ScreenCast.Session")
    # Cursor mode 0: the pointer is left out of the picture.
    stream_path = session.RecordMonitor(connector, {"cursor-mode": dbus.UInt32(0)})
    stream = bus.get_object(SCREEN_CAST[0], stream_path)
    loop = GLib.MainLoop()
    nodes = []

    def added(node):
        nodes.append(int(node))
        loop.quit()

    stream.connect_to_signal("PipeWireStreamAdded", added,
                             dbus_interface="org.gnome.Mutter.ScreenCast.Stream")
    session.Start()
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    try:
        if not nodes:
            sys.exit("mutter_dbus.py: mutter announced no PipeWire stream")
        # Raw RGB bytes, written as a PPM picture: encoding a PNG of a
        # large monitor would take longer than the frame itself.
        pipeline = ["gst-launch-1.0", "-v", "pipewiresrc", f"path={nodes[0]}", "always-copy=true",
                    "num-buffers=1", "!", "videoconvert", "!", "video/x-raw,format=RGB", "!",
                    "filesink", f"location={path}.rgb"]
        try:
            done = subprocess.run(pipeline, capture_output=True, timeout=15, check=False)
        except subprocess.TimeoutExpired:
            sys.exit("mutter_dbus.py: gst-launch-1.0 took no frame in 15 s")
        if done.returncode != 0:
            sys.exit(f"mutter_dbus.py: gst-launch-1.0: {done.stderr.decode(errors='replace')[:300]}")
        # The caps that reach the file, as `gst-launch-1.0 -v` prints them.
        caps = re.search(r"GstFileSink:.*caps = video/x-raw, .*width=\(int\)(\d+), height=\(int\)(\d+)",
                         done.stdout.decode(errors="replace"))
        if caps is None:
            sys.exit("mutter_dbus.py: gst-launch-1.0 named no size for the frame")
        width, height = int(caps.group(1)), int(caps.group(2))
        with open(f"{path}.rgb", "rb") as raw:
            pixels = raw.read()
        os.remove(f"{path}.rgb")
        # GStreamer's RGB rows start on 4-byte boundaries.
        row, stride = width * 3, (width * 3 + 3) // 4 * 4
        if len(pixels) != stride * height:
            sys.exit(f"mutter_dbus.py: {len(pixels)} bytes, not those of {width}x{height} pixels")
        if stride != row:
            pixels = b"".join(pixels[y * stride:y * stride + row] for y in range(height))
        with open(path, "wb") as picture:
            picture.write(f"P6\n{width} {height}\n255\n".encode() + pixels)
        print(nodes[0])
    finally:
        try:
            session.Stop()
        except dbus.DBusException:
            pass


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("scale", "screenshot"):
        sys.exit("usage: mutter_dbus.py scale PERCENT | screenshot FILE")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    try:
        bus = dbus.SessionBus()
        if sys.argv[1] == "scale":
            set_scale(bus, float(sys.argv[2]))
        else:
            screenshot(bus, sys.argv[2])
    except dbus.DBusException as error:
        sys.exit(f"mutter_dbus.py: {error.get_dbus_message()}")


if __name__ == "__main__":
    main()
