#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>

#include "mainwindow/MainForm.h"
#include "messages/MessageCommands.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"

namespace pellucid::testing {

// The text of a list view's cell.
inline std::string listItemText(HWND list, int item, int column) {
    wchar_t text[512]{};
    LVITEMW request{};
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    return fromWide(text);
}

// The main window on the stand-in of this run's family (its registry as the server's installer wrote it),
// past start-up, on a window thread of its own.
class Win32MainWindowTest : public OnStandIn {
  protected:
    void SetUp() override {
        OnStandIn::SetUp();
        ui.run([this] {
            t = std::make_unique<TestProgram>(standInRegistry());
            form = std::make_unique<MainForm>(t->program);
            started = form->startUp();
            window = std::make_unique<Win32FormWindow>(*form);
            window->show();
        });
        ASSERT_TRUE(started);
        list = control(form->gridMessages);
    }
    void TearDown() override {
        ui.run([this] {
            window.reset();
            form.reset();
            t.reset();
        });
    }

    HWND control(const Control& c) const { return window->controlHandle(c); }
    int px(int twips) const { return pixels(twips, window->dpi()); }
    Grid& grid() const { return form->gridMessages; }
    void clickItem(int item) { clickListItem(ui, list, item); }
    // The command of a menu item, found by the captions on the way to it.
    UINT menuCommand(const std::string& menu, const std::string& item) const {
        HMENU bar = GetMenu(window->handle());
        for (int m = 0; m < GetMenuItemCount(bar); ++m) {
            wchar_t caption[128]{};
            GetMenuStringW(bar, static_cast<UINT>(m), caption, 128, MF_BYPOSITION);
            if (fromWide(caption) != menu) continue;
            HMENU popup = GetSubMenu(bar, m);
            for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                GetMenuStringW(popup, static_cast<UINT>(i), caption, 128, MF_BYPOSITION);
                if (fromWide(caption) == item) return GetMenuItemID(popup, i);
            }
        }
        return 0;
    }

    UiThread ui;
    std::unique_ptr<TestProgram> t;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<Win32FormWindow> window;
    bool started = false;
    HWND list = nullptr;
};

}  // namespace pellucid::testing
