/*
 * Changes only the point size of the application's font, keeping its family, and loads the window
 * icon from the program's resources.
 */
#include "qt/Look.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

namespace pellucid {

void applyDesignLook(QApplication& app) {
    QFont font = QApplication::font();
    font.setPointSize(8);
    app.setFont(font);
}

QIcon programIcon() { return QIcon(QStringLiteral(":/Pellucid.ico")); }

}  // namespace pellucid
