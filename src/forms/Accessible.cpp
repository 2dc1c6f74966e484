/*
 * Works out the texts by which controls and check-box cells are announced. A control's name is
 * sought in a fixed order, and the first source that exists decides, even when its caption yields
 * an empty name. Captions are cleaned by nameFromCaption, while an accessibleName is returned
 * exactly as the form set it.
 */
#include "forms/Accessible.h"

namespace pellucid {

// "&Save && close: " becomes "Save & close": the single mark is dropped, the pair gives one "&",
// and the colon and space are trimmed from the end. A lone "&" at the very end is dropped too.
std::string nameFromCaption(const std::string& caption) {
    std::string name;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // The increment also consumes the second "&", which would otherwise be read as a mark
            // of its own.
            if (i + 1 < caption.size() && caption[i + 1] == '&') name += caption[++i];
            continue;
        }
        name += caption[i];
    }
    while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
    return name;
}

namespace {
const std::string* captionOf(const Control& control) {
    switch (control.kind()) {
        case ControlKind::Label:
            return &controlAs<Label>(control).caption;
        case ControlKind::Frame:
            return &controlAs<Frame>(control).caption;
        case ControlKind::Button:
            return &controlAs<Button>(control).caption;
        case ControlKind::CheckBox:
            return &controlAs<CheckBox>(control).caption;
        case ControlKind::OptionButton:
            return &controlAs<OptionButton>(control).caption;
        case ControlKind::Link:
            return &controlAs<Link>(control).caption;
        case ControlKind::TextBox:
        case ControlKind::DatePicker:
        case ControlKind::Grid:
        case ControlKind::Page:
            return nullptr;  // what they show is their value, not their name
    }
    return nullptr;
}
}  // namespace

std::string accessibleNameOf(const Control& control) {
    if (!control.accessibleName.empty()) return control.accessibleName;
    // A label of a kind without a caption, such as a text box, falls through to the control's own
    // caption.
    if (control.label)
        if (const std::string* caption = captionOf(*control.label)) return nameFromCaption(*caption);
    if (const std::string* caption = captionOf(control)) return nameFromCaption(*caption);
    return {};
}

std::string checkStateName(CheckState state) {
    switch (state) {
        case CheckState::Checked:
            return "Yes";
        case CheckState::Unchecked:
            return "No";
        case CheckState::None:
            return {};
    }
    return {};
}

}  // namespace pellucid
