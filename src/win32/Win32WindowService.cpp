#include "win32/Win32WindowService.h"

#include "win32/Win32FormWindow.h"

namespace pellucid {

Win32WindowService::Win32WindowService() = default;
Win32WindowService::~Win32WindowService() = default;

void Win32WindowService::showModal(Form& form) {
    showForm(form, Showing::Modal, [this, &form] {
        Win32FormWindow window(form, lastingOwner());
        window.showModal();
    });
}

void Win32WindowService::showModeless(Form& form) {
    showForm(form, Showing::Modeless, [this, &form] {
        auto& window = modeless_[&form];
        if (window && window->isOpen()) {
            // Shown again from a modal dialog, which disabled it with every other window: it takes input
            // again.
            EnableWindow(window->handle(), TRUE);
            window->bringToFront();
            return;
        }
        window.reset();  // closed earlier: a fresh window for the fresh load
        window = std::make_unique<Win32FormWindow>(form);
        window->show();
    });
}

HWND Win32WindowService::lastingOwner() const {
    const HWND active = GetActiveWindow();
    for (const auto& [form, window] : modeless_)
        if (window && window->handle() == active) return nullptr;
    return active;
}

Win32FormWindow* Win32WindowService::modelessWindow(Form& form) const {
    const auto found = modeless_.find(&form);
    return found == modeless_.end() ? nullptr : found->second.get();
}

}  // namespace pellucid
