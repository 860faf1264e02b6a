// CKBColorDlg, the keyboard picture of the keyboard page: the keyboard image
// (keyimg.png of the program folder's skins) with up to 150 key slots over
// it. In key mode (1) a click selects a key for key assignment, keys with a
// state (a function other than the default) are outlined in red and the key
// under the pointer in the hover colour. In lighting mode (2) the keys show
// the lighting panel's per-key colours or the frames of the effect preview;
// the panel may allow picking keys with a rubber band. Clicks and bands reach
// the parent window as WM_KB_KEY_CLICK and WM_KB_KEYS_SELECTED.
//
// The picture owns only the timer, the off-screen image and the paint; the
// key slots and the effect engine are core/lighting/kbpreview.h and the
// input rules core/lighting/kbpicture.h. The preview steps at the record's
// interval, never below 10 ms, but its timer (IDT_KB_PREVIEW) ticks at most
// every PreviewLeastFrameMs(): each tick takes the steps that fell due since
// the last and repaints once (core/lighting/fxpace.h), so the animation
// keeps its speed. The timer runs only while the picture can be seen (shown,
// its window in sight as windowsight tells it), the preview is not paused
// and the picture is in lighting mode; otherwise it is stopped and the
// animation resumes from where it stood. User-interface thread only.
#pragma once
#include <QImage>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include "base/types.h"
#include "core/lighting/kbpicture.h"
#include "core/lighting/kbpreview.h"
#include "ui/common/devpanel.h"
#include "ui/pictures/previewpace.h"
#include "ui/pictures/solidfill.h"

constexpr int IDT_KB_PREVIEW = 122;

class CKBColorDlg : public CDevPanel {
 public:
  CKBColorDlg();
  ~CKBColorDlg() override;

  // Makes the picture a child of `parent` (template 104) and loads keyimg.png
  // (OnInitDialog); a missing image leaves the picture without it.
  BOOL Create(int templateId, QWidget* parent) override;

  void SetKeys(const KB_KEY_SLOT* keys, int n);
  // The key at `slot` is drawn and hit as the closed outline `points` (last
  // point = first); fewer than 3 points or a slot of 150 or more do nothing.
  void SetKeyPolygon(int slot, const POINT* points, int n);
  // The part `rc` of `source` behind the picture; none for a null source or
  // an empty part (HasBackground tells).
  void SetBackground(const QImage* source, const RECT& rc) override;
  BOOL HasBackground() const { return m_imgBack.isNull() ? FALSE : TRUE; }
  // After a skin change: the background cut again at the picture's place.
  void UpdateSkin() override;
  // 1 key mode, 2 lighting mode: every key dark, repaint.
  void SetMode(int mode);
  // Slot < 0 means the current key; slots of 150 or more are ignored.
  void SetKeyState(int slot, int state);
  void SetKeyColor(int slot, COLORREF colour);
  COLORREF GetKeyColor(int slot) const;
  void SetKeyColors(const COLORREF* colours, int n);
  void GetKeyColors(COLORREF* out, int n) const;
  int GetCurKey() const { return m_nCurKey; }
  // The current key (the key mode's selection); a slot outside 0 to 149 is none (-1).
  void SetCurKey(int slot);
  // Copies n rectangles into the hit and drawing rectangles of slots 0 to
  // n - 1 (at most 150); the rest of each slot stays.
  void SetKeyRects(const RECT* rects, int n);
  // An index the picture keeps and nothing reads.
  void SetSpareIndex(int index) { m_nSpareIndex = index; }
  int SpareIndex() const { return m_nSpareIndex; }
  int FindKeyByVk(DWORD code) const { return m_fx.FindKeyByVk(code); }
  int HitTest(int x, int y) const;

  // The effect preview.
  void SetEffect(const KbEffectRecord* record);
  void StepEffect(KbEffectRecord* record);
  BOOL OnEffectKey(int keyCode, int flags);
  // The pause flag of the main window (a colour dialog is open).
  void PausePreview(int pause) override;

  // Set-up of the main window.
  void SetEffectKeys(int n) { m_fx.m_nEffectKeys = n; }
  void SetDrawType(int type) { m_fx.m_nDrawType = type; }
  // The number of the keyboard's keys (slots below it are hit and drawn);
  // [KB] KeyNum at construction.
  void SetKeyCount(int n);
  BOOL IsReactive() const { return m_fx.m_bReactive; }
  bool IsTimerRunning() const { return m_timer.isActive(); }
  // The period the preview steps at, in ms.
  int TimerInterval() const { return m_nPeriod; }
  // The time between two of its frames, in ms (previewpace.h).
  int FrameInterval() const { return m_timer.interval(); }
  // One tick of the timer: the steps due by the clock, then one repaint
  // when any of them changed the picture.
  void OnFrameTimer();
  // The clock the steps are counted by (a monotonic clock unless a test
  // gives another before it hands over a record).
  void SetClock(PreviewClock clock) { m_pace.SetClock(std::move(clock)); }
  const KB_KEY_SLOT& Slot(int i) const { return m_fx.m_KeySlots[i]; }
  KbPreview& Engine() { return m_fx; }

  // Draws the picture into `out` (resized to the client size): the
  // off-screen image that a paint copies to the screen.
  void Render(QImage& out);

  int m_nMode = 0;                       // 0 nothing over the image, 1 keys, 2 lighting
  COLORREF m_clrHover = RGB(255, 0, 0);  // [KB] ClrKeyOv
  COLORREF m_clrStateOutline = RGB(255, 0, 0);
  BOOL m_bAllowSelect = 0;               // the lighting panel allows the rubber band
  WORD m_SelKeys[KB_SLOTS];              // slots of the last band; 0xFFFF empty
  int m_nFrameKey = 1;                   // [KB] FrameKey: 0 glow, else framed keys

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateTimer();
  bool CanBeSeen() const;
  void DropBand();
  void RebuildLayers();
  bool IsPlainKey(int slot) const;
  void DrawKeyFramed(QPainter& p, const solidfill::Target& t, int slot, COLORREF colour, int level) const;
  void DrawKeyGlow(QPainter& p, const solidfill::Target& t, int slot, COLORREF colour, int level) const;
  void DrawKeyOutline(QPainter& p, int slot, COLORREF colour) const;

  KbPreview m_fx;
  KbKeyPolygon m_poly;
  QPainterPath m_KeyPath;              // the polygon key's outline
  QImage m_imgKey;                     // keyimg.png
  QImage m_imgUnder, m_imgOver;        // cached layers at the client size
  QImage m_imgOffscreen;
  QTimer m_timer;
  int m_nPeriod = 0;  // the step period the timer runs for
  CPreviewPace m_pace;
  int m_nKeyCount = 0;
  int m_nCurKey = -1;
  int m_nSpareIndex = 0;
  int m_nHoverKey = -1;
  bool m_bSelecting = false;
  POINT m_ptAnchor{}, m_ptCurrent{};
  RECT m_rcBand{};
};
