/*
 * Keeps the interface font in g_AppFont. LoadAppFont sets the configured face, size and thin
 * weight, then registers appfont.ttf and keeps its id. UnloadAppFont removes that registration and
 * clears the id, so a second call returns FALSE. CreateFallbackFont uses the system's general
 * family at the same size.
 */
#include "ui/controls/appfont.h"

#include <QFontDatabase>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "platform/folders.h"

QFont g_AppFont;

namespace {
int g_nFontId = -1;
QString FontFile() { return QString::fromStdString(g_szModuleDir + "appfont.ttf"); }
}  // namespace

BOOL LoadAppFont() {
  std::u16string face = U16Str(gVar.Opt.FontName);
  // Returns with g_AppFont unchanged.
  if (face.empty() || !folders::PathExists(g_szModuleDir + "appfont.ttf")) return FALSE;
  QFont f(QString::fromUtf16(face.data(), qsizetype(face.size())));
  // A size of zero or less gives 14 px.
  f.setPixelSize(gVar.Opt.FontSize > 0 ? gVar.Opt.FontSize : 14);
  f.setWeight(QFont::Thin);  // the configured weight is the lightest one
  g_AppFont = f;
  // g_AppFont is already set when registration fails and FALSE is returned.
  g_nFontId = QFontDatabase::addApplicationFont(FontFile());
  return g_nFontId >= 0 ? TRUE : FALSE;
}

BOOL UnloadAppFont() {
  // With no face configured nothing is removed, even while an id is held.
  if (gVar.Opt.FontName[0] == 0) return FALSE;
  if (g_nFontId < 0) return FALSE;
  BOOL ok = QFontDatabase::removeApplicationFont(g_nFontId) ? TRUE : FALSE;
  g_nFontId = -1;
  return ok;
}

void CreateFallbackFont() {
  // "MS Shell Dlg" stands for the system's dialog face.
  QFont f(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  f.setPixelSize(gVar.Opt.FontSize > 0 ? gVar.Opt.FontSize : 14);
  f.setWeight(QFont::Normal);
  g_AppFont = f;
}
