/*
 * Hosts the system's browser control in a child window and lets the caller point it at an address.
 * create works in a fixed order: OLE, a check for the HTML engine, the window, the site, the
 * control, its activation, and last the window procedure. The site answers the control's questions
 * about its surroundings and holds the reference through which navigate and fitControl reach it.
 * When the window is resized, the procedure has fitControl pass on the new client area. The
 * destructor takes things down in reverse and copes with a page that create left half built.
 */
#include "win32/Win32WebPage.h"

#include <exdisp.h>
#include <ole2.h>

#include "core/Text.h"

namespace pellucid {

namespace {
constexpr const wchar_t* kPageClass = L"PellucidWebPage";
// The system's HTML document: without it the browser control cannot show any page.
constexpr CLSID kHtmlDocument = {
    0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

void registerPageClass() {
    // The static runs the registration once, however many pages are made. If it fails,
    // CreateWindowExW fails too and create returns null.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // Windows of this class start with the default procedure; create puts the page's own one
        // in when the control is ready.
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = kPageClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// Creates the document object just to see whether it can be made, then lets it go. OLE must
// already be started on this thread.
bool htmlEngineAvailable() {
    IUnknown* document = nullptr;
    if (FAILED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&document))))
        return false;
    document->Release();
    return true;
}
}  // namespace

// COM interfaces have no virtual destructor; a site is only ever deleted as itself, by its last Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// What the browser control asks of the window that holds it: its window, its place, and nothing more (no
// menus, no tool bars, no status line).
class Win32WebPage::Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
  public:
    explicit Site(HWND window) : window_(window) {}

    // An owned reference, set by create and released by the page's destructor, not by the site
    // itself.
    IOleObject* browser = nullptr;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // Each interface needs the pointer of its own base, hence the casts. IUnknown is reached
        // through all three bases, and COM wants the same pointer for it every time, so it is tied
        // to IOleClientSite.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *object = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *object = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *object = static_cast<IOleInPlaceFrame*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // A plain counter, which relies on the calls arriving on the single thread of the apartment
    // that OleInitialize sets up.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (of both the site and the frame)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        *frame = this;
        // The frame pointer handed out counts as a reference that the control will release. The
        // null document window tells it that frame and document are the same window.
        AddRef();
        *document = nullptr;
        GetClientRect(window_, position);
        GetClientRect(window_, clip);
        info->fMDIApp = FALSE;
        // The top-level window is named as the frame, while the control itself sits in the child
        // window.
        info->hwndFrame = GetAncestor(window_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: no borders, menus or status line to share.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE says the keystroke was not used here.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  private:
    HWND window_;
    // Starts at one for the page that creates the site; the page's destructor gives that reference
    // back.
    ULONG references_ = 1;
};
#pragma GCC diagnostic pop

std::unique_ptr<Win32WebPage> Win32WebPage::create(HWND parent, int id) {
    // The constructor is private, so make_unique cannot reach it. From here on each early return
    // destroys the page, and the destructor undoes just the steps that were taken.
    std::unique_ptr<Win32WebPage> page(new Win32WebPage());
    // OLE on this thread, for in-place activation; a thread already in the multithreaded apartment has none.
    const HRESULT started = OleInitialize(nullptr);
    if (FAILED(started)) return nullptr;
    // Success includes the case where OLE was already running on this thread; that call needs its
    // matching OleUninitialize as well.
    page->oleStarted_ = true;
    if (!htmlEngineAvailable()) return nullptr;

    registerPageClass();
    // Made without a size and not visible: the caller places and shows it, and the resize then
    // reaches the control through fitControl.
    page->window_ = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0,
                                    parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    GetModuleHandleW(nullptr), nullptr);
    if (!page->window_) return nullptr;
    page->site_ = new Site(page->window_);
    IOleObject* browser = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&browser))))
        return nullptr;
    // The reference passes to the site here, before the next steps can fail, so that the
    // destructor finds and releases it.
    page->site_->browser = browser;
    // The control must know its site before it is activated, because activation asks the site for
    // the window and the rectangles.
    if (FAILED(browser->SetClientSite(page->site_))) return nullptr;
    RECT area{};
    GetClientRect(page->window_, &area);
    if (FAILED(browser->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, page->site_, 0, page->window_, &area)))
        return nullptr;
    IWebBrowser2* web = nullptr;
    if (FAILED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&web)))) return nullptr;
    web->put_Silent(VARIANT_TRUE);  // no script error boxes
    web->Release();
    // The page pointer is stored before the procedure is switched, so the procedure finds it from
    // its first message on.
    SetWindowLongPtrW(page->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(page.get()));
    SetWindowLongPtrW(page->window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32WebPage::procedure));
    return page;
}

Win32WebPage::~Win32WebPage() {
    // Puts the default procedure back first, so that a resize during the teardown no longer
    // reaches this page. IsWindow covers a child window that has already gone along with its
    // parent.
    if (window_ && IsWindow(window_))
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    if (site_) {
        if (IOleObject* browser = site_->browser) {
            // Closing comes before the site is detached, since the control may still call its site
            // while it shuts down. Nothing is saved.
            browser->Close(OLECLOSE_NOSAVE);
            browser->SetClientSite(nullptr);
            browser->Release();
            site_->browser = nullptr;
        }
        // The site deletes itself when the last reference goes, which may be one the control
        // holds.
        site_->Release();
    }
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    // Comes last, because the releases above still need OLE on this thread.
    if (oleStarted_) OleUninitialize();
}

bool Win32WebPage::navigate(const std::string& address) {
    if (!site_ || !site_->browser) return false;
    IWebBrowser2* web = nullptr;
    if (FAILED(site_->browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&web))))
        return false;
    BSTR url = SysAllocString(toWide(address).c_str());
    // Success means that the control accepted the request, not that the page has loaded.
    const HRESULT result = web->Navigate(url, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(url);
    web->Release();
    return SUCCEEDED(result);
}

void Win32WebPage::fitControl() {
    if (!site_ || !site_->browser) return;
    IOleInPlaceObject* inPlace = nullptr;
    if (FAILED(site_->browser->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
        return;
    RECT area{};
    GetClientRect(window_, &area);
    // The same rectangle serves as position and clip, so the control fills the client area and
    // nothing is cut off.
    inPlace->SetObjectRects(&area, &area);
    inPlace->Release();
}

LRESULT CALLBACK Win32WebPage::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<Win32WebPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The message still goes on to the default procedure after the control has been fitted.
    if (page && message == WM_SIZE) page->fitControl();
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pellucid
