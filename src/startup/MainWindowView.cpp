/*
 * Builds the main window's widgets and menus, passes their signals to the form, and places the
 * controls itself instead of through Qt layouts. Showing, resizing or a change of window state
 * leads to applyLayout, which measures the window in twips, asks mainWindowLayout for the
 * rectangles and converts them back to pixels. The frame counts as part of the measured size.
 */
#include "startup/MainWindowView.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "platform/GridView.h"
#include "startup/MainLayout.h"

namespace pellucid {

namespace {
// 15 twips make a pixel, rounded to the nearest for values of zero or more: 22 twips give 1 pixel,
// 23 give 2.
int px(int twips) { return (twips + 7) / 15; }
// Exact, so px(twips(n)) gives n back; the other way round, up to 7 twips are gained or lost.
int twips(int pixels) { return pixels * 15; }
// Width and height are rounded apart from the position, so a control keeps its pixel size when it
// only moves.
QRect toPixels(const TwipsRect& r) { return QRect(px(r.left), px(r.top), px(r.width), px(r.height)); }

// The frame a window manager adds around the designed client area (borders and caption), in twips; used
// only where no window manager reports a frame of its own.
constexpr int kDesignedFrameWidth = 120;
constexpr int kDesignedCaptionHeight = 390;
}  // namespace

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
        // With a pen 5 wide and a step of 8, 3 pixels stay free between bars; the last, 18 long,
        // stands at x 52 from y 23 to 41.
        const int x = 12 + i * 8;
        painter.drawLine(x, 32 - bars[i] / 2, x, 32 + bars[i] / 2);
    }
    return QIcon(pixmap);
}

// The form is held by reference and must outlive the window, since the button and menu handlers
// call into it.
MainWindowView::MainWindowView(MainForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    setObjectName("frmMain");
    setWindowTitle("Pellucid");
    setWindowIcon(pellucidIcon());

    auto* client = new QWidget(this);
    setCentralWidget(client);

    lblPendingMessages_ = new QLabel("Pending broadcast messages:", client);
    lblPendingMessages_->setObjectName("lblPendingMessages");
    gridMessages_ = new GridView(form_.gridMessages, client);
    gridMessages_->setObjectName("gridMessages");

    // Buttons get no place here, as applyLayout sets it. The "&" in a caption makes the next
    // letter its Alt shortcut.
    auto button = [client](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, client);
        b->setObjectName(name);
        return b;
    };
    cmdDeleteMessage_ = button("cmdDeleteMessage", "&Delete Message");
    cmdReviewRecipients_ = button("cmdReviewRecipients", "&Review Recipients");
    cmdAddNew_ = button("cmdAddNew", "&Add New Message");
    cmdListen_ = button("cmdListen", "&Listen to Message");
    cmdExit_ = button("cmdExit", "E&xit");
    // Listening, deleting, adding and reviewing come with their own windows.
    for (QPushButton* later : {cmdDeleteMessage_, cmdReviewRecipients_, cmdAddNew_, cmdListen_}) later->setEnabled(false);
    connect(cmdExit_, &QPushButton::clicked, this, [this] { form_.cmdExit_Click(); });

    QMenu* file = menuBar()->addMenu("File");
    file->setObjectName("mnuFile");
    QAction* refresh = file->addAction("Refresh", this, [this] { form_.mnuRefresh_Click(); });
    refresh->setObjectName("mnuRefresh");
    file->addSeparator()->setObjectName("seperator2");
    QAction* viewLogs = file->addAction("View logs directory", this, [this] { form_.mnuViewLogs_Click(); });
    viewLogs->setObjectName("mnuViewLogs");
    file->addSeparator()->setObjectName("seperator3");
    QAction* exit = file->addAction("Exit", this, [this] { form_.mnuExit_Click(); });
    exit->setObjectName("mnuExit");

    QMenu* help = menuBar()->addMenu("Help");
    help->setObjectName("mnuMainHelp");
    QAction* about = help->addAction("About");
    about->setObjectName("mnuAbout");
    help->addSeparator()->setObjectName("seperator");
    QAction* helpItem = help->addAction("Help");
    helpItem->setObjectName("mnuHelp");
    about->setEnabled(false);
    helpItem->setEnabled(false);

    // The designed client area is 9465 x 3465 twips.
    resize(px(9465), px(3465) + menuBar()->sizeHint().height());
    // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
    // asked for here.
    applyLayout();
}

QSize MainWindowView::frameExtraPixels() const {
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // Equal sizes mean that no frame is reported, and the designed one counts instead: 120 by 390
    // twips, which is 8 by 26 pixels.
    if (frame.size() != inner.size()) return frame.size() - inner.size();
    return QSize(px(kDesignedFrameWidth), px(kDesignedCaptionHeight));
}

QSize MainWindowView::outerSizeTwips() const {
    // At the designed width with the fallback frame, 631 + 8 = 639 pixels, or 9585 twips.
    const QSize outer = size() + frameExtraPixels();
    return QSize(twips(outer.width()), twips(outer.height()));
}

void MainWindowView::applyLayout() {
    const QSize extra = frameExtraPixels();
    // Qt's minimum leaves out the frame, so its share comes off: 480 - 8 = 472 pixels wide with
    // the fallback. It is set at each layout because the frame's size can change once the window
    // is shown.
    setMinimumSize(px(kMainMinimumWidth) - extra.width(), px(kMainMinimumHeight) - extra.height());
    // Measured after the minimum is set, because raising the minimum can itself enlarge the
    // window.
    const QSize outer = outerSizeTwips();
    const auto layout = mainWindowLayout(outer.width(), outer.height(), isMinimized());
    // While the window is minimized, the controls keep their last places.
    if (!layout) return;
    if (layout->outerWidth != outer.width() || layout->outerHeight != outer.height()) {
        resize(px(layout->outerWidth) - extra.width(), px(layout->outerHeight) - extra.height());
        return;  // the resize lays the window out again
    }
    // The label keeps its place but is never cut shorter than its text.
    QRect label = toPixels(layout->label);
    label.setHeight(std::max(label.height(), lblPendingMessages_->sizeHint().height()));
    lblPendingMessages_->setGeometry(label);
    gridMessages_->setGeometry(toPixels(layout->grid));
    cmdDeleteMessage_->setGeometry(toPixels(layout->deleteButton));
    cmdReviewRecipients_->setGeometry(toPixels(layout->reviewButton));
    cmdAddNew_->setGeometry(toPixels(layout->addButton));
    cmdListen_->setGeometry(toPixels(layout->listenButton));
    cmdExit_->setGeometry(toPixels(layout->exitButton));
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void MainWindowView::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Needed when the window comes back from being minimized, as no layout was made meanwhile.
    // Other changes, such as the title set in the constructor, can arrive before the child
    // pointers are set, so they must not reach applyLayout.
    if (event->type() == QEvent::WindowStateChange) applyLayout();
}

void MainWindowView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The constructor's layout may have counted the designed frame; a real one may be known by
    // now.
    applyLayout();
}

}  // namespace pellucid
