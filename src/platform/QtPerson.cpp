#include "platform/QtPerson.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

#include "core/Files.h"
#include "core/WindowsShell.h"

namespace pellucid {

namespace {
QString title() { return QStringLiteral("Pellucid"); }
QString fromPath(const std::filesystem::path& path) { return QString::fromStdString(utf8Of(path)); }
}  // namespace

namespace {
// A plain box under the program's title, over whichever window is active.
QMessageBox::StandardButton ask(const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, title(), QString::fromStdString(text), buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

void QtPerson::showMessage(const std::string& text) { ask(text, QMessageBox::Ok); }

bool QtPerson::askYesNo(const std::string& text) {
    return ask(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPerson::letEventsRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void QtPerson::setWaitPointer(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

#ifdef _WIN32
void QtDesktop::openFile(const std::filesystem::path& file) { shellOpen(file); }

bool QtDesktop::openFolder(const std::filesystem::path& folder) { return openInExplorer(folder); }
#else
namespace {
// The desktop's opener, started on its own: the program does not wait for it. The path is one argument,
// whatever blanks it holds.
bool startOpener(const std::filesystem::path& target) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {fromPath(target)});
}
}  // namespace

void QtDesktop::openFile(const std::filesystem::path& file) { startOpener(file); }

bool QtDesktop::openFolder(const std::filesystem::path& folder) { return startOpener(folder); }
#endif

void QtDesktop::endProgram() {
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

}  // namespace pellucid
