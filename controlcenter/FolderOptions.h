#pragma once

#include "controlcenter/Processor.h"
#include "revstore/Thinning.h"

#include <QByteArray>

namespace tarnel {

class TSettingsStore;

// What the user chose for one controlled folder beyond its ignore files: the largest
// file to keep and how long revisions are kept. Stored in the user's settings, under
// a key named after the folder's path.
struct TFolderOptions {
    TCaptureOptions Capture;
    TKeepRule Keep;
};

// The stored options of a folder; the defaults (keep everything) where none are stored.
TFolderOptions ReadFolderOptions(const TSettingsStore& settings, const QByteArray& folder);
// ESettingsError when they cannot be written.
void WriteFolderOptions(TSettingsStore& settings, const QByteArray& folder,
                        const TFolderOptions& options);

} // namespace tarnel
