// The colour swatch with its click modes, and the two colour dialogs it
// opens: the colour panel and the swatch picker.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <functional>
#include <memory>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/text/texttable.h"
#include "ctltest.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/pickclrdlg.h"
#include "ui/support/windowwait.h"

namespace {

// Runs `act` on the first modal dialog that opens while the returned timer
// lives: the watch ends with the test's scope, never after a time, since a
// loaded machine may open the dialog late.
std::unique_ptr<QTimer> OnModal(std::function<void(QWidget*)> act) {
  // Polls every 10 ms for the active modal widget. The timer stops before act runs, so act is
  // called once even if events are processed while it works; the unique_ptr the caller holds ends
  // the watch when it leaves scope.
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (w) {
      t->stop();
      act(w);
    }
  });
  t->start(10);
  return timer;
}

void Click(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }
QPoint Centre(const QRectF& r) { return r.center().toPoint(); }

class ColourSkin : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    // Each skin image is one flat colour; msg_nr.png matches the 525 by 200 size the picker tests
    // expect.
    skin.Write("exit_nr.png", 16, 16, 0xFF303030);
    skin.Write("exit_ov.png", 16, 16, 0xFF505050);
    skin.Write("btn_nr.png", 100, 24, 0xFF2A2A2A);
    skin.Write("btn_ov.png", 100, 24, 0xFF3A3A3A);
    skin.Write("msg_nr.png", 525, 200, 0xFF161616);
    const COLORREF seven[7] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),    RGB(0, 255, 255),
                               RGB(255, 255, 0), RGB(255, 0, 255), RGB(255, 255, 255)};
    // Pick colour i is seven[i] with id i + 1; RGB keeps red in the low byte, so RGB(255, 0, 0) is
    // 0x0000FF.
    for (int i = 0; i < 7; ++i) gVar.Ms.PickColor[i] = {seven[i], DWORD(i + 1)};
  }

  // qt.m_boxes records the message boxes the dialogs show; skin writes the images above into the
  // folder skin.Dir() names.
  CQtMsgFixture qt;
  CTestSkin skin;
};

// ---------------------------------------------------------------------------
// Colour panel

using ColourPanel = ColourSkin;

TEST_F(ColourPanel, OpensOnTheColourAndPicksFromThePalette) {
  // Green, 0x00FF00, shows as fields "0", "255", "0"; palette cell (2, 7) shows "255", "105",
  // "180", which packs as 0xB469FF with blue in the high byte.
  CColorPanelDlg dlg(nullptr);
  dlg.m_clr = 0x00FF00;
  std::vector<QString> shown;
  auto modal = OnModal([&](QWidget*) {
    for (int i = 0; i < 3; ++i) shown.push_back(dlg.Edit(i)->text());
    Click(&dlg, Centre(CColorPanelDlg::PaletteRect(2, 7)));
    for (int i = 0; i < 3; ++i) shown.push_back(dlg.Edit(i)->text());
    Click(&dlg.OkButton(), QPoint(5, 5));
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ((std::vector<QString>{"0", "255", "0", "255", "105", "180"}), shown);
  EXPECT_EQ(0xB469FFu, dlg.m_clr);
  EXPECT_EQ(QSize(COLOR_PANEL_W, COLOR_PANEL_H), dlg.size());
  // The main window finds these pop-ups by this title, as ClosedByTitleAsCancelled checks.
  EXPECT_EQ(u"MorvakMsgTopWindow", msghub::GetTitle(dlg.GetSafeHwnd()));
}

TEST_F(ColourPanel, ValueAbove255WarnsAndOkStaysRefused) {
  CColorPanelDlg dlg(nullptr);
  dlg.m_clr = 0x00FF00;
  std::vector<std::string> afterTyping, afterOk;
  bool stillOpen = false;
  COLORREF typed = 0;
  auto modal = OnModal([&](QWidget*) {
    // Typing over the selected red field: "2" and "25" are in range, so only the third key warns,
    // once.
    dlg.Edit(0)->selectAll();
    QTest::keyClicks(dlg.Edit(0), "256");
    afterTyping = qt.m_boxes.Texts();
    Click(&dlg.OkButton(), QPoint(5, 5));
    afterOk = qt.m_boxes.Texts();
    stillOpen = dlg.isVisible();
    // Clearing the field makes that component 0.
    dlg.Edit(0)->clear();
    typed = dlg.m_clr;
    Click(&dlg.OkButton(), QPoint(5, 5));
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  ASSERT_EQ(1u, afterTyping.size());
  EXPECT_EQ("The maximum RGB value is 255.", afterTyping[0]);
  // OK while red reads 256 shows a second warning and leaves the dialog open, hence two entries.
  EXPECT_EQ(2u, afterOk.size());
  EXPECT_EQ("Warning", qt.m_boxes.Entries()[0].caption);
  EXPECT_EQ(MB_ICONINFORMATION, qt.m_boxes.Entries()[0].type);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(0x00FF00u, typed);  // "25" was 25, then "" is 0: green stays
  EXPECT_EQ(0x00FF00u, dlg.m_clr);
}

TEST_F(ColourPanel, TypedValuesAndNonDigitsAndRainbow) {
  CColorPanelDlg dlg(nullptr);
  dlg.m_clr = 0;
  COLORREF afterTyping = 0, left = 0, right = 0;
  QString rejected;
  auto modal = OnModal([&](QWidget*) {
    // Blue is the third field; the x is refused, leaving "12", which RGB packs as 0x0C0000.
    dlg.Edit(2)->selectAll();
    QTest::keyClicks(dlg.Edit(2), "12x");  // digits only
    rejected = dlg.Edit(2)->text();
    afterTyping = dlg.m_clr;
    // Clicks 2 pixels inside each end of the rainbow at mid height: the left end is mostly blue,
    // the right mostly red, so the checks allow ranges rather than exact colours.
    QRectF rb = dlg.RainbowRect();
    Click(&dlg, QPoint(int(rb.left()) + 2, int(rb.center().y())));
    left = dlg.m_clr;
    Click(&dlg, QPoint(int(rb.right()) - 2, int(rb.center().y())));
    right = dlg.m_clr;
    // The preview square is not pickable.
    Click(&dlg, Centre(dlg.PreviewRect()));
    dlg.OnCancel();
  });
  // Cancel still returns with m_clr holding the last pick, the rainbow's right end.
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(QStringLiteral("12"), rejected);
  EXPECT_EQ(RGB(0, 0, 12), afterTyping);
  EXPECT_GT(GetBValue(left), 200);
  EXPECT_LT(GetRValue(left), 40);
  EXPECT_GT(GetRValue(right), 200);
  EXPECT_LT(GetBValue(right), 40);
  EXPECT_EQ(right, dlg.m_clr);
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
}

TEST_F(ColourPanel, ReleaseWithoutPressPicksNothing) {
  CColorPanelDlg dlg(nullptr);
  dlg.m_clr = 0x00FF00;
  QString red;
  auto modal = OnModal([&](QWidget*) {
    // A release with no press before it, over palette cell (2, 1), changes nothing: red stays 0.
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, Centre(CColorPanelDlg::PaletteRect(2, 1)));
    red = dlg.Edit(0)->text();
    Click(&dlg.CloseButton(), QPoint(5, 5));
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(QStringLiteral("0"), red);
}

// ---------------------------------------------------------------------------
// Swatch picker

using PickClr = ColourSkin;

TEST_F(PickClr, SevenDefaultSwatchesFirstSelected) {
  CPickClrDlg dlg(nullptr);
  auto modal = OnModal([&](QWidget*) { dlg.OnCancel(); });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(QSize(525, 200), dlg.size());
  // Seven 48-pixel steps centred in 525: (525 - 336) / 2 = 94, so swatch i sits at x = 94 + 48 i,
  // y = 90, 28 pixels square.
  const int first = (525 - 48 * 7) / 2;
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(nullptr, dlg.Swatch(i)) << i;
    EXPECT_EQ(QRect(first + 48 * i, 90, 28, 28), dlg.Swatch(i)->geometry());
    EXPECT_EQ(i == 0, dlg.Swatch(i)->IsSelected() != 0);
    EXPECT_EQ(0, dlg.Swatch(i)->m_nClickMode);
  }
  EXPECT_EQ(nullptr, dlg.Swatch(7));
  EXPECT_EQ(RGB(255, 0, 0), dlg.Swatch(0)->GetColor());
  EXPECT_EQ(0x0000FFu, dlg.m_clr);  // cancelled: unchanged
}

TEST(PickClrLayout, GapsAndFirstLeft) {
  // Nine swatches get a 20-pixel gap, as seven do (48 = 28 + 20); ten and twelve get 10, thirteen
  // gets 6. Fifteen swatches at 28 + 6 = 34 pixels take 510, so the first sits at (525 - 510) / 2
  // = 7.
  EXPECT_EQ(20, CPickClrDlg::SwatchGap(9));
  EXPECT_EQ(10, CPickClrDlg::SwatchGap(10));
  EXPECT_EQ(10, CPickClrDlg::SwatchGap(12));
  EXPECT_EQ(6, CPickClrDlg::SwatchGap(13));
  EXPECT_EQ((525 - 510) / 2, CPickClrDlg::FirstSwatchLeft(525, 15));
}

TEST_F(PickClr, ClickingASwatchThenOkReturnsItsColour) {
  CPickClrDlg dlg(nullptr);
  std::vector<int> selected;
  auto modal = OnModal([&](QWidget*) {
    Click(dlg.Swatch(3), QPoint(14, 14));
    Pump();
    for (int i = 0; i < 7; ++i)
      if (dlg.Swatch(i)->IsSelected()) selected.push_back(i);
    Click(&dlg.OkButton(), QPoint(5, 5));
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(std::vector<int>{3}, selected);
  EXPECT_EQ(RGB(0, 255, 255), dlg.m_clr);
}

TEST_F(PickClr, FifteenColoursAndNoColours) {
  // Fifteen colours with ids 0 to 14: the 34-pixel step is the 28-pixel swatch plus the 6-pixel
  // gap.
  for (int i = 0; i < 15; ++i) gVar.Ms.PickColor[i] = {RGB(10 + i, 20, 30), DWORD(i)};
  {
    CPickClrDlg dlg(nullptr);
    auto modal = OnModal([&](QWidget*) { dlg.OnCancel(); });
    dlg.DoModal();
    ASSERT_NE(nullptr, dlg.Swatch(14));
    EXPECT_EQ((525 - 510) / 2, dlg.Swatch(0)->x());
    EXPECT_EQ(34, dlg.Swatch(1)->x() - dlg.Swatch(0)->x());
  }
  // With every pick colour zeroed no swatch is made, and OK returns m_clr still at 0x0000FF.
  std::memset(gVar.Ms.PickColor, 0, sizeof gVar.Ms.PickColor);
  CPickClrDlg none(nullptr);
  auto modal = OnModal([&](QWidget*) { Click(&none.OkButton(), QPoint(5, 5)); });
  EXPECT_EQ(IDOK, none.DoModal());
  EXPECT_EQ(nullptr, none.Swatch(0));
  EXPECT_EQ(0x0000FFu, none.m_clr);
}

std::vector<std::string> g_trace;
// Collects each debug line the dialog writes, for the check below.
void TraceSink(const char* line) { g_trace.push_back(line); }

TEST_F(PickClr, MissingBackgroundClosesAsCancelled) {
  // Without its background image the picker returns IDCANCEL without ever showing, so no OnModal
  // watch is needed; it logs one line naming that file.
  QFile::remove(QString::fromStdString(skin.Dir() + "msg_nr.png"));
  g_trace.clear();
  SetDebugSink(TraceSink);
  CPickClrDlg dlg(nullptr);
  int r = dlg.DoModal();
  // The sink is reset before the checks so no later line lands in g_trace.
  SetDebugSink(nullptr);
  EXPECT_EQ(IDCANCEL, r);
  ASSERT_EQ(1u, g_trace.size());
  EXPECT_EQ("Load Png Err: " + skin.Dir() + "msg_nr.png", g_trace[0]);
}

// ---------------------------------------------------------------------------
// Swatch

class Swatch : public ColourSkin {
 protected:
  void SetUp() override {
    ColourSkin::SetUp();
    // The swatch reports pauses to g_hMainWnd; main records each WM_PAUSE_PREVIEW with whether a
    // modal widget was active when it arrived.
    g_hMainWnd = main.GetSafeHwnd();
    main.m_onMessage = [this](UINT msg, WPARAM w, LPARAM) -> LRESULT {
      if (msg == WM_PAUSE_PREVIEW) pauses.push_back({int(w), QApplication::activeModalWidget() != nullptr});
      return 0;
    };
    owner.show();
    // The owner is shown and exposed before the swatch is made inside it at (10, 10) to (38, 38),
    // a 28-pixel square.
    ASSERT_TRUE(testsupport::WaitExposed(&owner));
    sw = new CColorBtnDlg(nullptr);
    sw->Create(&owner, RECT{10, 10, 38, 38});
    sw->SetColor(RGB(0, 255, 0));
    // Id 4 comes back as the lParam of each message the swatch posts.
    sw->SetId(4);
  }
  void TearDown() override {
    delete sw;
    ColourSkin::TearDown();
  }
  std::vector<Msg> Posted(UINT msg) {
    Pump();
    return owner.Of(msg);
  }
  // One WM_PAUSE_PREVIEW: on is its wParam, 1 before the dialog opens and 0 after it closes;
  // dialogOpen tells whether a modal widget was active then.
  struct Pause {
    int on;
    bool dialogOpen;
    bool operator==(const Pause&) const = default;
  };

  COwner main;
  COwner owner;
  CColorBtnDlg* sw = nullptr;
  std::vector<Pause> pauses;
};

TEST_F(Swatch, ClickAsksForTheOtherStateAndChangesNothing) {
  sw->m_nClickMode = 0;
  // In mode 0 a click posts the state opposite the current one (1 while unselected, 0 once
  // selected) with id 4, and the swatch's own selection stays as it was.
  Click(sw, QPoint(5, 5));
  sw->SetSelected(TRUE);
  Click(sw, QPoint(5, 5));
  auto clicks = Posted(WM_SWATCH_CLICK);
  ASSERT_EQ(2u, clicks.size());
  EXPECT_EQ(1u, clicks[0].wParam);
  EXPECT_EQ(4, clicks[0].lParam);
  EXPECT_EQ(0u, clicks[1].wParam);
  EXPECT_EQ(TRUE, sw->IsSelected());
  // Mode 0: a double click opens nothing.
  DoubleClick(sw, QPoint(5, 5));
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  EXPECT_TRUE(pauses.empty());
  // The double click added two more clicks: 2 + 2 = 4.
  EXPECT_EQ(4u, Posted(WM_SWATCH_CLICK).size());
}

TEST_F(Swatch, ReleaseOffTheSwatchIsNoClick) {
  sw->m_nClickMode = 0;
  QTest::mousePress(sw, Qt::LeftButton, {}, QPoint(5, 5));
  // Released at x 60, outside the 28-pixel swatch: no click.
  QTest::mouseRelease(sw, Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_TRUE(Posted(WM_SWATCH_CLICK).empty());
  Click(sw, QPoint(27, 27));  // the last pixel still counts
  EXPECT_EQ(1u, Posted(WM_SWATCH_CLICK).size());
}

TEST_F(Swatch, DoubleClickOpensThePanelAndReportsTheColour) {
  COLORREF opened = 0;
  auto modal = OnModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CColorPanelDlg*>(w);
    ASSERT_NE(nullptr, dlg);
    opened = dlg->m_clr;
    Click(dlg, Centre(CColorPanelDlg::PaletteRect(2, 7)));
    Click(&dlg->OkButton(), QPoint(5, 5));
  });
  // Opens the panel on the swatch's green; cell (2, 7) gives 0xB469FF, which the swatch takes and
  // posts as WM_SWATCH_COLOR with id 4.
  DoubleClick(sw, QPoint(5, 5));
  EXPECT_EQ(RGB(0, 255, 0), opened);
  EXPECT_EQ(0xB469FFu, sw->GetColor());
  auto colour = Posted(WM_SWATCH_COLOR);
  ASSERT_EQ(1u, colour.size());
  EXPECT_EQ(0xB469FFu, colour[0].wParam);
  EXPECT_EQ(4, colour[0].lParam);
  // Paused before the dialog opened, resumed after it closed.
  EXPECT_EQ((std::vector<Pause>{{1, false}, {0, false}}), pauses);
}

TEST_F(Swatch, CancelledDialogStillPausesAndResumes) {
  sw->m_nClickMode = 1;
  auto modal = OnModal([&](QWidget* w) { static_cast<CPopupDlg*>(w)->OnCancel(); });
  // In mode 1 a single press and release opens the dialog; the cancel posts no colour, yet the
  // click is still posted and the pause and resume are still sent.
  QTest::mousePress(sw, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(sw, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Posted(WM_SWATCH_COLOR).empty());
  EXPECT_EQ(1u, Posted(WM_SWATCH_CLICK).size());
  EXPECT_EQ((std::vector<Pause>{{1, false}, {0, false}}), pauses);
  EXPECT_EQ(RGB(0, 255, 0), sw->GetColor());
}

TEST_F(Swatch, PickerKindOpensThePickerWithItsTitle) {
  // With m_bFullDialog FALSE a double click opens the swatch picker, titled by the text of key
  // tc_ms8; its swatch 2 is RGB(0, 0, 255) from the fixture.
  sw->m_bFullDialog = FALSE;
  std::u16string title;
  bool isPicker = false;
  auto modal = OnModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CPickClrDlg*>(w);
    isPicker = dlg != nullptr;
    if (!dlg) return;
    title = dlg->m_strTitle;
    Click(dlg->Swatch(2), QPoint(14, 14));
    Pump();
    Click(&dlg->OkButton(), QPoint(5, 5));
  });
  DoubleClick(sw, QPoint(5, 5));
  EXPECT_TRUE(isPicker);
  EXPECT_EQ(GetUiTextByKey("tc_ms8"), title);
  EXPECT_EQ(RGB(0, 0, 255), sw->GetColor());
}

TEST_F(Swatch, WithoutNotifyWindowNothingIsSent) {
  // No window to notify: the dialog still opens and is cancelled, but main receives no pause.
  g_hMainWnd = nullptr;
  CColorBtnDlg quiet(nullptr);
  quiet.Create(&owner, RECT{50, 10, 78, 38});
  auto modal = OnModal([&](QWidget* w) { static_cast<CPopupDlg*>(w)->OnCancel(); });
  DoubleClick(&quiet, QPoint(5, 5));
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Swatch, Painting) {
  // Framed: the background colour around the colour inset by 3 pixels.
  EXPECT_EQ(0x121212u, PixelAt(sw, 1, 1));
  // The colour fills pixels 3 to 24; pixels 0 to 2 and 25 to 27 of the 28-pixel square are
  // background.
  EXPECT_EQ(0x00FF00u, PixelAt(sw, 3, 3));
  EXPECT_EQ(0x00FF00u, PixelAt(sw, 24, 24));
  EXPECT_EQ(0x121212u, PixelAt(sw, 25, 25));
  sw->SetSelected(TRUE);
  EXPECT_EQ(0x969696u, PixelAt(sw, 0, 0));
  EXPECT_EQ(0x969696u, PixelAt(sw, 27, 27));
  // m_bNoColor draws a red diagonal through the centre over the background in place of the colour.
  sw->m_bNoColor = TRUE;
  sw->update();
  EXPECT_EQ(0xFF0000u, PixelAt(sw, 14, 14) & 0xFF0000u);  // the red diagonal
  EXPECT_EQ(0x121212u, PixelAt(sw, 5, 5));
  // Plain: the whole square, without the selection frame or the mark.
  sw->m_bFramed = FALSE;
  sw->update();
  EXPECT_EQ(0x00FF00u, PixelAt(sw, 0, 0));
  EXPECT_EQ(0x00FF00u, PixelAt(sw, 14, 14));
}

TEST(ReadUInt, Conversions) {
  struct Case {
    const char16_t* text;
    int radix;
    BOOL ok;
    UINT value;
  } cases[] = {
      {u"12", 10, TRUE, 12},  {u"12a", 10, FALSE, 0},      {u"", 10, FALSE, 0},      {u"ff", 16, TRUE, 255},
      {u"0x1F", 16, TRUE, 31}, {u" 7", 10, TRUE, 7},       {u"99999999999", 10, TRUE, 0xFFFFFFFFu},
      {u"-1", 10, TRUE, 0xFFFFFFFFu}, {u"é", 10, FALSE, 0},
  };
  // Numbers beyond range clamp: eleven digits and "-1" both give 0xFFFFFFFF; radix 16 takes a 0x
  // prefix; a leading space is skipped; empty text, a trailing letter or a non-digit such as é
  // fails.
  for (const Case& c : cases) {
    UINT v = 0;
    EXPECT_EQ(c.ok, ReadUIntText(c.text, &v, c.radix)) << QString::fromUtf16(c.text).toStdString();
    if (c.ok) { EXPECT_EQ(c.value, v); }
  }
  // A null output pointer fails even for valid text.
  EXPECT_EQ(FALSE, ReadUIntText(u"5", nullptr, 10));
}

}  // namespace

namespace {

// The main window closes message-type pop-ups at exit by their title.
TEST_F(ColourPanel, ClosedByTitleAsCancelled) {
  CColorPanelDlg dlg(nullptr);
  auto modal = OnModal([&](QWidget*) {
    // Looked up by the title alone, the handle is this dialog's; the posted WM_CLOSE ends DoModal
    // with IDCANCEL.
    HWND h = msghub::FindWindow(u"MorvakMsgTopWindow");
    EXPECT_EQ(dlg.GetSafeHwnd(), h);
    PostMessage(h, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

}  // namespace
