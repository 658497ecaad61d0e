#include "capture/CaptureRun.h"

#include "platform/Path.h"
#include "platform/PathText.h"
#include "revstore/Thinning.h"

#include <ctime>

namespace tarnel {

TCaptureRun CaptureOnce(TProcessor& processor, const std::string& root, const TChangeSet& changes,
                        bool first, const TFolderOptions& options,
                        const std::function<bool()>& thinNow) {
    TCaptureRun run;
    try {
        processor.ProcessChanges(root, changes, first, options.Capture);
    } catch (const std::exception& error) {
        run.Error = error.what();
    }
    if (options.Keep.Thin && thinNow()) {
        const TThinPlan plan = PlanThinning(root, options.Keep, std::time(nullptr), false);
        ApplyThinning(plan);
        run.DamagedPins = plan.DamagedPins;
    }
    return run;
}

TFolderOptions OptionsForPath(const TSettingsStore& settings, const std::vector<TFolderEntry>& list,
                              const std::string& path) {
    const std::optional<std::string> real = RealPath(path);
    if (!real)
        return {};
    for (const TFolderEntry& entry : list) {
        const std::optional<std::string> listed = RealPath(entry.Path.toStdString());
        if (entry.Controlled() && listed && IsAtOrBelow(*real, *listed))
            return ReadFolderOptions(settings, entry.Path);
    }
    return ReadFolderOptions(settings, QByteArray::fromStdString(*real));
}

} // namespace tarnel
