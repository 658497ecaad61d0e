#include "cli/FolderCommands.h"

#include "cli/HistoryLog.h"
#include "history/FolderRestore.h"
#include "history/HistoryLoad.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/SizeText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <unistd.h>

namespace tarnel::cli {

namespace {

// "2026-12-16", "2026-12-16 11:40", "2026-12-16T11:40:07": the last second it names.
std::optional<TMoment> IsoMoment(const std::string& text) {
    static const std::regex iso(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::(\d{2})(?::(\d{2}))?)?)?)");
    std::smatch m;
    if (!std::regex_match(text, m, iso))
        return std::nullopt;
    const auto field = [&m](int i, int absent) { return m[i].matched ? std::stoi(m[i]) : absent; };
    const TStampTime time{field(1, 0),  field(2, 0),  field(3, 0),
                          field(4, 23), field(5, 59), field(6, 59)};
    if (time.Month < 1 || time.Month > 12 || time.Day < 1 || time.Day > 31 || time.Hour > 23 ||
        time.Minute > 59 || time.Second > 59)
        return std::nullopt;
    return MomentOf(time);
}

// The History View's form and log's local one, in the user's locale.
std::optional<TMoment> LocalFormMoment(const QString& text) {
    if (const std::optional<TStampTime> time = TDateTimeText().Read(text))
        return MomentOf(*time);
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime moment =
            locale.toDateTime(text, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                        locale.timeFormat(type));
        if (moment.isValid()) {
            const QDate d = moment.date();
            const QTime t = moment.time();
            return MomentOf({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
        }
    }
    return std::nullopt;
}

// What `date -d` makes of it; no shell sees the text.
std::optional<TMoment> DateMoment(const QString& text) {
    QProcess date;
    date.start(QStringLiteral("date"), {QStringLiteral("-d"), text, QStringLiteral("+%s")});
    if (!date.waitForFinished(5000) || date.exitStatus() != QProcess::NormalExit ||
        date.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong seconds = date.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? std::optional<TMoment>(LocalMoment(seconds)) : std::nullopt;
}

std::string Iso(TMoment moment) {
    return IsoText(TimeOf(moment), ' ');
}

std::string ExistingFolderOf(const std::string& folder) {
    if (!DirectoryExists(folder))
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 is not a folder")
                             .arg(PathToText(folder)));
    return folder;
}

const char* StateName(TFolderTimeline::TState state) {
    switch (state) {
    case TFolderTimeline::TState::Unchanged:
        return "unchanged";
    case TFolderTimeline::TState::Changed:
        return "changed";
    case TFolderTimeline::TState::Deleted:
        return "deleted";
    case TFolderTimeline::TState::Added:
        return "added";
    }
    return "";
}

QJsonObject JsonAt(const TFolderTimeline& timeline, const TFolderTimeline::TAt& at) {
    QJsonObject object = PathObject(QStringLiteral("path"), at.File->Path);
    object.insert(QStringLiteral("state"), QLatin1String(StateName(at.State)));
    if (at.Version != nullptr) {
        object.insert(QStringLiteral("time"), QString::fromStdString(Iso(at.Version->Time)));
        object.insert(QStringLiteral("size"),
                      static_cast<double>(timeline.SizeOf(*at.File, *at.Version)));
        object.insert(QStringLiteral("version"),
                      at.Version->Revision.empty() ? QStringLiteral("working copy")
                                                   : PathToText(std::string(at.Version->Revision)));
    }
    if (at.Uncertain)
        object.insert(QStringLiteral("gone_at_unknown_time"), true);
    return object;
}

// "changed      1234  2026-12-16 10:00:00  a.txt"
void WriteAtLine(const TFolderTimeline& timeline, const TFolderTimeline::TAt& at, bool nul) {
    char head[64];
    if (at.Version != nullptr)
        std::snprintf(head, sizeof head, "%-9s %10llu  %s  ", StateName(at.State),
                      static_cast<unsigned long long>(timeline.SizeOf(*at.File, *at.Version)),
                      Iso(at.Version->Time).c_str());
    else
        std::snprintf(head, sizeof head, "%-9s %10s  %19s  ", StateName(at.State), "-", "-");
    Write(head);
    Write(at.File->Path);
    if (at.Uncertain)
        WriteText(
            QCoreApplication::translate("tarnel-history", "  (gone at an unknown time after %1)")
                .arg(QString::fromStdString(Iso(at.Version->Time))));
    EndRecord(nul);
}

} // namespace

std::optional<TMoment> MomentNamed(std::string_view text) {
    const std::string plain(text);
    if (plain.empty() || plain.front() < '0' || plain.front() > '9')
        return std::nullopt; // ".hidden", "autorun.inf": what file managers look for
    if (const auto moment = IsoMoment(plain))
        return moment;
    return LocalFormMoment(QString::fromLocal8Bit(plain.c_str()));
}

TMoment ReadMoment(std::string_view text) {
    const std::string plain(text);
    const QString decoded = QString::fromLocal8Bit(plain.c_str());
    if (const auto moment = IsoMoment(plain))
        return *moment;
    if (const auto moment = LocalFormMoment(decoded))
        return *moment;
    if (const auto ago = RelativeSeconds(decoded))
        return LocalMoment(std::time(nullptr) - *ago);
    if (const auto moment = DateMoment(decoded))
        return *moment;
    throw EUserError(
        QCoreApplication::translate(
            "tarnel-history",
            "\"%1\" is no moment; write it as 2026-12-16 11:40, or as date -d reads it "
            "(\"2 hours ago\")")
            .arg(decoded));
}

int At(const std::vector<std::string>& operands, const TOptions& options) {
    const TFolderTimeline timeline(ExistingFolderOf(operands[0]));
    const TMoment moment = ReadMoment(operands[1]);
    const std::vector<TFolderTimeline::TAt> tree = timeline.At(moment, true);
    if (options.Has("--json")) {
        QJsonArray array;
        for (const TFolderTimeline::TAt& at : tree)
            array.append(JsonAt(timeline, at));
        WriteJson(array);
        return 0;
    }
    for (const TFolderTimeline::TAt& at : tree)
        WriteAtLine(timeline, at, options.Has("-z"));
    return 0;
}

int Changes(const std::vector<std::string>& operands, const TOptions& options) {
    const TFolderTimeline timeline(ExistingFolderOf(operands[0]));
    const TMoment since = ReadMoment(operands[1]);
    const TMoment until =
        operands.size() > 2 ? ReadMoment(operands[2]) : LocalMoment(std::time(nullptr));
    int counts[4] = {};
    QJsonArray array;
    const std::vector<TFolderTimeline::TChange> changes = timeline.Changes(since, until);
    for (const TFolderTimeline::TChange& change : changes) {
        ++counts[static_cast<int>(change.State)];
        if (options.Has("--json")) {
            QJsonObject object = PathObject(QStringLiteral("path"), change.File->Path);
            object.insert(QStringLiteral("state"), QLatin1String(StateName(change.State)));
            for (const auto& [key, version] : {std::pair(QStringLiteral("before"), change.Before),
                                               std::pair(QStringLiteral("after"), change.After)})
                if (version != nullptr)
                    object.insert(key, QString::fromStdString(Iso(version->Time)));
            array.append(object);
            continue;
        }
        char head[16];
        std::snprintf(head, sizeof head, "%-9s ", StateName(change.State));
        Write(head);
        Write(change.File->Path);
        EndRecord(options.Has("-z"));
    }
    const int added = counts[static_cast<int>(TFolderTimeline::TState::Added)];
    const int changed = counts[static_cast<int>(TFolderTimeline::TState::Changed)];
    const int deleted = counts[static_cast<int>(TFolderTimeline::TState::Deleted)];
    if (options.Has("--json")) {
        WriteJson(QJsonObject{{QStringLiteral("since"), QString::fromStdString(Iso(since))},
                              {QStringLiteral("until"), QString::fromStdString(Iso(until))},
                              {QStringLiteral("added"), added},
                              {QStringLiteral("changed"), changed},
                              {QStringLiteral("deleted"), deleted},
                              {QStringLiteral("changes"), array}});
        return 0;
    }
    if (options.Has("-z"))
        return 0; // records only
    WriteText(QCoreApplication::translate("tarnel-history", "%n added, ", nullptr, added) +
              QCoreApplication::translate("tarnel-history", "%n changed, ", nullptr, changed) +
              QCoreApplication::translate("tarnel-history", "%n deleted\n", nullptr, deleted));
    return 0;
}

namespace {

QString PlanText(const TRestorePlan& plan, bool removeAdded) {
    // The counts apart: lupdate does not get through expressions among the arguments.
    const int putBack = static_cast<int>(plan.PutBack.size());
    const int broughtBack = static_cast<int>(plan.BringBack.size());
    const int added = static_cast<int>(plan.Added.size());
    const QString kept =
        removeAdded ? QCoreApplication::translate(
                          "tarnel-history", "%n file(s) added since removed\n", nullptr, added)
                    : QCoreApplication::translate("tarnel-history", "%n file(s) added since kept\n",
                                                  nullptr, added);
    return QCoreApplication::translate("tarnel-history", "%n file(s) put back as they were, ",
                                       nullptr, putBack) +
           QCoreApplication::translate("tarnel-history", "%n deleted file(s) brought back, ",
                                       nullptr, broughtBack) +
           kept;
}

bool Confirmed(const QString& question) {
    std::fputs(question.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    char answer[16] = {};
    if (std::fgets(answer, sizeof answer, stdin) == nullptr)
        return false;
    const QString word = QString::fromLocal8Bit(answer).trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes") ||
           word == QCoreApplication::translate("tarnel-history", "y") ||
           word == QCoreApplication::translate("tarnel-history", "yes");
}

void WritePlan(const TRestorePlan& plan, bool removeAdded, bool json) {
    if (json) {
        QJsonObject object{{QStringLiteral("moment"), QString::fromStdString(Iso(plan.Moment))}};
        for (const auto& [key, list] :
             {std::pair(QStringLiteral("put_back"), &plan.PutBack),
              std::pair(QStringLiteral("brought_back"), &plan.BringBack),
              std::pair(removeAdded ? QStringLiteral("removed") : QStringLiteral("kept"),
                        &plan.Added)}) {
            QJsonArray paths;
            for (const TFolderTimeline::TAt& at : *list)
                paths.append(PathToText(at.File->Path));
            object.insert(key, paths);
        }
        WriteJson(object);
        return;
    }
    for (const auto& [word, list] :
         {std::pair("put back  ", &plan.PutBack), std::pair("bring back", &plan.BringBack),
          std::pair(removeAdded ? "remove    " : "keep      ", &plan.Added)})
        for (const TFolderTimeline::TAt& at : *list) {
            Write(word);
            Write(std::string_view("  "));
            Write(at.File->Path);
            Write(std::string_view("\n"));
        }
    WriteText(PlanText(plan, removeAdded));
}

} // namespace

int RestoreFolder(const std::vector<std::string>& operands, const TOptions& options) {
    const std::string& folder = ExistingFolderOf(operands[0]);
    const TFolderTimeline timeline(folder);
    const TMoment moment = ReadMoment(operands[1]);
    if (const auto to = options.Find("--to"); to != nullptr) {
        std::error_code error;
        if (std::filesystem::exists(*to, error) && !std::filesystem::is_directory(*to, error))
            ExistingFolderOf(*to); // says it is no folder
        if (std::filesystem::exists(*to, error) && !std::filesystem::is_empty(*to, error))
            throw EUserError(
                QCoreApplication::translate("tarnel-history",
                                            "%1 is not empty; give --to a new or empty folder")
                    .arg(PathToText(*to)));
        RestoreTo(timeline, moment, *to);
        return 0;
    }
    const bool removeAdded = options.Has("--remove-added");
    const TRestorePlan plan = PlanRestore(timeline, moment);
    if (options.Has("--dry-run")) {
        WritePlan(plan, removeAdded, options.Has("--json"));
        return 0;
    }
    if (!options.Has("--yes")) {
        WriteText(PlanText(plan, removeAdded));
        if (!Confirmed(
                QCoreApplication::translate("tarnel-history", "Restore %1 as it was at %2? [y/N] ")
                    .arg(PathToText(folder), QString::fromStdString(Iso(moment)))))
            throw EUserError(
                QCoreApplication::translate("tarnel-history", "Nothing was restored."));
    }
    std::vector<std::string> stayed;
    const TMoment undo = RestoreInPlace(timeline, plan, removeAdded, {}, &stayed);
    WriteText(PlanText(plan, removeAdded));
    for (const std::string& path : stayed)
        WriteText(QCoreApplication::translate("tarnel-history",
                                              "kept %1: it was saved again while the restore ran\n")
                      .arg(PathToText(path)));
    WriteText(QCoreApplication::translate(
                  "tarnel-history", "To undo: tarnel-history restore %1 \"%2\" --remove-added\n")
                  .arg(PathToText(folder), QString::fromStdString(Iso(undo))));
    return 0;
}

const std::vector<TCommand>& FolderCommands() {
    static const std::vector<TCommand> commands{
        {"at",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history at FOLDER TIME [--json | -z]\n\n"
                           "Lists the files of FOLDER and below as they were at TIME: each\n"
                           "file's state since (unchanged, changed, deleted, or added after\n"
                           "TIME), the size and time of its version then, and its path.\n"
                           "TIME is a date and time (2026-12-16 11:40, standing for its last\n"
                           "second), as log or the History View writes it, or as date -d reads\n"
                           "it (\"2 hours ago\", \"yesterday 17:00\"). -z ends each line with a\n"
                           "NUL instead of a newline, for names that hold one.\n"),
         2,
         2,
         {{"--json", false}, {"-z", false}},
         At},
        {"changes",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history changes FOLDER SINCE [UNTIL] [--json | -z]\n\n"
                           "Lists the files of FOLDER and below that were added, changed or\n"
                           "deleted between SINCE and UNTIL (now without it), with the counts.\n"
                           "The moments in the forms at takes. -z ends each line with a NUL\n"
                           "and leaves the counts out.\n"),
         2,
         3,
         {{"--json", false}, {"-z", false}},
         Changes},
    };
    return commands;
}

} // namespace tarnel::cli
