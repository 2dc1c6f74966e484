#pragma once

#include <memory>
#include <string>

#include <windows.h>

namespace pellucid {

// The system's web browser control, hosted in a child window of its own: a page control that can show a
// local HTML page. It is made only where the system has a browser control and an HTML engine to show pages.
class Win32WebPage {
  public:
    // The control in a child window of `parent`, or null where no page can be shown here.
    static std::unique_ptr<Win32WebPage> create(HWND parent, int id);
    ~Win32WebPage();
    Win32WebPage(const Win32WebPage&) = delete;
    Win32WebPage& operator=(const Win32WebPage&) = delete;

    // The child window that holds the control; place and show it like any control.
    HWND handle() const { return window_; }
    // Asks the control to show the page at `address`; false when it refused. A page that is not there
    // shows the control's own not-found page.
    bool navigate(const std::string& address);

  private:
    class Site;
    Win32WebPage() = default;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void fitControl();

    HWND window_ = nullptr;
    Site* site_ = nullptr;  // the control's host, holding the control
    bool oleStarted_ = false;
};

}  // namespace pellucid
