/*
 * Paints a 64-pixel icon in memory and sets it on the main window, which takes the rest of its
 * behaviour from FormWindow.
 */
#include "qt/MainWindowView.h"

#include <QPainter>

namespace pellucid {

QIcon pellucidIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x6f, 0xb2));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 60, 60, 12, 12);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    const int bars[] = {14, 30, 44, 24, 36, 18};
    for (int i = 0; i < 6; ++i) {
        // Bars stand 8 pixels apart and centre on y 32: the third, 44 long, runs at x 28 from y 10
        // to 54.
        const int x = 12 + i * 8;
        painter.drawLine(x, 32 - bars[i] / 2, x, 32 + bars[i] / 2);
    }
    return QIcon(pixmap);
}

MainWindowView::MainWindowView(MainForm& form, QWidget* parent) : FormWindow(form, parent) {
    setWindowIcon(pellucidIcon());
}

}  // namespace pellucid
