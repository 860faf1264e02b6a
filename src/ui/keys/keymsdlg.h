// The key section of the mouse page: one skinned button per mouse key with
// the function the key holds in the current profile, a number image beside
// each, and up to three key-set buttons. Pressing a key button opens the
// popup menu of functions; a pick opens the dialog the function needs and
// stores the resulting record on the key (the rules are in
// core/keys/mouserules.h), then queues the mouse apply when [OPT] ApplyNow
// is set.
//
// The panel keeps no copy of the key records: it shows and stores into one
// key table of the current profile (the mode and key set it last showed).
// Every write of the profile happens on the UI thread under the profile lock,
// never across a modal dialog. It follows the panel contract (devpanel.h):
// LoadFromProfile shows the profile's keys, UpdateSkin reloads the skin
// images, UpdateTexts re-captions; it has nothing to save, since every pick
// is stored at once. The mouse picture (not owned) gets the key under the
// cursor every 300 ms while the main window is active.
#pragma once
#include <QFont>
#include <QImage>
#include <QTimer>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/keys/keyinfo.h"
#include "core/keys/mousekeys.h"
#include "ui/common/devpanel.h"
#include "ui/controls/pngbtn.h"

struct PROFILE;
class CKeyMarkDlg;

constexpr UINT WM_SET_KEY_FUNCTION = 0x438;  // wParam the key's CPngBtn, lParam a KeyInfo*
constexpr int IDT_KEY_HOVER = 112;
constexpr int KEY_HOVER_MS = 300;

class CKeyMsDlg : public CDevPanel {
  Q_OBJECT
 public:
  CKeyMsDlg();
  ~CKeyMsDlg() override;

  // Becomes the main window's child and builds its controls at the
  // rectangle of SetBackground (m_rcPanel).
  BOOL Create(int templateId, QWidget* parent) override;
  void LoadFromProfile(PROFILE* profile) override;
  void UpdateSkin() override { LoadSkin(); }
  void UpdateTexts() override { ShowCurrentKeys(); }

  void LoadSkin();
  void UpdateLayout();
  void Reload(PROFILE* profile);
  void ShowCurrentKeys();
  void RefreshKeys();
  void ShowKeys(KeyInfo* table, int mode);
  // Shows `caption` on a key button, in the largest caption font it fits.
  void ShowKeyCaption(CPngBtn& button, const std::u16string& caption);
  // Selects key set 0..2; with `apply` the mouse apply is queued.
  void SwitchKeyMode(int set, int apply);
  // With a null position and key 0: the number of top-level rows; otherwise
  // shows the menu for key `key` and returns 0.
  int ShowKeyMenu(const POINT* pt, int key);
  int CountGameKeys();

  // The table the panel shows and stores into.
  int ShownMode() const { return m_nShownMode; }
  int ShownSet() const { return m_nShownSet; }
  CPngBtn& KeyButton(int i) { return m_btnKey[i]; }
  CPngBtn& KeySetButton(int j) { return m_btnKeySet[j]; }

  QImage m_pBkImage;
  QImage m_pNumImage[MS_KEY_COUNT];
  CPngBtn m_btnKey[MS_KEY_COUNT];
  CPngBtn m_btnKeySet[3];
  CKeyMarkDlg* m_pKeyMarkDlg = nullptr;
  const QFont* m_pFont;
  std::vector<QFont> m_captionFonts;  // the buttons' caption font, one to three pixels smaller

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuPick(WPARAM wParam, LPARAM lParam);
  LRESULT SetKeyFunction(WPARAM wParam, LPARAM lParam);
  void OnTimer();
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls();
  void PlaceKeySetButtons(int n);
  void ShowKeySetView(const bool (&visible)[3], int checked);
  void HighlightKey(int key);
  // Pauses the previews of the page around a modal dialog (the main window
  // pauses its picture, this panel included).
  void PauseMainPreview(int pause);
  // The message of a refusal, under the error picture; `k`, the key refused
  // (-1: none), is named where the refusal is the macro limit.
  void Refuse(MsRefusal r, int k = -1);
  // The record a pick becomes, after the dialog it needs; false when the
  // pick stores nothing.
  bool BuildPick(DWORD value, int key, KeyInfo* out, bool* gunOption, BYTE* option);
  // SetKeyFunction: stores r on the button's key of the shown table (with the
  // game-mode option of a gun pick), updates the caption, queues the apply.
  // False when nothing was stored (a refusal has been told).
  bool StoreKey(CPngBtn* button, const KeyInfo& r, const BYTE* option);

  QTimer m_hoverTimer;
  int m_nShownMode = 0;
  int m_nShownSet = 0;
  int m_nHighlight = -1;
};

// The main window's call on WM_KB_HOTKEY.
void SwitchKeyMode(CKeyMsDlg* panel, int set, int apply);
