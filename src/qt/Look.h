#pragma once

class QApplication;

namespace pellucid {

// The windows are laid out in twips for an 8-point face; captions fit their controls only at that size.
void applyDesignLook(QApplication& app);

}  // namespace pellucid
