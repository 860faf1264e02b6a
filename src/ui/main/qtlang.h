// Qt's own texts in the program's language: the buttons and labels of Qt's
// file dialogs, the file dialog's overwrite question and the standard buttons
// of a message box come from Qt's translation (qtbase_<language>.qm in Qt's
// translations folder) of the language chosen in the language list of
// cfg.ini (gVar.Lang). The list names a language by its text folder and its
// shown name; Qt knows a language by its English and its own name ("German",
// "Deutsch"), so either finds it.
#pragma once
#include <QLocale>
#include <string_view>

namespace qtlang {

// The language Qt knows by the text folder's name `folder` or the shown name
// `name` (its English or its own name, in any case); C when it knows neither.
QLocale LocaleOfLanguage(std::u16string_view folder, std::u16string_view name);

// The locale of the language chosen now (gVar.Lang); C without a list.
QLocale ChosenLocale();

// Installs Qt's translation of the language chosen now in place of the one
// installed before, and makes that language the default locale, in which Qt
// names the system's file types in its file dialogs; Qt's texts stay English
// for a language Qt has no translation of (logged). Dialogs made afterwards
// speak that language. True when the chosen language's translation is
// installed, or English is chosen.
bool UseChosenLanguage();

}  // namespace qtlang
