#include "qt/FormWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDateEdit>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "forms/Accessible.h"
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

// The property that marks a label showing a form's link.
const char* const kLinkProperty = "pellucidLink";

// A link of a form, as a screen reader sees it: a link with the link's caption as its name, that the
// reader's press action follows as Enter or a click does.
class LinkAccessible : public QAccessibleWidget {
  public:
    explicit LinkAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QTextDocument document;
            document.setHtml(static_cast<QLabel*>(widget())->text());
            return document.toPlainText();
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled())
            emit static_cast<QLabel*>(widget())->linkActivated(QStringLiteral("#"));
    }
};

QAccessibleInterface* linkAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QLabel") || !object || !object->property(kLinkProperty).toBool())
        return nullptr;
    return new LinkAccessible(static_cast<QLabel*>(object));
}
}  // namespace

QString qtDateFormat(const std::string& picture) {
    const QString text = qs(picture);
    QString format;
    for (qsizetype i = 0; i < text.size();) {
        bool part = false;
        for (const QLatin1String letters :
             {QLatin1String("yyyy"), QLatin1String("MM"), QLatin1String("dd")}) {
            if (QStringView(text).mid(i).startsWith(letters)) {
                format += letters;
                i += letters.size();
                part = true;
                break;
            }
        }
        if (part) continue;
        const QChar c = text[i++];
        if (c == u'\'')
            format += QStringLiteral("''");
        else if (c.isLetter())
            format += u'\'' + QString(c) + u'\'';
        else
            format += c;
    }
    return format;
}

FormWindow::FormWindow(Form& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    setObjectName(qs(form_.name()));
    setAttribute(Qt::WA_DeleteOnClose, false);
    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);
    for (MenuItem* menu : form_.menus) {
        QMenu* qmenu = menuBar()->addMenu(qs(menu->caption));
        qmenu->setObjectName(qs(menu->name()));
        actions_[menu] = qmenu->menuAction();
        createMenus(qmenu, menu->items);
    }
    static const bool linksReadAsLinks = [] {
        QAccessible::installFactory(linkAccessible);
        return true;
    }();
    (void)linksReadAsLinks;
    createControls();
    nameControls();
    applyBackground();
    const int menuHeight = form_.menus.empty() ? 0 : menuBar()->sizeHint().height();
    const QSize client(px(form_.clientSize.width), px(form_.clientSize.height) + menuHeight);
    if (form_.style == WindowStyle::FixedDialog) {
        // Only the buttons the form gives: a caption, and a close box where it has one; no minimize or
        // maximize button, whatever the window manager would add by itself.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (form_.hasCloseBox) flags |= Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
        setFixedSize(client);
    } else {
        resize(client);
    }
    if (form_.screenPosition) move(px(form_.screenPosition->left), px(form_.screenPosition->top));
    // The form hears where the focus goes; keys that move it are the form's to decide.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (Control* control = now && now->window() == this ? controlOf(now) : nullptr)
            forward([&] { form_.focusMoved(control); });
    });
    for (const auto& [control, widget] : widgets_) {
        widget->installEventFilter(this);
        for (QWidget* inner : widget->findChildren<QWidget*>()) inner->installEventFilter(this);
    }
    form_.attach(this);
    formChanged();
}

FormWindow::~FormWindow() {
    if (!formGone_ && form_.view() == this) form_.attach(nullptr);
}

void FormWindow::createMenus(QMenu* into, const std::vector<MenuItem*>& items) {
    for (MenuItem* item : items) {
        if (item->isSeparator()) {
            QAction* separator = into->addSeparator();
            separator->setObjectName(qs(item->name()));
            actions_[item] = separator;
            continue;
        }
        if (!item->items.empty()) {
            QMenu* sub = into->addMenu(qs(item->caption));
            sub->setObjectName(qs(item->name()));
            actions_[item] = sub->menuAction();
            createMenus(sub, item->items);
            continue;
        }
        QAction* action =
            into->addAction(qs(item->caption), this, [this, item] { forward([item] { item->click(); }); });
        action->setObjectName(qs(item->name()));
        actions_[item] = action;
    }
}

// A form on the system's window colour shows it behind its controls and labels, and the text colour that
// goes with it: the palette's Base and Text, which a style gives to the background of text and documents
// (Window is the colour of dialogs and buttons).
void FormWindow::applyBackground() {
    if (form_.background != Background::Window) return;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Text));
    setPalette(colours);
    client_->setAutoFillBackground(true);
}

QWidget* FormWindow::containerOf(const Control& control) const {
    if (!control.frame()) return client_;
    const auto found = widgets_.find(control.frame());
    return found == widgets_.end() ? client_ : found->second;
}

void FormWindow::createControls() {
    // Frames first, so that the controls inside them find their container.
    for (int pass = 0; pass < 2; ++pass) {
        for (Control* c : form_.controls()) {
            if ((c->kind() == ControlKind::Frame) != (pass == 0)) continue;
            QWidget* widget = createWidget(*c, containerOf(*c));
            widget->setObjectName(qs(c->name()));
            widgets_[c] = widget;
            controls_[widget] = c;
        }
    }
}

// An input named by a label that the window shows has that label as its buddy.
void FormWindow::nameControls() {
    for (Control* c : form_.controls())
        if (c->label && c->label->kind() == ControlKind::Label)
            if (auto* label = qobject_cast<QLabel*>(widgetOf(*c->label)))
                if (QWidget* widget = widgetOf(*c)) label->setBuddy(widget);
}

// Each control is named as the form names it: an input by the label or frame that the window shows for it, a
// list or page by its own name; a control with a caption has that as its name already.
void FormWindow::showName(const Control& c, QWidget* widget) {
    if (!c.label && c.accessibleName.empty()) return;
    const QString name = QString::fromStdString(accessibleNameOf(c));
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

QWidget* FormWindow::createWidget(Control& c, QWidget* parent) {
    switch (c.kind()) {
        case ControlKind::Label:
            return new QLabel(parent);
        case ControlKind::Frame:
            return new QGroupBox(parent);
        case ControlKind::Button: {
            auto& button = controlAs<Button>(c);
            auto* widget = new QPushButton(parent);
            widget->setAutoDefault(false);
            connect(widget, &QPushButton::clicked, this,
                    [this, &button] { forward([&] { button.click(); }); });
            return widget;
        }
        case ControlKind::CheckBox: {
            auto& box = controlAs<CheckBox>(c);
            auto* widget = new QCheckBox(parent);
            connect(widget, &QCheckBox::clicked, this,
                    [this, &box](bool checked) { forward([&] { box.tick(checked); }); });
            return widget;
        }
        case ControlKind::OptionButton: {
            auto& option = controlAs<OptionButton>(c);
            // One of a group, as a screen reader tells too; which one is chosen is the form's to say, and
            // the window shows it after every click.
            auto* widget = new QRadioButton(parent);
            connect(widget, &QRadioButton::clicked, this, [this, &option] {
                forward([&] { option.choose(); });
                if (!formGone_) showOptions();
            });
            return widget;
        }
        case ControlKind::TextBox: {
            auto& box = controlAs<TextBox>(c);
            auto* widget = new QLineEdit(parent);
            connect(widget, &QLineEdit::textEdited, this,
                    [this, &box](const QString& text) { forward([&] { box.edit(text.toStdString()); }); });
            return widget;
        }
        case ControlKind::DatePicker: {
            auto& picker = controlAs<DatePicker>(c);
            auto* widget = new QDateEdit(parent);
            widget->setCalendarPopup(true);
            connect(widget, &QDateEdit::dateChanged, this, [this, &picker](const QDate& date) {
                if (syncing_) return;
                forward([&] { picker.pick(date.year(), date.month(), date.day()); });
            });
            return widget;
        }
        case ControlKind::Grid: {
            auto& grid = controlAs<GridControl>(c);
            auto* widget = new GridView(grid, parent);
            widget->setTabKeyNavigation(false);  // Tab leaves the grid; the arrows move within it
            widget->setRowMover([this, &grid](long row) { forward([&] { grid.moveToRow(row); }); });
            connect(widget, &GridView::rowActivated, this,
                    [this, &grid] { forward([&] { grid.activateRow(); }); });
            return widget;
        }
        case ControlKind::Link: {
            auto& link = controlAs<Link>(c);
            auto* widget = new QLabel(parent);
            widget->setProperty(kLinkProperty, true);
            widget->setTextFormat(Qt::RichText);
            widget->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            connect(widget, &QLabel::linkActivated, this, [this, &link] { forward([&] { link.click(); }); });
            return widget;
        }
        case ControlKind::Page: {
            auto* widget = new QTextBrowser(parent);
            widget->setOpenExternalLinks(true);
            return widget;
        }
    }
    return new QWidget(parent);
}

void FormWindow::showOptions() {
    for (Control* c : form_.controls())
        if (c->kind() == ControlKind::OptionButton)
            if (QWidget* widget = widgetOf(*c)) showControl(*c, widget);
}

QWidget* FormWindow::widgetOf(const Control& control) const {
    const auto found = widgets_.find(&control);
    return found == widgets_.end() ? nullptr : found->second;
}

Control* FormWindow::controlOf(const QWidget* widget) const {
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
        if (const auto found = controls_.find(w); found != controls_.end()) return found->second;
    return nullptr;
}

void FormWindow::focusOn(Control* control, Qt::FocusReason reason) {
    QWidget* widget = control ? widgetOf(*control) : nullptr;
    if (!widget) return;
    widget->setFocus(reason);
    // A text box that the keys reach has its text chosen, so that typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

bool FormWindow::moveFocusByKey(Control& from, const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool backtab =
        key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier));
    if (backtab || key.key() == Qt::Key_Tab) {
        // Tab walks a page's links first (Enter follows the one it is on); after the last, the page hands
        // the focus on to the window, which asks the form.
        if (from.kind() == ControlKind::Page) return false;
        focusOn(form_.nextTabStop(&from, backtab), backtab ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    if (from.kind() != ControlKind::OptionButton) return false;
    bool backwards = false;
    switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            backwards = true;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            break;
        default:
            return false;
    }
    // An arrow moves to the group's next option and chooses it.
    if (OptionButton* next = form_.nextOption(controlAs<OptionButton>(from), backwards)) {
        focusOn(next, Qt::OtherFocusReason);
        forward([next] { next->choose(); });
    }
    return true;
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !formGone_)
        if (Control* control = controlOf(qobject_cast<QWidget*>(watched)))
            if (moveFocusByKey(*control, *static_cast<QKeyEvent*>(event))) return true;
    return QMainWindow::eventFilter(watched, event);
}

// Qt moves the focus by itself off a control that is disabled or hidden: to the form's next tab stop.
bool FormWindow::focusNextPrevChild(bool next) {
    if (formGone_) return QMainWindow::focusNextPrevChild(next);
    Control* target = form_.nextTabStop(controlOf(focusWidget()), !next);
    if (!target) return false;
    focusOn(target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FormWindow::formChanged() {
    syncing_ = true;
    setWindowTitle(qs(form_.caption));
    for (Control* c : form_.controls()) {
        QWidget* widget = widgetOf(*c);
        if (!widget) continue;
        showControl(*c, widget);
        showName(*c, widget);
        widget->setEnabled(c->enabled);
        widget->setVisible(c->visible);
    }
    for (const auto& [item, action] : actions_) {
        action->setEnabled(item->enabled);
        if (!item->isSeparator()) action->setText(qs(item->caption));
    }
    placeControls();
    if (Control* pressed = form_.takeFocusRequest(); pressed && isActiveWindow())
        focusOn(pressed, Qt::ShortcutFocusReason);
    syncing_ = false;
    reportUnavailablePages();
}

void FormWindow::showControl(Control& c, QWidget* widget) {
    switch (c.kind()) {
        case ControlKind::Label: {
            const auto& label = controlAs<Label>(c);
            auto* text = static_cast<QLabel*>(widget);
            text->setText(qs(label.caption));
            QFont font = text->font();
            font.setBold(label.bold);
            text->setFont(font);
            break;
        }
        case ControlKind::Frame:
            static_cast<QGroupBox*>(widget)->setTitle(qs(controlAs<Frame>(c).caption));
            break;
        case ControlKind::Button: {
            const auto& button = controlAs<Button>(c);
            auto* push = static_cast<QPushButton*>(widget);
            push->setText(qs(button.caption));
            push->setDefault(button.isDefault);
            break;
        }
        case ControlKind::CheckBox: {
            const auto& box = controlAs<CheckBox>(c);
            auto* check = static_cast<QCheckBox*>(widget);
            check->setText(qs(box.caption));
            check->setChecked(box.ticked);
            break;
        }
        case ControlKind::OptionButton: {
            const auto& option = controlAs<OptionButton>(c);
            auto* radio = static_cast<QRadioButton*>(widget);
            radio->setText(qs(option.caption));
            if (radio->isChecked() != option.chosen) {
                // An exclusive button is cleared only by another one being chosen: here the form says.
                radio->setAutoExclusive(false);
                radio->setChecked(option.chosen);
                radio->setAutoExclusive(true);
            }
            break;
        }
        case ControlKind::TextBox: {
            const auto& box = controlAs<TextBox>(c);
            auto* edit = static_cast<QLineEdit*>(widget);
            if (edit->text() != qs(box.text)) edit->setText(qs(box.text));
            edit->setReadOnly(box.readOnly);
            break;
        }
        case ControlKind::DatePicker: {
            const auto& picker = controlAs<DatePicker>(c);
            auto* edit = static_cast<QDateEdit*>(widget);
            const QString format = qtDateFormat(picker.format);
            if (edit->displayFormat() != format) edit->setDisplayFormat(format);
            edit->setMinimumDate(toQDate(picker.minDate));
            edit->setDate(toQDate(picker.date));
            break;
        }
        case ControlKind::Grid:
            break;  // the grid tells its view itself
        case ControlKind::Link:
            static_cast<QLabel*>(widget)->setText("<a href=\"#\">" +
                                                  qs(controlAs<Link>(c).caption).toHtmlEscaped() + "</a>");
            break;
        case ControlKind::Page:
            showPage(controlAs<Page>(c), static_cast<QTextBrowser*>(widget));
            break;
    }
}

// A page shows its address, or its caption while it has none. An address that this window cannot show (a
// local page that is not there, or no local page at all) is reported to the page once; the form decides what
// the window shows instead.
void FormWindow::showPage(Page& page, QTextBrowser* browser) {
    if (page.address.empty()) {
        pageAddresses_.erase(&page);
        if (browser->toPlainText() != qs(page.caption)) browser->setPlainText(qs(page.caption));
        return;
    }
    const auto shown = pageAddresses_.find(&page);
    if (shown != pageAddresses_.end() && shown->second == page.address) return;
    pageAddresses_[&page] = page.address;
    const QUrl url(qs(page.address));
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        browser->setSource(url);
    } else {
        browser->clear();
        unavailablePages_.push_back(&page);
    }
}

void FormWindow::reportUnavailablePages() {
    const std::vector<Page*> pages = std::move(unavailablePages_);
    unavailablePages_.clear();
    for (Page* page : pages) forward([page] { page->unavailable(); });
}

void FormWindow::placeControls() {
    for (Control* c : form_.controls()) {
        QWidget* widget = widgetOf(*c);
        if (!widget) continue;
        QRect rect = toPixels(c->rect);
        // A label keeps its place but is never cut shorter or narrower than its text (faces here run wider).
        if (c->kind() == ControlKind::Label) rect.setSize(rect.size().expandedTo(widget->sizeHint()));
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
    // Active again (a dialog or message box it opened has closed): the focus goes where the form says.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !formGone_)
        focusOn(form_.focusToRestore(), Qt::ActiveWindowFocusReason);
}

void FormWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    applyLayout();
    // The window opens on the form's first control: given now, it takes the focus when the window is active.
    if (!formGone_) focusOn(form_.focusToRestore(), Qt::ActiveWindowFocusReason);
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
    // Enter that no control took goes to the form (which presses its default button, if it has one).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        forward([this] { form_.pressEnter(); });
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        forward([this] { form_.pressEscape(); });
        return;
    }
    // F10 opens the menu bar's first menu, as on the desktops here; the arrows go on from there.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && !form_.menus.empty()) {
        menuBar()->setActiveAction(menuBar()->actions().front());
        return;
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

bool FormWindow::blockedByModalWindow() const {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    // A window that the modal one owns, at any depth, is above it.
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (w == modal) return false;
    return true;
}

void FormWindow::showAndWait() {
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    if (isVisible()) loop.exec();
    modalLoop_ = nullptr;
}

void FormWindow::popupMenu(const Control& anchor, const MenuItem& menu) {
    QMenu popup(this);
    std::map<QAction*, MenuItem*> items;
    for (MenuItem* item : menu.items) {
        if (item->isSeparator()) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(qs(item->caption));
        action->setObjectName(qs(item->name()));
        action->setEnabled(item->enabled);
        items[action] = item;
    }
    // At the mouse pointer; under the anchor when the pointer is elsewhere (the anchor was reached with
    // keys).
    QPoint at = QCursor::pos();
    if (QWidget* widget = widgetOf(anchor); widget && !widget->rect().contains(widget->mapFromGlobal(at)))
        at = widget->mapToGlobal(QPoint(0, widget->height()));
    QAction* chosen = popup.exec(at);
    if (const auto found = items.find(chosen); chosen && found != items.end())
        forward([item = found->second] { item->click(); });
}

void FormWindow::bringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

}  // namespace pellucid
