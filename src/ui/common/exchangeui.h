// The profile menu's export and import entries: the file dialogs and the
// skinned message dialog around the exports and imports of profiles (.bkm)
// and key configurations (.kyg), and what the main window shows afterwards.
#pragma once
#include <string>

#include "core/exchange/exchange.h"

class CMorvakDlg;
class QWidget;

// Answers the questions of an export or import with Qt's file dialogs and the
// message dialog, owned by `owner`.
class CQtExchangeUi : public IExchangeUi {
 public:
  explicit CQtExchangeUi(QWidget* owner) : m_pOwner(owner) {}
  std::string ChooseSaveFile(const std::u16string& defaultName, const char* ext) override;
  std::string ChooseOpenFile(const char* ext) override;
  void MsgBox(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;

 private:
  QWidget* m_pOwner;
};

// Items 3 to 6 of the profile menu. Each pauses the preview of the page while
// its dialogs are open. An imported profile becomes the selected one; an
// imported key configuration (only with the mouse page shown) is shown at once.
void ExportCurrentProfile(CMorvakDlg* owner);
void ImportProfile(CMorvakDlg* owner);
void ExportKeyConfig(CMorvakDlg* owner);
void ImportKeyConfig(CMorvakDlg* owner);
