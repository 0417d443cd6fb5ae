# SPDX-License-Identifier: MIT
# Prints the entries of the shown pop-up menu of the program named argv[1],
# as screen readers see them (AT-SPI): one line per entry, "x<TAB>y<TAB>name",
# x and y the middle of the entry on the screen. GTK menus draw no icons, so
# their entries are read by name. Prints nothing while no menu shows.
import sys

import pyatspi


def shown(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def popup_menus(accessible, depth=0):
    if depth > 4:
        return
    for child in accessible:
        if child is None:
            continue
        if child.getRoleName() == "menu" and shown(child) and child.parent.getRoleName() != "menu bar":
            yield child
        else:
            yield from popup_menus(child, depth + 1)


def main():
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != sys.argv[1]:
            continue
        for window in application:
            if window is None or window.getRoleName() == "frame":
                continue
            for menu in popup_menus(window):
                for entry in menu:
                    if entry.getRoleName().endswith("menu item") or entry.getRoleName() == "menu":
                        if shown(entry) and entry.name:
                            box = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                            print(f"{box.x + box.width // 2}\t{box.y + box.height // 2}\t{entry.name}")
                return


main()
