// The questions of an export or import of profiles (.bkm), key
// configurations (.kyg) and macro files, answered with Qt's file dialogs and
// the skinned message dialog. The profile menu and both macro editors use it.
#pragma once
#include <string>

#include "core/exchange/exchange.h"

class QWidget;

// Answers the questions of an export or import with Qt's file dialogs and the
// message dialog, owned by `owner`.
class CQtExchangeUi : public IExchangeUi {
 public:
  explicit CQtExchangeUi(QWidget* owner) : m_pOwner(owner) {}
  std::string ChooseSaveFile(const std::u16string& defaultName, const char* ext) override;
  std::string ChooseOpenFile(const char* ext) override;
  void MsgBox(const std::u16string& text) override;
  void ErrorBox(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;
  bool Ending() override;

 private:
  QWidget* m_pOwner;
};
