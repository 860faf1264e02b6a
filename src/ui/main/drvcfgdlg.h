// The options dialog: the user-interface language and the skin, which take
// effect at once in the main window, and the current profile's sound file
// with the choice to play it. OK stores the language, skin and play choices
// in lang.ini and the sound path in the current profile.
#pragma once
#include <QFont>
#include <functional>
#include <string>

#include "base/types.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/combobtn.h"

class QLineEdit;
class CMorvakDlg;

constexpr UINT IDC_SOUND_EDIT = 4384;
constexpr const char16_t* DRVCFG_MSG_BAD_PATH = u"Invalid File Path.";

class CDrvcfgDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  // The window whose texts and skin follow the choices: the parent when it
  // is the main window, else the main window.
  explicit CDrvcfgDlg(QWidget* parent = nullptr);
  ~CDrvcfgDlg() override;

  CComboBtn& LangDropDown() { return m_cbLang; }
  CComboBtn& SkinDropDown() { return m_cbSkin; }
  CPngBtn& PlayCheck() { return m_btnPlay; }
  CPngBtn& BrowseButton() { return m_btnBrowse; }
  QLineEdit* SoundEdit() const { return m_pEdit; }

  // The file dialog of the browse button: returns the chosen .wav file, empty
  // when cancelled. Tests replace it.
  static std::function<std::u16string(QWidget* owner)> s_chooseSound;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  CMorvakDlg* Owner() const;
  void OnLanguagePicked();
  void OnSkinPicked();
  void OnBrowse();
  void OnPlayCheck();
  // False when the dialog stays open.
  bool OnOkButton();

  QFont m_font;
  CComboBtn m_cbLang, m_cbSkin;
  CPngBtn m_btnPlay, m_btnBrowse;
  QLineEdit* m_pEdit = nullptr;
};
