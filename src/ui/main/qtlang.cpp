/*
 * Turns the language list entry chosen now into a QLocale by matching its folder name, then its
 * shown name, against Qt's English and native language names. It installs that locale's qtbase
 * translation in place of the previous one, which g_installed tracks.
 */
#include "ui/main/qtlang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"

namespace qtlang {

namespace {

// The translation installed now; the application owns it.
QPointer<QTranslator> g_installed;

// An empty name never matches, which keeps a blank folder from matching anything.
bool NamesLanguage(const QString& name, QLocale::Language language) {
  return !name.isEmpty() && (name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0 ||
                             name.compare(QLocale(language).nativeLanguageName(), Qt::CaseInsensitive) == 0);
}

// The first language in Qt's enumeration that matches wins; for example, "Deutsch" finds German by
// its native name.
QLocale::Language LanguageNamed(const QString& name) {
  for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l)
    if (NamesLanguage(name, QLocale::Language(l))) return QLocale::Language(l);
  return QLocale::C;
}

}  // namespace

QLocale LocaleOfLanguage(std::u16string_view folder, std::u16string_view name) {
  QLocale::Language language = LanguageNamed(QString::fromStdU16String(std::u16string(folder)).trimmed());
  // The shown name is tried only when the folder name matches no language.
  if (language == QLocale::C) language = LanguageNamed(QString::fromStdU16String(std::u16string(name)).trimmed());
  return QLocale(language);
}

QLocale ChosenLocale() {
  const ST_LANG_LIST& langs = gVar.Lang;
  // An empty list or an index outside it yields C.
  if (langs.LangNum < 1 || langs.LangIndex < 0 || langs.LangIndex >= langs.LangNum) return QLocale::c();
  const auto& entry = langs.List[langs.LangIndex];
  return LocaleOfLanguage(U16Str(entry.folder), U16Str(entry.name));
}

bool UseChosenLanguage() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // The old translation is removed first, so any failure below leaves Qt with its English texts;
  // the QPointer becomes null once the translator is deleted.
  if (g_installed) {
    QCoreApplication::removeTranslator(g_installed);
    delete g_installed;
  }
  const QLocale locale = ChosenLocale();
  if (locale.language() == QLocale::C) {
    // With no language Qt knows, the default locale goes back to the system's.
    QLocale::setDefault(QLocale::system());
    if (g_pfnLog) g_pfnLog("Qt's texts stay English: the chosen language is not one Qt knows");
    return false;
  }
  QLocale::setDefault(locale);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(app);
  // Looks for a qtbase_ file named for the locale in Qt's translations folder; the translator is
  // parented to the application.
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    delete translator;
    // Qt speaks English without a translation.
    if (locale.language() == QLocale::English) return true;
    if (g_pfnLog)
      g_pfnLog("Qt's texts stay English: no qtbase_%s.qm in %s", locale.name().toUtf8().constData(),
               folder.toUtf8().constData());
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Stored so the next call can remove it.
  g_installed = translator;
  return true;
}

}  // namespace qtlang
