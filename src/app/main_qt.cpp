#include <QApplication>
#include <QIcon>

#include <memory>

#include "core/DateTime.h"
#include "core/Regional.h"
#include "mainwindow/MainForm.h"
#include "platform/RegistryAPI.h"
#include "platform/WorkStationInfo.h"
#include "program/Program.h"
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
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    const auto registry = pellucid::makeSystemRegistry();
    const auto workstation = pellucid::makeSystemWorkstationService();
    pellucid::Program* running = nullptr;
    pellucid::QtProgramLife life([&running] {
        if (running) running->gLogFile.close();
    });
    pellucid::Program program(pellucid::Platform{person, desktop, life, windows, clock, regional, *registry,
                                                 *workstation, pellucid::currentProgramFile()});
    running = &program;

    pellucid::MainForm form(program);
    // The window shows, and paints, while its list is first filled.
    std::unique_ptr<pellucid::FormWindow> window;
    if (!form.startUp([&] {
            window = std::make_unique<pellucid::FormWindow>(form);
            window->show();
        }))
        return 0;
    return QApplication::exec();
}
