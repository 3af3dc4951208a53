// Numbers under the C locale a German environment gives the process: the application object
// takes every category from the environment, and the C library's decimal point is then ",".
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/IniFile.h"
#include "platform/NumberLocale.h"

namespace {

const char* const kGerman = "de_DE.UTF-8";

// The environment variable `name` as it was, put back when the object goes.
class KeptVariable {
public:
    explicit KeptVariable(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~KeptVariable() {
        if (value_)
            setenv(name_, value_->c_str(), 1);
        else
            unsetenv(name_);
    }
    KeptVariable(const KeptVariable&) = delete;
    KeptVariable& operator=(const KeptVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

// The German locale is built once into a folder of its own, found through LOCPATH: the machine
// need not have it installed. Each case starts as the application object leaves a process
// started under LC_ALL=de_DE.UTF-8.
class GermanEnvironment : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty()) {
            missing_ = "localedef is not installed";
            return;
        }
        if (!QFile::exists(QStringLiteral("/usr/share/i18n/locales/de_DE"))) {
            missing_ = "the source of the de_DE locale (package locales) is not installed";
            return;
        }
        folder_ = std::make_unique<QTemporaryDir>();
        QProcess build;
        build.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                QStringLiteral("UTF-8"), folder_->filePath(QString::fromLatin1(kGerman))});
        // A guard against a hang only: the build takes about a second.
        build.waitForFinished(120000);
        built_ = build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0;
        buildOutput_ = build.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << missing_;
        ASSERT_TRUE(built_) << "localedef failed: " << buildOutput_;
        before_ = std::setlocale(LC_ALL, nullptr);
        path_.emplace("LOCPATH");
        all_.emplace("LC_ALL");
        setenv("LOCPATH", folder_->path().toLocal8Bit().constData(), 1);
        setenv("LC_ALL", kGerman, 1);
        // What the application object does.
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 6.25);
        ASSERT_STREQ(text, "6,25") << "the German locale is not in force";
    }

    void TearDown() override {
        path_.reset();
        all_.reset();
        if (!before_.empty()) std::setlocale(LC_ALL, before_.c_str());
    }

    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline std::string missing_;
    static inline bool built_ = false;
    static inline std::string buildOutput_;

private:
    std::optional<KeptVariable> path_;
    std::optional<KeptVariable> all_;
    std::string before_;
};

// Settings files keep their numbers, with the pin and, for code that runs before it or in a
// program without it, without.
TEST_F(GermanEnvironment, SettingsFloatsKeepTheirValueWithAndWithoutThePin) {
    struct Row {
        long double value;
        const char* text;  // as written, with the point
        long double back;  // as read: fifteen significant digits
    };
    const Row written[] = {{6.25L, "6.25", 6.25L},
                           {-0.001L, "-0.001", -0.001L},
                           {1e-20L, "1e-20", 1e-20L},
                           {1e300L, "1e+300", 1e300L},
                           {1.0L / 3, "0.333333333333333", 0.333333333333333L},
                           {123456789.125L, "123456789.125", 123456789.125L},
                           {123456789012345.0L, "123456789012345", 123456789012345.0L}};
    struct Typed {
        const char* text;
        long double value;  // 99: the default, the text is no number
    };
    const Typed typed[] = {{"1,5", 1.5L}, {"1.5", 1.5L}, {"-2,25", -2.25L}, {"1,5x", 99}, {"1,5,0", 99}};
    // The point the file shows is the user's, as the system's number format gives it.
    const QString point = QLocale::system().decimalPoint();
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned ? "pinned" : "as the application object leaves it");
        if (pinned) PinNumberLocale();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.ini"));
        {
            IniFile ini(path, IniFile::Links::Followed);
            for (const Row& r : written)
                ini.WriteFloat(QStringLiteral("W"), QString::fromLatin1(r.text), r.value);
            for (const Typed& t : typed)
                ini.WriteString(QStringLiteral("T"), QString::fromLatin1(t.text), QString::fromLatin1(t.text));
        }
        IniFile back(path, IniFile::Links::Followed);
        for (const Row& r : written) {
            const QString key = QString::fromLatin1(r.text);
            EXPECT_EQ(back.ReadString(QStringLiteral("W"), key, QString()), QString(key).replace(u'.', point));
            EXPECT_EQ(back.ReadFloat(QStringLiteral("W"), key, 99), r.back) << r.text;
        }
        for (const Typed& t : typed)
            EXPECT_EQ(back.ReadFloat(QStringLiteral("T"), QString::fromLatin1(t.text), 99), t.value) << t.text;
        // The readers of file formats read the point without the pin too.
        EXPECT_EQ(strtold_l("6.25", nullptr, CNumberLocale()), 6.25L);
    }
}

TEST_F(GermanEnvironment, ThePinGivesNumbersThePointAndLeavesTheRest) {
    PinNumberLocale();
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 6.25);
    EXPECT_STREQ(text, "6.25");
    EXPECT_EQ(std::strtod("6.25", nullptr), 6.25);
    // The character set of file names and texts stays the user's.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), kGerman);
}

}  // namespace
