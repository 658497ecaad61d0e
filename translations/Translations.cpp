#include "translations/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace tarnel {

namespace {

// The language of the catalogue installed; empty when there is none.
QString Install(const QLocale& locale, const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return {};
    const QString language = translator->language();
    QCoreApplication::installTranslator(translator.release()); // the application owns it
    return language;
}

// Whether the environment names no locale of a language for dates and numbers:
// none at all, C or POSIX (C.UTF-8 too).
bool NoLocaleOfItsOwn() {
    QString name;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (name = qEnvironmentVariable(variable); !name.isEmpty())
            break;
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") ||
           name.startsWith(QLatin1String("C."));
}

} // namespace

bool AnswerInformationSwitches(int argc, char** argv, const char* program, const char* context,
                               const char* usage) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, TARNEL_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            const QCoreApplication app(argc, argv);
            InstallTranslations();
            std::fputs(QCoreApplication::translate(context, usage).toLocal8Bit().constData(),
                       stdout);
            return true;
        }
    }
    return false;
}

bool InstallTranslations(const QLocale& locale) {
    Install(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (const QString language =
            Install(locale, QStringLiteral("tarnel"), QStringLiteral(":/i18n"));
        !language.isEmpty()) {
        // A locale of no country (LANG=C with LANGUAGE=de) writes numbers and dates as
        // the texts' language does, not in English among German words.
        if (locale == QLocale::system() && NoLocaleOfItsOwn())
            QLocale::setDefault(QLocale(language));
        return true;
    }
    // The sources are English; without a catalogue of the user's language the English
    // one still says "1 file" and "2 files".
    Install(QLocale(QLocale::English), QStringLiteral("tarnel"), QStringLiteral(":/i18n"));
    return false;
}

} // namespace tarnel
