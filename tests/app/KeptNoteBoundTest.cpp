// The note of kept edits in a settings file that holds far more keys in its section than the
// program ever writes there: a settings write carries over only the keys of copies.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/KeptCopies.h"
#include "platform/IniFile.h"

TEST(KeptNoteBound, ASettingsWriteCarriesOnlyTheKeysOfCopiesFirstOfEach) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELQAR.INI"));
    constexpr int kForeign = 100'000;
    QByteArray bytes = "[Backup]\r\nKeptEdits=/p/a.prj\r\nKEPTEDITS=/p/second.prj\r\n";
    for (int i = 0; i < kForeign; ++i) bytes += "X" + QByteArray::number(i) + "=/p/x.prj\r\n";
    bytes +=
        "KeptEdits100=/p/c.prj\r\nKeptEdits07=/p/d.prj\r\nkeptedits99=/p/e.prj\r\n[OPTIONS]\r\nRASTER=1\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    IniFile settings(dir.filePath(QStringLiteral("fresh.ini")), IniFile::Links::Followed);
    // How long it takes is bench_ini's.
    KeptCopies::TakeNote(IniFile(path, IniFile::Links::Followed), settings);
    EXPECT_EQ(settings.ReadSection(QStringLiteral("Backup")),
              (QStringList{QStringLiteral("KeptEdits"), QStringLiteral("KeptEdits99")}));
    const std::vector<KeptCopies::Entry> expected{{1, QStringLiteral("/p/a.prj")},
                                                  {99, QStringLiteral("/p/e.prj")}};
    EXPECT_EQ(KeptCopies::ReadNote(settings), expected);
    EXPECT_FALSE(settings.SectionExists(QStringLiteral("OPTIONS"))) << "only the note is taken";
}
