#include "service/CaptureHost.h"

#include "platform/Settings.h"
#include "tests/TempTree.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTempTree;
using TKind = TCaptureEvent::TKind;

// Every kind of event reaches a window through the socket as it left the host, a
// folder whose name is no UTF-8 included; a line that is no event is none.
TEST(CaptureEventTest, EventsGoThroughTheSocketWhole) {
    const std::string odd = "/w/caf\xe9";
    std::vector<TCaptureEvent> events;
    events.emplace_back(TKind::Capture);
    TCaptureEvent captured(TKind::Captured);
    captured.Folder = odd;
    captured.Saved = {3, 4096};
    events.push_back(captured);
    TCaptureEvent missing(TKind::Missing);
    missing.News = {{odd, true, 0}, {"/share", false, 300}};
    events.push_back(missing);
    events.push_back(TCaptureEvent::Told(TKind::Error, "cannot read " + odd));
    TCaptureEvent failed = TCaptureEvent::Told(TKind::WatchError, "Maximum of 64 items exceeded");
    failed.Folder = odd;
    failed.WalkIntervalS = 60;
    events.push_back(failed);
    TCaptureEvent notSaved = TCaptureEvent::Told(TKind::CaptureFailed, "No space left on device");
    notSaved.Folder = odd;
    events.push_back(notSaved);
    TCaptureEvent real(TKind::RealPath);
    real.Folder = "/link";
    real.Real = odd;
    events.push_back(real);
    TCaptureEvent progress(TKind::Progress);
    progress.Captures = {{odd, 10, 100, 5000, std::chrono::steady_clock::now()}};
    events.push_back(progress);
    for (const TCaptureEvent& sent : events) {
        const QByteArray line = QJsonDocument(sent.ToJson()).toJson(QJsonDocument::Compact);
        const std::optional<TCaptureEvent> got =
            TCaptureEvent::FromJson(QJsonDocument::fromJson(line).object());
        ASSERT_TRUE(got) << line.toStdString();
        EXPECT_EQ(got->Kind, sent.Kind) << line.toStdString();
        EXPECT_EQ(got->Folder, sent.Folder) << line.toStdString();
        EXPECT_EQ(got->Text, sent.Text);
        EXPECT_EQ(got->Real, sent.Real);
        EXPECT_EQ(got->Saved.Revisions, sent.Saved.Revisions);
        EXPECT_EQ(got->Saved.Bytes, sent.Saved.Bytes);
        EXPECT_EQ(got->WalkIntervalS, sent.WalkIntervalS);
        ASSERT_EQ(got->News.size(), sent.News.size());
        for (std::size_t i = 0; i < sent.News.size(); ++i) {
            EXPECT_EQ(got->News[i].Folder, sent.News[i].Folder);
            EXPECT_EQ(got->News[i].Missing, sent.News[i].Missing);
            EXPECT_EQ(got->News[i].WalkIntervalS, sent.News[i].WalkIntervalS);
        }
        ASSERT_EQ(got->Captures.size(), sent.Captures.size());
        for (std::size_t i = 0; i < sent.Captures.size(); ++i) {
            EXPECT_EQ(got->Captures[i].Folder, sent.Captures[i].Folder);
            EXPECT_EQ(got->Captures[i].Checked, sent.Captures[i].Checked);
            EXPECT_EQ(got->Captures[i].Copied, sent.Captures[i].Copied);
        }
    }
    EXPECT_FALSE(
        TCaptureEvent::FromJson(QJsonObject{{QStringLiteral("event"), QStringLiteral("hello")}}));
}

// The state a window shows follows the events as they come.
TEST(CaptureEventTest, TheStateFollowsTheEvents) {
    TServiceState state;
    state.Folders.resize(2);
    state.Folders[0].Path = "/w";
    state.Folders[1].Path = "/share";
    TCaptureEvent captured(TKind::Captured);
    captured.Folder = "/w";
    captured.Saved = {2, 10};
    state.Apply(captured);
    state.Apply(captured);
    TCaptureEvent missing(TKind::Missing);
    missing.News = {{"/share", true, 300}, {"/elsewhere", true, 0}};
    state.Apply(missing);
    TCaptureEvent failed = TCaptureEvent::Told(TKind::WatchError, "too many");
    failed.Folder = "/w";
    state.Apply(failed);
    EXPECT_EQ(state.Folders[0].Revisions, 4U);
    EXPECT_EQ(state.Folders[0].Bytes, 20U);
    EXPECT_NE(state.LastRevision, 0);
    EXPECT_EQ(state.Folders[0].Error, "too many");
    EXPECT_TRUE(state.Folders[1].Missing);
    EXPECT_EQ(state.Folders[1].WalkIntervalS, 300);
    EXPECT_EQ(state.Errors, std::vector<std::string>{"too many"});

    // A capture that failed is the folder's state until one succeeds; said once among
    // the errors however often it fails, and kept through the socket's hello.
    TCaptureEvent notSaved = TCaptureEvent::Told(TKind::CaptureFailed, "No space left");
    notSaved.Folder = "/share";
    captured.Folder = "/share";
    for (int i = 0; i < 3; ++i) {
        state.Apply(captured);
        state.Apply(notSaved);
    }
    EXPECT_EQ(state.Folders[1].CaptureError, "No space left");
    EXPECT_EQ(TServiceState::FromJson(state.ToJson()).Folders[1].CaptureError, "No space left");
    EXPECT_EQ(state.Errors, (std::vector<std::string>{"too many", "No space left"}));
    state.Apply(captured);
    EXPECT_EQ(state.Folders[1].CaptureError, "");
}

// A host waits for the capturer that holds the user's lock, then watches the list it
// was handed: a file written is told as captured, counted in its state, and the
// progress told while it ran ends with none running.
TEST(CaptureHostTest, WatchesOnceTheLockIsFreeAndTellsWhatItSaves) {
    TTempTree tree;
    const std::string folder = tree.Folder("w");
    TSettingsStore settings;
    TCaptureLock other;
    ASSERT_TRUE(other.TryTake());
    TCaptureHost host(settings, std::chrono::milliseconds(50));
    std::vector<TCaptureEvent> told;
    host.OnEvent = [&told](const TCaptureEvent& event) { told.push_back(event); };
    int started = 0;
    QObject::connect(&host, &TCaptureHost::WatchStarted, [&started] { ++started; });
    host.SetList({{QByteArray::fromStdString(folder), 0}});
    host.Start();
    EXPECT_TRUE(host.Waiting());
    EXPECT_EQ(host.Notificator(), nullptr);
    other.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.State().Watching; }, 10000));
    EXPECT_FALSE(host.Waiting());
    EXPECT_EQ(started, 1);
    ASSERT_EQ(host.State().Folders.size(), 1U);

    tree.Write("w/a.txt", "alpha");
    const auto saved = [&] {
        return std::any_of(told.begin(), told.end(), [&](const TCaptureEvent& event) {
            return event.Kind == TKind::Captured && event.Folder == folder &&
                   event.Saved.Revisions == 1;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(saved, 20000));
    EXPECT_EQ(host.State().Folders[0].Revisions, 1U);
    const auto idle = [&] {
        return !told.empty() && told.back().Kind == TKind::Progress && told.back().Captures.empty();
    };
    EXPECT_TRUE(QTest::qWaitFor(idle, 10000));
    host.Stop();
    EXPECT_EQ(host.Notificator(), nullptr);
    EXPECT_TRUE(other.TryTake()); // the lock was handed back
}

} // namespace
} // namespace tarnel
