// The main window's part in keyboard key assignment: the keyboard picture's
// clicks and selections, its mode, and the store of a function picked for a
// key (the rules are core/keys/kbkeyfun.h).
#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/families.h"
#include "core/device/kb475/dev475.h"
#include "core/keys/kbkeyfun.h"
#include "core/keys/keynames.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"
#include "ui/common/devpanel.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/lighting/ledbase.h"
#include "ui/main/morvakdlg.h"
#include "ui/pictures/kbcolordlg.h"

// In picture mode 2 a click goes to the keyboard lighting panel. Otherwise a slot from 0 to
// KB_PROFILE_KEYS-1 opens a modal picker, seeded with the slot's stored function and the ComboRec
// option. An OK result goes to SetKbKeyFunction, which stores it on the picture's current key
// (GetCurKey).
LRESULT CMorvakDlg::OnKbKeyClick(WPARAM wParam, LPARAM lParam) {
  PROFILE* p = GetCurProfile();
  if (!p || !m_pKbPic) return 1;
  if (m_pKbPic->m_nMode == 2) {
    if (m_pLedKbDlg) PostMessage(m_pLedKbDlg->GetSafeHwnd(), WM_KB_KEY_CLICK, wParam, lParam);
    return 1;
  }
  const int slot = static_cast<int>(wParam);
  if (slot < 0 || slot >= KB_PROFILE_KEYS) return 1;
  CKeyFunPickDlg dlg(nullptr);
  dlg.m_nModifierChecks = gVar.Opt.ComboRec;
  dlg.m_nKeySlot = slot;
  dlg.m_Result = GetKbProfileKey(p, slot);
  // The picture's global screen rectangle is handed over only while the picture is visible.
  if (m_pKbPic->isVisible())
    dlg.m_rcKeepInSight = RECTFromQRect(QRect(m_pKbPic->mapToGlobal(QPoint(0, 0)), m_pKbPic->size()));
  if (dlg.DoModal() == IDOK) SetKbKeyFunction(dlg.m_Result);
  return 1;
}

LRESULT CMorvakDlg::OnKbKeysSelected(WPARAM wParam, LPARAM lParam) {
  // A selection is only posted to the keyboard lighting panel, so it is handled later rather than
  // inside this call.
  if (m_pLedKbDlg) PostMessage(m_pLedKbDlg->GetSafeHwnd(), WM_KB_KEYS_SELECTED, wParam, lParam);
  return 1;
}

LRESULT CMorvakDlg::OnKbPanelMode(WPARAM wParam, LPARAM) {
  if (m_pKbPic) {
    // A nonzero wParam sets picture mode 2, which OnKbKeyClick routes to lighting. Zero sets mode
    // 1, the key-assignment clicks.
    m_pKbPic->SetMode(wParam ? 2 : 1);
    m_pKbPic->update();
  }
  return 1;
}

int CMorvakDlg::SetKbKeyFunction(const KeyInfo& record) {
  PROFILE* p = GetCurProfile();
  // A profile whose dwId is 0 is rejected before anything is stored.
  if (!p || p->dwId == 0 || !m_pKbPic) return 1;
  const int slot = m_pKbPic->GetCurKey();
  if (slot < 0) return 1;
  bool isDefault = false;
  // The result starts as Ignored, so if the lambda never runs, the function returns 1 with nothing
  // shown. The lambda reports true only for Stored.
  KbKeyStore stored = KbKeyStore::Ignored;
  CommitProfileEdit(DEV_KEYBOARD, KB_APPLY_KEYS, [&](PROFILE& profile) {
    stored = StoreKbKeyFunction(&profile, slot, record, &isDefault);
    return stored == KbKeyStore::Stored;
  });
  switch (stored) {
    case KbKeyStore::MacroLimit:
      ErrorBox(GetSafeHwnd(), KbMacroLimitText(slot));
      return 1;
    case KbKeyStore::Unchanged:
      // Only an unchanged function returns 0. Every other case returns 1.
      return 0;
    case KbKeyStore::Ignored:
      return 1;
    case KbKeyStore::Stored:
      break;
  }
  const DWORD layer = p->Kb.nLayer;
  g_pfnLog("Key[%d][%d] set to %s (funid=0x%08x)", static_cast<int>(layer), slot,
           ToUtf8(GetKeyFunctionText(record)).c_str(), record.dwFuncCode);
  // The key is marked with state 0 when it holds its default function and 1 otherwise.
  m_pKbPic->SetKeyState(slot, isDefault ? 0 : 1);
  return 1;
}
