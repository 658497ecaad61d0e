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
// them. Lines that do not read as a pin are passed over; `whole`, when given, is set
// false when any part of the file could not be read as pins (a header of another
// version, a damaged line, a read error): it may then hold pins that were not read,
// and whoever removes or rewrites anything must not act on it. CR LF line ends read
// as LF.
TPins ReadPins(int historyFd, bool* whole = nullptr);
// The same by the history folder's path.
TPins ReadPinsOf(const std::string& historyFolder, bool* whole = nullptr);
// A pins file's text and back; `whole` as ReadPins sets it.
TPins ParsePins(std::string_view text, bool& whole);
std::string PinsText(const TPins& pins);
// The text that says a pins file cannot be read whole, naming it.
std::string DamagedPinsText(const std::string& historyFolder);

// Pins the revision at revisionPath with the note, replacing an earlier note; pins of
// revisions that are gone are dropped meanwhile. EInOutError when the revision is not
// there, the file cannot be written, or it cannot be read whole (it is then left as
// it is, never written with less than it held). Writers of one history folder take
// turns.
void PinRevision(const std::string& revisionPath, std::string_view note);
// The same for many revisions of one history folder, with one note, in one write.
void PinRevisions(const std::string& historyFolder, const std::vector<std::string>& names,
                  std::string_view note);
// False when it was not pinned; EInOutError as PinRevision.
bool UnpinRevision(const std::string& revisionPath);

} // namespace tarnel
