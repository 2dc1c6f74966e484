#pragma once

#include "mainwindow/MainForm.h"
#include "qt/FormWindow.h"

namespace pellucid {

// The main window on the screen: the form's window with the program's icon.
class MainWindowView : public FormWindow {
    Q_OBJECT
  public:
    explicit MainWindowView(MainForm& form, QWidget* parent = nullptr);
};

// The program's icon, drawn rather than shipped as a file.
QIcon pellucidIcon();

}  // namespace pellucid
