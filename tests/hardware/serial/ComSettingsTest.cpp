// The key "COM" of the hardware settings files: each interface class takes its own range of COM
// numbers; anything else is refused with a message and the connection it had stays.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/serial/ComLines.h"
#include "hardware/serial/SerialRelays.h"
#include "platform/IniFile.h"

namespace {

// Collects the messages as "caption|text". The presenter holds a pointer to this object, so the
// destructor must take it back before the object is gone.
struct Warnings {
    QStringList shown;
    Warnings() {
        SetDriverMissingPresenter([this](const QString& caption, const QString& text) { shown.append(caption + u'|' + text); });
    }
    ~Warnings() { SetDriverMissingPresenter(nullptr); }
};

// A TSerialInterface keeps its number in comNumber, another interface such as TCOM_D in address.
int ComOf(const TIOInterface& in) {
    if (const auto* serial = dynamic_cast<const TSerialInterface*>(&in)) return serial->comNumber;
    return in.address;
}

}  // namespace

TEST(ComSettings, NumbersOutsideTheClassRangeAreRefusedWithAMessage) {
    HardwareLanguage english(1);
    // Each case starts from COM 3, so 3 afterwards means that the old connection stayed. TCOM_D
    // takes 19 and refuses 25, TSerRelais takes 30 and refuses 31. Blanks around a number are
    // accepted, and a missing key gives 0 without a message, unlike "abc".
    const struct {
        const char* cls;
        const char* value;  // null: no key
        int com;            // afterwards, from COM 3
        bool refused;
    } cases[] = {
        {"TCOM_D", "25", 3, true},   {"TCOM_D", "19", 19, false}, {"TCOM_D", "-1", 3, true},
        {"TCOM_D", "abc", 3, true},  {"TCOM_D", "0", 0, false},   {"TCOM_D", nullptr, 0, false},
        {"TSerRelais", "31", 3, true}, {"TSerRelais", "30", 30, false}, {"TSerRelais", "40", 3, true},
        {"TSerRelais", " 7 ", 7, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + (c.value ? c.value : "(none)"));
        Warnings warnings;
        std::unique_ptr<TIOInterface> in =
            QLatin1String(c.cls) == QLatin1String("TCOM_D") ? std::unique_ptr<TIOInterface>(std::make_unique<TCOM_D>())
                                                            : std::make_unique<TSerRelais>();
        if (auto* serial = dynamic_cast<TSerialInterface*>(in.get()))
            serial->SelectComPort(3);
        else
            in->address = 3;
        IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
        // The cases share one file: without this the case with no key would find the COM value
        // that the case before it wrote.
        ini.EraseSection(QStringLiteral("1.X1"));
        ini.WriteString(QStringLiteral("1.X1"), QStringLiteral("Name"), QStringLiteral("x"));
        if (c.value) ini.WriteString(QStringLiteral("1.X1"), QStringLiteral("COM"), QString::fromLatin1(c.value));
        in->loadSettings(ini, QStringLiteral("1.X1"));
        EXPECT_EQ(ComOf(*in), c.com);
        // An assertion, since shown[0] is read below. Warnings is new in each pass, so only the
        // messages of this case count.
        ASSERT_EQ(warnings.shown.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_TRUE(warnings.shown[0].startsWith(in->name + QStringLiteral("|1.X1: the setting COM=")))
                << warnings.shown[0].toStdString();
            EXPECT_TRUE(warnings.shown[0].contains(QStringLiteral("(COM 1 to COM %1, 0 for none)").arg(in->HighestComNumber())));
        }
    }
    ClearSerialPortTable();
}

TEST(ComSettings, TheHighestComNumberOfTheComLinesSurvivesSaveAndReload) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    ini.WriteString(QStringLiteral("1.COMD1"), QStringLiteral("COM"), QStringLiteral("19"));
    TCOM_D in;
    in.loadSettings(ini, QStringLiteral("1.COMD1"));
    // The number passes two limits on its way, the one of the settings and the one for stored
    // records, where 20 would turn into 0.
    ValueWriter writer(StreamKind::Memory, kFormatVersion);
    in.writeToStream(writer);
    TCOM_D loaded;
    ValueReader reader(writer.Data(), StreamKind::Memory, kFormatVersion);
    loaded.readFromStream(reader);
    EXPECT_EQ(loaded.address, 19);
    EXPECT_EQ(loaded.ports[0]->address, 19);
    loaded.saveSettings(ini, QStringLiteral("2.COMD1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("2.COMD1"), QStringLiteral("COM"), {}), QStringLiteral("19"));
}

TEST(ComSettings, AComRowLeftWithoutAChoiceKeepsThePort) {
    TCOM_D in;
    in.address = 7;
    in.applyAddress();
    // None of these is a number TCOM_D can use: -1 is no choice, 20 is one above the highest, and
    // 65535 is -1 cut to 16 bits. Each leaves the address at 7.
    for (const int choice : {-1, 20, 65535}) {
        in.addressValue = choice;
        in.applyKonfig();
        EXPECT_EQ(in.address, 7) << choice;
    }
    // The highest number still gets through, so the refusal starts at 20.
    in.addressValue = 19;
    in.applyKonfig();
    EXPECT_EQ(in.address, 19);
}
