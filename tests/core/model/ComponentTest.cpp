// Component geometry, pin counts, names, hints and the caption.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <string>
#include <vector>

#include "core/model/TestComponents.h"

namespace {

QRect Corners(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r, b));
}

std::vector<int> PinYs(const std::vector<TBauteilPin>& pins) {
    std::vector<int> ys;
    for (const TBauteilPin& p : pins) ys.push_back(p.Y);
    return ys;
}

// A component that gives its inputs their own names.
class NamedInputs : public TIOBauteil {
public:
    void NameInputs() override {
        for (size_t i = 0; i < Inputs.size(); ++i) Inputs[i].SetName(i == 0 ? "$TEXT" : "CLK");
    }
};

}  // namespace

TEST(ComponentPins, CountChangesFireEventsAndReplacePins) {
    NamedInputs part;
    std::vector<std::string> events;
    part.OnBeforePinChange = [&](TIOBauteil* s) {
        EXPECT_EQ(s, &part);
        events.push_back("before " + std::to_string(part.Inputs.size()));
    };
    part.OnAfterPinChange = [&](TIOBauteil*) {
        // The new pins are named and laid out when the sheet hears of them.
        events.push_back("after " + std::to_string(part.Inputs.size()) + " " +
                         part.Inputs[0].Name().toStdString() + " " + std::to_string(part.Inputs[1].X));
    };
    part.SetInputCount(2);
    EXPECT_EQ(events, (std::vector<std::string>{"before 0", "after 2 $TEXT 260"}));
    EXPECT_TRUE(part.Inputs[0].IsText);

    // The same count: only "before", the pins stay as they are.
    events.clear();
    part.Inputs[1].Inverted = true;
    const TBauteilPin* kept = &part.Inputs[1];
    part.SetInputCount(2);
    EXPECT_EQ(events, (std::vector<std::string>{"before 2"}));
    EXPECT_EQ(&part.Inputs[1], kept);
    EXPECT_TRUE(part.Inputs[1].Inverted);

    // A new count gives fresh pins with the default names.
    events.clear();
    part.OnAfterPinChange = [&](TIOBauteil*) { events.push_back("after"); };
    part.SetOutputCount(12);
    EXPECT_EQ(events, (std::vector<std::string>{"before 2", "after"}));
    ASSERT_EQ(part.OutputCount, 12);
    EXPECT_EQ(part.Outputs[0].Name(), "A0");
    EXPECT_EQ(part.Outputs[11].Name(), "A11");
    EXPECT_EQ(part.Outputs[11].DriverCount(), 0);
    part.SetInputCount(3);
    EXPECT_FALSE(part.Inputs[1].Inverted);
}

TEST(ComponentLayout, FourInputsThreeOutputs) {
    TIOBauteil part;
    part.SetInputCount(4);
    part.SetOutputCount(3);
    EXPECT_EQ(part.BodyRect, Corners(300, 300, 400, 500));
    EXPECT_EQ(part.GetBounds(), Corners(232, 292, 468, 508));
    for (const TBauteilPin& p : part.Inputs) EXPECT_EQ(p.X, 260);
    for (const TBauteilPin& p : part.Outputs) EXPECT_EQ(p.X, 440);
    EXPECT_EQ(PinYs(part.Inputs), (std::vector<int>{340, 380, 420, 460}));
    // Output 0 at the bottom, the highest output at the top.
    EXPECT_EQ(PinYs(part.Outputs), (std::vector<int>{420, 380, 340}));

    part.SetMirrored(true);
    for (const TBauteilPin& p : part.Inputs) EXPECT_EQ(p.X, 440);
    for (const TBauteilPin& p : part.Outputs) EXPECT_EQ(p.X, 260);
    EXPECT_EQ(PinYs(part.Inputs), (std::vector<int>{460, 420, 380, 340}));
    EXPECT_EQ(PinYs(part.Outputs), (std::vector<int>{340, 380, 420}));
    EXPECT_EQ(part.GetBounds(), Corners(232, 292, 468, 508));

    part.MoveBy(QPoint(20, -40));
    EXPECT_EQ(part.BodyRect, Corners(320, 260, 420, 460));
    EXPECT_EQ(part.Inputs[0].X, 460);
    EXPECT_EQ(part.Inputs[0].Y, 420);
}

TEST(ComponentLayout, BodySizeAndPinStep) {
    const struct {
        int inputs, outputs;
        int width, height;
        int firstInputY;  // relative to Y: the pin step of the input side
    } cases[] = {
        {0, 0, 100, 80, 0},   {1, 1, 100, 80, 40},  {1, 2, 100, 120, 60},
        {5, 0, 140, 240, 40}, {8, 3, 140, 360, 40}, {3, 8, 140, 360, 80},  // 18/4 = 4.5 rounds to 4
        {9, 1, 160, 400, 40}, {6, 3, 140, 280, 40}, {3, 6, 140, 280, 80},  // 14/4 = 3.5 rounds to 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + "/" + std::to_string(c.outputs));
        TIOBauteil part;
        part.SetInputCount(c.inputs);
        part.SetOutputCount(c.outputs);
        EXPECT_EQ(part.GetBodyWidth(), c.width);
        EXPECT_EQ(part.BodyRect, Corners(300, 300, 300 + c.width, 300 + c.height));
        if (c.inputs > 0) {
            EXPECT_EQ(part.Inputs[0].Y - 300, c.firstInputY);
        }
        for (const TBauteilPin& p : part.Inputs) EXPECT_EQ(p.StubLength, 40);
    }
}

TEST(ComponentLayout, BoundsWidenOnlyTheSidesWithPins) {
    const struct {
        int inputs, outputs;
        bool mirrored;
        QRect bounds;
    } cases[] = {
        {0, 0, false, Corners(232, 292, 408, 388)},  // no pins: widened on the left
        {2, 0, false, Corners(232, 292, 408, 428)}, {2, 0, true, Corners(292, 292, 468, 428)},
        {0, 2, false, Corners(292, 292, 468, 428)}, {0, 2, true, Corners(232, 292, 408, 428)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + "/" + std::to_string(c.outputs) + (c.mirrored ? " m" : ""));
        TIOBauteil part;
        part.SetInputCount(c.inputs);
        part.SetOutputCount(c.outputs);
        part.SetMirrored(c.mirrored);
        EXPECT_EQ(part.GetBounds(), c.bounds);
    }
}

TEST(ComponentLayout, HitTestInDeviceCoordinates) {
    TIOBauteil part;
    part.SetInputCount(4);
    part.SetOutputCount(3);  // bounds 232,292 - 468,508
    const QTransform half = QTransform::fromScale(0.5, 0.5);
    EXPECT_TRUE(part.HitTest(QPoint(116, 146), half));
    EXPECT_TRUE(part.HitTest(QPoint(233, 253), half));
    EXPECT_FALSE(part.HitTest(QPoint(234, 200), half));
    EXPECT_FALSE(part.HitTest(QPoint(115, 200), half));
    EXPECT_FALSE(part.HitTest(QPoint(150, 254), half));
}

TEST(ComponentConstruction, Defaults) {
    auto part = MakeObject<TestGate>();
    EXPECT_EQ(part->X, 300);
    EXPECT_EQ(part->Y, 300);
    EXPECT_EQ(part->HelpContext, 1000);
    EXPECT_EQ(part->PinPitch, 20);
    EXPECT_EQ(part->Number, 0);
    EXPECT_EQ(part->Colour, 0);
    EXPECT_EQ(part->FrontElement, nullptr);
    EXPECT_FALSE(part->Selected || part->Mirrored || part->TickFlag || part->HasProperties);
    // The user name is the finished class's caption.
    EXPECT_EQ(part->UserName, "Testgatter");
    EXPECT_EQ(part->BodyRect, Corners(300, 300, 400, 380));
}

TEST(ComponentHint, PrefixNumberUserNameAndCaption) {
    const struct {
        const char* prefix;
        const char* userName;  // null: the default caption
        QString hint;
    } cases[] = {
        {"UND", nullptr, "UND 2\rTestgatter"},
        {"UND", "Mein\rGatter", "UND 2\rMein Gatter\rTestgatter"},
        {"", nullptr, "Testgatter"},
        {"", "X", "X\rTestgatter"},
        {"ABCDEFGHIJKL", nullptr, "ABCDEFGHIJ 2\rTestgatter"},  // the prefix holds 10 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        auto part = MakeObject<TestGate>();
        part->DesignatorPrefix = c.prefix;
        part->SetNumber(2);
        if (c.userName) part->SetUserName(c.userName);
        EXPECT_EQ(part->GetHint(), c.hint);
    }
}

namespace {

// A fake sheet that records which stubs were selected.
struct StubLog : IPinStubHost {
    std::vector<std::pair<const TSegment*, bool>> calls;
    void StubSelected(TSegment& stub, bool selected) override { calls.emplace_back(&stub, selected); }
};

}  // namespace

TEST(ComponentSelection, EveryPinStubFollowsTheSelection) {
    TIOBauteil part;
    part.SetInputCount(2);
    part.SetOutputCount(1);
    // The stubs are only passed on, never touched: any distinct addresses will do.
    char stubs[3];
    part.Inputs[0].Stub = reinterpret_cast<TSegment*>(&stubs[0]);
    part.Inputs[1].Stub = reinterpret_cast<TSegment*>(&stubs[1]);
    part.Outputs[0].Stub = reinterpret_cast<TSegment*>(&stubs[2]);
    StubLog host;
    part.StubHost = &host;
    part.SetSelected(true);
    EXPECT_TRUE(part.GetSelected());
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].first, part.Inputs[0].Stub);
    EXPECT_EQ(host.calls[2].first, part.Outputs[0].Stub);
    for (const auto& call : host.calls) EXPECT_TRUE(call.second);
}

namespace {

// Renders the caption of an eight-input component (body 300,300 - 440,660) one unit per pixel.
struct CaptionImage {
    QImage image{800, 800, QImage::Format_RGB32};
    QRect ink;
    QRgb firstInk = 0;

    CaptionImage(TIOBauteil& part, const QString& text, const QColor& colour) {
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            part.DrawCaption(painter, text, colour);
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    if (ink.isNull()) firstInk = image.pixel(x, y);
                    ink |= QRect(x, y, 1, 1);
                }
    }
};

}  // namespace

TEST(ComponentCaption, WrittenUpwardsCentredAndShrunkToFit) {
    TIOBauteil part;
    part.SetInputCount(8);
    ASSERT_EQ(part.BodyRect, Corners(300, 300, 440, 660));
    const int limit = 360 - 75;

    {
        SCOPED_TRACE("short text");
        CaptionImage c(part, "Zähler", Qt::black);
        ASSERT_FALSE(c.ink.isNull());
        EXPECT_GT(c.ink.height(), c.ink.width());  // turned on its side
        EXPECT_LE(c.ink.width(), 32);
        // Centred across the body, and 10 above its middle along it (reading upwards from
        // the start point keeps it there; downwards would move it by the text's length).
        EXPECT_NEAR(c.ink.center().x(), 370, 4);
        EXPECT_NEAR(c.ink.center().y(), 470, 6);
    }
    {
        SCOPED_TRACE("long text, selected");
        part.SetSelected(true);
        CaptionImage c(part, "Ein ziemlich langer Bauteilname 12345", Qt::blue);
        ASSERT_FALSE(c.ink.isNull());
        EXPECT_LE(c.ink.height(), limit);
        EXPECT_GT(c.ink.height(), limit - 40);
        int red = 0, other = 0;
        for (int y = c.ink.top(); y <= c.ink.bottom(); ++y)
            for (int x = c.ink.left(); x <= c.ink.right(); ++x) {
                const QRgb p = c.image.pixel(x, y);
                if (p == qRgb(255, 255, 255)) continue;
                (qGreen(p) == qBlue(p) && qRed(p) == 255 ? red : other)++;
            }
        EXPECT_GT(red, 0);
        EXPECT_EQ(other, 0);
        part.SetSelected(false);
    }
    {
        SCOPED_TRACE("too long even at the smallest size");
        CaptionImage c(part, QString(200, QLatin1Char('W')), Qt::black);
        EXPECT_TRUE(c.ink.isNull());
    }
}

namespace {
// A class whose caption has two lines, as many symbols' captions do.
class TwoLineCaption : public TIOBauteil {
public:
    QString GetDefaultCaption() const override { return QStringLiteral("RS-\rFlipflop"); }
};
}  // namespace

TEST(ComponentUserName, ADefaultCaptionWithALineBreakBecomesOneLine) {
    auto c = MakeObject<TwoLineCaption>();
    EXPECT_EQ(c->UserName, "RS- Flipflop");
}

namespace {

// Each class adds its own mark to the log its Calculate is given.
class CalcBase : public TIOBauteil {
public:
    void Calculate() override { Log += 'b'; }
    std::string Log;
};
class CalcDerived : public CalcBase {
public:
    void Calculate() override { Log += 'd'; }
};
class CalcInherits : public CalcDerived {};

}  // namespace

// The looked-up Calculate is the one the object's own class calls, also when the class inherits
// it.
TEST(ComponentCalculate, TheLookedUpFunctionIsTheObjectsOwn) {
    CalcBase base;
    CalcDerived derived;
    CalcInherits inherits;
    for (auto [object, mark] :
         {std::pair<CalcBase*, const char*>{&base, "b"}, {&derived, "d"}, {&inherits, "d"}}) {
        TIOBauteil& c = *object;
        CalculateFunction(c)(&c);
        EXPECT_EQ(object->Log, mark);
    }
}
