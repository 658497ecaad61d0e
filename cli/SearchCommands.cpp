#include "cli/SearchCommands.h"

#include "cli/FolderCommands.h"
#include "cli/HistoryLog.h"
#include "history/FolderTimeline.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "search/VersionSearch.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace tarnel::cli {

namespace {

// One version to search: the file it is of (as the user named it), when it was
// written, and where its bytes are.
struct TVersionRef {
    std::string File;
    TStampTime Time{};
    std::string Revision; // empty for the working copy
    std::string Source;
};

// Every version under a path: of a folder, its files' (deleted ones too); of a file,
// its own.
void CollectVersions(const std::string& path, std::vector<TVersionRef>& versions) {
    if (DirectoryExists(path)) {
        const TFolderTimeline timeline(path);
        for (const TFolderTimeline::TFile& file : timeline.Files())
            for (const TFolderTimeline::TVersion& version : file.Versions)
                versions.push_back({JoinPath(path, file.Path), TimeOf(version.Time),
                                    std::string(version.Revision), timeline.PathOf(file, version)});
        return;
    }
    const THistoryLog log(path);
    for (const TLogEntry& entry : log.Entries())
        if (entry.Exists)
            versions.push_back({path, entry.Time,
                                entry.Position == 0 ? std::string() : std::string(entry.Name),
                                log.PathOf(entry)});
}

// "report.txt 2026-12-16 11:40:02 (report.txt.5D8B4800)"; the working copy says so.
std::string Label(const TVersionRef& version) {
    return version.File + ' ' + IsoText(version.Time, ' ') + " (" +
           (version.Revision.empty() ? QCoreApplication::translate("tarnel-history", "working copy")
                                           .toLocal8Bit()
                                           .toStdString()
                                     : version.Revision) +
           ')';
}

QJsonObject JsonVersion(const TVersionRef& version) {
    return {{QStringLiteral("path"), PathToText(version.File)},
            {QStringLiteral("time"), QString::fromStdString(IsoText(version.Time))},
            {QStringLiteral("revision"), PathToText(version.Revision)},
            {QStringLiteral("source"), PathToText(version.Source)}};
}

// What the first look at a version found, before any text is decoded.
struct TLook {
    std::size_t Hash = 0;
    std::uint64_t Size = 0;
    bool Read = false;
    bool MayMatch = false;
};

// Reads every version once, on a few threads: its bytes' hash and size (to search
// each content once), and whether it can match at all.
std::vector<TLook> LookAtVersions(const std::vector<TVersionRef>& versions,
                                  const TTextMatcher& matcher) {
    std::vector<TLook> looks(versions.size());
    ForEachOnThreads(versions.size(), [&](std::size_t i) {
        try {
            const std::optional<std::string> bytes = ReadRegularFile(versions[i].Source);
            if (bytes)
                looks[i] = {std::hash<std::string>()(*bytes), bytes->size(), true,
                            matcher.MayMatch(*bytes)};
        } catch (const std::exception&) {
            // Unreadable, or no regular file: nothing to search.
        }
    });
    return looks;
}

// The earlier version whose bytes these are, by hash and size, then by the bytes.
class TSameBytes {
public:
    std::optional<std::size_t> Earlier(std::size_t index, const std::vector<TLook>& looks,
                                       const std::vector<TVersionRef>& versions) {
        auto& candidates = FByKey[{looks[index].Hash, looks[index].Size}];
        for (const std::size_t earlier : candidates)
            if (SameContent(versions[earlier].Source, versions[index].Source))
                return earlier;
        candidates.push_back(index);
        return std::nullopt;
    }

private:
    std::map<std::pair<std::size_t, std::uint64_t>, std::vector<std::size_t>> FByKey;
};

} // namespace

namespace {

// The versions of the paths, within --since and --until. As grep: a path that cannot be
// searched is told, the others are searched, and failed says there was an error.
std::vector<TVersionRef> VersionsToSearch(const std::vector<std::string>& operands,
                                          const TOptions& options, bool& failed) {
    const auto since = options.Find("--since");
    const auto until = options.Find("--until");
    const TMoment from =
        since == nullptr ? std::numeric_limits<TMoment>::min() : ReadMoment(*since);
    const TMoment to = until == nullptr ? std::numeric_limits<TMoment>::max() : ReadMoment(*until);
    std::vector<TVersionRef> versions;
    for (std::size_t i = 1; i < operands.size(); ++i) {
        try {
            CollectVersions(operands[i], versions);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tarnel-history: %s\n", error.what());
            failed = true;
        }
    }
    std::erase_if(versions, [&](const TVersionRef& version) {
        const TMoment moment = MomentOf(version.Time);
        return moment < from || moment > to;
    });
    return versions;
}

// What a search found: which versions matched, how many later ones hold the same
// bytes as each, and with --json the matches.
struct TFound {
    std::vector<bool> Matched;
    std::vector<int> Shared;
    QJsonArray Json;
};

// Searches each version's lines once for each content, writing what matches (but
// --json's, which come back); ESearchLimit when a version cannot be searched whole.
TFound SearchVersions(const std::vector<TVersionRef>& versions, const TTextMatcher& matcher,
                      const TOptions& options) {
    const bool namesOnly = options.Has("-l");
    const bool json = options.Has("--json");
    const bool asText = options.Has("-a");
    TFound found{
        std::vector<bool>(versions.size(), false), std::vector<int>(versions.size(), 0), {}};
    TSameBytes same;
    const std::vector<TLook> looks = LookAtVersions(versions, matcher);
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const TVersionRef& version = versions[i];
        if (!looks[i].Read)
            continue;
        if (const std::optional<std::size_t> earlier = same.Earlier(i, looks, versions)) {
            ++found.Shared[*earlier];
            continue;
        }
        if (!looks[i].MayMatch)
            continue;
        const auto each = [&](qsizetype line, QStringView text) {
            if (!matcher.Matches(text))
                return true;
            found.Matched[i] = true;
            if (json) {
                QJsonObject object = JsonVersion(version);
                if (!namesOnly) {
                    object.insert(QStringLiteral("line"), static_cast<int>(line));
                    object.insert(QStringLiteral("text"), text.toString());
                }
                found.Json.append(object);
            } else if (namesOnly) {
                Write(Label(version) + '\n');
            } else {
                WriteText(PathToText(Label(version)) + QStringLiteral(":%1:").arg(line) +
                          text.toString() + QLatin1Char('\n'));
            }
            return !namesOnly;
        };
        try {
            ForEachVersionLine(version.Source, asText, each);
        } catch (const ESearchLimit&) {
            throw;
        } catch (const EOutputError&) {
            throw;
        } catch (const std::runtime_error&) {
            continue; // gone since the first look
        }
    }
    return found;
}

} // namespace

int Grep(const std::vector<std::string>& operands, const TOptions& options) {
    TSearchPattern pattern;
    pattern.Text = QString::fromLocal8Bit(operands[0]);
    pattern.Regex = options.Has("-E");
    pattern.IgnoreCase = options.Has("-i");
    pattern.Word = options.Has("-w");
    std::optional<TTextMatcher> matcher;
    try {
        matcher.emplace(pattern);
    } catch (const ESearchPattern& error) {
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        return 2;
    }
    bool failed = false;
    const std::vector<TVersionRef> versions = VersionsToSearch(operands, options, failed);
    TFound found;
    try {
        found = SearchVersions(versions, *matcher, options);
    } catch (const ESearchLimit& error) {
        // As grep: not knowing whether it matches is an error, never "no match".
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        return 2;
    }
    if (options.Has("--json")) {
        Write(QJsonDocument(found.Json).toJson(QJsonDocument::Indented).toStdString());
    } else {
        for (std::size_t i = 0; i < versions.size(); ++i) {
            const int more = found.Shared[i]; // apart: lupdate reads no expression there
            if (found.Matched[i] && more > 0)
                WriteText(QCoreApplication::translate("tarnel-history",
                                                      "%1: the same bytes in %n more version(s)\n",
                                                      nullptr, more)
                              .arg(PathToText(Label(versions[i]))));
        }
    }
    if (failed)
        return 2;
    return std::find(found.Matched.begin(), found.Matched.end(), true) != found.Matched.end() ? 0
                                                                                              : 1;
}

const std::vector<TCommand>& SearchCommands() {
    static const std::vector<TCommand> commands{
        {"grep",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history grep [-i] [-F | -E] [-w] [-l] [-a] [--json]\n"
             "                           [--since TIME] [--until TIME] PATTERN PATH...\n\n"
             "Searches every version under each PATH (a folder's files, deleted ones\n"
             "too, or one file): working copies and revisions. Each line that matches\n"
             "is printed as FILE TIME (REVISION):LINE:TEXT. PATTERN is a text (-F, the\n"
             "default) or a regular expression (-E, as PCRE2 reads it); -i ignores\n"
             "letter case, -w matches whole words only, -l names the versions only.\n"
             "Text is read as the History View reads it: its encoding found, an RTF\n"
             "document as its text; binary files are passed by unless -a. Versions\n"
             "with the same bytes are searched once, and a line says how many share\n"
             "them. Exit status: 0 something matched, 1 nothing did, 2 an error.\n"),
         2,
         -1,
         {{"-i", false},
          {"-F", false},
          {"-E", false},
          {"-w", false},
          {"-l", false},
          {"-a", false},
          {"--json", false},
          {"--since", true},
          {"--until", true}},
         Grep},
    };
    return commands;
}

} // namespace tarnel::cli
