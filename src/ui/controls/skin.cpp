/*
 * Turns skin file names into paths matched without regard to case, loads images (a prefetched one
 * when there is one), and builds skinned buttons and slider bars from them. The name- and
 * path-based button factories load three state images and pass them to MakeFileButton, which
 * checks their sizes, creates the CPngBtn and applies shared settings. Those settings are the
 * gVar.UiClr button text colours, gVar.Opt.FrameDebug and g_AppFont. The slider factories build
 * full paths and pass them to MakeSliderBar, which loads the bar and fill images and sets up the
 * CPngSliderBar. The remaining functions crop, stretch, tint and layer images, place popup menus,
 * and re-skin controls that were already created.
 */
#include "ui/controls/skin.h"

#include <QPainter>
#include <QWidget>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/config/langskin.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/qt/msgwindow.h"
#include "ui/controls/appfont.h"
#include "ui/controls/imageprefetch.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/pngslider.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/uidraw.h"

// Splits the name, after ToNativeSeparators, at '/' and resolves one part at a time:
// FindFileNoCase's result for the path so far and the part replaces the path. Empty parts from
// doubled or leading separators are skipped, and an empty name returns dir unchanged. Example: dir
// "/s/" and "mouse/bar.png" resolve "mouse" under "/s/", append '/', then resolve "bar.png" under
// that folder.
std::string ResolveSkinPath(const std::string& dir, const std::string& name) {
  std::string path = dir;
  std::string rest = folders::ToNativeSeparators(name);
  size_t start = 0;
  // The `<=` lets the empty part after a trailing separator be visited and skipped before the loop
  // breaks.
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      path = folders::FindFileNoCase(path, part);
      // A separator goes only between parts, so the last part is joined without a trailing '/' and
      // the result can name a file.
      if (slash != std::string::npos) path += '/';
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return path;
}

std::string SkinFilePath(const std::string& name) { return ResolveSkinPath(GetSkinFolder(), name); }

std::string ProgramSkinFilePath(const std::string& name) {
  // The "skins" folder is itself matched without regard to case. The '/' is added by hand because
  // ResolveSkinPath puts none after the last part.
  return ResolveSkinPath(ResolveSkinPath(g_szModuleDir, "skins") + "/", name);
}

QImage LoadImageFile(const std::string& path) {
  QImage img;
  // A prefetched image for this exact path is used when TakePrefetchedImage yields one; only
  // otherwise is the file decoded here.
  if (TakePrefetchedImage(path, &img)) return img;
  return DecodeImageFile(path);
}

QImage LoadSkinImage(const std::string& name) { return LoadImageFile(SkinFilePath(name)); }
QImage LoadProgramSkinImage(const std::string& name) { return LoadImageFile(ProgramSkinFilePath(name)); }

// Converts edges to origin and size, e.g. {10, 20, 50, 40} gives QRect(10, 20, 40, 20).
QRect RectToGdiRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }

// The popup-menu library's default row height, which the menus placed here use.
constexpr int kMenuRowHeight = 22;

// The popup height is rows times the row height (5 rows give 110 pixels). The popup is aligned
// with the control's left edge.
POINT PopupMenuPosFor(const RECT& rc, int rows, int fullScreenHeight) {
  return popupplace::OpenBelowOrAbove(rc, rc.left, rows * kMenuRowHeight, fullScreenHeight);
}

void GetPopupMenuPos(const RECT& rc, POINT* pt, int rows) {
  // A null pt does nothing.
  if (pt) *pt = popupplace::OpenBesideControlOnScreen(rc, rc.left, rows * kMenuRowHeight);
}

namespace {

// A null image counts as width 0, so the checks below treat a file that failed to load as missing.
int Width(const QImage& i) { return i.isNull() ? 0 : i.width(); }
bool SameSize(const QImage& a, const QImage& b) { return Width(a) == Width(b) && a.height() == b.height(); }

void ApplyButtonColours(CPngBtn* b) {
  b->SetTextColors(gVar.UiClr.Btn_txt_clr_nr, gVar.UiClr.Btn_txt_clr_ov, gVar.UiClr.Btn_txt_clr_dn);
}

void SetTextAndTip(CPngBtn* b, BOOL tooltip, const char16_t* text) {
  if (text) b->SetText(text, 0, 0);
  if (tooltip) b->SetTooltip(text, TRUE);
}

// CreateSkinButton and CreatePngButtonFromPaths, from three loaded images.
void MakeFileButton(QWidget* parent, const QImage* background, const POINT* bgOrigin, const QImage& nr,
                    const QImage& ov, const QImage& dn, const char* normalName, const RECT* src, CPngBtn* button,
                    RECT pos, BOOL toggle, BOOL tooltip, const char16_t* text) {
  // The size check runs before the missing-image check, so a missing state image (width 0) against
  // a loaded one also warns before the quiet return. A mismatch alone only warns, and the button
  // is still made.
  if (!SameSize(nr, ov) || !SameSize(nr, dn))
    SysMessageBox(HwndOf(parent), StrFormat("The size of %s is not equal", normalName), "", MB_OK);
  if (Width(nr) == 0 || Width(ov) == 0 || Width(dn) == 0 || !button) return;
  // Without `src`, the whole normal image is the source rectangle of every state.
  RECT s = src ? *src : RECT{0, 0, nr.width(), nr.height()};
  // The button is created at the source rectangle; setGeometry below moves it to pos's left and
  // top. pos's right and bottom are never used.
  button->Create(parent, s, 0);
  button->SetImages(s.left, s.top, RectWidth(s), RectHeight(s), &nr, &ov, &dn, nullptr);
  ApplyButtonColours(button);
  button->SetToggle(toggle);
  SetTextAndTip(button, tooltip, text);
  button->setGeometry(pos.left, pos.top, RectWidth(s), RectHeight(s));
  button->update();
  if (background && !background->isNull()) {
    POINT o = bgOrigin ? *bgOrigin : POINT{0, 0};
    // The background layer is the button-sized region of `background` starting at bgOrigin, or at
    // (0, 0) when no origin is given.
    button->SetBackImage(background, o.x, o.y, o.x + button->width(), o.y + button->height());
  }
  button->SetFrameFlag(gVar.Opt.FrameDebug);
  button->SetExternalFont(&g_AppFont);
}

}  // namespace

// Unlike the file-based factories, this places the button at the full `pos` rectangle and sets no
// background layer, press offset, frame flag or font. The default source is the normal image's
// full size, or 0 x 0 when there is no normal image.
void CreateImageButton(QWidget* parent, const QImage* normal, const QImage* over, const QImage* down,
                       const RECT* src, CPngBtn* button, RECT pos, BOOL toggle, BOOL tooltip, const char16_t* text) {
  if (!button) return;
  button->Create(parent, pos, 0);
  RECT s = src ? *src : RECT{0, 0, normal ? normal->width() : 0, normal ? normal->height() : 0};
  button->SetImages(s.left, s.top, RectWidth(s), RectHeight(s), normal, over, down, nullptr);
  ApplyButtonColours(button);
  button->SetToggle(toggle);
  SetTextAndTip(button, tooltip, text);
}

// The default source is `pos` itself. A button at (40, 10, 80, 30) therefore shows the images'
// (40, 10)-(80, 30) part, which fits images laid out like the parent window.
void CreateImageButtonEx(QWidget* parent, const QImage* normal, const QImage* over, const QImage* down,
                         CPngBtn* button, RECT pos, BOOL toggle, BOOL pressOffset, BOOL tooltip,
                         const char16_t* text, const RECT* src) {
  if (!button) return;
  button->Create(parent, pos, 0);
  RECT s = src ? *src : pos;
  button->SetImages(s.left, s.top, RectWidth(s), RectHeight(s), normal, over, down, nullptr);
  ApplyButtonColours(button);
  button->SetToggle(toggle);
  SetTextAndTip(button, tooltip, text);
  button->SetPressOffset(pressOffset);
  button->SetFrameFlag(gVar.Opt.FrameDebug);
  button->SetExternalFont(&g_AppFont);
}

void CreateSkinButton(QWidget* parent, const QImage* background, const POINT* bgOrigin, const char* normal,
                      const char* over, const char* down, const RECT* src, CPngBtn* button, RECT pos, BOOL toggle,
                      BOOL tooltip, const char16_t* text) {
  // All three names are required; a missing one returns without creating anything.
  if (!normal || !over || !down) return;
  QImage nr = LoadSkinImage(normal), ov = LoadSkinImage(over), dn = LoadSkinImage(down);
  MakeFileButton(parent, background, bgOrigin, nr, ov, dn, normal, src, button, pos, toggle, tooltip, text);
}

void CreatePngButtonFromPaths(QWidget* parent, const QImage* background, const POINT* bgOrigin, const char* normal,
                              const char* over, const char* down, const RECT* src, CPngBtn* button, RECT pos,
                              BOOL toggle, BOOL tooltip, const char16_t* text) {
  if (!normal || !over || !down) return;
  // The names are used as paths as given, with no skin folder and no case matching.
  QImage nr = LoadImageFile(normal), ov = LoadImageFile(over), dn = LoadImageFile(down);
  MakeFileButton(parent, background, bgOrigin, nr, ov, dn, normal, src, button, pos, toggle, tooltip, text);
}

// The background and the two unnamed ints are ignored, and no background layer is set.
void CreateSkinButtonStr(QWidget* parent, const QImage*, const std::string& normal, const std::string& over,
                         const std::string& down, CPngBtn* button, int left, int top, int, int, BOOL toggle,
                         BOOL pressOffset, BOOL tooltip, const char16_t* text, const RECT* src) {
  QImage nr = LoadSkinImage(normal), ov = LoadSkinImage(over), dn = LoadSkinImage(down);
  // Unlike MakeFileButton, missing images are tested first, so a file that fails to load returns
  // without any warning.
  if (Width(nr) == 0 || Width(ov) == 0 || Width(dn) == 0 || !button) return;
  if (!SameSize(nr, ov) || !SameSize(nr, dn))
    SysMessageBox(HwndOf(parent), StrFormat("The size of %s is not equal", normal.c_str()), "", MB_OK);
  RECT s = src ? *src : RECT{0, 0, nr.width(), nr.height()};
  button->Create(parent, s, 0);
  button->SetImages(s.left, s.top, RectWidth(s), RectHeight(s), &nr, &ov, &dn, nullptr);
  ApplyButtonColours(button);
  // SetToggle is called only for a nonzero toggle, so FALSE leaves the button's toggle state as it
  // was.
  if (toggle) button->SetToggle(toggle);
  button->SetPressOffset(pressOffset);
  SetTextAndTip(button, tooltip, text);
  button->setGeometry(left, top, RectWidth(s), RectHeight(s));
  button->update();
  button->SetFrameFlag(gVar.Opt.FrameDebug);
  button->SetExternalFont(&g_AppFont);
}

namespace {

BOOL MakeSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                   const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum, UINT id,
                   UINT notifyId, const std::string& barPath, const std::string& fillPath,
                   const POINT* picOffset, BOOL track, BOOL vertical) {
  // The thumb and bar images are checked before `bar`, so a missing image shows its message even
  // when no bar is passed.
  if (!thumb || Width(*thumb) == 0) {
    SysMessageBox(nullptr, "Slider img is null", "Error", MB_OK);
    return FALSE;
  }
  QImage barImg = LoadImageFile(barPath);
  if (Width(barImg) == 0) {
    SysMessageBox(nullptr, StrFormat("File not exist: %s", barPath.c_str()), "Error", MB_OK);
    return FALSE;
  }
  QImage fillImg;
  // An empty fill path loads no fill image, and BuildBarImages then gets nullptr for the fill.
  if (!fillPath.empty()) fillImg = LoadImageFile(fillPath);
  if (!bar) return FALSE;
  bar->SetVertical(vertical);
  if (!bar->Create(parent, thumb, wndRect, id, notifyId)) return FALSE;
  if (picOffset) bar->m_ptPicOffset = *picOffset;
  // The bar picture's source is clipped to the smaller of the image and the window. A 300 x 12 bar
  // image in a 200 x 20 window uses 200 x 12.
  int sw = std::min(barImg.width(), RectWidth(wndRect));
  int sh = std::min(barImg.height(), RectHeight(wndRect));
  bar->BuildBarImages(&barImg, fillImg.isNull() ? nullptr : &fillImg, 0, 0, sw, sh, background, barRect.left,
                      barRect.top, RectWidth(barRect), RectHeight(barRect));
  // The range is set before SetPos, so the thumb starts on the new minimum.
  bar->SetRange(minimum, maximum);
  bar->SetPos(minimum);
  if (mark) bar->m_markImage = *mark;
  // In track mode the thumb gets alpha against the bar picture and its track flag.
  if (track) {
    bar->Thumb().SetAlpha(1, &bar->BarPicture(), 0);
    bar->Thumb().m_bTrack = TRUE;
  }
  bar->m_bFrameDebug = gVar.Opt.FrameDebug;
  return TRUE;
}

}  // namespace

BOOL CreateSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                     const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum, UINT id,
                     UINT notifyId, const char* barFile, const char* fillFile, const POINT* picOffset, BOOL track,
                     BOOL vertical) {
  // Null file names become empty strings, so a null fill name means no fill image.
  return MakeSliderBar(parent, background, barRect, thumb, mark, bar, wndRect, minimum, maximum, id, notifyId,
                       barFile ? barFile : "", fillFile ? fillFile : "", picOffset, track, vertical);
}

BOOL CreateSkinSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                         const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum, UINT id,
                         UINT notifyId, const char* barFile, const char* fillFile, const POINT* picOffset,
                         BOOL track, BOOL vertical) {
  // The fill is resolved only for a non-empty name; otherwise the path stays empty and
  // MakeSliderBar loads no fill.
  std::string fill = fillFile && *fillFile ? SkinFilePath(fillFile) : std::string();
  return MakeSliderBar(parent, background, barRect, thumb, mark, bar, wndRect, minimum, maximum, id, notifyId,
                       SkinFilePath(barFile ? barFile : ""), fill, picOffset, track, vertical);
}

BOOL CreateMouseSkinSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                              const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum,
                              UINT id, UINT notifyId, const char* barFile, const char* fillFile,
                              const POINT* picOffset, BOOL track, BOOL vertical) {
  // The "mouse" sub-folder is joined with a backslash. ResolveSkinPath passes it through
  // ToNativeSeparators before splitting at '/'.
  std::string barPath = SkinFilePath(std::string("mouse\\") + (barFile ? barFile : ""));
  std::string fill = fillFile && *fillFile ? SkinFilePath(std::string("mouse\\") + fillFile) : std::string();
  return MakeSliderBar(parent, background, barRect, thumb, mark, bar, wndRect, minimum, maximum, id, notifyId,
                       barPath, fill, picOffset, track, vertical);
}

QImage CropImage(const QImage* image, const RECT& rect) {
  if (!image || image->isNull()) return QImage();
  QRect r = QRectFromRECT(rect);
  // Null for an empty rectangle or one that does not touch the image. A rectangle that only partly
  // overlaps goes to QImage::copy as given, so the result keeps the rectangle's size.
  if (r.width() <= 0 || r.height() <= 0 || !r.intersects(image->rect())) return QImage();
  return image->copy(r);
}

// Example: a 30-wide image with left 8 and right 10 has a 12-column middle. Made 100 wide, columns
// 0..7 are copied, the middle is stretched over 82 columns, and the last 10 columns land at x =
// 90.
QImage StretchMiddle(const QImage& image, int width, int left, int right) {
  const int w = image.width(), h = image.height();
  const int middle = w - left - right;
  if (image.isNull() || width <= w || left < 0 || right < 0 || middle <= 0) return image.copy();
  QImage out(width, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // Source mode writes the image's pixels, alpha included, instead of blending them with the
  // transparent fill.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), image, QRect(0, 0, left, h));
  p.drawImage(QRect(left, 0, width - left - right, h), image, QRect(left, 0, middle, h));
  p.drawImage(QPoint(width - right, 0), image, QRect(w - right, 0, right, h));
  return out;
}

QImage CreateTintedBitmap(const QImage* background, const RECT& rect, const COLORREF* colour, int alpha) {
  int w = RectWidth(rect), h = RectHeight(rect);
  // An empty or inverted rectangle gives a null image.
  if (w <= 0 || h <= 0) return QImage();
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return QImage();
  out.fill(Qt::transparent);
  QPainter p(&out);
  if (background && !background->isNull()) p.drawImage(QPoint(0, 0), *background, QRect(rect.left, rect.top, w, h));
  if (colour) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The alpha is clamped (300 becomes 255), and the colour is blended over the background part
    // already drawn.
    p.fillRect(out.rect(), QColorFromRef(*colour, qBound(0, alpha, 255)));
  }
  return out;
}

QImage ComposeBitmap(const QImage* image, int x, int y, int width, int height, const QImage* under, int underX,
                     int underY, int underWidth, int underHeight) {
  // An under image given with fewer than width or height pixels gives null. The result size comes
  // from underWidth and underHeight alone.
  if (under && !under->isNull() && (under->width() < width || under->height() < height)) return QImage();
  if (underWidth <= 0 || underHeight <= 0) return QImage();
  QImage out(underWidth, underHeight, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return QImage();
  out.fill(Qt::transparent);
  QPainter p(&out);
  if (under && !under->isNull())
    p.drawImage(QPoint(0, 0), *under, QRect(underX, underY, underWidth, underHeight));
  // The image's part is drawn unscaled over the under part, blended by the painter's default
  // source-over; any of it beyond underWidth or underHeight is cut off.
  if (image && !image->isNull()) p.drawImage(QPoint(0, 0), *image, QRect(x, y, width, height));
  return out;
}

namespace {

QRect ChildRect(QWidget* parent, QWidget* child) {
  if (!parent || !child) return QRect();
  // mapTo gives the child's origin in the parent's coordinates even through widgets in between.
  QPoint tl = child->mapTo(parent, QPoint(0, 0));
  return QRect(tl, child->size());
}

// A null or empty name gives a null image without touching the file system.
QImage LoadNamed(const char* name) { return name && *name ? LoadSkinImage(name) : QImage(); }

}  // namespace

BOOL SetButtonArrayImages(CPngBtn* const* buttons, int count, QWidget* parent, const QImage* background,
                          const char* normalName, const char* hoverName, const char* pressedName) {
  if (!buttons || !parent) return FALSE;
  QImage nr = LoadNamed(normalName);
  QImage ov = LoadNamed(hoverName);
  QImage dn = LoadNamed(pressedName);
  // A missing hover or pressed image takes a copy of the normal one, so those states look like the
  // normal state.
  if (ov.isNull()) ov = nr;
  if (dn.isNull()) dn = nr;
  for (int i = 0; i < count; ++i) {
    CPngBtn* b = buttons[i];
    // Null buttons and buttons without a parent are skipped and the loop goes on;
    // SetSliderBarArrayImages stops instead.
    if (!b || !b->parentWidget()) continue;
    if (background) {
      QRect r = ChildRect(parent, b);
      b->SetBackImage(background, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    // The normal image is passed as nullptr when it is missing, while hover and pressed are passed
    // even then.
    b->SetImagesFromRect(nr.isNull() ? nullptr : &nr, &ov, &dn, nullptr);
  }
  return TRUE;
}

BOOL SetSliderBarArrayImages(CPngSliderBar* const* bars, int count, QWidget* parent, const QImage* background,
                             const char* barName, const char* barHoverName, const char* thumbName,
                             const char* /*fourthName: the bars take three images*/) {
  if (!bars || !parent) return FALSE;
  QImage bar = LoadNamed(barName);
  QImage hover = LoadNamed(barHoverName);
  QImage thumb = LoadNamed(thumbName);
  for (int i = 0; i < count; ++i) {
    CPngSliderBar* b = bars[i];
    // The first null or parentless bar ends the loop, and later bars keep their old skin. A count
    // of zero or less returns TRUE with nothing changed.
    if (!b || !b->parentWidget()) break;
    QRect r = ChildRect(parent, b);
    // The bar image is passed even when null; hover and thumb become nullptr when they did not
    // load.
    b->SetSkin(background, RECTFromQRect(r), &bar, hover.isNull() ? nullptr : &hover,
               thumb.isNull() ? nullptr : &thumb);
  }
  return TRUE;
}
