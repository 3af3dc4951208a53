// A number behind a property dialog's text row keeps every digit it has while the row's text is
// left as shown: Cancel, or OK after changing something else, must not round it to the 8
// significant digits the row shows. An edited text is what the number becomes.
#include <gtest/gtest.h>

#include <functional>

#include "components/analog/Controllers.h"
#include "components/analog/Converters.h"
#include "components/analog/MathFunctions.h"
#include "components/analog/SignalSources.h"
#include "components/analog/Switches.h"
#include "components/digital/Pulses.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "support/ComponentBench.h"

namespace {

// More digits than a row shows: its text reads back as 3.1415927.
constexpr Extended kPrecise = 3.14159265358979323846L;

struct Row {
    const char* Class;
    const char* Label;  // German, before Translate; a range row is named with its suffix
    bool Range;
    bool High;  // which text of a range row
    std::function<Extended&(TIOBauteil&)> Number;
};

template <class T>
std::function<Extended&(TIOBauteil&)> Field(Extended T::*member) {
    return [member](TIOBauteil& c) -> Extended& { return dynamic_cast<T&>(c).*member; };
}

}  // namespace

TEST(DialogNumbers, ARowLeftAsShownKeepsItsNumberWholeAndAnEditedRowSetsIt) {
    // clang-format off
    const Row rows[] = {
        {"TBTFest", "Wert", false, false, Field(&TBTFest::Value)},
        {"TBTGain", "Verstärkung", false, false, Field(&TBTFixedFactor::Factor)},
        {"TBTOffset", "Offset", false, false, Field(&TBTFixedFactor::Factor)},
        {"TBTTrigger", "Schwelle", false, false, Field(&TBTTrigger::Threshold)},
        {"TBTADC", "Bereich", true, false, Field(&TBTConverter::Minimum)},
        {"TBTDAC", "Bereich", true, true, Field(&TBTConverter::Maximum)},
        {"TBT_PI_Regler", "Grenze", true, false, Field(&TLimitedController::LowerLimit)},
        {"TBT_PID_Regler", "Grenze", true, true, Field(&TLimitedController::UpperLimit)},
        {"TBT_PI_Regler", "Init", false, false, Field(&TLimitedController::InitValue)},
        {"TBTMonoFlop", "Dauer", false, false, Field(&TBTMonoFlop::Duration)},
    };
    // clang-format on
    struct Answer {
        const char* Name;
        int Result;
        const char* Typed;  // nullptr: the row is left as shown
        Extended Expected;
    };
    const Answer answers[] = {
        {"cancelled", mrCancel, nullptr, kPrecise},
        {"confirmed unchanged", mrOk, nullptr, kPrecise},
        {"confirmed with the shown text typed again", mrOk, "3,1415927", kPrecise},
        {"confirmed edited", mrOk, "2,5", 2.5L},
    };
    LanguageScope german(0);
    for (const Row& row : rows) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(row.Class) + " " + row.Label + (row.High ? " max" : "") + ", " + a.Name);
            ComponentBench b(QString::fromLatin1(row.Class));
            row.Number(b.C()) = kPrecise;
            ScriptedHost host;
            SetSharedPropertyDialog(&host);
            bool seen = false;
            host.Script = [&](PropertyPage& page, ScriptedHost&) {
                const QString label = QString::fromUtf8(row.Label);
                for (const auto& r : page.Rows()) {
                    if (!r->Caption().startsWith(label) && !r->Caption().startsWith(Translate(label)))
                        continue;
                    if (row.Range) {
                        auto* range = dynamic_cast<TRangeProp*>(r.get());
                        if (!range) continue;
                        EXPECT_EQ(row.High ? range->High : range->Low, QStringLiteral("3,1415927"));
                        if (a.Typed)
                            range->SetTexts(row.High ? range->Low : QString::fromLatin1(a.Typed),
                                            row.High ? QString::fromLatin1(a.Typed) : range->High);
                    } else {
                        auto* edit = dynamic_cast<TEditProp*>(r.get());
                        if (!edit) continue;
                        EXPECT_EQ(edit->Text, QStringLiteral("3,1415927"));
                        if (a.Typed) edit->SetText(QString::fromLatin1(a.Typed));
                    }
                    seen = true;
                }
                return a.Result;
            };
            b.C().ShowProperties();
            SetSharedPropertyDialog(nullptr);
            EXPECT_TRUE(seen) << "no such row";
            EXPECT_EQ(row.Number(b.C()), a.Expected);
        }
    }
}
