#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// Revisions the user keeps for ever, each with a note ("sent to the client"). Each
// history folder keeps its own in a hidden file beside the revisions, whose name
// decodes as no revision, so it travels with the folder and every other reader of
// the store passes it by. The file is only ever replaced whole.
inline constexpr std::string_view KPinsName = ".tarnel-pins";

// Revision names (in that history folder) and their notes; a note may be empty.
using TPins = std::map<std::string, std::string, std::less<>>;

// The pins of the history folder open at historyFd; none when it has no file of
// them. Lines that do not read as a pin are passed over.
TPins ReadPins(int historyFd);
// The same by the history folder's path.
TPins ReadPinsOf(const std::string& historyFolder);

// Pins the revision at revisionPath with the note, replacing an earlier note; pins of
// revisions that are gone are dropped meanwhile. EInOutError when the revision is not
// there or the file cannot be written. Writers of one history folder take turns.
void PinRevision(const std::string& revisionPath, std::string_view note);
// The same for many revisions of one history folder, with one note, in one write.
void PinRevisions(const std::string& historyFolder, const std::vector<std::string>& names,
                  std::string_view note);
// False when it was not pinned.
bool UnpinRevision(const std::string& revisionPath);

} // namespace tarnel
