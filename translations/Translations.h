#pragma once

#include <QLocale>

namespace tarnel {

// Installs the catalogue of the locale's language, ours and Qt's own (the standard
// buttons), where there is one; English needs none. Returns whether ours was found.
bool InstallTranslations(const QLocale& locale = QLocale::system());

} // namespace tarnel
