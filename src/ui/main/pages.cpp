#include "ui/main/pages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/app/gvar.h"
#include "core/device/dev.h"
#include "core/device/families.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/lighting/msledrules.h"
#include "ui/controls/skin.h"
#include "ui/keys/keymsdlg.h"
#include "ui/lighting/ledkb.h"
#include "ui/lighting/ledms2light.h"
#include "ui/lighting/ledmssig.h"
#include "ui/lighting/ledmsstd.h"
#include "ui/lighting/ledpad.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/ratedlg.h"
#include "ui/panels/sysdlg.h"
#include "ui/pictures/kbcolordlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"

namespace {

// A lighting panel shows its effects on the page's picture.
template <class Led>
CDevPanel* MakeLighting(const PAGE_BUILD& b) {
  auto* led = new Led();
  led->m_pPicture = b.picture;
  return led;
}

// A device picture at its configured place, of the size of the current
// skin's image; none when the skin has no such image.
template <class Picture>
CDevPanel* MakeImagePicture(const char* image, POINT at) {
  const QImage picture = LoadSkinImage(image);
  if (picture.width() <= 0) return nullptr;
  auto* pic = new Picture();
  pic->m_rcPanel = RECT{at.x, at.y, at.x + picture.width(), at.y + picture.height()};
  return pic;
}

// ---- Mouse page ----

CDevPanel* MakeMousePicture(const PAGE_BUILD&) {
  return MakeImagePicture<CKeyMarkDlg>("mouse\\mouse_nr.png", gVar.Opt.ptMsMarkDlg);
}

// One lighting panel by the mouse's firmware code. A type-3 code, of any
// family, gets the standard panel: its mouse takes the standard effects'
// layout (the apply's FillLedType3), so what the panel shows is what the
// mouse gets.
CDevPanel* MakeMouseLighting(const PAGE_BUILD& b) {
  switch (MsLedPanelOf(gVar.Opt.MsFw)) {
    case MsLedPanel::Standard: return MakeLighting<CLedMsDlg_7163Std>(b);
    case MsLedPanel::TwoZone: return MakeLighting<CLedMsDlg_2Light>(b);
    case MsLedPanel::PerMode: break;
  }
  return MakeLighting<CLedMsDlg_7163Sig>(b);
}

CDevPanel* MakeMouseKeys(const PAGE_BUILD& b) {
  auto* keys = new CKeyMsDlg();
  keys->m_pKeyMarkDlg = dynamic_cast<CKeyMarkDlg*>(b.picture);
  return keys;
}

const PAGE_ROW kMousePage[] = {
    {MakeMousePicture, PanelPlace::Picture},
    {Make<CDpiDlg>, PanelPlace::Section, 0},
    {Make<CSysDlg>, PanelPlace::Section, 2},
    {MakeMouseLighting, PanelPlace::Section, 1},
    {Make<CRateDlg>, PanelPlace::Section, 3},
    {MakeMouseKeys, PanelPlace::KeyPanel},
};

// ---- Keyboard page ----

CDevPanel* MakeKeyboardPicture(const PAGE_BUILD& b) {
  auto* pic = new CKBColorDlg();
  pic->m_nMode = 2;
  pic->m_clrHover = gVar.Kb.ClrKeyOv;
  pic->SetEffectKeys(gVar.Kb.MaxEftKeyIndex);
  pic->SetDrawType(gVar.Kb.KbDrawType);
  KB_KEY_SLOT keySlots[KB_SLOTS] = {};
  const int keys = std::clamp(gVar.Kb.KeyNum, 0, KB_SLOTS);
  const int enterIndex = b.device ? b.device->GetKeypadEnterIndex() : -1;
  for (int i = 0; i < keys; ++i) {
    keySlots[i].rc = g_defKEY[i].rcRow;
    // A modifier key's default record holds its modifier bit, not its code.
    keySlots[i].vk = g_defKEY[i].byVk ? g_defKEY[i].byVk : GetKeyModifierVk(g_defKEY[i]);
    keySlots[i].level = 200;
    if (keySlots[i].vk == 0x0D && g_defKEY[i].dwMatrixInx == enterIndex) keySlots[i].vk = VK_NUMPAD_ENTER;
  }
  pic->SetKeys(keySlots, KB_SLOTS);
  if (gVar.Kb.UnRectKey >= 0) {
    std::vector<POINT> pts;
    for (int i = 0; i < 20 && i < KB_UNRECT_POINTS && gVar.Kb.UnRectPt[i].x != 0; ++i)
      pts.push_back(gVar.Kb.UnRectPt[i]);
    for (int i = 0; i < keys; ++i)
      if (g_defKEY[i].dwMatrixInx == gVar.Kb.UnRectKey)
        pic->SetKeyPolygon(i, pts.data(), static_cast<int>(pts.size()));
  }
  pic->m_rcPanel = gVar.Kb.rcKB;
  return pic;
}

const PAGE_ROW kKeyboardPage[] = {
    {MakeKeyboardPicture, PanelPlace::Picture},
    {MakeLighting<CLedKbDlg_475Std>, PanelPlace::KeyArea},
};

// ---- Pad page ----

CDevPanel* MakePadPicture(const PAGE_BUILD&) { return MakeImagePicture<CPadMarkDlg>("pad_nr.png", gVar.Pad.ptPadDlg); }

const PAGE_ROW kPadPage[] = {
    {MakePadPicture, PanelPlace::Picture},
    {MakeLighting<CLedPadDlg_Std>, PanelPlace::KeyArea},
};

struct FAMILY_PAGE {
  const char* family;  // DEVICE_FAMILY::name
  std::span<const PAGE_ROW> rows;
};

const FAMILY_PAGE kPages[] = {
    {"mouse 7163", kMousePage},
    {"keyboard 475", kKeyboardPage},
    {"pad", kPadPage},
};

}  // namespace

std::span<const PAGE_ROW> PageRows(const DEVICE_FAMILY* family) {
  if (!family) return {};
  for (const FAMILY_PAGE& page : kPages)
    if (std::strcmp(page.family, family->name) == 0) return page.rows;
  return {};
}
