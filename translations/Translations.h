#pragma once

#include <QLocale>

namespace tarnel {

// Installs the catalogue of the locale's language, ours and Qt's own (the standard
// buttons), where there is one; otherwise the English one, which holds only the
// singular and plural forms. Returns whether the locale's own was found.
bool InstallTranslations(const QLocale& locale = QLocale::system());

// Answers --version and --help (-h) in the user's language before any window or
// display is needed, so both work over SSH too; true when one was answered. `usage`
// is marked with QT_TRANSLATE_NOOP in `context`.
bool AnswerInformationSwitches(int argc, char** argv, const char* program, const char* context,
                               const char* usage);

} // namespace tarnel
