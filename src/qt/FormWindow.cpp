#include "qt/FormWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QUrl>

#include "qt/GridView.h"

namespace pellucid {

namespace {
int px(int twips) { return pixelsFromTwips(twips); }
QRect toPixels(const TwipsRect& r) { return QRect(px(r.left), px(r.top), px(r.width), px(r.height)); }
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The frame a window manager adds around the client area (borders and caption), in twips; used only where
// no window manager reports a frame of its own.
constexpr int kDesignedFrameWidth = 120;
constexpr int kDesignedCaptionHeight = 390;

QDate toQDate(const DateTime& d) { return QDate(d.year, d.month, d.day); }

// A page control shows its address, or its caption while it has none. A local page that is not there gets a
// page saying so, as a web browser shows one.
void showPage(QTextBrowser* page, const Control& c) {
    const QString address = qs(c.text);
    if (address.isEmpty()) {
        if (page->toPlainText() != qs(c.caption)) page->setPlainText(qs(c.caption));
    } else if (page->property("address").toString() != address) {
        const QUrl url(address);
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            page->setHtml(QStringLiteral("<h2>Page not found</h2><p>The page %1 could not be found.</p>")
                              .arg(address.toHtmlEscaped()));
        else
            page->setSource(url);
    }
    page->setProperty("address", address);
}
}  // namespace

FormWindow::FormWindow(Form& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    setObjectName(qs(form_.name()));
    setAttribute(Qt::WA_DeleteOnClose, false);
    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);
    if (!form_.menus.empty()) {
        for (const MenuItem& menu : form_.menus) {
            QMenu* qmenu = menuBar()->addMenu(qs(menu.caption));
            qmenu->setObjectName(qs(menu.name));
            actions_[menu.name] = qmenu->menuAction();
            createMenus(qmenu, menu.items);
        }
    }
    createControls();
    const int menuHeight = form_.menus.empty() ? 0 : menuBar()->sizeHint().height();
    const QSize client(px(form_.clientSize.width), px(form_.clientSize.height) + menuHeight);
    if (form_.style == WindowStyle::FixedDialog) {
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (form_.hasCloseBox) flags |= Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
        setFixedSize(client);
    } else {
        resize(client);
    }
    if (form_.screenPosition) move(px(form_.screenPosition->left), px(form_.screenPosition->top));
    form_.attach(this);
    formChanged();
}

FormWindow::~FormWindow() {
    if (!formGone_ && form_.view() == this) form_.attach(nullptr);
}

void FormWindow::createMenus(QMenu* into, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.isSeparator()) {
            into->addSeparator()->setObjectName(qs(item.name));
            continue;
        }
        if (!item.items.empty()) {
            QMenu* sub = into->addMenu(qs(item.caption));
            sub->setObjectName(qs(item.name));
            actions_[item.name] = sub->menuAction();
            createMenus(sub, item.items);
            continue;
        }
        const std::string name = item.name;
        QAction* action = into->addAction(qs(item.caption), this, [this, name] { form_.click(name); });
        action->setObjectName(qs(name));
        actions_[name] = action;
    }
}

QWidget* FormWindow::containerOf(const Control& control) const {
    if (control.parent.empty()) return client_;
    const auto found = widgets_.find(control.parent);
    return found == widgets_.end() ? client_ : found->second;
}

void FormWindow::createControls() {
    // Frames first, so that the controls inside them find their container.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Control& c : form_.controls) {
            if ((c.kind == ControlKind::Frame) != (pass == 0)) continue;
            QWidget* parent = containerOf(c);
            const std::string name = c.name;
            QWidget* widget = nullptr;
            switch (c.kind) {
                case ControlKind::Label:
                    widget = new QLabel(parent);
                    break;
                case ControlKind::Frame:
                    widget = new QGroupBox(parent);
                    break;
                case ControlKind::Button: {
                    auto* button = new QPushButton(parent);
                    button->setAutoDefault(false);
                    connect(button, &QPushButton::clicked, this, [this, name] { form_.click(name); });
                    widget = button;
                    break;
                }
                case ControlKind::CheckBox: {
                    auto* box = new QCheckBox(parent);
                    connect(box, &QCheckBox::clicked, this,
                            [this, name](bool checked) { form_.setValue(name, checked ? 1 : 0); });
                    widget = box;
                    break;
                }
                case ControlKind::OptionButton: {
                    auto* option = new QRadioButton(parent);
                    option->setAutoExclusive(false);  // the form decides which option is chosen
                    connect(option, &QRadioButton::clicked, this, [this, name] { form_.setValue(name, 1); });
                    widget = option;
                    break;
                }
                case ControlKind::TextBox: {
                    auto* edit = new QLineEdit(parent);
                    connect(edit, &QLineEdit::textEdited, this,
                            [this, name](const QString& text) { form_.editText(name, text.toStdString()); });
                    connect(edit, &QLineEdit::returnPressed, this, [this, name] { form_.click(name); });
                    widget = edit;
                    break;
                }
                case ControlKind::DatePicker: {
                    auto* edit = new QDateEdit(parent);
                    edit->setCalendarPopup(true);
                    // The regional short date with the whole year, in digits (as the program writes dates
                    // without regional settings when there are none): it fits the picker's designed width.
                    QString format = QLocale().language() == QLocale::C
                                         ? QStringLiteral("yyyy-MM-dd")
                                         : QLocale().dateFormat(QLocale::ShortFormat);
                    if (!format.contains("yyyy")) format.replace("yy", "yyyy");
                    edit->setDisplayFormat(format);
                    connect(edit, &QDateEdit::dateChanged, this, [this, name](const QDate& date) {
                        if (syncing_) return;
                        DateTime value = form_.control(name).date;  // the time of day stays
                        value.year = date.year();
                        value.month = date.month();
                        value.day = date.day();
                        form_.pickDate(name, value);
                    });
                    widget = edit;
                    break;
                }
                case ControlKind::Grid: {
                    auto* grid = new GridView(*c.grid, parent);
                    grid->setRowMover([this, name](long row) { form_.moveGridRow(name, row); });
                    connect(grid, &GridView::rowActivated, this, [this, name] { form_.activateRow(name); });
                    widget = grid;
                    break;
                }
                case ControlKind::Link: {
                    auto* link = new QLabel(parent);
                    link->setTextFormat(Qt::RichText);
                    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
                    connect(link, &QLabel::linkActivated, this, [this, name] { form_.click(name); });
                    widget = link;
                    break;
                }
                case ControlKind::Page: {
                    auto* page = new QTextBrowser(parent);
                    page->setOpenExternalLinks(true);
                    widget = page;
                    break;
                }
            }
            widget->setObjectName(qs(name));
            widgets_[name] = widget;
        }
    }
}

QWidget* FormWindow::widgetOf(const std::string& controlName) const {
    const auto found = widgets_.find(controlName);
    return found == widgets_.end() ? nullptr : found->second;
}

void FormWindow::formChanged() {
    syncing_ = true;
    setWindowTitle(qs(form_.caption));
    for (const Control& c : form_.controls) {
        QWidget* widget = widgetOf(c.name);
        if (!widget) continue;
        switch (c.kind) {
            case ControlKind::Label: {
                auto* label = static_cast<QLabel*>(widget);
                label->setText(qs(c.caption));
                QFont font = label->font();
                font.setBold(c.bold);
                label->setFont(font);
                break;
            }
            case ControlKind::Frame:
                static_cast<QGroupBox*>(widget)->setTitle(qs(c.caption));
                break;
            case ControlKind::Button: {
                auto* button = static_cast<QPushButton*>(widget);
                button->setText(qs(c.caption));
                button->setDefault(c.isDefault);
                break;
            }
            case ControlKind::CheckBox: {
                auto* box = static_cast<QCheckBox*>(widget);
                box->setText(qs(c.caption));
                box->setChecked(c.value != 0);
                break;
            }
            case ControlKind::OptionButton: {
                auto* option = static_cast<QRadioButton*>(widget);
                option->setText(qs(c.caption));
                option->setChecked(c.value != 0);
                break;
            }
            case ControlKind::TextBox: {
                auto* edit = static_cast<QLineEdit*>(widget);
                if (edit->text() != qs(c.text)) edit->setText(qs(c.text));
                edit->setReadOnly(c.readOnly);
                break;
            }
            case ControlKind::DatePicker: {
                auto* edit = static_cast<QDateEdit*>(widget);
                edit->setMinimumDate(toQDate(c.minDate));
                edit->setDate(toQDate(c.date));
                break;
            }
            case ControlKind::Grid:
                break;  // the grid tells its view itself
            case ControlKind::Link:
                static_cast<QLabel*>(widget)->setText("<a href=\"#\">" + qs(c.caption).toHtmlEscaped() +
                                                      "</a>");
                break;
            case ControlKind::Page:
                showPage(static_cast<QTextBrowser*>(widget), c);
                break;
        }
        widget->setEnabled(c.enabled);
        widget->setVisible(c.visible);
    }
    for (const auto& [name, action] : actions_) {
        const MenuItem& item = form_.menuItem(name);
        action->setEnabled(item.enabled);
        if (!item.isSeparator()) action->setText(qs(item.caption));
    }
    placeControls();
    syncing_ = false;
}

void FormWindow::placeControls() {
    for (const Control& c : form_.controls) {
        QWidget* widget = widgetOf(c.name);
        if (!widget) continue;
        QRect rect = toPixels(c.rect);
        // A label keeps its place but is never cut shorter or narrower than its text (faces here run wider).
        if (c.kind == ControlKind::Label) rect.setSize(rect.size().expandedTo(widget->sizeHint()));
        widget->setGeometry(rect);
    }
}

QSize FormWindow::frameExtraPixels() const {
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    if (frame.size() != inner.size()) return frame.size() - inner.size();
    return QSize(px(kDesignedFrameWidth), px(kDesignedCaptionHeight));
}

TwipsSize FormWindow::outerSizeTwips() const {
    const QSize outer = size() + frameExtraPixels();
    return {twipsFromPixels(outer.width()), twipsFromPixels(outer.height())};
}

void FormWindow::applyLayout() {
    if (laying_ || formGone_) return;
    laying_ = true;
    const QSize extra = frameExtraPixels();
    if (form_.minimumOuterSize)
        setMinimumSize(px(form_.minimumOuterSize->width) - extra.width(),
                       px(form_.minimumOuterSize->height) - extra.height());
    form_.resize(outerSizeTwips(), isMinimized());
    if (form_.outerSizeRequest) {
        // Compared in pixels: a size in twips that is no whole number of pixels is as near as the window
        // gets.
        const QSize wanted(px(form_.outerSizeRequest->width) - extra.width(),
                           px(form_.outerSizeRequest->height) - extra.height());
        if (wanted != size()) resize(wanted);
    }
    laying_ = false;
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void FormWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) applyLayout();
}

void FormWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    applyLayout();
}

void FormWindow::closeEvent(QCloseEvent* event) {
    if (closing_ || formGone_) {
        event->accept();
        return;
    }
    // The form decides: it unloads or hides itself through closeWindow, or stays. Qt ignores a close() made
    // while this close runs, so closeWindow only notes the form's answer here.
    inCloseEvent_ = true;
    formClosed_ = false;
    form_.closeBox();
    inCloseEvent_ = false;
    if (formClosed_)
        event->accept();
    else
        event->ignore();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    // Enter that no control took presses the window's default button, as in a dialog.
    if (!formGone_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        for (const Control& c : form_.controls) {
            if (c.kind != ControlKind::Button || !c.isDefault || !c.enabled || !c.visible) continue;
            const std::string name = c.name;
            form_.click(name);
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void FormWindow::closeWindow() {
    if (inCloseEvent_) {
        formClosed_ = true;
        if (modalLoop_) modalLoop_->quit();
        return;
    }
    closing_ = true;
    close();
    closing_ = false;
    if (modalLoop_) modalLoop_->quit();
}

void FormWindow::showAndWait() {
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    if (isVisible()) loop.exec();
    modalLoop_ = nullptr;
}

void FormWindow::popupMenu(const std::string& controlName, const std::vector<MenuItem>& items) {
    QMenu menu(this);
    for (const MenuItem& item : items) {
        if (item.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(qs(item.caption));
        action->setObjectName(qs(item.name));
        action->setData(qs(item.name));
        action->setEnabled(item.enabled);
    }
    QWidget* anchor = widgetOf(controlName);
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    if (QAction* chosen = menu.exec(at)) form_.click(chosen->data().toString().toStdString());
}

void FormWindow::bringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

}  // namespace pellucid
