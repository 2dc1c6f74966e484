/*
 * Starts the Qt program: it builds the platform services, gathers them into one Program, loads the
 * main form on it and then shows the form in a window. The event loop runs last, and its result is
 * the exit code.
 */
#include <QApplication>

#include "core/DateTime.h"
#include "core/Regional.h"
#include "platform/Look.h"
#include "platform/QtPerson.h"
#include "startup/MainForm.h"
#include "startup/MainWindowView.h"
#include "startup/Program.h"
#include "startup/RegistryAPI.h"
#include "startup/WorkStationInfo.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pellucid");
    QApplication::setWindowIcon(pellucid::pellucidIcon());
    pellucid::applyDesignLook(app);

    pellucid::QtPerson person;
    pellucid::QtDesktop desktop;
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    const auto registry = pellucid::makeSystemRegistry();
    const auto workstation = pellucid::makeSystemWorkstationService();
    pellucid::Program program(pellucid::Platform{person, desktop, clock, regional, *registry, *workstation,
                                                 pellucid::currentProgramFile()});

    pellucid::MainForm form(program);
    // A form that reports false here ends the program with code 0 before a window exists.
    if (!form.Form_Load()) return 0;
    pellucid::MainWindowView window(form);
    window.show();
    return QApplication::exec();
}
