#!/usr/bin/python3
"""A stand-in for the assistant's window: a GTK3 window with a "Voice input" check box, a
focused "Message box" entry and a "Start dictation" button that reports when pressed.

    fake_assistant.py [--windows N] [--quit-after SECONDS]

Prints "fake assistant up ACCESSIBILITY_ENABLED=<value>" once its windows are shown, and
"CLICKED: Start dictation" for each press. Further windows (--windows) hold a label only.
"""
import argparse
import os

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows", type=int, default=1)
    parser.add_argument("--quit-after", type=int, default=0)
    args = parser.parse_args()

    win = Gtk.Window(title="Fake Assistant")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
    check = Gtk.CheckButton(label="Voice input")
    entry = Gtk.Entry()
    entry.get_accessible().set_name("Message box")
    button = Gtk.Button(label="Start dictation")
    button.get_accessible().set_description("Dictate")
    button.connect("clicked", lambda _b: print("CLICKED: Start dictation", flush=True))
    for widget in (check, entry, button):
        box.pack_start(widget, False, False, 0)
    win.add(box)
    win.set_default_size(300, 120)
    win.connect("destroy", Gtk.main_quit)
    win.show_all()
    entry.grab_focus()

    for number in range(2, args.windows + 1):
        extra = Gtk.Window(title=f"Fake Assistant {number}")
        extra.add(Gtk.Label(label=f"Window {number}"))
        extra.set_default_size(200, 80)
        extra.show_all()

    enabled = os.environ.get("ACCESSIBILITY_ENABLED", "")
    print(f"fake assistant up ACCESSIBILITY_ENABLED={enabled}", flush=True)
    if args.quit_after:
        GLib.timeout_add_seconds(args.quit_after, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main()
