#include "platform/Background.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace tarnel {
namespace {

// A result comes back on the owner's thread; a later start makes the earlier work
// unwanted, which it is told, and whose result never comes.
TEST(BackgroundTest, OnlyTheLatestWantedResultComesBack) {
    QObject owner;
    TBackground background(&owner);
    std::atomic<bool> firstToldStale = false;
    std::vector<int> delivered;
    QThread* deliveredOn = nullptr;
    background.Start<int>(
        [&](const TBackground::TStale& stale) {
            while (!stale())
                QThread::msleep(1);
            firstToldStale = true;
            return 1;
        },
        [&](int result) { delivered.push_back(result); });
    background.Start<int>([](const TBackground::TStale&) { return 2; },
                          [&](int result) {
                              delivered.push_back(result);
                              deliveredOn = QThread::currentThread();
                          });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstToldStale);
    EXPECT_EQ(delivered, std::vector<int>{2});
    EXPECT_EQ(deliveredOn, owner.thread());

    // Cancelled: nothing more comes.
    background.Start<int>([](const TBackground::TStale&) { return 3; },
                          [&](int result) { delivered.push_back(result); });
    background.Cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{2});
}

// An owner that goes before its result came gets none, and nothing is touched.
TEST(BackgroundTest, AnOwnerGoneGetsNothing) {
    bool delivered = false;
    std::atomic<bool> ended = false;
    {
        QObject owner;
        TBackground background(&owner);
        background.Start<int>(
            [&](const TBackground::TStale&) {
                ended = true;
                return 1;
            },
            [&](int) { delivered = true; });
        while (!ended) // the work has ended; its result is posted, or about to be
            QThread::yieldCurrentThread();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace tarnel
