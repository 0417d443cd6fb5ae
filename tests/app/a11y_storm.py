# SPDX-License-Identifier: MIT
# Presses the main window's buttons through AT-SPI for argv[2] seconds, as a
# screen reader would: entries added, encodings started, messages closed, entries deleted.
import sys, time
import pyatspi

name, seconds = sys.argv[1], float(sys.argv[2])

def walk(acc, depth=0):
    if acc is None or depth > 8:
        return
    yield acc
    try:
        n = acc.childCount
    except Exception:
        return
    for i in range(min(n, 50)):
        try:
            yield from walk(acc.getChildAtIndex(i), depth + 1)
        except Exception:
            pass

def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == name:
            return a

end = time.monotonic() + seconds
presses = 0
names = []
rounds = 0
mains = ["問題の追加", "暗証化開始", "問題の削除"]
while time.monotonic() < end:
    rounds += 1
    pick = mains[rounds % 3]
    a = app()
    if a is None:
        time.sleep(0.05); continue
    try:
        nodes = list(walk(a))
    except Exception:
        continue
    for n in nodes:
        try:
            role = n.getRoleName()
            if role == "text" and n.getState().contains(pyatspi.STATE_EDITABLE):
                n.queryEditableText().setTextContents("q%d" % presses)
            elif role == "list item":
                n.parent.querySelection().selectChild(n.getIndexInParent())
        except Exception:
            pass
    for n in nodes:
        try:
            if n.getRoleName() == "push button" and n.getState().contains(pyatspi.STATE_ENABLED):
                if n.name in ("ファイルの抹殺", "読込", "ファイルの照合", "ファイルの復元"):
                    continue
                if n.name in mains and n.name != pick:
                    continue
                names.append(n.name)
                act = n.queryAction()
                act.doAction(0)
                presses += 1
        except Exception:
            pass
print(presses, sorted(set(names)))
