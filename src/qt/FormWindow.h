#pragma once

#include <map>

#include <QMainWindow>

#include "forms/Form.h"

class QAction;
class QEventLoop;
class QMenu;

namespace pellucid {

// Renders any window form with Qt Widgets: its controls placed in twips, its menu bar, its size rules. It
// forwards the person's input to the form and shows the form afresh after each; it decides nothing.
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
    void popupMenu(const std::string& controlName, const std::vector<MenuItem>& items) override;
    void bringToFront() override;
    void formDestroyed() override { formGone_ = true; }

    QWidget* widgetOf(const std::string& controlName) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void createControls();
    void createMenus(QMenu* into, const std::vector<MenuItem>& items);
    void applyLayout();
    void placeControls();
    QSize frameExtraPixels() const;
    QWidget* containerOf(const Control& control) const;

    Form& form_;
    QWidget* client_;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, QAction*> actions_;
    QEventLoop* modalLoop_ = nullptr;
    bool syncing_ = false;
    bool closing_ = false;
    bool inCloseEvent_ = false;  // the person's close is being decided by the form
    bool formClosed_ = false;    // ... and the form closed the window
    bool laying_ = false;
    bool formGone_ = false;  // the form was destroyed before its window
};

}  // namespace pellucid
