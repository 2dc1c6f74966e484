#include "platform/QtPerson.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "core/Files.h"

namespace pellucid {

namespace {
QString title() { return QStringLiteral("Pellucid"); }
QString fromPath(const std::filesystem::path& path) { return QString::fromStdString(utf8Of(path)); }
}  // namespace

void QtPerson::showMessage(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), title(), QString::fromStdString(text), QMessageBox::Ok);
}

bool QtPerson::askYesNo(const std::string& text) {
    return QMessageBox::question(QApplication::activeWindow(), title(), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPerson::letEventsRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void QtPerson::setWaitPointer(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtDesktop::openFile(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fromPath(file)));
}

bool QtDesktop::openFolder(const std::filesystem::path& folder) {
    // One argument, whatever blanks the path holds.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fromPath(folder)));
}

void QtDesktop::endProgram() {
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

}  // namespace pellucid
