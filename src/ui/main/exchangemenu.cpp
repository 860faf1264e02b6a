/*
 * Wraps the bkm and kyg export and import routines for the main dialog: each builds a
 * CQtExchangeUi over it while a CPause keeps its preview paused, then updates the dialog from the
 * result.
 */
#include "ui/main/exchangemenu.h"

#include "core/exchange/bkm.h"
#include "core/exchange/kyg.h"
#include "core/store/prolist.h"
#include "ui/common/exchangeui.h"
#include "ui/main/morvakdlg.h"

namespace {

// Pauses the preview of the page shown while a modal window is open.
class CPause {
 public:
  // Pauses with 1 here and resumes with 0 in the destructor, so every return path resumes; a null
  // dialog is skipped.
  explicit CPause(CMorvakDlg* d) : m_d(d) {
    if (m_d) m_d->PausePreview(1);
  }
  ~CPause() {
    if (m_d) m_d->PausePreview(0);
  }
  CPause(const CPause&) = delete;
  CPause& operator=(const CPause&) = delete;

 private:
  CMorvakDlg* m_d;
};

}  // namespace

void ExportCurrentProfile(CMorvakDlg* owner) {
  CPause pause(owner);
  CQtExchangeUi ui(owner);
  ExportProfileBkm(ui);
}

void ImportProfile(CMorvakDlg* owner) {
  CPause pause(owner);
  CQtExchangeUi ui(owner);
  // 0 means nothing was imported.
  const DWORD id = ImportProfileBkm(ui);
  if (id && owner) owner->SelectProfileById(id);
}

void ExportKeyConfig(CMorvakDlg* owner) {
  CPause pause(owner);
  CQtExchangeUi ui(owner);
  ExportKeyCfg(ui);
}

void ImportKeyConfig(CMorvakDlg* owner) {
  if (!owner) return;
  int kind = 0;
  owner->GetSelectedDevice(&kind);
  // A refused import returns before anything is paused.
  if (kind != DEV_MOUSE || !GetCurProfile()) return;
  CPause pause(owner);
  CQtExchangeUi ui(owner);
  if (ImportKeyCfg(ui, g_ProList.m_pMsDev)) owner->InitUiLayout();
}
