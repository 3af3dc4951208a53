// The technical part of a file error box is short and in the user's language, whatever failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/ErrorTexts.h"
#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"

TEST(ErrorTexts, TheReasonIsShortAndInTheUsersLanguage) {
    // The offset is given twice, inside the message and as the second argument. The expected texts
    // keep byte 16 but drop the object name and the byte counts.
    const StreamError cut(
        QStringLiteral(
            "TText (object 1 of 4): Unexpected end of stream: 32 bytes needed, 24 left (offset 16)"),
        16);
    const StreamError unknown(QStringLiteral("Unknown class \"TBTNeu\" (object 2 of 2) (offset 40)"), 40);
    const std::system_error full(ENOSPC, std::generic_category());
    const std::bad_alloc memory;
    // Each row holds only a reference to its exception, so the exceptions are named locals that
    // outlive the table. Language 0 expects German, 1 English and 2 French.
    const struct {
        int language;
        const std::exception& error;
        const char* expected;
    } rows[] = {
        {0, cut, "Der Inhalt ist beschädigt oder unvollständig (bei Byte 16)."},
        {1, cut, "The content is damaged or incomplete (at byte 16)."},
        {2, cut, "Le contenu est endommagé ou incomplet (à l´octet 16)."},
        {0, unknown, "Die Datei enthält die unbekannte Klasse \"TBTNeu\" (bei Byte 40)."},
        {1, unknown, "The file holds the unknown class \"TBTNeu\" (at byte 40)."},
        {0, full, "Der Datenträger ist voll."},
        {2, full, "Le disque est plein."},
        {1, memory, "Not enough memory."},
    };
    for (const auto& r : rows) {
        // ErrorDetailText takes no language argument. The choice goes through this global, which
        // must be set before the call.
        LanguageIndex = uint8_t(r.language);
        EXPECT_EQ(ErrorDetailText(r.error), QString::fromUtf8(r.expected)) << r.expected;
    }
    LanguageIndex = 1;
    EXPECT_EQ(CannotReadText(QStringLiteral("/p/a.prj"), cut),
              "The file \"/p/a.prj\" cannot be read:\nThe content is damaged or incomplete (at byte 16).");
    // Writing failures are passed as an errno value, here EFBIG, instead of an exception.
    EXPECT_EQ(CannotWriteText(QStringLiteral("/p/a.prj"), EFBIG),
              "The file \"/p/a.prj\" cannot be written:\nThe file exceeds the size allowed.");
    EXPECT_EQ(CannotInsertText(cut),
              "The objects cannot be inserted:\nThe content is damaged or incomplete (at byte 16).");
    // Puts the global back to German for tests that run later in the same process. The EXPECT
    // checks don't abort, so a mismatch above still reaches this line.
    LanguageIndex = 0;
}
