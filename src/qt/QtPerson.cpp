#include "qt/QtPerson.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include "core/Files.h"
#include "qt/FormWindow.h"

namespace pellucid {

namespace {
QString title() { return QStringLiteral("Pellucid"); }
QString fromPath(const std::filesystem::path& path) { return QString::fromStdString(utf8Of(path)); }

// A window shown without blocking is made anew when it opens again after a close, while a modal window that
// it owned may still be open: such a window owns none, or the modal one would go with it.
const char* const kMadeAnew = "pellucidMadeAnew";

// The window that owns a modal one opened now: the active window, unless that one may go first.
QWidget* lastingOwner() {
    QWidget* active = QApplication::activeWindow();
    return active && active->property(kMadeAnew).toBool() ? nullptr : active;
}

// The window that opened a modal one is active again when that one has closed, whatever the window manager
// does (or where there is none): it puts its focus back where its form says. It may have gone meanwhile.
void returnToOpener(const QPointer<QWidget>& opener) {
    if (opener && opener->isVisible()) opener->activateWindow();
}

// A message box that Escape answers only where closing it is an answer: Qt would take No for Escape. It shows
// no icon; what it does (asks, warns or informs) a screen reader says as its description.
class Box : public QMessageBox {
  public:
    Box(const QString& text, StandardButtons buttons, bool escapeAnswers, const QString& kind)
        : QMessageBox(QMessageBox::NoIcon, title(), text, buttons, lastingOwner()),
          escapeAnswers_(escapeAnswers) {
        setAccessibleDescription(kind);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!escapeAnswers_ && event->matches(QKeySequence::Cancel)) return;
        QMessageBox::keyPressEvent(event);
    }

  private:
    bool escapeAnswers_;
};

// A plain box under the program's title, over whichever window is active. Its caption holds only what the
// box gives: a close box where closing it is an answer (OK), none where the person must choose (Yes or No);
// never a minimize or maximize button. Escape closes it where the close box would.
QMessageBox::StandardButton ask(const std::string& text, QMessageBox::StandardButtons buttons, bool closeBox,
                                const QString& kind) {
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    const QPointer<QWidget> opener = QApplication::activeWindow();
    Box box(QString::fromStdString(text), buttons, closeBox, kind);
    box.setWindowFlags(flags);  // the box's constructor adds a close box of its own
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    returnToOpener(opener);
    return answer;
}

// The desktop's opener, started on its own: the program does not wait for it. The target is one argument,
// whatever blanks it holds.
bool startOpener(const QString& target) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}
}  // namespace

void QtPerson::showMessage(const std::string& text) {
    ask(text, QMessageBox::Ok, true, QStringLiteral("Warning"));
}

void QtPerson::showInformation(const std::string& text) {
    ask(text, QMessageBox::Ok, true, QStringLiteral("Information"));
}

bool QtPerson::askYesNo(const std::string& text) {
    return ask(text, QMessageBox::Yes | QMessageBox::No, false, QStringLiteral("Question")) ==
           QMessageBox::Yes;
}

// The request's filter is the dialog's one name filter, and its file name stands in the name box.
std::string QtPerson::chooseFileToOpen(const OpenFileRequest& request) {
    QString folder = QString::fromStdString(request.initialFolder);
    if (folder.isEmpty()) folder = QDir::homePath();
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.filter.empty()) dialog.setNameFilter(QString::fromStdString(request.filter));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
    return dialog.selectedFiles().front().toStdString();
}

void QtPerson::letEventsRun() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtPerson::setWaitPointer(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool QtDesktop::openFile(const std::filesystem::path& file) { return startOpener(fromPath(file)); }

bool QtDesktop::openFolder(const std::filesystem::path& folder) { return startOpener(fromPath(folder)); }

bool QtDesktop::openAddress(const std::string& address) {
    return startOpener(QString::fromStdString(address));
}

void QtProgramLife::endProgram() {
    QApplication::closeAllWindows();
    if (beforeExit_) beforeExit_();
    // At once: a command that is still running in a loop below this one must not go on.
    std::fflush(nullptr);
    std::_Exit(0);
}

void QtProgramLife::post(std::function<void()> task) {
    // A queued call to the application object runs on its thread, in whatever event loop runs there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

QtWindowService::QtWindowService() = default;
QtWindowService::~QtWindowService() = default;

void QtWindowService::showModal(Form& form) {
    showForm(form, Showing::Modal, [&form] {
        const QPointer<QWidget> opener = QApplication::activeWindow();
        {
            FormWindow window(form, lastingOwner());
            window.setWindowModality(Qt::ApplicationModal);
            window.showAndWait();
        }
        returnToOpener(opener);
    });
}

void QtWindowService::showModeless(Form& form) {
    showForm(form, Showing::Modeless, [this, &form] {
        // Qt blocks every other window while a modal one runs: a window shown from a modal dialog is modal
        // itself, so that it can be used and closed; from any other window it blocks nothing.
        const Qt::WindowModality modality =
            QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal;
        auto& window = modeless_[&form];
        if (window && window->isVisible()) {
            if (window->windowModality() != modality) {
                window->hide();  // Qt takes a new modality only at the next showing
                window->setWindowModality(modality);
                window->show();
            }
            window->bringToFront();
            return;
        }
        // Without a parent: the window outlives whichever window was active when it opened.
        window.reset();
        window = std::make_unique<FormWindow>(form);
        window->setProperty(kMadeAnew, true);
        window->setWindowModality(modality);
        window->show();
    });
}

}  // namespace pellucid
