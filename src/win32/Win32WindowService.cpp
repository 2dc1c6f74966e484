#include "win32/Win32WindowService.h"

#include "win32/Win32FormWindow.h"

namespace pellucid {

Win32WindowService::Win32WindowService() = default;
Win32WindowService::~Win32WindowService() = default;

void Win32WindowService::showModal(Form& form) {
    if (!form.isLoaded()) form.load();
    if (!form.isLoaded()) return;  // the load unloaded it again
    Win32FormWindow window(form, GetActiveWindow());
    form.shown();
    CommandGate::Open open(form.gate());
    window.showModal();
}

void Win32WindowService::showModeless(Form& form) {
    if (!form.isLoaded()) form.load();
    if (!form.isLoaded()) return;
    auto& window = modeless_[&form];
    if (window && window->isOpen()) {
        // Shown again from a modal dialog, which disabled it with every other window: it takes input again.
        EnableWindow(window->handle(), TRUE);
        window->bringToFront();
        return;
    }
    window.reset();  // closed earlier: a fresh window for the fresh load
    window = std::make_unique<Win32FormWindow>(form);
    form.shown();
    window->show();
}

Win32FormWindow* Win32WindowService::modelessWindow(Form& form) const {
    const auto found = modeless_.find(&form);
    return found == modeless_.end() ? nullptr : found->second.get();
}

}  // namespace pellucid
