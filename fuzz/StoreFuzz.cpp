// Fuzz target: what other programs and people write where the programs read it (the
// folder list, ignore files, a history folder's journal and pins, revision names) is
// taken in without a crash or a hang, and what reads as valid writes back as it read.
// The first byte says which of them the rest is.
#include "capture/FolderStore.h"
#include "capture/IgnoreRules.h"
#include "revstore/Journal.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tarnel;

void Check(bool holds) {
    if (!holds)
        std::abort();
}

// Paths the list can hold as lines: not empty, no line end, no zero byte.
bool Listable(const std::vector<TFolderEntry>& entries) {
    for (const TFolderEntry& entry : entries)
        if (entry.Path.isEmpty() || entry.Path.contains('\r') || entry.Path.contains('\n') ||
            entry.Path.contains('\0'))
            return false;
    return true;
}

void FolderList(std::string_view text) {
    const std::vector<TFolderEntry> entries =
        ParseFolders(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (Listable(entries))
        Check(ParseFolders(FormatFolders(entries)) == entries);
}

void IgnoreFile(std::string_view text) {
    const auto file = std::make_shared<const TIgnoreFile>(text);
    const TIgnoreRules rules = TIgnoreRules().With(file).Enter("sub").With(file);
    // Names taken from the text itself reach the patterns' own corners.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        rules.Ignored(name, false);
        rules.Ignored(name, true);
        WildMatch(name, text);
        start = end + 1;
    }
}

void Journal(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        TJournalRecord record, again;
        if (ParseJournalLine(text.substr(start, end - start), record)) {
            std::string line = JournalLine(record);
            Check(line.ends_with('\n'));
            line.pop_back();
            Check(ParseJournalLine(line, again));
            Check(again == record);
        }
        start = end + 1;
    }
}

void Pins(std::string_view text) {
    bool whole = false;
    const TPins pins = ParsePins(text, whole);
    bool again = false;
    Check(ParsePins(PinsText(pins), again) == pins);
    Check(again);
}

void RevisionNames(std::string_view text) {
    const auto [plain, stampText] = SplitRevisionName(text);
    const std::optional<TRevisionStamp> stamp = DecodeRevisionStamp(stampText);
    RevisionOrderOf(text);
    if (!stamp || plain.empty())
        return;
    const std::optional<TStamp> packed = PackStamp(stamp->Time);
    if (!packed)
        return;
    const std::string name = RevisionName(plain, *packed, stamp->Sequence);
    if (name.empty())
        return; // too long for a file system
    const std::optional<TRevisionStamp> back = DecodeRevisionStamp(SplitRevisionName(name).second);
    Check(back && *back == *stamp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        FolderList(text);
        break;
    case 1:
        IgnoreFile(text);
        break;
    case 2:
        Journal(text);
        break;
    case 3:
        Pins(text);
        break;
    default:
        RevisionNames(text);
        break;
    }
    return 0;
}
