#include "qt/Look.h"

#include <QApplication>
#include <QFont>

namespace pellucid {

void applyDesignLook(QApplication& app) {
    QFont font = QApplication::font();
    font.setPointSize(8);
    app.setFont(font);
}

}  // namespace pellucid
