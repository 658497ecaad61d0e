#pragma once

#include "capture/ChangeNotifier.h"
#include "capture/FolderOptions.h"
#include "capture/FolderStore.h"
#include "capture/Processor.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnel {

// What one capture run of a folder ended with, beside the processor's counts.
struct TCaptureRun {
    std::string Error; // the run's first error, or empty
    // The history folders whose pins file could not be read whole, not thinned.
    std::vector<std::string> DamagedPins;
};

// One capture of a folder as every program runs it: what changed below root (all of
// it when the changes say so) saved with the folder's options, then, where its rule
// thins and thinNow agrees, its history thinned, whatever the saving ended with.
// first: the folder's first run since the start, which also clears what a killed run
// left behind.
TCaptureRun CaptureOnce(TProcessor& processor, const std::string& root, const TChangeSet& changes,
                        bool first, const TFolderOptions& options,
                        const std::function<bool()>& thinNow);

// The options of the controlled folder of the list that path lies in (compared by
// real path; the list's own path names the options); outside any, those stored for
// its real path, else the defaults.
TFolderOptions OptionsForPath(const TSettingsStore& settings, const std::vector<TFolderEntry>& list,
                              const std::string& path);

} // namespace tarnel
