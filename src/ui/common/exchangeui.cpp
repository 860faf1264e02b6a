#include "ui/common/exchangeui.h"

#include <QFileDialog>

#include "core/base/strutil.h"
#include "core/exchange/bkm.h"
#include "core/exchange/kyg.h"
#include "core/store/prolist.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/uidraw.h"
#include "ui/main/mainrules.h"
#include "ui/main/morvakdlg.h"

namespace {

QString Filter(const char* ext) {
  const QString e = QString::fromLatin1(ext + 1);  // without the dot
  return QStringLiteral("%1(*.%1)").arg(e);
}

// Pauses the preview of the page shown while a modal window is open.
class CPause {
 public:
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

std::string CQtExchangeUi::ChooseSaveFile(const std::u16string& defaultName, const char* ext) {
  QFileDialog dlg(m_pOwner, QString(), QString(), Filter(ext));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QString::fromLatin1(ext + 1));
  dlg.selectFile(QStr(defaultName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

std::string CQtExchangeUi::ChooseOpenFile(const char* ext) {
  QFileDialog dlg(m_pOwner, QString(), QString(), Filter(ext));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QString::fromLatin1(ext + 1));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

void CQtExchangeUi::MsgBox(const std::u16string& text) { ::MsgBox(HwndOf(m_pOwner), std::u16string_view(text)); }

bool CQtExchangeUi::AskYesNo(const std::u16string& text) { return ::AskYesNo(HwndOf(m_pOwner), text) == 1; }

void ExportCurrentProfile(CMorvakDlg* owner) {
  CPause pause(owner);
  CQtExchangeUi ui(owner);
  ExportProfileBkm(ui);
}

void ImportProfile(CMorvakDlg* owner) {
  CPause pause(owner);
  CQtExchangeUi ui(owner);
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
  if (kind != DEV_MOUSE || !GetCurProfile()) return;
  CPause pause(owner);
  CQtExchangeUi ui(owner);
  if (ImportKeyCfg(ui, g_ProList.m_pMsDev)) owner->InitUiLayout();
}
