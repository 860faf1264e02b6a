#include "ui/common/exchangeui.h"

#include <QFileDialog>

#include "base/strutil.h"
#include "ui/common/filedialogdir.h"
#include "platform/qt/termsignal.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/uidraw.h"

namespace {

QString Filter(const char* ext) {
  const QString e = QString::fromLatin1(ext + 1);  // without the dot
  return QStringLiteral("%1(*.%1)").arg(e);
}

// The file chosen in `dlg`, run for files of extension `ext`; empty when
// cancelled. Its folder is where the next dialog for that extension starts.
std::string RunFileDialog(QFileDialog& dlg, const char* ext) {
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  const QString chosen = dlg.selectedFiles().first();
  filedialogdir::Remember(ext, chosen);
  return chosen.toStdString();
}

}  // namespace

std::string CQtExchangeUi::ChooseSaveFile(const std::u16string& defaultName, const char* ext) {
  QFileDialog dlg(m_pOwner, QString(), filedialogdir::StartFolder(ext), Filter(ext));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QString::fromLatin1(ext + 1));
  dlg.selectFile(QStr(defaultName));
  return RunFileDialog(dlg, ext);
}

std::string CQtExchangeUi::ChooseOpenFile(const char* ext) {
  QFileDialog dlg(m_pOwner, QString(), filedialogdir::StartFolder(ext), Filter(ext));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QString::fromLatin1(ext + 1));
  return RunFileDialog(dlg, ext);
}

void CQtExchangeUi::MsgBox(const std::u16string& text) { ::MsgBox(HwndOf(m_pOwner), std::u16string_view(text)); }

void CQtExchangeUi::ErrorBox(const std::u16string& text) { ::ErrorBox(HwndOf(m_pOwner), std::u16string_view(text)); }

bool CQtExchangeUi::AskYesNo(const std::u16string& text) { return ::AskYesNo(HwndOf(m_pOwner), text) == 1; }

bool CQtExchangeUi::Ending() { return ProgramEnding(); }
