#pragma once

class QApplication;
class QIcon;

namespace pellucid {

// The windows are laid out in twips for an 8-point face; captions fit their controls only at that size.
void applyDesignLook(QApplication& app);

// The program's icon, drawn in the build (app/make-icon.sh) and read from the program's resources.
QIcon programIcon();

}  // namespace pellucid
