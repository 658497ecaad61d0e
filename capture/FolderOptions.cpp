#include "capture/FolderOptions.h"

#include "platform/Settings.h"

#include <algorithm>

namespace tarnel {

namespace {

constexpr std::uint64_t KMegabyte = 1000 * 1000;

const QString KFoldersKey = QStringLiteral("Control Center/Folders");

// One key for each folder: its path's bytes in hexadecimal, so that any name works.
QString KeyOf(const QByteArray& folder) {
    return KFoldersKey + QLatin1Char('/') + QString::fromLatin1(folder.toHex());
}

// The fallback goes in as text and is parsed like a stored value. A stored text that is no
// unsigned number gives the fallback too.
std::uint64_t ReadNumber(const TSettingsStore& settings, const QString& key, const char* name,
                         std::uint64_t fallback) {
    bool ok = false;
    const qulonglong value =
        settings
            .ReadOr(TSettingsRoot::User,
                    {key, QLatin1String(name), QString::number(static_cast<qulonglong>(fallback))})
            .toULongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

TFolderOptions ReadFolderOptions(const TSettingsStore& settings, const QByteArray& folder) {
    const QString key = KeyOf(folder);
    TFolderOptions options;
    options.Capture.MaxFileBytes = ReadNumber(settings, key, "MaxFileMB", 0) * KMegabyte;
    options.Capture.OnlyChanged = ReadNumber(settings, key, "OnlyChanged", 0) != 0;
    options.Keep.Thin = settings.ReadOr(TSettingsRoot::User,
                                        {key, QStringLiteral("Keep"), QStringLiteral("Every")}) ==
                        QLatin1String("Thin");
    options.Keep.AllDays = static_cast<int>(ReadNumber(settings, key, "AllDays", 7));
    options.Keep.DailyDays = static_cast<int>(ReadNumber(settings, key, "DailyDays", 90));
    options.Keep.MaxBytes = ReadNumber(settings, key, "MaxMB", 0) * KMegabyte;
    options.NetworkCheckS = static_cast<int>(std::clamp<std::uint64_t>(
        ReadNumber(settings, key, "NetworkCheckS", TFolderOptions::KDefaultCheckS), 1, 86400));
    return options;
}

QSet<QByteArray> FoldersWithOptions(const TSettingsStore& settings) {
    QSet<QByteArray> folders;
    // Undoes the toHex of KeyOf: the folder "/a" has the key name 2f61, which becomes "/a" again
    // here.
    for (const QString& key : settings.ChildKeys(TSettingsRoot::User, KFoldersKey))
        folders.insert(QByteArray::fromHex(key.toLatin1()));
    return folders;
}

void WriteFolderOptions(TSettingsStore& settings, const QByteArray& folder,
                        const TFolderOptions& options) {
    const QString key = KeyOf(folder);
    const auto write = [&](const char* name, std::uint64_t value) {
        settings.WriteString(TSettingsRoot::User, key, QLatin1String(name),
                             QString::number(static_cast<qulonglong>(value)));
    };
    write("MaxFileMB", options.Capture.MaxFileBytes / KMegabyte);
    write("OnlyChanged", options.Capture.OnlyChanged ? 1 : 0);
    settings.WriteString(TSettingsRoot::User, key, QStringLiteral("Keep"),
                         options.Keep.Thin ? QStringLiteral("Thin") : QStringLiteral("Every"));
    write("AllDays", static_cast<std::uint64_t>(options.Keep.AllDays));
    write("DailyDays", static_cast<std::uint64_t>(options.Keep.DailyDays));
    write("MaxMB", options.Keep.MaxBytes / KMegabyte);
    write("NetworkCheckS", static_cast<std::uint64_t>(options.NetworkCheckS));
}

} // namespace tarnel
