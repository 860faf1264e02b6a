// Skin images and the factories that turn them into skinned controls:
// buttons (CPngBtn) and slider bars (CPngSliderBar) from images already
// loaded, from file names in the skin folder or from full paths; the image
// compositions the panels share; and the placement of popup menus.
//
// File names may carry '\' or '/' between a sub-folder and the name
// ("mouse\bar.png"); every component is looked up without regard to case.
#pragma once
#include <QImage>
#include <QRect>
#include <string>

#include "base/types.h"

class QWidget;
class CPngBtn;
class CPngSliderBar;

// The path of `name` below `dir` (which ends in '/'), each component matched
// without regard to case; dir + name when nothing matches.
std::string ResolveSkinPath(const std::string& dir, const std::string& name);
// "%s%s" of the skin folder in use and the name.
std::string SkinFilePath(const std::string& name);
// "%sskins\%s" of the program folder: the fixed default skin, whatever skin
// is chosen.
std::string ProgramSkinFilePath(const std::string& name);
// An image from a file; a file that cannot be read gives a null image
// (width 0).
QImage LoadImageFile(const std::string& path);
QImage LoadSkinImage(const std::string& name);
QImage LoadProgramSkinImage(const std::string& name);

// (left, top, right - left, bottom - top).
QRect RectToGdiRect(const RECT& rc);
// Top-left corner of a popup of `rows` rows (22 pixels each) under a control
// at `rc` (screen coordinates), or above it when it would pass the full-screen
// bottom of the screen holding the control (PopupMenuPosFor with
// popupplace::FullScreenBottomFor); yet on the other side when only that side
// has room for it in the screen's work area (popupplace::OpenBesideControl).
void GetPopupMenuPos(const RECT& rc, POINT* pt, int rows);
POINT PopupMenuPosFor(const RECT& rc, int rows, int fullScreenHeight);

// Button factories. The button gets the [OPT] button text colours, control
// id 0 and copies of the images; the caller keeps its images.
void CreateImageButton(QWidget* parent, const QImage* normal, const QImage* over, const QImage* down,
                       const RECT* src, CPngBtn* button, RECT pos, BOOL toggle, BOOL tooltip, const char16_t* text);
void CreateImageButtonEx(QWidget* parent, const QImage* normal, const QImage* over, const QImage* down,
                         CPngBtn* button, RECT pos, BOOL toggle, BOOL pressOffset, BOOL tooltip,
                         const char16_t* text, const RECT* src = nullptr);
void CreateSkinButton(QWidget* parent, const QImage* background, const POINT* bgOrigin, const char* normal,
                      const char* over, const char* down, const RECT* src, CPngBtn* button, RECT pos, BOOL toggle,
                      BOOL tooltip, const char16_t* text);
void CreatePngButtonFromPaths(QWidget* parent, const QImage* background, const POINT* bgOrigin, const char* normal,
                              const char* over, const char* down, const RECT* src, CPngBtn* button, RECT pos,
                              BOOL toggle, BOOL tooltip, const char16_t* text);
void CreateSkinButtonStr(QWidget* parent, const QImage* background, const std::string& normal,
                         const std::string& over, const std::string& down, CPngBtn* button, int left, int top,
                         int unused1, int unused2, BOOL toggle, BOOL pressOffset, BOOL tooltip, const char16_t* text,
                         const RECT* src = nullptr);

// Slider factories: the bar at `wndRect` in the parent, its pictures
// composed from the bar (and fill) image over the background's `barRect`,
// range minimum..maximum, thumb on the minimum. 0 when the thumb image or
// the bar image is missing (with a message) or the bar cannot be made.
BOOL CreateSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                     const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum, UINT id,
                     UINT notifyId, const char* barFile, const char* fillFile, const POINT* picOffset, BOOL track,
                     BOOL vertical);
BOOL CreateSkinSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                         const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum, UINT id,
                         UINT notifyId, const char* barFile, const char* fillFile, const POINT* picOffset,
                         BOOL track, BOOL vertical);
BOOL CreateMouseSkinSliderBar(QWidget* parent, const QImage* background, RECT barRect, const QImage* thumb,
                              const QImage* mark, CPngSliderBar* bar, RECT wndRect, int minimum, int maximum,
                              UINT id, UINT notifyId, const char* barFile, const char* fillFile,
                              const POINT* picOffset, BOOL track, BOOL vertical);

// Compositions; each result is a new image, null when it cannot be made.
// The part of `image` inside `rect`, same pixel format; null for no image.
QImage CropImage(const QImage* image, const RECT& rect);
// `image` made `width` wide: its `left` first and `right` last columns kept,
// the columns between them stretched over the rest (a drop-down's face
// widened with its arrow column whole). A copy of `image` when it is as
// wide already or has no columns between.
QImage StretchMiddle(const QImage& image, int width, int left, int right);
// The background's part at rect's left and top, the rect's size, then the
// whole covered with `colour` at `alpha` when a colour is given.
QImage CreateTintedBitmap(const QImage* background, const RECT& rect, const COLORREF* colour, int alpha);
// underWidth x underHeight: the under image's part first, then the image's
// part (x, y, width, height) at (0, 0). Null when an under image smaller
// than width or height is given.
QImage ComposeBitmap(const QImage* image, int x, int y, int width, int height, const QImage* under, int underX,
                     int underY, int underWidth, int underHeight);

// Re-skins created buttons: for each, the background layer from its place in
// the parent and the three named images (a missing hover or pressed image
// takes the normal one). 0 for no array or parent.
BOOL SetButtonArrayImages(CPngBtn* const* buttons, int count, QWidget* parent, const QImage* background,
                          const char* normalName, const char* hoverName, const char* pressedName);
// Re-skins created bars from their place in the parent; stops at the first
// missing one. 0 for no array or parent.
BOOL SetSliderBarArrayImages(CPngSliderBar* const* bars, int count, QWidget* parent, const QImage* background,
                             const char* barName, const char* barHoverName, const char* thumbName,
                             const char* fourthName);
