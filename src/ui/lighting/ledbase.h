// CLedDlg, the base of the lighting panels: one sits on each device page
// (keyboard ledkb.h, pad ledpad.h, the mouse panels) and edits the lighting
// block of the current profile, hands an effect record to the page's
// picture, and queues the device's apply when [OPT] ApplyNow is set.
//
// The base keeps what every lighting panel shares, so a variant states only
// its controls and rules (the rules live in src/core/lighting/):
//  - placement and background (CSectionDlg: the main background under the
//    panel tinted with [OPT] ClrPopWndBkg at PopWndTrans, re-cut from
//    main_nr.png on a skin change), painting of the frame and labels;
//  - a press on the panel's own background closes an open popup menu and
//    drags the main window; Enter, Esc, Space and F1 are swallowed;
//  - the change flow of every control (ChangeFlow): the panel contract's
//    commit (store under the profile lock, then the device's apply with the
//    given request bits when [OPT] ApplyNow is set), then refresh the
//    preview; nothing without a current profile;
//  - the factories of the shared controls: swatches, effect lists filled
//    from the configuration's mask, speed and brightness bars, toggles.
//
// The page's picture (m_pPicture, set by the page's row, not owned) may be
// null when the skin lacks its image: every use goes through KbPicture(),
// MsPicture() or PadPicture(), which test it; without a picture the panel
// still stores and applies, and previews nothing. UI thread only.
#pragma once
#include <QImage>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/types.h"
#include "core/lighting/ledrules.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/combobtn.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/pngslider.h"
#include "ui/panels/sectiondlg.h"

class CKBColorDlg;
class CKeyMarkDlg;
class CPadMarkDlg;
class QMouseEvent;
class QPainter;
struct PROFILE;

// Label format of the lighting panels: single line, vertically centred,
// left aligned, ellipsis at the end.
constexpr UINT LED_LABEL_FORMAT = 0x8134;

// Where a lighting panel's drop-down of `width` x `height` shows its item:
// centred left of the face's arrow column (its right 21 pixels), a few
// pixels clear of the frame and of the arrow.
inline RECT LedListCaptionRect(int width, int height) { return RECT{4, 0, width - 24, height}; }

class CLedDlg : public CSectionDlg {
  Q_OBJECT
 public:
  // `kind` is the device the panel applies to (DEV_MOUSE, DEV_KEYBOARD or
  // DEV_PAD of core/device/families.h); `changeFlags` the request bits of a
  // change that the shared messages (WindowProc) make.
  explicit CLedDlg(int kind, DWORD changeFlags = 0);
  ~CLedDlg() override;

  // The panel's effect preview from its controls, handed to its picture.
  virtual void PreviewEffect() {}

  // The page's picture as the device's picture class; null when there is
  // none or it is another kind.
  CKBColorDlg* KbPicture() const;
  CKeyMarkDlg* MsPicture() const;
  CPadMarkDlg* PadPicture() const;

  CDevPanel* m_pPicture = nullptr;  // the page's picture; not owned, may be null
  int DeviceKind() const { return m_nKind; }

 protected:
  // The change flow: CommitEdit with the panel's device and `applyFlags`
  // (0: no apply), then PreviewEffect(). Nothing without a current profile.
  void ChangeFlow(DWORD applyFlags);
  // The messages the controls of a panel send alike, for a panel that passes
  // them on from its own WindowProc: WM_COMMAND (an open popup menu closes,
  // OnControlCommand acts, then the change flow when it changed something;
  // 0 when no control of the panel sent it), WM_SWATCH_COLOR (OnSwatchColour,
  // then the change flow) and WM_SLIDER_POS (OnBarMoved, then the change
  // flow when the bar was the panel's), with the panel's change flags, and
  // WM_SWATCH_CLICK (OnSwatchToggle). 0 for any other message.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // What a control's command did to the panel.
  enum class ControlChange { NotOurs, Nothing, Changed };
  virtual ControlChange OnControlCommand(HWND from) { return ControlChange::NotOurs; }
  // A colour was picked on swatch `id` (the message's lParam).
  virtual void OnSwatchColour(int id) {}
  // Swatch `id` was clicked on (`enable`) or off; nothing by default.
  virtual void OnSwatchToggle(bool enable, int id) {}
  // Bar `id` was moved to its new position; false when it is not a bar of
  // the panel.
  virtual bool OnBarMoved(UINT id) { return false; }
  // Closes an open skinned popup menu (before any click or command).
  static void CloseMenu();

  // ---- Control factories (over the panel background m_imgBack) ----
  // A swatch child at `rc` with id `id`, colour, click mode; background
  // [OPT] ClrPopWndBkg; hidden until shown. The panel owns the pointer.
  CColorBtnDlg* NewSwatch(int id, const RECT& rc, COLORREF colour, int clickMode);
  // A skinned button at (rc.left, rc.top) of its image's size; `toggle`
  // makes it a check or direction button.
  void MakeButton(CPngBtn& button, const RECT& rc, const char* normal, const char* over, const char* down,
                  bool toggle);
  // An effect list at `rc` from combo2_*.png, popup width = its width - 4.
  // A rectangle wider than the images widens the face (SkinList).
  void MakeList(CComboBtn& list, const RECT& rc);
  // Adds {i, name(i)} for every effect index below `count` that `mask` does
  // not hide (convention of every effect list).
  static void FillEffectList(CComboBtn& list, int count, DWORD mask, const std::function<std::u16string(int)>& name);
  // Renames every item of `list` by its value with name(value), then shows
  // the current item's new text.
  static void RenameList(CComboBtn& list, const std::function<std::u16string(int)>& name);
  // A speed or brightness bar of `levels` evenly spaced positions over a
  // bar `width` wide (thumb LED_BAR_THUMB), range 1 .. levels, position 1,
  // notify off; `values` (levels entries) are what it reports and takes.
  // `thumb` and `dot` (may be null) are the panel's images. False when the
  // bar could not be made.
  bool MakeBar(CPngSliderBar& bar, const RECT& rc, UINT id, int levels, int width, const QImage* thumb,
               const QImage* dot, const int* values = nullptr);

  // ---- What the shared controls hold ----
  // The colours and enabled flags of `n` swatches into clr[i] and on[i],
  // and from them into the swatches; a swatch not made (null) is skipped.
  static void ReadSwatches(CColorBtnDlg* const* swatches, int n, COLORREF* clr, bool* on);
  static void SetSwatches(CColorBtnDlg* const* swatches, int n, const COLORREF* clr, const bool* on);
  // The positions of the speed and brightness bars, and setting them.
  static void ReadBars(const CPngSliderBar& speed, const CPngSliderBar& bright, int* s, int* b);
  static void SetBars(CPngSliderBar& speed, CPngSliderBar& bright, int s, int b);
  // A pair of exclusive toggles (direction buttons, mode checks): `first`
  // checked and `second` not when `firstOn`, the other way round otherwise.
  static void CheckPair(CPngBtn& first, CPngBtn& second, bool firstOn);

  // Re-skin of created controls from the new background (convention 1).
  void ReskinLists(std::initializer_list<CComboBtn*> lists);
  void ReskinChecks(std::initializer_list<CPngBtn*> checks);
  void ReskinBars(std::initializer_list<CPngSliderBar*> bars);

  // Draws a label in LED_LABEL_FORMAT with the painter's font and pen.
  static void DrawLabel(QPainter& p, const std::u16string& text, const RECT& rc);

  // A panel without controls of its own builds nothing.
  void CreateControls() override {}
  // Closes an open popup menu and drags the main window.
  void mousePressEvent(QMouseEvent* e) override;

 private:
  // The list's face from combo2_*.png stretched to the list's `width` when
  // the images are narrower (the arrow column kept whole), its background
  // cut again, and its item shown in LedListCaptionRect.
  void SkinList(CComboBtn& list, int width);

  int m_nKind;
  DWORD m_dwChangeFlags;
};
