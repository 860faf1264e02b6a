// The contract of a device page's child panels. Every panel and picture the
// main window puts on a device page derives from CDevPanel. The main window
// makes it (its page's row in pages.cpp), places it with SetBackground (the
// main background and the panel's rectangle in the window), Create (it
// becomes a child of the main window and builds its controls) and MoveTo,
// owns it, and then drives every panel of a page through the same five calls,
// in the order of the page's list (the saving and destroying order):
//   LoadFromProfile(null)  after a profile is selected, a mode change or Reset;
//   SaveToProfile(null)    on Apply, before the page's full apply is queued;
//                          always with the profile lock held;
//   UpdateSkin()           after a skin change (m_imgMain already reloaded);
//   UpdateTexts()          after a language change;
//   PausePreview(pause)    around modal windows, on the open page's panels.
// A null profile means the current one; a panel with nothing to do keeps the
// empty default. All calls come on the user-interface thread. A panel that
// changes the profile by itself commits the edit with CommitEdit (store under
// the profile lock, then the apply with [OPT] ApplyNow); it never reaches
// into the main window's other panels except through the picture pointer its
// row gives it.
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

#include "base/types.h"
#include "platform/qt/msgwindow.h"

struct PROFILE;

// The one commit of an edit to the current profile, for the panels and every
// other editor of it (the keyboard key assignment): `store` writes the edit
// into the profile it is handed, under the profile lock, and says whether it
// stored it; then, with [OPT] ApplyNow, the apply of device `kind`
// (DEV_MOUSE, DEV_KEYBOARD, DEV_PAD) is queued with the family's named request
// bits `applyFlags` (0: none), without the progress window. Returns what
// `store` returned; false without a current profile (nothing stored or
// queued). UI thread only.
bool CommitProfileEdit(int kind, DWORD applyFlags, const std::function<bool(PROFILE& profile)>& store);

class CDevPanel : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  CDevPanel();
  ~CDevPanel() override;

  // ---- Placement, in this order ----
  // Section panels only, before placement: sets m_rcPanel's size from the
  // width the main window stored in m_nHeaderW.
  virtual void LayoutControls() {}
  // The main background and the panel's rectangle in it: the panel keeps
  // the crop under it (and the source, for UpdateSkin). Called again when
  // the main window moves an opened section panel.
  virtual void SetBackground(const QImage* background, const RECT& rc);
  // Becomes a child of `parent` and builds its controls; the template
  // number is kept only.
  virtual BOOL Create(int templateId, QWidget* parent);
  virtual void MoveTo(const RECT& rc);

  // ---- Driven by the main window over the page's list ----
  virtual void LoadFromProfile(PROFILE* profile) {}
  virtual void SaveToProfile(PROFILE* profile) {}
  virtual void UpdateSkin() {}
  virtual void UpdateTexts() {}
  virtual void PausePreview(int pause) { m_bPausePreview = pause; }

  RECT m_rcPanel{};      // placement rectangle (section panels: their own size)
  int m_nHeaderW = 245;  // section width given by the main window
  // Section panels: the most height the main window has room for under the
  // section buttons (0: no limit). A panel whose rows would reach further
  // lays them closer.
  int m_nMaxH = 0;
  int m_bPausePreview = 0;

 protected:
  // The commit of an edit of the panel's controls: CommitProfileEdit with
  // SaveToProfile(null) as the store. False without a current profile.
  bool CommitEdit(int kind, DWORD applyFlags);
  // Cuts the background again from the source last given, at the panel's
  // current place (a picture's re-skin).
  void RecutBackground();
  // Whether the panel has not yet had the resize event of its size: true
  // from its making until it is first shown, however often it is placed
  // meanwhile. A picture rendered at its size waits for that event instead
  // of rendering at a size it is about to lose.
  bool ResizePending() const { return testAttribute(Qt::WA_PendingResizeEvent); }

  QImage m_imgBack;                       // the background under the panel
  const QImage* m_pBackSource = nullptr;  // the main window's background
};
