// SPDX-License-Identifier: MIT
#pragma once
// Finding and working the controls of a window the way the window tests do:
// by the object names the layout gives them.

#include "ui/run/command_gate.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace anshou::testing {

// The control of that name under window; a missing one ends the run at once,
// since every later step of the test would act on nothing.
template <typename T>
T* control(QWidget* window, const char* name) {
    auto* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

// Runs go on after the click that starts them; this waits, turning the event
// loop, until the command under way (its run and the steps after it) has
// ended. The limit is generous: a loaded machine is slow, not wrong.
inline void waitForCommand() {
    if (!commandUnderWay()) return;  // a command that ran inside the click
    if (!QTest::qWaitFor([] { return !commandUnderWay(); }, 300000)) qFatal("a command never ended");
}

// A mouse click on the named button, as the user makes it, and the command
// it starts followed to its end.
inline void click(QWidget* window, const char* name) {
    QTest::mouseClick(control<QPushButton>(window, name), Qt::LeftButton);
    waitForCommand();
}

// The click alone, for a click made while a run is under way.
inline void press(QWidget* window, const char* name) {
    QTest::mouseClick(control<QPushButton>(window, name), Qt::LeftButton);
}

// Shows the window and waits until it has the focus, so that focus and
// keyboard steps reach it.
inline void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Delivers a close request as the window manager does (a spontaneous event);
// true when the window accepted it.
inline bool closeAsWindowManager(QWidget* window) {
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    // notify() keeps the event spontaneous, unlike sendEvent().
    QApplication::instance()->notify(window, &request);
    return request.isAccepted();
}

}  // namespace anshou::testing
