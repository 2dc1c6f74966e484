#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "qt/FormWindow.h"

// Finding and driving the program's real Qt windows from a test, while a modal window runs its own loop.
namespace pellucid::testing {

// The visible top-level window of a form, if any.
inline FormWindow* shownWindowOf(const std::string& formName) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<FormWindow*>(widget);
            window && window->isVisible() && window->form().name() == formName)
            return window;
    return nullptr;
}

// Runs `act` once the form's window is on the screen, from the event loop of whichever modal window runs
// then; gives up after a few seconds.
inline void whenShown(const std::string& formName, std::function<void(FormWindow&)> act,
                      int triesLeft = 500) {
    QTimer::singleShot(10, [=] {
        if (FormWindow* window = shownWindowOf(formName)) return act(*window);
        if (triesLeft > 0) return whenShown(formName, act, triesLeft - 1);
        ADD_FAILURE() << formName << " was never shown";
        QApplication::closeAllWindows();
    });
}

template <class T>
T* child(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Saves what the window looks like when PELLUCID_SCREENSHOTS names a folder.
inline void screenshot(QWidget& window, const char* name) {
    const QByteArray folder = qgetenv("PELLUCID_SCREENSHOTS");
    if (!folder.isEmpty()) window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

}  // namespace pellucid::testing
