#pragma once

#include <map>
#include <memory>

#include <windows.h>

#include "forms/Form.h"

namespace pellucid {

class Win32FormWindow;

// Shows forms in Win32 windows: a modal one in a message loop of its own while the program's other windows
// wait, others kept (one window per form) until their form is shown again.
class Win32WindowService final : public WindowService {
  public:
    Win32WindowService();
    ~Win32WindowService() override;

    void showModal(Form& form) override;
    void showModeless(Form& form) override;

    // The window shown without blocking for a form, or null.
    Win32FormWindow* modelessWindow(Form& form) const;

  private:
    // The window that owns a modal one opened now: the active window, unless it is one shown without
    // blocking, which is made anew when it opens again after a close and would take the modal one along.
    HWND lastingOwner() const;

    std::map<Form*, std::unique_ptr<Win32FormWindow>> modeless_;
};

}  // namespace pellucid
