#include "ui/controls/menuex.h"

#include <algorithm>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/langskin.h"
#include "platform/dynlib.h"
#include "platform/msghub.h"
#include "platform/qt/msgwindow.h"
#include "platform/qt/waylandpopups.h"
#include "ui/controls/popupscreens.h"

PFN_CreateMenuEx g_pfnCreateMenuEx = nullptr;
PFN_DestroyMenuEx g_pfnDestroyMenuEx = nullptr;
PFN_SetGdiInit g_pfnSetGdiInit = nullptr;
PFN_DllPreTranslateMessage g_pfnDllPreTranslateMessage = nullptr;

std::u16string g_szMenuBmp[MENU_BMP_COUNT];

namespace {

// Background colour handed to the library for menus without bitmaps.
const COLORREF kMenuBkgColor = RGB(80, 80, 80);

template <class T>
void Resolve(dynlib::Handle h, const char* name, T& pfn) {
  if (void* p = dynlib::Symbol(h, name)) pfn = reinterpret_cast<T>(p);
}

// What the library asks of the program.

void* HostWidgetOf(HWND owner) { return WidgetOf(owner); }

void HostPick(HWND owner, int32_t id, int32_t kind) {
  PostMessage(owner, WM_MENU_PICK, static_cast<WPARAM>(static_cast<uint32_t>(id)), kind);
}

// Where the program places popups itself: the work area of the screen that
// holds `control` (screen pixels); empty where the platform places them.
RECT PlacementArea(const RECT& control) {
  if (!popupplace::ProgramPlacesWindows()) return RECT{};
  return popupplace::WorkAreaFor(control);
}

bool IsEmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The control the menu being opened opens beside, when ShowMenuEx was given
// one; the library asks while ShowMenuEx runs.
const RECT* g_openFrom = nullptr;

POINT HostPlaceMenu(const RECT* control, POINT topLeft, int w, int h) {
  if (!control) return topLeft;
  if (!popupplace::ProgramPlacesWindows()) {
    waylandpopups::PlaceNextPopup(popupplace::MenuPositioner(g_openFrom ? *g_openFrom : *control, topLeft, w, h));
    return topLeft;
  }
  const RECT area = PlacementArea(*control);
  return IsEmptyArea(area) ? topLeft : popupplace::ShiftIntoArea(topLeft, w, h, area);
}

POINT HostPlaceSubmenu(const RECT* head, int w, int h) {
  if (!head) return POINT{};
  if (!popupplace::ProgramPlacesWindows()) {
    const POINT beside{head->right, head->top};
    waylandpopups::PlaceNextPopup(popupplace::SubmenuPositioner(*head, beside, w, h));
    return beside;
  }
  const RECT area = PlacementArea(*head);
  return IsEmptyArea(area) ? POINT{head->right, head->top} : popupplace::PlaceSubmenu(*head, w, h, area);
}

// On every platform: a menu is never wider than its screen's work area.
RECT HostWorkArea(const RECT* control) { return control ? popupplace::WorkAreaFor(*control) : RECT{}; }

// The rows of the menu being opened that cannot be picked; the library asks
// while ShowMenuEx runs.
std::span<const int> g_disabledRows;

BOOL HostRowEnabled(HWND, int32_t id, int32_t) {
  return std::find(g_disabledRows.begin(), g_disabledRows.end(), id) == g_disabledRows.end() ? TRUE : FALSE;
}

// The row of the present choice in the menu being opened; the library asks
// while ShowMenuEx runs.
int g_chosenRow = -1;

int32_t HostChosenRow(HWND, int32_t) { return g_chosenRow; }

constexpr MENUEX_HOST kHost = {HostWidgetOf,     HostPick,    HostPlaceMenu, HostPlaceSubmenu,
                               HostWorkArea,     HostRowEnabled, HostChosenRow};

}  // namespace

void* LoadMenuExDll() {
  const std::string path = g_szModuleDir + kMenuExLibrary;
  dynlib::Handle h = dynlib::Load(path);
  if (!h) {
    if (g_pfnLog) g_pfnLog("LoadMenuExDll: cannot load %s: %s", path.c_str(), dynlib::LastError().c_str());
    return nullptr;
  }
  Resolve(h, "DllPreTranslateMessage", g_pfnDllPreTranslateMessage);
  Resolve(h, "CreateMenuEx", g_pfnCreateMenuEx);
  Resolve(h, "DestroyMenuEx", g_pfnDestroyMenuEx);
  Resolve(h, "SetGdiInit", g_pfnSetGdiInit);
  PFN_SetMenuExHost setHost = nullptr;
  Resolve(h, "SetMenuExHost", setHost);
  if (setHost) setHost(&kHost);
  if (!g_pfnDllPreTranslateMessage || !g_pfnCreateMenuEx || !g_pfnDestroyMenuEx || !g_pfnSetGdiInit || !setHost) {
    if (g_pfnLog) g_pfnLog("LoadMenuExDll: %s lacks an export", path.c_str());
    // The pointers found stay usable, so the library stays loaded.
    return nullptr;
  }
  SetMenuSkinPaths();
  return h;
}

void SetMenuSkinPaths() {
  static const char16_t* const kNames[MENU_BMP_COUNT] = {
      u"menu_nr.bmp",    u"menu_ov.bmp",    u"menu_ov.bmp",    u"menu_nr.bmp",
      u"menusub_nr.bmp", u"menusub_ov.bmp", u"menusub_ov.bmp", u"menusub_nr.bmp",
  };
  const std::u16string folder = FromUtf8(GetSkinFolder());
  for (int i = 0; i < MENU_BMP_COUNT; ++i) g_szMenuBmp[i] = folder + kNames[i];
}

void SetMenuItemEx(MENU_ITEM_EX* rows, int index, int parent, int id, std::u16string_view text) {
  if (!rows || index < 0) return;
  MENU_ITEM_EX& row = rows[index];
  row.parent = parent;
  row.id = id;
  std::fill(std::begin(row.text), std::end(row.text), u'\0');
  U16Copy(row.text, text);
}

void ShowMenuEx(HWND owner, int rowHeight, int width, const POINT& pt, COLORREF clrNr, COLORREF clrOv,
                COLORREF clrDn, int kind, const MENU_ITEM_EX* rows, int count, std::span<const int> disabled,
                const RECT* from, int chosen) {
  if (!g_pfnCreateMenuEx) return;
  g_disabledRows = disabled;
  g_openFrom = from;
  g_chosenRow = chosen;
  g_pfnCreateMenuEx(owner, rowHeight, width, &pt, clrNr, clrOv, clrDn, g_szMenuBmp[0].c_str(),
                    g_szMenuBmp[1].c_str(), g_szMenuBmp[2].c_str(), g_szMenuBmp[3].c_str(),
                    g_szMenuBmp[4].c_str(), g_szMenuBmp[5].c_str(), g_szMenuBmp[6].c_str(),
                    g_szMenuBmp[7].c_str(), kind, &kMenuBkgColor, rows, count);
  g_disabledRows = {};
  g_openFrom = nullptr;
  g_chosenRow = -1;
}

void DestroyMenuEx() {
  if (g_pfnDestroyMenuEx) g_pfnDestroyMenuEx();
}
