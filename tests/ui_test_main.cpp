#include <QApplication>
#include <QIcon>
#include <QLocale>

#include <gtest/gtest.h>

#include "qt/Look.h"

// Window tests need a QApplication, set up as the program's main sets it up; they run on the offscreen
// platform with a fixed locale.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(pellucid::programIcon());
    pellucid::applyDesignLook(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
