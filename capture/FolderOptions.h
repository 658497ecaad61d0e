#pragma once

#include "capture/Processor.h"
#include "revstore/Thinning.h"

#include <QByteArray>
#include <QSet>

namespace tarnel {

class TSettingsStore;

// What the user chose for one controlled folder beyond its ignore files: the largest
// file to keep and how long revisions are kept. Stored in the user's settings, under
// a key named after the folder's path.
struct TFolderOptions {
    TCaptureOptions Capture;
    TKeepRule Keep;
    // On a file system whose changes raise no event here (a network share), the tree
    // is also walked whole this often.
    static constexpr int KDefaultCheckS = 60;
    int NetworkCheckS = KDefaultCheckS;
};

// The stored options of a folder; the defaults (keep everything) where none are stored.
TFolderOptions ReadFolderOptions(const TSettingsStore& settings, const QByteArray& folder);
// Whether any options are stored for the folders: those without have the defaults,
// and a long list is read with one look instead of one for each folder.
QSet<QByteArray> FoldersWithOptions(const TSettingsStore& settings);
// ESettingsError when they cannot be written.
void WriteFolderOptions(TSettingsStore& settings, const QByteArray& folder,
                        const TFolderOptions& options);

} // namespace tarnel
