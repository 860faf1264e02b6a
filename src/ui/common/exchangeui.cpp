/*
 * Puts the export and import dialogs, boxes and ending check of the exchange code on this
 * platform. Each goes through the owner window given to the object.
 */
#include "ui/common/exchangeui.h"

#include "base/strutil.h"
#include "ui/common/filedialogdir.h"
#include "platform/qt/termsignal.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/uidraw.h"

namespace {

QString Filter(const char* ext) {
  // `ext` must start with its dot: ".abc" gives the filter "abc(*.abc)".
  const QString e = QString::fromLatin1(ext + 1);  // without the dot
  return QStringLiteral("%1(*.%1)").arg(e);
}

}  // namespace

std::string CQtExchangeUi::ChooseSaveFile(const std::u16string& defaultName, const char* ext) {
  CFileDialog dlg(m_pOwner, ext, Filter(ext));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one.
  dlg.setDefaultSuffix(QString::fromLatin1(ext + 1));
  dlg.selectFile(QStr(defaultName));
  // An empty string means the user cancelled.
  return dlg.Choose().toStdString();
}

std::string CQtExchangeUi::ChooseOpenFile(const char* ext) {
  CFileDialog dlg(m_pOwner, ext, Filter(ext));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QString::fromLatin1(ext + 1));
  return dlg.Choose().toStdString();
}

// What an export or import tells is told once it is done.
void CQtExchangeUi::MsgBox(const std::u16string& text) { MsgBoxWhenDone(HwndOf(m_pOwner), text); }

void CQtExchangeUi::ErrorBox(const std::u16string& text) { ErrorBoxWhenDone(HwndOf(m_pOwner), text); }

// Only an answer of 1 counts as yes.
bool CQtExchangeUi::AskYesNo(const std::u16string& text) { return ::AskYesNo(HwndOf(m_pOwner), text) == 1; }

// Lets a long export or import stop when the program is ending.
bool CQtExchangeUi::Ending() { return ProgramEnding(); }
