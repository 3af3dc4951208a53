#pragma once
// A test of the clock elements: German texts and formats, a scripted property dialog, and a
// fake clock that a test sets to a day and a time.
#include <QDateTime>

#include "core/services/TimeTexts.h"
#include "frontpanel/PageFixture.h"
#include "platform/Clock.h"

class ClockFixture : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        SetCurrentClock(&clock);
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    }
    void TearDown() override {
        SetCurrentClock(nullptr);
        SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
        PageFixture::TearDown();
    }
    // The clock shows `date` at h:m:s.
    void At(const QDate& date, int h, int m, int s) {
        clock.SetWall(QDateTime(date, QTime(h, m, s)).addMSecs(-clock.PerfCounter() / 10000));
    }

    FakeClock clock;
};
