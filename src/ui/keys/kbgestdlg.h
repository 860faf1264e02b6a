// CGestDlg, the gesture panel of keyboards whose [OPT] KbFw is 20: seven
// picture buttons, one per gesture, and a drop-down button that shows the
// selected gesture's function and opens the function menu. A pick is stored
// at once (under the profile lock) into the gesture table of the current
// profile's keyboard block (core/keys/kbgest.h); SaveToProfile has nothing
// left to do. Its background is cut from the program folder's main_nr.png
// at m_rcPanel, whatever skin is chosen.
#pragma once
#include <QFont>

#include "base/types.h"
#include "core/keys/keyinfo.h"
#include "ui/common/devpanel.h"
#include "ui/controls/pngbtn.h"

class CGestDlg : public CDevPanel {
  Q_OBJECT
 public:
  explicit CGestDlg(QWidget* parent = nullptr);

  BOOL Create(int templateId, QWidget* parent) override;
  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE*) override {}
  void UpdateSkin() override { LoadSkin(); }

  void SelectGesture(int i);
  // The first checked gesture button; -1 none.
  int GetSelectedGesture() const;
  bool GetGestureKey(int i, KeyInfo* out) const;
  bool SetGestureKey(int i, const KeyInfo& in);
  void ShowFuncMenu(const RECT& anchor, int current);

  int GestureCount() const { return m_nGestCount; }
  CPngBtn& GestureButton(int i) { return m_btnGest[i]; }
  CPngBtn& FunctionButton() { return m_btnFunc; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void LoadSkin();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuPick(WPARAM value, LPARAM kind);
  // The selected gesture's function text, `empty` when it has none.
  std::u16string FunctionText(int gesture, const std::u16string& empty) const;

  const QFont* m_pFont;
  int m_nGestCount = 0;
  CPngBtn m_btnGest[10];
  CPngBtn m_btnFunc;
  RECT m_rcFunc{};
};
