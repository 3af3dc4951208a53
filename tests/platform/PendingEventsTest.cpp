// The cheap question whether the event loop has work: posted events (from this thread or
// another), due timers and the bound that stands in for notifiers, with the clock service's
// fake clock moving the time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <thread>

#include "platform/Clock.h"
#include "platform/PendingEvents.h"

namespace {

class Sink : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++received;
        return true;
    }
    int received = 0;
};

class PendingEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentClock(&clock);
        // Whatever earlier tests left waiting.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        pending.Restart();
        ASSERT_TRUE(pending.Cheap()) << "the dispatcher's sources were not found";
    }
    void TearDown() override { SetCurrentClock(nullptr); }

    FakeClock clock;
    PendingEvents pending;
    Sink sink;
};

TEST_F(PendingEventsTest, NothingWaitingIsANoUntilTheBoundHasPassed) {
    EXPECT_FALSE(pending.Any());
    clock.AdvanceTicks(Clock::kPerfFrequency / 1000 - 1);
    EXPECT_FALSE(pending.Any());
    clock.AdvanceTicks(1);
    EXPECT_TRUE(pending.Any());
    // A turn starts the bound again.
    pending.Restart();
    EXPECT_FALSE(pending.Any());

    pending.SetBoundMs(20);
    pending.Restart();
    clock.AdvanceMs(19);
    EXPECT_FALSE(pending.Any());
    clock.AdvanceMs(1);
    EXPECT_TRUE(pending.Any());
}

TEST_F(PendingEventsTest, AnEventPostedHereOrFromAnotherThreadIsAYesAtOnce) {
    QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
    EXPECT_TRUE(pending.Any());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sink.received, 1);
    QCoreApplication::processEvents();
    pending.Restart();
    EXPECT_FALSE(pending.Any());

    // The way the display connection's reader and the serial ports' threads hand over work.
    std::thread other([this] { QCoreApplication::postEvent(&sink, new QEvent(QEvent::User)); });
    other.join();
    EXPECT_TRUE(pending.Any());
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.received, 2);
}

TEST_F(PendingEventsTest, ATimerIsAYesWhenItIsDueNotBefore) {
    pending.SetBoundMs(1000);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(30);
    pending.Restart();
    EXPECT_FALSE(pending.Any());
    clock.AdvanceMs(20);
    EXPECT_FALSE(pending.Any());
    clock.AdvanceMs(11);
    EXPECT_TRUE(pending.Any());
}

}  // namespace
