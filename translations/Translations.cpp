#include "translations/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace tarnel {

namespace {

bool Install(const QLocale& locale, const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.release()); // the application owns it
    return true;
}

} // namespace

bool AnswerInformationSwitches(int argc, char** argv, const char* program, const char* context,
                               const char* usage) {
    for (int i = 1; i < argc; ++i) {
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
    if (Install(locale, QStringLiteral("tarnel"), QStringLiteral(":/i18n")))
        return true;
    // The sources are English; without a catalogue of the user's language the English
    // one still says "1 file" and "2 files".
    Install(QLocale(QLocale::English), QStringLiteral("tarnel"), QStringLiteral(":/i18n"));
    return false;
}

} // namespace tarnel
