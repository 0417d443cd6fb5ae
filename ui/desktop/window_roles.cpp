// SPDX-License-Identifier: MIT
#include "ui/desktop/window_roles.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace anshou {

namespace {

// Qt asks with the class names from the most derived one up, so a window
// class of ours is met before QWidget.
QAccessibleInterface* windowInterface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow()) return nullptr;
    if (className == QLatin1String("anshou::MainWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("anshou::ChildWindow"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

}  // namespace

void registerWindowRoles() {
    static const bool registered = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)registered;
}

}  // namespace anshou
