#include "service/CaptureEvent.h"

#include "platform/PathText.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace tarnel {

namespace {

using TKind = TCaptureEvent::TKind;

constexpr std::array<std::pair<TKind, const char*>, 8> KKindNames{{
    {TKind::Capture, "capture"},
    {TKind::Captured, "captured"},
    {TKind::Missing, "missing"},
    {TKind::Error, "error"},
    {TKind::WatchError, "watchError"},
    {TKind::RealPath, "realPath"},
    {TKind::Progress, "progress"},
    {TKind::CaptureFailed, "captureFailed"},
}};

const char* NameOf(TKind kind) {
    for (const auto& [each, name] : KKindNames)
        if (each == kind)
            return name;
    return "";
}

QString Key(const char* name) {
    return QLatin1String(name);
}

} // namespace

QJsonObject ProgressJson(const TNotificator::TProgress& running) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - running.Since);
    QJsonObject json{{Key("checked"), static_cast<qint64>(running.Checked)},
                     {Key("total"), static_cast<qint64>(running.Total)},
                     {Key("copied"), static_cast<qint64>(running.Copied)},
                     {Key("seconds"), static_cast<qint64>(seconds.count())}};
    InsertPath(json, Key("folder"), running.Folder);
    return json;
}

TNotificator::TProgress ProgressOf(const QJsonObject& json) {
    TNotificator::TProgress running;
    running.Folder = PathAt(json, Key("folder"));
    running.Checked = static_cast<std::size_t>(json[Key("checked")].toInteger());
    running.Total = static_cast<std::size_t>(json[Key("total")].toInteger());
    running.Copied = static_cast<std::uint64_t>(json[Key("copied")].toInteger());
    running.Since =
        std::chrono::steady_clock::now() - std::chrono::seconds(json[Key("seconds")].toInteger());
    return running;
}

TCaptureEvent TCaptureEvent::Told(TKind kind, std::string text) {
    TCaptureEvent event(kind);
    event.Text = std::move(text);
    return event;
}

QJsonObject TCaptureEvent::ToJson() const {
    QJsonObject json{{Key("event"), Key(NameOf(Kind))}};
    switch (Kind) {
    case TKind::Capture:
        break;
    case TKind::Captured:
        InsertPath(json, Key("folder"), Folder);
        json.insert(Key("revisions"), static_cast<qint64>(Saved.Revisions));
        json.insert(Key("bytes"), static_cast<qint64>(Saved.Bytes));
        break;
    case TKind::Missing: {
        QJsonArray news;
        for (const TMissingNote& note : News) {
            QJsonObject each{{Key("missing"), note.Missing},
                             {Key("walkInterval"), note.WalkIntervalS}};
            InsertPath(each, Key("folder"), note.Folder);
            news.append(each);
        }
        json.insert(Key("news"), news);
        break;
    }
    case TKind::Error:
        InsertPath(json, Key("text"), Text);
        break;
    case TKind::WatchError:
        InsertPath(json, Key("folder"), Folder);
        InsertPath(json, Key("text"), Text);
        json.insert(Key("walkInterval"), WalkIntervalS);
        break;
    case TKind::CaptureFailed:
        InsertPath(json, Key("folder"), Folder);
        InsertPath(json, Key("text"), Text);
        break;
    case TKind::RealPath:
        InsertPath(json, Key("folder"), Folder);
        InsertPath(json, Key("real"), Real);
        break;
    case TKind::Progress: {
        QJsonArray captures;
        for (const TNotificator::TProgress& running : Captures)
            captures.append(ProgressJson(running));
        json.insert(Key("captures"), captures);
        break;
    }
    }
    return json;
}

std::optional<TCaptureEvent> TCaptureEvent::FromJson(const QJsonObject& json) {
    const QString name = json[Key("event")].toString();
    TCaptureEvent event;
    bool known = false;
    for (const auto& [kind, each] : KKindNames)
        if (name == QLatin1String(each)) {
            event.Kind = kind;
            known = true;
        }
    if (!known)
        return std::nullopt;
    event.Folder = PathAt(json, Key("folder"));
    event.Text = PathAt(json, Key("text"));
    event.Real = PathAt(json, Key("real"));
    event.Saved = {static_cast<std::uint64_t>(json[Key("revisions")].toInteger()),
                   static_cast<std::uint64_t>(json[Key("bytes")].toInteger())};
    event.WalkIntervalS = json[Key("walkInterval")].toInt();
    for (const QJsonValue& value : json[Key("news")].toArray())
        event.News.push_back({PathAt(value.toObject(), Key("folder")),
                              value[Key("missing")].toBool(), value[Key("walkInterval")].toInt()});
    for (const QJsonValue& value : json[Key("captures")].toArray())
        event.Captures.push_back(ProgressOf(value.toObject()));
    return event;
}

} // namespace tarnel
