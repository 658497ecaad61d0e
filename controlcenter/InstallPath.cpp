/*
 * Keeps the stored program path current, trying the machine's value before the user's, and looks
 * for the show switch among the start arguments.
 */
#include "controlcenter/InstallPath.h"

#include "controlcenter/Config.h"

namespace tarnel {

namespace {

// Brings the value of one root up to date; false when reading or writing failed.
bool UpdatePath(TSettingsStore& settings, TSettingsRoot root, const QString& programPath) {
    try {
        // Writing only on a difference lets a machine value that is already right succeed without
        // the right to write it.
        if (settings.ReadString(root, config::KInstallPath.Key, config::KInstallPath.Name) !=
            programPath)
            settings.Write(root, config::KInstallPath, programPath);
        return true;
    } catch (const ESettingsError&) {
        return false;
    }
}

} // namespace

void RegisterInstallPath(TSettingsStore& settings, const QString& programPath) {
    if (UpdatePath(settings, TSettingsRoot::Machine, programPath) ||
        UpdatePath(settings, TSettingsRoot::User, programPath))
        return;
    // Both tries swallowed their errors; this write stands outside them so that the caller gets
    // the exception.
    settings.Write(TSettingsRoot::User, config::KInstallPath, programPath);
}

bool HasShowSwitch(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // One leading sign is cut off, so "/SHOW" matches but "--show" leaves "-show" and does
        // not.
        if ((argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))) &&
            argument.mid(1).compare(QLatin1String("show"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace tarnel
