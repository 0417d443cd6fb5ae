# SPDX-License-Identifier: MIT
# Drives the program whose process is argv[1] through AT-SPI for argv[2]
# seconds, as a screen reader would: entries added, encodings started, the
# 復元 and 照合 windows and the file dialogs opened, their lists and trees
# walked and selected, names typed, their buttons pressed, messages closed;
# now and then a window other than the main one is closed by its close box.
# The file dialogs are given the names of files in the folder argv[3].
# Prints what it did, one count a kind.
import ctypes
import os
import random
import sys
import time

import pyatspi

pid, seconds, folder = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
MAIN_TITLE = "暗証問題"
MAIN_ROTATION = ["問題の追加", "暗証化開始", "問題の削除"]
# Windows and dialogs they open; the obliteration is left out, since it
# would zero the files the other commands work on.
OPENERS = ["ファイルの復元", "ファイルの照合", "読込", "問題ファイル読込"]
NEVER = {"ファイルの抹殺"}


class CloseBox:
    """Closes top-level windows as a window manager's close box does:
    WM_DELETE_WINDOW, which Qt takes as the user closing the window."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

    # A window may go between the listing and the question about it; Xlib's
    # own handler would end the storm on that error.
    ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self):
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.ignore_errors = self.ErrorHandler(lambda display, error: 0)
        x.XSetErrorHandler(self.ignore_errors)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = x.XDefaultRootWindow(self.display)
        self.name_atom = x.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        self.protocols = x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.delete = x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)

    def title(self, window):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, window, self.name_atom, 0, 256, 0, 0, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data.value:
            return ""
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        self.x.XFree(data)
        return text

    def windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found

    def close_one_other_than(self, keep):
        # The main window's caption grows while it runs.
        titled = [w for w in self.windows() if self.title(w) and not self.title(w).startswith(keep)]
        if not titled:
            return False
        event = self.ClientMessage(type=33, send_event=1, display=self.display, window=random.choice(titled),
                                   message_type=self.protocols, format=32)
        event.data[0] = self.delete
        self.x.XSendEvent(self.display, event.window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.display)
        return True


def walk(acc, depth=0):
    if acc is None or depth > 14:
        return
    yield acc
    try:
        n = acc.childCount
    except Exception:
        return
    for i in range(min(n, 60)):
        try:
            yield from walk(acc.getChildAtIndex(i), depth + 1)
        except Exception:
            pass


def find_app():
    for a in pyatspi.Registry.getDesktop(0):
        try:
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:
            pass


def typed_name():
    files = sorted(os.listdir(folder))
    return os.path.join(folder, random.choice(files + ["missing.mon"]))


def in_file_dialog(window):
    return window.name == "ﾌｧｲﾙを選択"


counts = {"presses": 0, "file dialogs": 0, "cells": 0, "closes": 0}
close_box = CloseBox()
end = time.monotonic() + seconds
rounds = 0
while time.monotonic() < end:
    rounds += 1
    app = find_app()
    if app is None:
        time.sleep(0.05)
        continue
    try:
        windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
    except Exception:
        continue
    pick = MAIN_ROTATION[rounds % 3]
    for window in windows:
        try:
            nodes = list(walk(window))
            title = window.name
        except Exception:
            continue
        if in_file_dialog(window):
            counts["file dialogs"] += 1
        buttons = []
        for n in nodes:
            try:
                role = n.getRoleName()
                if role == "text" and n.getState().contains(pyatspi.STATE_EDITABLE):
                    text = typed_name() if in_file_dialog(window) else "q%d" % counts["presses"]
                    n.queryEditableText().setTextContents(text)
                elif role in ("list item", "table cell", "tree item"):
                    counts["cells"] += 1
                    if random.random() < 0.3:
                        n.parent.querySelection().selectChild(n.getIndexInParent())
                elif role == "push button" and n.getState().contains(pyatspi.STATE_ENABLED):
                    buttons.append(n)
            except Exception:
                pass
        random.shuffle(buttons)
        for n in buttons[:3]:
            try:
                label = n.name
                if label in NEVER:
                    continue
                if title.startswith(MAIN_TITLE) and label in MAIN_ROTATION and label != pick:
                    continue
                if label in OPENERS and random.random() < 0.5:
                    continue
                n.queryAction().doAction(0)
                counts["presses"] += 1
            except Exception:
                pass
    if random.random() < 0.1 and close_box.close_one_other_than(MAIN_TITLE):
        counts["closes"] += 1
    time.sleep(0.02)
print(" ".join("%s %d" % kv for kv in counts.items()))
# A storm that never reached the program (no bridge, another platform) proves nothing.
sys.exit(0 if counts["presses"] else 1)
