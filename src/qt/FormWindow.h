#pragma once

#include <map>
#include <string>
#include <vector>

#include <QMainWindow>

#include "forms/Form.h"

class QAction;
class QEventLoop;
class QMenu;
class QTextBrowser;

namespace pellucid {

// Renders any window form with Qt Widgets: its controls placed in twips, its menu bar, its size rules. It
// forwards the person's input to the form's controls and shows the form afresh after each; it decides
// nothing.
class FormWindow : public QMainWindow, public FormView {
    Q_OBJECT
  public:
    explicit FormWindow(Form& form, QWidget* parent = nullptr);
    ~FormWindow() override;

    Form& form() const { return form_; }
    // The window's outer size (frame, caption and menu bar included), in twips.
    TwipsSize outerSizeTwips() const;
    // Shows the window and returns when the form has closed it.
    void showAndWait();

    void formChanged() override;
    void closeWindow() override;
    void popupMenu(const Control& anchor, const MenuItem& menu) override;
    void bringToFront() override;
    void formDestroyed() override { formGone_ = true; }

    // The widget that shows a control of the form; none for a control of another form.
    QWidget* widgetOf(const Control& control) const;
    // The control that a widget shows, or that holds the widget; none for any other widget.
    Control* controlOf(const QWidget* widget) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createControls();
    void nameControls();
    void showName(const Control& control, QWidget* widget);
    void showOptions();
    QWidget* createWidget(Control& control, QWidget* parent);
    void showControl(Control& control, QWidget* widget);
    void createMenus(QMenu* into, const std::vector<MenuItem*>& items);
    void applyBackground();
    void showPage(Page& page, QTextBrowser* browser);
    void reportUnavailablePages();
    void applyLayout();
    void placeControls();
    QSize frameExtraPixels() const;
    QWidget* containerOf(const Control& control) const;
    // Puts the focus on a control, as the form decided (on a window that is not active yet: when it is).
    void focusOn(Control* control, Qt::FocusReason reason);
    // Tab, Shift+Tab and the arrows of an option group, whichever control has the focus; true when taken.
    bool moveFocusByKey(Control& from, const QKeyEvent& key);
    // Runs the person's input unless the form is gone or a modal window blocks this one. (A button pressed
    // by its access key clicks a moment later, from a timer that no modal window stops: a window opened in
    // that moment would otherwise have the click run behind it.)
    template <class Input>
    void forward(Input input) {
        if (!formGone_ && !blockedByModalWindow()) input();
    }
    bool blockedByModalWindow() const;

    Form& form_;
    QWidget* client_;
    std::map<const Control*, QWidget*> widgets_;
    std::map<const QWidget*, Control*> controls_;
    std::map<const MenuItem*, QAction*> actions_;
    // The address each page shows or was found unavailable at; an address is reported to its page once.
    std::map<const Page*, std::string> pageAddresses_;
    std::vector<Page*> unavailablePages_;  // found while the form was shown afresh, reported after
    QEventLoop* modalLoop_ = nullptr;
    bool syncing_ = false;
    bool closing_ = false;
    bool inCloseEvent_ = false;  // the person's close is being decided by the form
    bool formClosed_ = false;    // ... and the form closed the window
    bool laying_ = false;
    bool formGone_ = false;  // the form was destroyed before its window
};

// The date picker's display format in Qt's date syntax, from the form's picture of yyyy, MM and dd: those
// letters mean the same in Qt; every other letter is quoted as a literal.
QString qtDateFormat(const std::string& picture);

}  // namespace pellucid
