/*
 * Starts the Qt program by handing the platform objects and a callback to runOnSystem. The
 * callback shows the main form, fills its list and runs the event loop.
 */
#include <QApplication>
#include <QIcon>

#include "mainwindow/RunOnSystem.h"
#include "qt/FormWindow.h"
#include "qt/Look.h"
#include "qt/QtPerson.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pellucid");
    QApplication::setWindowIcon(pellucid::programIcon());
    pellucid::applyDesignLook(app);

    pellucid::QtPerson person;
    pellucid::QtDesktop desktop;
    pellucid::QtWindowService windows;
    auto showMainWindow = [](pellucid::MainForm& form) {
        pellucid::FormWindow window(form);
        window.show();
        form.fillListAtStart();
        return QApplication::exec();
    };
    // With no value returned, the exit code is 0.
    return pellucid::runOnSystem<pellucid::QtProgramLife>(person, desktop, windows, showMainWindow)
        .value_or(0);
}
