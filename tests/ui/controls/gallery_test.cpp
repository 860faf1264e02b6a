// The default skin that the skin painter writes into the program folder,
// checked for what the controls need, and a window holding one of each
// control made from it. With MORVAK_SCREENSHOT=<file.png> the screen is
// saved (run under Xvfb to look at it); MORVAK_SCREENSHOT_DIALOGS does the
// same for the colour dialogs.
#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/app/gvar.h"
#include "core/text/texttable.h"
#include "ctltest.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/combobtn.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/pickclrdlg.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/pngslider.h"
#include "ui/controls/skin.h"
#include "ui/controls/treectrlex.h"
#include "ui/controls/treectrlimageex.h"
#include "ui/support/mousemove.h"
#include "ui/support/windowwait.h"

namespace {

// The built program folder, where the default skin, icon and sound are looked for.
const std::string kProgramDir = MORVAK_BINARY_DIR "/bin/";

class DefaultSkin : public testsupport::FreshGlobalsTest {
 protected:
  // Points the skin loaders at the built program folder; FreshGlobalsTest restores g_szModuleDir
  // afterwards.
  void SetUp() override { g_szModuleDir = kProgramDir; }
};

// A file that fails to load gives an invalid size, which fails the isValid check or any size
// comparison.
QSize SizeOf(const std::string& name) {
  QImage img = LoadSkinImage(name);
  return img.isNull() ? QSize() : img.size();
}

TEST_F(DefaultSkin, StateImagesOfEachControlHaveEqualSizes) {
  // Each row holds a control's normal image, then one or two other state images, with the third
  // slot null when there are only two. Every image in a row must match the first one's size.
  const char* sets[][3] = {
      {"button3_nr.png", "button3_ov.png", nullptr}, {"btn_nr.png", "btn_ov.png", nullptr},
      {"header_nr.png", "header_ov.png", nullptr},   {"combo_nr.png", "combo_ov.png", nullptr},
      {"combo2_nr.png", "combo2_ov.png", nullptr},   {"add_nr.png", "add_ov.png", nullptr},
      {"del_nr.png", "del_ov.png", nullptr},         {"dot_nr.png", "dot_ov.png", nullptr},
      {"min_nr.png", "min_ov.png", nullptr},         {"exit_nr.png", "exit_ov.png", nullptr},
      {"check_nr.png", "check_ov.png", "check_dn.png"}, {"Check_nr.png", "Check_dn.png", nullptr},
      {"radio_nr.png", "radio_dn.png", nullptr},     {"progress_nr.png", "progress_ov.png", nullptr},
      {"menu_nr.bmp", "menu_ov.bmp", nullptr},       {"menusub_nr.bmp", "menusub_ov.bmp", nullptr},
  };
  for (const auto& s : sets) {
    SCOPED_TRACE(s[0]);
    QSize nr = SizeOf(s[0]);
    ASSERT_TRUE(nr.isValid());
    EXPECT_EQ(nr, SizeOf(s[1]));
    if (s[2]) { EXPECT_EQ(nr, SizeOf(s[2])); }
  }
}

TEST_F(DefaultSkin, SizesFitTheLayouts) {
  struct Need {
    const char* name;
    QSize size;
  } needs[] = {
      {"header_nr.png", {245, 25}},  // section buttons
      {"button3_nr.png", {92, 27}},  // Reset and Apply
      {"btn_nr.png", {100, 24}},     // editor buttons
      {"combo_nr.png", {189, 25}},   // profile selector
      {"combo2_nr.png", {149, 22}},  // number-entry drop-down
      {"add_nr.png", {46, 20}},      {"del_nr.png", {46, 20}}, {"dot_nr.png", {46, 20}},
      {"min_nr.png", {16, 16}},      {"exit_nr.png", {16, 16}},
      {"check_nr.png", {11, 11}},    // the system settings check boxes
      {"bar.png", {185, 18}},        {"bar_ov.png", {185, 18}}, {"slider2.png", {18, 18}},
      {"ms.png", {20, 20}},          {"kb.png", {20, 20}},      {"pad.png", {20, 20}},
      {"msg_nr.png", {525, 200}},    {"progress_nr.png", {525, 140}},
  };
  // These exact sizes are what the layouts are built around. For example, the 185 by 18 bar and
  // the 18 by 18 thumb are the numbers GalleryOfControls passes to average_scale_on_bar.
  for (const Need& n : needs) EXPECT_EQ(n.size, SizeOf(n.name)) << n.name;
  // The main background holds the window buttons at (960, 12) and Apply at 795 + 100 + 89.
  QSize main = SizeOf("main_nr.png");
  EXPECT_GE(main.width(), 982 + 16);
  EXPECT_GE(main.height(), 627);
  // These files must load but have no fixed size. The last three go through LoadProgramSkinImage
  // rather than LoadSkinImage.
  EXPECT_FALSE(LoadSkinImage("mouse\\mouse_nr.png").isNull());
  EXPECT_FALSE(LoadSkinImage("pad_nr.png").isNull());
  EXPECT_FALSE(LoadProgramSkinImage("notify.png").isNull());
  EXPECT_FALSE(LoadProgramSkinImage("pickfundlg.png").isNull());
  EXPECT_FALSE(LoadProgramSkinImage("msgico.png").isNull());
}

TEST_F(DefaultSkin, IconAndSound) {
  QImage icon(QString::fromStdString(kProgramDir + "appico.ico"));
  EXPECT_FALSE(icon.isNull());
  QFile wav(QString::fromStdString(kProgramDir + "DrvSound.wav"));
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  QByteArray d = wav.readAll();
  // The file must be longer than the 44-byte header that the offsets below read from.
  ASSERT_GT(d.size(), 44);
  EXPECT_EQ(QByteArray("RIFF"), d.left(4));
  EXPECT_EQ(QByteArray("WAVEfmt "), d.mid(8, 8));
  // Little-endian reads, as the WAV header stores its fields; u32 joins two u16 halves.
  auto u16 = [&](int at) { return uint8_t(d[at]) | uint8_t(d[at + 1]) << 8; };
  auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  EXPECT_EQ(1, u16(20));  // PCM
  EXPECT_EQ(16, u16(34));  // bits per sample
  // The RIFF size at offset 4 counts everything after the first 8 bytes. The data size at 40
  // counts everything after the 44-byte header, so the data chunk must directly follow fmt and run
  // to the end of the file.
  EXPECT_EQ(uint32_t(d.size() - 8), u32(4));
  EXPECT_EQ(uint32_t(d.size() - 44), u32(40));
}

// A window holding one of each control, as a panel of the program would.
class Gallery : public COwner {
 public:
  Gallery() {
    resize(720, 470);
    // The background is the top-left 720 by 470 of main_nr.png, the window's own size. paintEvent
    // draws it and then each label in grey with g_AppFont, and the controls below are given the
    // same image as bg.
    back = LoadSkinImage("main_nr.png").copy(0, 0, 720, 470);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, back);
    p.setFont(g_AppFont);
    p.setPen(QColor(200, 200, 200));
    for (const auto& [pos, text] : labels) p.drawText(pos, text);
  }
  QImage back;
  std::vector<std::pair<QPoint, QString>> labels;
};

// Grabs the whole primary screen. If there is no screen, or the grab is empty or entirely grey, it
// saves the widget's own rendering instead.
void SaveScreen(const char* path, QWidget* w) {
  QScreen* s = QGuiApplication::primaryScreen();
  QPixmap shot = s ? s->grabWindow(0) : QPixmap();
  if (shot.isNull() || shot.toImage().allGray()) shot = w->grab();
  shot.save(QString::fromLocal8Bit(path));
}

TEST_F(DefaultSkin, GalleryOfControls) {
  // Any message box raised while a control loads its images is recorded here and checked once
  // everything is built.
  CQtMsgFixture qt;
  // A fixed font and pixel size, so labels and captions render the same on every machine.
  g_AppFont = QFont(QStringLiteral("DejaVu Sans"));
  g_AppFont.setPixelSize(13);
  gVar.UiClr.Btn_txt_clr_nr = RGB(200, 200, 200);
  gVar.UiClr.Btn_txt_clr_ov = RGB(255, 255, 255);
  gVar.UiClr.Btn_txt_clr_dn = RGB(67, 156, 200);
  gVar.Opt.BtnTips = 1;
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");

  Gallery g;
  g.move(40, 40);
  const QImage* bg = &g.back;
  // at gives a zero-size rectangle that only fixes a corner. org gives the origin passed by
  // pointer to each CreateSkinButton.
  auto at = [](int x, int y) { return RECT{x, y, x, y}; };
  auto org = [](int x, int y) { return POINT{x, y}; };
  POINT o;

  // Window buttons.
  CPngBtn minBtn, exitBtn;
  o = org(672, 12);
  CreateSkinButton(&g, bg, &o, "min_nr.png", "min_ov.png", "min_ov.png", nullptr, &minBtn, at(672, 12), FALSE, TRUE, nullptr);
  o = org(694, 12);
  CreateSkinButton(&g, bg, &o, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &exitBtn, at(694, 12), FALSE, TRUE, nullptr);

  // Profile selector and its buttons.
  g.labels.push_back({QPoint(42, 72), QStringLiteral("Profile")});
  CComboBtn profile;
  o = org(42, 80);
  CreateSkinButton(&g, bg, &o, "combo_nr.png", "combo_ov.png", "combo_ov.png", nullptr, &profile, at(42, 80), FALSE, TRUE, nullptr);
  profile.AddItem(u"Profile 1", 1);
  profile.AddItem(u"Profile 2", 2);
  profile.SelectByValue(1);
  CPngBtn add, del, more;
  o = org(42, 115);
  CreateSkinButton(&g, bg, &o, "add_nr.png", "add_ov.png", "add_nr.png", nullptr, &add, at(42, 115), FALSE, TRUE, nullptr);
  o = org(112, 115);
  CreateSkinButton(&g, bg, &o, "del_nr.png", "del_ov.png", "del_nr.png", nullptr, &del, at(112, 115), FALSE, TRUE, nullptr);
  o = org(182, 115);
  CreateSkinButton(&g, bg, &o, "dot_nr.png", "dot_ov.png", "dot_nr.png", nullptr, &more, at(182, 115), FALSE, TRUE, nullptr);

  // Device list.
  g.labels.push_back({QPoint(44, 170), QStringLiteral("Devices")});
  CTreeCtrlEx list;
  CreateTreeCtrlEx(&g, RECT{42, 178, 222, 258}, bg, RECT{42, 178, 222, 258}, nullptr, nullptr, &list, 256, &g_AppFont);
  list.SetTextColors(RGB(200, 200, 200), RGB(0, 0, 0));
  const QColor fill(0, 0, 0, 200), item(67, 156, 200, 220);
  list.SetFillColors(&fill, nullptr, &item);
  list.SetItemHeight(26);
  // 20 by 20 is the size SizesFitTheLayouts requires of ms.png, kb.png and pad.png.
  list.SetIconSize(20, 20);
  list.m_clrBorder = RGB(43, 47, 54);
  QImage ms = LoadSkinImage("ms.png"), kb = LoadSkinImage("kb.png"), pad = LoadSkinImage("pad.png");
  // mouseItem is kept so the first row can be selected after all three are inserted.
  HTREEITEM mouseItem = list.InsertItem(TVI_ROOT, FALSE, FALSE, &ms, FALSE, u"Mouse", 1, 0, 5);
  list.InsertItem(TVI_ROOT, FALSE, FALSE, &kb, FALSE, u"Keyboard", 2, 0, 5);
  list.InsertItem(TVI_ROOT, FALSE, FALSE, &pad, FALSE, u"Mouse pad", 3, 0, 5);
  list.SelectItem(mouseItem);

  // Check boxes with their labels.
  CPngBtn check1, check2;
  o = org(42, 284);
  CreateSkinButton(&g, bg, &o, "check_nr.png", "check_ov.png", "check_dn.png", nullptr, &check1, at(42, 284), TRUE, FALSE, nullptr);
  check1.SetChecked(TRUE);
  g.labels.push_back({QPoint(61, 294), QStringLiteral("Enhance pointer precision")});
  o = org(42, 308);
  // Check_nr.png is passed as both the first and second images; only the third differs.
  CreateSkinButton(&g, bg, &o, "Check_nr.png", "Check_nr.png", "Check_dn.png", nullptr, &check2, at(42, 308), TRUE, FALSE, nullptr);
  g.labels.push_back({QPoint(61, 318), QStringLiteral("Scroll one page at a time")});

  // Section headers, one open.
  CPngBtn sec1, sec2, sec3;
  o = org(300, 60);
  // Headers pass header_ov.png only as the third image, and sec1 is set checked to show an open
  // section.
  CreateSkinButton(&g, bg, &o, "header_nr.png", "header_nr.png", "header_ov.png", nullptr, &sec1, at(300, 60), FALSE, TRUE, u"DPI settings");
  sec1.SetText(u"DPI settings", 10, 0);
  sec1.SetChecked(TRUE);
  o = org(300, 180);
  CreateSkinButton(&g, bg, &o, "header_nr.png", "header_nr.png", "header_ov.png", nullptr, &sec2, at(300, 180), FALSE, TRUE, u"Lighting");
  sec2.SetText(u"Lighting", 10, 0);
  o = org(300, 211);
  CreateSkinButton(&g, bg, &o, "header_nr.png", "header_nr.png", "header_ov.png", nullptr, &sec3, at(300, 211), FALSE, TRUE, u"Report rate");
  sec3.SetText(u"Report rate", 10, 0);

  // A slider with scale marks, and colour swatches, inside the open section.
  QImage thumb = LoadSkinImage("slider2.png"), dot = LoadSkinImage("bar_dot.png");
  CPngSliderBar slider;
  g.labels.push_back({QPoint(310, 106), QStringLiteral("Pointer speed")});
  // The bar rectangle is 185 by 18, the size of bar.png.
  ASSERT_TRUE(CreateSkinSliderBar(&g, bg, RECT{310, 114, 495, 132}, &thumb, &dot, &slider, RECT{310, 114, 495, 132},
                                  0, 10, 129, 129, "bar.png", "bar_ov.png", nullptr, TRUE, FALSE));
  int scale[11];
  // Spreads 11 marks for an 18-pixel thumb along the 185-pixel bar into scale, and is expected to
  // report 11.
  ASSERT_EQ(11, CPngSlider::average_scale_on_bar(18, 185, 11, scale));
  slider.SetScalePos(scale, 11);
  slider.SetPos(6);
  const COLORREF colours[7] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),    RGB(255, 255, 0),
                               RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 255)};
  std::vector<std::unique_ptr<CColorBtnDlg>> swatches;
  // Six of the seven colours become 28-pixel swatches placed every 38 pixels from x 310, with the
  // third one selected. All seven are used by the colour dialogs further down.
  for (int i = 0; i < 6; ++i) {
    auto s = std::make_unique<CColorBtnDlg>(nullptr);
    s->Create(&g, RECT{310 + 38 * i, 144, 338 + 38 * i, 172});
    s->SetColor(colours[i]);
    s->SetSelected(i == 2);
    swatches.push_back(std::move(s));
  }

  // Drop-down for the report rate, and the buttons.
  CComboBtn rate;
  o = org(310, 246);
  CreateSkinButton(&g, bg, &o, "combo2_nr.png", "combo2_ov.png", "combo2_nr.png", nullptr, &rate, at(310, 246), FALSE, TRUE, nullptr);
  rate.AddItem(u"1000 Hz", 4);
  rate.SelectByValue(4);
  CPngBtn macro, reset, apply;
  o = org(300, 300);
  CreateSkinButton(&g, bg, &o, "btn_nr.png", "btn_ov.png", "btn_ov.png", nullptr, &macro, at(300, 300), FALSE, TRUE, u"Macros");
  o = org(505, 420);
  CreateSkinButton(&g, bg, &o, "button3_nr.png", "button3_ov.png", "button3_nr.png", nullptr, &reset, at(505, 420), FALSE, TRUE, u"Reset");
  o = org(605, 420);
  CreateSkinButton(&g, bg, &o, "button3_nr.png", "button3_ov.png", "button3_nr.png", nullptr, &apply, at(605, 420), FALSE, TRUE, u"Apply");

  // A picture list.
  CTreeCtrlImageEx pics;
  CreateTreeCtrlEx(&g, RECT{560, 60, 705, 200}, bg, RECT{560, 60, 705, 200}, nullptr, nullptr, &pics, 300, &g_AppFont);
  pics.SetItemHeight(48);
  pics.m_bHoverHighlight = 1;
  pics.m_nImageAlign = 1;
  pics.m_rcText = RECT{44, 14, 140, 40};
  pics.SetTextColors(RGB(200, 200, 200), RGB(255, 255, 255));
  const QColor selOutline(67, 156, 200), hoverOutline(90, 96, 106);
  pics.SetFillColors(nullptr, &hoverOutline, &selOutline);
  HTREEITEM first = pics.InsertItem(TVI_ROOT, FALSE, FALSE, &thumb, nullptr, FALSE, u"Mode 1", 1, 0, 0);
  pics.InsertItem(TVI_ROOT, FALSE, FALSE, &thumb, nullptr, FALSE, u"Mode 2", 2, 0, 0);
  pics.SelectItem(first);

  EXPECT_TRUE(qt.m_boxes.Texts().empty());  // every image was found, states of equal size
  // HasNormalImage confirms that each button received its normal-state image.
  for (CPngBtn* b : {&minBtn, &exitBtn, &add, &del, &more, &check1, &check2, &sec1, &sec2, &sec3, &macro, &reset, &apply})
    EXPECT_TRUE(b->HasNormalImage());
  EXPECT_TRUE(profile.HasNormalImage() && rate.HasNormalImage());

  // A window shaped by its picture: the notification card.
  QImage card = LoadProgramSkinImage("notify.png");
  ASSERT_FALSE(card.isNull());
  // Composites the card over opaque 0x222020, so every transparent pixel becomes exactly the key
  // colour that BitmapToRegion leaves out of the region.
  QImage flat(card.size(), QImage::Format_RGB32);
  flat.fill(QColor(0x22, 0x20, 0x20));
  {
    QPainter p(&flat);
    p.drawImage(0, 0, card);
  }
  // The key is compared with the pixel's bytes in stored order (blue first).
  auto rgn = BitmapToRegion(flat, SwapRedBlue(RGB(0x22, 0x20, 0x20)), 0);
  ASSERT_TRUE(rgn.has_value());
  EXPECT_FALSE(rgn->contains(QPoint(0, 0)));  // the corners are cut out
  EXPECT_TRUE(rgn->contains(QPoint(card.width() / 2, card.height() / 2)));
  QWidget shaped;
  // A frameless tool window whose background is the composited card.
  shaped.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
  shaped.setAutoFillBackground(true);
  QPalette pal;
  pal.setBrush(QPalette::Window, QPixmap::fromImage(flat));
  shaped.setPalette(pal);
  shaped.resize(card.size());
  // The mask limits the window to the region, so the cut-out corners show whatever is behind it.
  shaped.setMask(*rgn);
  shaped.move(840, 60);

  // Both windows are shown before waiting, so a screenshot holds the card beside the gallery.
  g.show();
  shaped.show();
  ASSERT_TRUE(testsupport::WaitExposed(&g));
  MouseMoveTo(&apply, QPoint(10, 10));  // one button in its hover state
  QCoreApplication::processEvents();
  if (const char* path = std::getenv("MORVAK_SCREENSHOT")) SaveScreen(path, &g);

  // Each DoModal runs its own loop, so the timers drive both dialogs. Inside the picker's loop the
  // first timer moves the picker. The next timer schedules the 200 ms shot before opening the
  // panel modally. That shot saves the screen and cancels the panel, after which the picker is
  // cancelled and the outer DoModal returns.
  if (const char* path = std::getenv("MORVAK_SCREENSHOT_DIALOGS")) {
    // Fills the seven saved colours, numbered 1 to 7, for the dialogs to show.
    for (int i = 0; i < 7; ++i) gVar.Ms.PickColor[i] = {colours[i], DWORD(i + 1)};
    CColorPanelDlg panel(&g);
    panel.m_clr = RGB(67, 156, 200);
    CPickClrDlg picker(&g);
    picker.m_strTitle = u"Colour";
    QTimer::singleShot(100, [&] {
      picker.move(40, 520);
      QTimer::singleShot(100, [&] {
        QTimer::singleShot(200, [&] {
          SaveScreen(path, &panel);
          panel.OnCancel();
        });
        panel.move(620, 560);
        panel.DoModal();
        picker.OnCancel();
      });
    });
    picker.DoModal();
  }
}

}  // namespace
