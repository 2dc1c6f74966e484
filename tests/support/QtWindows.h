#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include "qt/FormWindow.h"

// Finding and driving the program's real Qt windows from a test, while a modal window runs its own loop.
namespace pellucid::testing {

// The visible top-level window of a form, if any.
inline FormWindow* shownWindowOf(const Form& form) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<FormWindow*>(widget);
            window && window->isVisible() && &window->form() == &form)
            return window;
    return nullptr;
}

// The visible top-level window of the form of that name, for a form that the program makes while it runs.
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

// Runs `act` on the first top-level widget of type T (a message box, the file dialog) once one is shown.
template <class T>
void whenTopLevelShown(std::function<void(T&)> act, int triesLeft = 500) {
    QTimer::singleShot(10, [=] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return act(*found);
        if (triesLeft > 0) return whenTopLevelShown<T>(act, triesLeft - 1);
        ADD_FAILURE() << T::staticMetaObject.className() << " was never shown";
    });
}

// A widget found by its object name (a control's name), for tests about what it shows.
template <class T>
T* child(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The widget that shows a control of the window's form.
template <class T>
T* widgetOf(const FormWindow& window, const Control& control) {
    T* widget = qobject_cast<T*>(window.widgetOf(control));
    EXPECT_NE(widget, nullptr) << control.name();
    return widget;
}

// Saves what the window looks like when PELLUCID_SCREENSHOTS names a folder.
inline void screenshot(QWidget& window, const char* name) {
    const QByteArray folder = qgetenv("PELLUCID_SCREENSHOTS");
    if (!folder.isEmpty()) window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

}  // namespace pellucid::testing

// Qt's values as a failing check prints them.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(", ").toStdString() << '}';
}
inline void PrintTo(const QColor& colour, std::ostream* out) {
    *out << colour.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << '(' << point.x() << ", " << point.y() << ')';
}
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << 'x' << size.height(); }
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}
