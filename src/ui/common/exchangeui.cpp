#include "ui/common/exchangeui.h"

#include <QFileDialog>

#include "base/strutil.h"
#include "platform/qt/termsignal.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/uidraw.h"

namespace {

QString Filter(const char* ext) {
  const QString e = QString::fromLatin1(ext + 1);  // without the dot
  return QStringLiteral("%1(*.%1)").arg(e);
}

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

bool CQtExchangeUi::Ending() { return ProgramEnding(); }
