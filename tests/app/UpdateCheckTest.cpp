// The update check (listing, decision, connection failures, what the update button does), the
// about box, and both at the main window's start and in its help menu.
#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QEnterEvent>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <csignal>

#include "AppFixture.h"
#include "app/SignalClose.h"
#include "app/UpdateCheck.h"
#include "core/services/Globals.h"
#include "platform/CloseBySignal.h"
#include "platform/IniFile.h"

namespace {

// A listing line laid out by its columns: date and time in columns 1-17, blanks up to
// column 24, the size from column 25, then the file name.
const char* const kUpdateLine = "05-17-07  10:22AM            1234567 Zenvarit40-Update.tar.gz";

// Answers a fetch from memory and notes the address asked for, so a test can count the requests
// and see where they went. An empty body with connected left true is a request the server answered
// with no listing, which the dialog treats differently from connected being false.
class FakeTransport : public UpdateTransport {
public:
    // The address is noted before the reply is built, so a fetch that reports no connection is
    // counted too.
    Reply Fetch(const QUrl& url) override {
        urls.append(url);
        return {connected, body};
    }
    bool connected = true;
    QByteArray body;
    QList<QUrl> urls;
};

// Remembers what the dialogs did outside themselves.
struct HookLog {
    QStringList errors;  // "caption|text"
    QList<QUrl> opened;
    QStringList modal;  // object names of the dialogs shown
    // Runs in place of the dialog's own modal loop. A test puts the user's clicks in here; left
    // empty, the dialog counts as shown and closed at once.
    std::function<void(QDialog&)> whileShown;

    // The three functions hold the address of this log, so it must stay where it is and outlive
    // every dialog or link that was given them.
    UpdateHooks Hooks() {
        return {[this](const QString& caption, const QString& text) { errors.append(caption + u'|' + text); },
                [this](const QUrl& url) { opened.append(url); },
                [this](QDialog& dialog) {
                    modal.append(dialog.objectName());
                    if (whileShown) whileShown(dialog);
                }};
    }
};

const UpdateServer kServer{QStringLiteral("updates.zenvarit.example"), QStringLiteral("kunde")};

class UpdateDialogTest : public ::testing::Test {
protected:
    // LanguageIndex is global and the language loops leave it at 2. Without this, later tests that
    // expect the German texts would meet French ones.
    void TearDown() override { LanguageIndex = 0; }
    // The dialog works on the fixture's transport and hooks, so a test sets transport.body or
    // transport.connected before it clicks and reads the logs afterwards.
    std::unique_ptr<TIUpdater> Dialog(const UpdateServer& server = kServer,
                                      QDate programDate = QDate(2007, 5, 17)) {
        return std::make_unique<TIUpdater>(transport, server, programDate, hooks.Hooks());
    }
    FakeTransport transport;
    HookLog hooks;
};

// Reads the colour from the label's palette, where the status colours of the dialog and the blue
// of the web link are expected.
QColor TextColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

// Dates in a listing are month-day-year: 05-17-07 is 17 May 2007. The file name is looked for
// anywhere in the name part and without regard to case, which is why a line ending in ".gz.old"
// counts as a hit. That first hit settles the result: if its columns can't be read there is no
// entry, even when a good line follows.
TEST(UpdateListing, ReadsTheFirstLineNamingTheFileByItsColumns) {
    struct Case {
        const char* name;
        QString listing;
        std::optional<UpdateListingEntry> expected;
    };
    const QString line = QString::fromLatin1(kUpdateLine);
    const UpdateListingEntry may17{QDate(2007, 5, 17), 1234567};
    const Case cases[] = {
        {"the columns", line, may17},
        {"among other files, CRLF",
         "05-01-07  09:00AM                  12 readme.txt\r\n" + line + "\r\n06-01-07  09:00AM    9 x.txt\r\n",
         may17},
        {"letter case ignored", line.toUpper(), UpdateListingEntry{QDate(2007, 5, 17), 1234567}},
        {"the first naming line wins",
         "01-02-08  10:22AM                 2048 zenvarit40-update.tar.gz.old\n" + line,
         UpdateListingEntry{QDate(2008, 1, 2), 2048}},
        {"a damaged first naming line is not passed over",
         "0x-02-08  10:22AM                 2048 zenvarit40-update.tar.gz\n" + line, std::nullopt},
        {"letters in the month", "AB-17-07  10:22AM            1234567 zenvarit40-update.tar.gz", std::nullopt},
        {"letters in the year", "05-17-0Z  10:22AM            1234567 zenvarit40-update.tar.gz", std::nullopt},
        {"letters in the size", "05-17-07  10:22AM            12345k7 zenvarit40-update.tar.gz", std::nullopt},
        {"no size", "05-17-07  10:22AM                    zenvarit40-update.tar.gz", std::nullopt},
        {"the name before column 25", "05-17-07 zenvarit40-update.tar.gz 1234567", std::nullopt},
        {"no real date", "13-40-07  10:22AM            1234567 zenvarit40-update.tar.gz", std::nullopt},
        {"a short line", "zenvarit40-update.tar.gz", std::nullopt},
        {"no such file", "05-17-07  10:22AM            1234567 other.tar.gz", std::nullopt},
        {"empty listing", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Puts the case's name into a failure message, since the checks below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        const auto got = ParseUpdateListing(c.listing, QStringLiteral("Zenvarit40-Update.tar.gz"));
        // Both sides must agree on whether there is an entry before either is read. After this, an
        // empty result means an empty expectation too, and the case is done.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->Date, c.expected->Date);
        EXPECT_EQ(got->Size, c.expected->Size);
    }
}

// Sizes are divided by 1024 and an exact half goes to the even neighbour: 512 is 0.5 and gives 0,
// 1536 is 1.5 and gives 2, 2560 is 2.5 and gives 2, 3584 is 3.5 and gives 4. 1234567 is about
// 1205.6 and gives 1206. The last case is 4 GiB, which no longer fits in 32 bits.
TEST(UpdateListing, SizeLabelRoundsKilobytesHalfToEven) {
    const std::pair<int64_t, const char*> cases[] = {
        {1234567, "1206 kB"}, {0, "0 kB"}, {512, "0 kB"}, {1536, "2 kB"}, {2560, "2 kB"}, {3584, "4 kB"},
        {4096 * 1024LL * 1024LL, "4194304 kB"},
    };
    for (const auto& [size, label] : cases) EXPECT_EQ(UpdateSizeLabel(size), QString::fromLatin1(label)) << size;
}

TEST(UpdateServerSetting, HostAndAccountAreSettingsWithEmptyDefaults) {
    QTemporaryDir dir;
    IniFile ini(dir.path() + QStringLiteral("/VELQAR.INI"), IniFile::Links::Followed);
    // Nothing has been written yet, so this reads the defaults. An empty host then gives an empty
    // folder address, which is how the rest of the code can tell that no server is set.
    const UpdateServer none = ReadUpdateServer(ini);
    EXPECT_TRUE(none.Host.isEmpty());
    EXPECT_TRUE(none.Account.isEmpty());
    EXPECT_TRUE(UpdateFolderUrl(none).isEmpty());
    ini.WriteString("OPTIONS", "UpdateHost", "updates.zenvarit.example");
    ini.WriteString("OPTIONS", "UpdateAccount", "kunde");
    // The values are read back from the same IniFile object, without saving it first.
    const UpdateServer set = ReadUpdateServer(ini);
    EXPECT_EQ(set.Host, "updates.zenvarit.example");
    EXPECT_EQ(set.Account, "kunde");

    // A port may follow the host, and the account becomes the user part of the address. A host
    // carrying a path, a query, a user part of its own, or a blank and a "#" gives an empty
    // address instead of a partly used one. An account without a host gives none either.
    const std::pair<UpdateServer, const char*> urls[] = {
        {{"updates.zenvarit.example", ""}, "https://updates.zenvarit.example/UPDATE/"},
        {{"updates.zenvarit.example", "kunde"}, "https://kunde@updates.zenvarit.example/UPDATE/"},
        {{"updates.zenvarit.example:8443", ""}, "https://updates.zenvarit.example:8443/UPDATE/"},
        // Anything that would send the request elsewhere is no host.
        {{"evil.example/x?y", ""}, ""},
        {{"kunde:geheim@updates.example", ""}, ""},
        {{"updates.example #", ""}, ""},
        {{"", "kunde"}, ""},
    };
    for (const auto& [server, url] : urls)
        EXPECT_EQ(UpdateFolderUrl(server).toString(), QString::fromLatin1(url)) << server.Host.toStdString();
}

// The update is recommended when its date is later than the program's; the same day counts as
// current. With the listing's 17 May 2007, a program of 16 May gets the red text, and programs of
// 17 May or 1 June get the green one. A missing or damaged line leaves the question marks, an
// empty status and white text, and the download button stays off.
TEST_F(UpdateDialogTest, SearchShowsDateSizeAndStatusByTheDecisionTable) {
    struct Case {
        const char* name;
        QDate programDate;
        QByteArray listing;
        const char* status;
        QColor colour;
    };
    const QColor red(255, 128, 128), green(179, 255, 179);
    const Case cases[] = {
        {"same day", QDate(2007, 5, 17), kUpdateLine, "+++ aktuell +++", green},
        {"program newer", QDate(2007, 6, 1), kUpdateLine, "+++ aktuell +++", green},
        {"update a day later", QDate(2007, 5, 16), kUpdateLine, "Aktualisierung empfohlen!", red},
        {"not found", QDate(2007, 5, 16), "05-17-07  10:22AM    1 other.zip", "", QColor(Qt::white)},
        {"damaged line", QDate(2007, 5, 16), "05-1x-07  10:22AM            1234567 zenvarit40-update.tar.gz", "",
         QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport.body = c.listing;
        // A new dialog for each case, so the question marks checked next are the state before a
        // search and not left over from the case before.
        auto d = Dialog(kServer, c.programDate);
        // Dates are shown in the system's short format, so the expected text is made with the same
        // locale call instead of being written out.
        EXPECT_EQ(d->L_PrgDatum->text(), QLocale::system().toString(c.programDate, QLocale::ShortFormat));
        EXPECT_EQ(d->L_UpdateDatum->text(), "???");
        EXPECT_EQ(d->L_UpdateSize->text(), "???");
        EXPECT_FALSE(d->B_Download->isEnabled());
        d->B_SucheUpdates->click();
        // The cases without a usable entry are those with an empty status text, whose first
        // character is the terminating zero.
        const bool found = *c.status != 0;
        EXPECT_EQ(d->L_UpdateDatum->text(),
                  found ? QLocale::system().toString(QDate(2007, 5, 17), QLocale::ShortFormat) : "???");
        EXPECT_EQ(d->L_UpdateSize->text(), found ? "1206 kB" : "???");
        EXPECT_EQ(d->L_Status->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(TextColour(d->L_Status), c.colour);
        EXPECT_EQ(TextColour(d->L_UpdateSize), c.colour);
        EXPECT_EQ(d->B_Download->isEnabled(), found);
        // The search has ended by the time click() returns: searching is possible again and there
        // is nothing left to cancel.
        EXPECT_TRUE(d->B_SucheUpdates->isEnabled());
        EXPECT_FALSE(d->B_DownloadAbbruch->isEnabled());
    }
    EXPECT_TRUE(hooks.errors.isEmpty());
    // value(0) gives an empty address if nothing was fetched, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(transport.urls.value(0).toString(), "https://kunde@updates.zenvarit.example/UPDATE/");
}

// A host that is missing or unusable is reported without any fetch, with the same message as a
// server that can't be reached. An empty answer from a server that was reached is no connection
// failure and brings no message.
TEST_F(UpdateDialogTest, AConnectionFailureIsReportedOncePerSearch) {
    struct Case {
        const char* name;
        UpdateServer server;
        bool connected;
        int fetches;
        int errors;
    };
    const Case cases[] = {
        {"no host set", {}, true, 0, 1},
        {"host that is no host", {"evil.example/x", ""}, true, 0, 1},
        {"server not reached", kServer, false, 1, 1},
        {"request refused: empty listing, no message", kServer, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the transport's log as well as its settings, so the number of fetches below
        // starts from zero in each case.
        transport = FakeTransport();
        transport.connected = c.connected;
        hooks.errors.clear();
        auto d = Dialog(c.server);
        d->B_SucheUpdates->click();
        EXPECT_EQ(transport.urls.size(), c.fetches);
        EXPECT_EQ(hooks.errors.size(), c.errors);
        EXPECT_EQ(d->L_UpdateDatum->text(), "???");
        EXPECT_FALSE(d->B_Download->isEnabled());
        // A second search in the same dialog reports its failure again: the errors double, so one
        // message belongs to one search and not to one dialog.
        d->B_SucheUpdates->click();
        EXPECT_EQ(hooks.errors.size(), 2 * c.errors);
    }
    // Indexed by LanguageIndex. The third language has the English text for this message.
    const QString texts[] = {"Update|Es kann keine Verbindung zum Server aufgebaut werden.",
                             "Update|Can´t connect to the server.", "Update|Can´t connect to the server."};
    for (uint8_t language = 0; language < 3; ++language) {
        LanguageIndex = language;
        hooks.errors.clear();
        // With no host the search fails before the transport is asked, so the message appears
        // whatever the transport would answer.
        Dialog({})->B_SucheUpdates->click();
        EXPECT_EQ(hooks.errors, QStringList{texts[language]});
    }
}

// Widgets are found by object name, so a renamed widget fails here as well as a changed caption.
// The ampersands mark the shortcut letters and are part of the comparison.
TEST_F(UpdateDialogTest, CaptionsInThreeLanguages) {
    struct Row {
        const char* name;
        const char* text[3];
    };
    const Row rows[] = {
        {"TIUpdater", {"Internet Update", "Internet Update", "Mise à jour Internet"}},
        {"Label2", {"Aktuelle Programmversion vom:", "Current version from:", "Version courante du:"}},
        {"Label3", {"Verfügbares Update vom:", "Available update from:", "Version disponible:"}},
        {"Label1", {"Dateigrösse:", "Filesize:", "Taille du fichier:"}},
        {"B_SucheUpdates",
         {"&Suche nach verfügbarem Update...", "&Search for update...", "&Recherche d´une mise à jour..."}},
        {"B_Download", {"&Update starten...", "Start &update...", "&Début de la mise à jour..."}},
        {"B_DownloadAbbruch", {"&Abbrechen", "C&ancel", "&Annuler"}},
        {"B_Beenden", {"&Beenden", "&Close", "&Fermer"}},
        {"cb_Auto", {"Au&tomatisch benachrichtigen", "Au&tomatic notification", "&Information automatique"}},
        {"TInfoDlg", {"Info", "Info", "Info"}},
        {"OKBtn", {"&OK", "&OK", "&OK"}},
    };
    // First index the language, second the state: the recommended text, then the current one.
    const char* status[3][2] = {{"Aktualisierung empfohlen!", "+++ aktuell +++"},
                                {"Update recommended!", "+++ up-to-date +++"},
                                {"Mise à jour recommandé!", "+++ à jour +++"}};
    for (uint8_t language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        // Must be set before the two dialogs are built, as nothing later in the loop asks them to
        // take over another language.
        LanguageIndex = language;
        auto updater = Dialog();
        TInfoDlg info(QString(), hooks.Hooks());
        for (const Row& row : rows) {
            const QString name = QString::fromLatin1(row.name);
            const QString expected = QString::fromUtf8(row.text[language]);
            // findChild looks only among a widget's descendants, so the two dialogs have to be
            // compared by their own names before their children are searched.
            QWidget* w = updater->objectName() == name ? updater.get()
                         : info.objectName() == name   ? &info
                                                       : updater->findChild<QWidget*>(name);
            if (!w) w = info.findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << row.name;
            // Check boxes are buttons too and are covered here. What is neither button nor label
            // is a dialog, whose caption is its window title.
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                EXPECT_EQ(b->text(), expected) << row.name;
            else if (auto* l = qobject_cast<QLabel*>(w))
                EXPECT_EQ(l->text(), expected) << row.name;
            else
                EXPECT_EQ(w->windowTitle(), expected) << row.name;
        }
        EXPECT_EQ(UpdateStatusText(UpdateState::Recommended), QString::fromUtf8(status[language][0]));
        EXPECT_EQ(UpdateStatusText(UpdateState::Current), QString::fromUtf8(status[language][1]));
    }
}

// The positions build on each other from top to bottom: picture frame, address, web link, button,
// window height. A change to one height moves what stands below it, so most expectations are
// worked out from the widget above.
TEST_F(UpdateDialogTest, AboutBoxGeometryHoverAndLink) {
    QTemporaryDir dir;
    const QString picture = dir.path() + QStringLiteral("/titel.bmp");
    // The picture's size decides the frame: 264 x 144 plus 3 pixels on each side gives the 270 x
    // 150 expected below.
    QImage image(264, 144, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(picture, "BMP"));

    TInfoDlg info(picture, hooks.Hooks());
    EXPECT_EQ(info.P_Image->geometry(), QRect(10, 10, 270, 150));
    EXPECT_EQ(info.Titel->size(), QSize(264, 144));
    EXPECT_EQ(info.width(), 288);
    EXPECT_EQ(info.L_Adresse->y(), 10 + 150 + 14);
    EXPECT_EQ(info.WebLabel->y(), info.L_Adresse->y() + info.L_Adresse->height() + 10);
    // The division is a whole-number one: (288 - 89) / 2 is 99, half a pixel left of the true
    // centre.
    EXPECT_EQ(info.OKBtn->geometry(), QRect((288 - 89) / 2, info.WebLabel->y() + 34, 89, 26));
    EXPECT_EQ(info.height(), info.OKBtn->y() + 65);
    EXPECT_TRUE(info.OKBtn->isDefault());
    // Centred horizontally (to the pixel the halving allows).
    for (const QWidget* w : {static_cast<const QWidget*>(info.L_Adresse), static_cast<const QWidget*>(info.WebLabel)})
        EXPECT_LE(std::abs(w->x() + w->width() / 2 - 144), 1) << w->objectName().toStdString();
    EXPECT_TRUE(info.L_Adresse->text().contains(QStringLiteral("E-Mail")));

    EXPECT_EQ(TextColour(info.WebLabel), QColor(0, 0, 128));
    EXPECT_EQ(info.WebLabel->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(info.WebLabel->font().underline());
    // Enter and leave are sent directly to the label, so the underline can be tested without
    // moving a real pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(info.WebLabel, &enter);
    EXPECT_TRUE(info.WebLabel->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(info.WebLabel, &leave);
    EXPECT_FALSE(info.WebLabel->font().underline());

    // The link is worked by a press and a release inside the label. The release carries no held
    // button, as it would in a real click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(info.WebLabel, &press);
    QApplication::sendEvent(info.WebLabel, &release);
    // Comparing the whole list also shows that one click opens the address once.
    EXPECT_EQ(hooks.opened, QList<QUrl>{QUrl(QString::fromLatin1(kMakerWebAddress))});
    EXPECT_EQ(info.WebLabel->text(), QUrl(QString::fromLatin1(kMakerWebAddress)).host());
}

// Uses the program folder's own picture, so replacing that file with one larger than the 264 x 144
// inside the frame fails here.
TEST_F(UpdateDialogTest, TheShippedTitlePictureShowsWholeInTheAboutBox) {
    TInfoDlg info(QStringLiteral(ZEN_PROGRAM_FOLDER "/TITEL.BMP"), hooks.Hooks());
    ASSERT_FALSE(info.Titel->pixmap().isNull());
    EXPECT_EQ(info.P_Image->contentsRect(), QRect(3, 3, 264, 144));
    EXPECT_TRUE(info.P_Image->contentsRect().contains(info.Titel->geometry())) << info.Titel->width() << " x "
                                                                                << info.Titel->height();
}

// ---------------------------------------------------------------- through the main window

namespace {

// Connects a main window to a fake transport and a hook log that the test can still reach. Links()
// hands the transport's ownership on and keeps a plain pointer, which is good only while the new
// owner lives. The hooks point back into this object, so it must not be moved after Links().
struct ProgramLink {
    FakeTransport* transport = nullptr;
    HookLog hooks;
    AppLinks Links() {
        auto fake = std::make_unique<FakeTransport>();
        // Taken before the move below, which leaves fake empty.
        transport = fake.get();
        AppLinks links;
        links.UpdateCheck = std::make_unique<ProgramUpdateLink>(std::move(fake), hooks.Hooks());
        return links;
    }
};

// An empty host means the key is not written; a host already in the file is not cleared by it. The
// ASSERT ends only this helper, so the calling test goes on after a failure.
void WriteOptions(const QString& path, bool updateInfo, const QString& host) {
    IniFile ini(path, IniFile::Links::Followed);
    ini.WriteBool("OPTIONS", "UpdateInfo", updateInfo);
    if (!host.isEmpty()) ini.WriteString("OPTIONS", "UpdateHost", host);
    ASSERT_TRUE(SaveIni(ini));
}

// The executable's file date is the program's date.
void SetProgramDate(const QString& exe, QDate date) {
    // Opening for writing creates the file if needed and empties an existing one, so this is only
    // for files in the test's own folder. The file must be open for its time to be set, and noon
    // keeps it well away from a change of day.
    QFile file(exe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime));
}

}  // namespace

TEST_F(AppTest, StartUpCheckWithNoServerShowsOneMessageAndNoDialog) {
    for (const QString& host : {QString(), QStringLiteral("updates.zenvarit.example")}) {
        SCOPED_TRACE(host.toStdString());
        WriteOptions(Path("Settings/VELQAR.INI"), true, host);
        ProgramLink link;
        MainWindow& w = Start("zenvarit40", {}, link.Links());
        // The check runs in FirstShow(), so the transport can still be set up after Start(). Its
        // pointer was filled in by Links() in the call above.
        link.transport->connected = false;
        w.FirstShow();
        EXPECT_EQ(link.hooks.errors.size(), 1);
        EXPECT_TRUE(link.hooks.modal.isEmpty());
        // Without a host nothing is fetched. With one, the single failed fetch is the end of it:
        // no dialog follows that would search a second time.
        EXPECT_EQ(link.transport->urls.size(), host.isEmpty() ? 0 : 1);
        // The window goes before link does at the end of the round, because the update link it was
        // given reports into link.hooks.
        window.reset();
    }
}

TEST_F(AppTest, StartUpCheckShowsTheDialogOnlyForANewerUpdate) {
    struct Case {
        const char* name;
        QByteArray listing;
        int dialogs;
    };
    // The program is dated 1 June 2000. The first case needs the two-digit year 99 to be read as
    // 2099, as 1999 would make the update older and show no dialog. 00 is 2000, so 1 January lies
    // before the program's date.
    const Case cases[] = {
        {"newer", "12-31-99  10:22AM            1234567 zenvarit40-update.tar.gz", 1},
        {"older", "01-01-00  10:22AM            1234567 zenvarit40-update.tar.gz", 0},
        {"none", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again in each round, because the first case ends with "UpdateInfo" saved as off.
        WriteOptions(Path("Settings/VELQAR.INI"), true, QStringLiteral("updates.zenvarit.example"));
        SetProgramDate(Path("zenvarit40"), QDate(2000, 6, 1));
        ProgramLink link;
        MainWindow& w = Start("zenvarit40", {}, link.Links());
        link.transport->body = c.listing;
        QString shownStatus;
        // Runs while the dialog counts as open. The tick must mirror the "UpdateInfo" setting, and
        // taking it away is the change looked for in the file after closing.
        link.hooks.whileShown = [&](QDialog& d) {
            auto& updater = static_cast<TIUpdater&>(d);
            shownStatus = updater.L_Status->text();
            EXPECT_TRUE(updater.cb_Auto->isChecked());
            updater.cb_Auto->setChecked(false);
        };
        w.FirstShow();
        EXPECT_EQ(link.hooks.modal.size(), c.dialogs);
        EXPECT_TRUE(link.hooks.errors.isEmpty());
        if (c.dialogs) {
            // The labels were filled by a second search before the dialog showed.
            EXPECT_EQ(link.transport->urls.size(), 2);
            EXPECT_EQ(shownStatus, "Aktualisierung empfohlen!");
        }
        w.close();
        // "UpdateInfo" is taken back from the dialog and written at closing.
        EXPECT_EQ(IniFile(Path("Settings/VELQAR.INI"), IniFile::Links::Followed)
                      .ReadBool("OPTIONS", "UpdateInfo", true),
                  c.dialogs == 0);
        window.reset();
    }
}

TEST_F(AppTest, HelpMenuUpdateAndInfoAreLiveInTheEditorAndTakeUpdateInfoBack) {
    WriteOptions(Path("Settings/VELQAR.INI"), false, QString());
    ProgramLink link;
    MainWindow& w = Start("zenvarit40", {}, link.Links());
    w.FirstShow();
    EXPECT_TRUE(link.hooks.modal.isEmpty());  // "UpdateInfo" off: no check at start
    for (const char* name : {"InternetUpdate1", "Info1"}) {
        auto* action = w.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    // Both dialogs pass through this one hook, so the cast picks out the update dialog, the one
    // with the tick to change.
    link.hooks.whileShown = [](QDialog& d) {
        if (auto* updater = qobject_cast<TIUpdater*>(&d)) {
            EXPECT_FALSE(updater->cb_Auto->isChecked());
            updater->cb_Auto->setChecked(true);
        }
    };
    w.findChild<QAction*>(QStringLiteral("InternetUpdate1"))->trigger();
    w.findChild<QAction*>(QStringLiteral("Info1"))->trigger();
    EXPECT_EQ(link.hooks.modal, QStringList({"TIUpdater", "TInfoDlg"}));
    EXPECT_TRUE(link.transport->urls.isEmpty());  // the dialog searches only when asked
    w.close();
    // The default asked for is false, so a true can come only from a value that was really written
    // at closing.
    EXPECT_TRUE(IniFile(Path("Settings/VELQAR.INI"), IniFile::Links::Followed)
                    .ReadBool("OPTIONS", "UpdateInfo", false));
}

TEST_F(AppTest, AnUpdateIsNeverFetchedSavedOrStartedOnlyItsPageOpened) {
    WriteOptions(Path("Settings/VELQAR.INI"), false, QStringLiteral("updates.zenvarit.example"));
    SetProgramDate(Path("zenvarit40"), QDate(2000, 6, 1));
    ProgramLink link;
    MainWindow& w = Start("zenvarit40", {}, link.Links());
    w.FirstShow();
    // Lists everything below the test folder, hidden entries included, with size and modification
    // time to the millisecond, so a file rewritten with the same length shows too. Sorted, since
    // the iterator promises no order.
    const auto snapshot = [&] {
        QStringList entries;
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            entries << it.fileInfo().filePath() + u' ' + QString::number(it.fileInfo().size()) + u' ' +
                           it.fileInfo().lastModified().toString(Qt::ISODateWithMs);
        }
        entries.sort();
        return entries;
    };
    // Taken after the window is up, so files written during the start don't count as changes.
    const QStringList before = snapshot();
    // The listing names other places; none of it may be followed.
    link.transport->body = "05-17-07  10:22AM            1234567 zenvarit40-update.tar.gz https://evil.example/\n"
                           "https://evil.example/zenvarit40-update.tar.gz\n";
    QString status;
    // Searches first, as the update button stays off until a listing entry has been found. An
    // ASSERT in here leaves only this function, and the checks after the dialog still run.
    link.hooks.whileShown = [&](QDialog& d) {
        auto& updater = static_cast<TIUpdater&>(d);
        updater.B_SucheUpdates->click();
        status = updater.L_Status->text();
        ASSERT_TRUE(updater.B_Download->isEnabled());
        updater.B_Download->click();
        // After opening the page the dialog is not locked: the user can search again or close it.
        EXPECT_TRUE(updater.isEnabled());
        EXPECT_TRUE(updater.B_SucheUpdates->isEnabled());
        EXPECT_TRUE(updater.B_Beenden->isEnabled());
    };
    w.InternetUpdate1Click();
    EXPECT_EQ(status, "Aktualisierung empfohlen!");
    // The opened address is the folder made from the "UpdateHost" setting. The addresses in the
    // listing leave no trace in it.
    EXPECT_EQ(link.hooks.opened, QList<QUrl>{QUrl("https://updates.zenvarit.example/UPDATE/")});
    EXPECT_EQ(link.transport->urls.size(), 1);  // the button fetched nothing
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
}

// Tries both ways in: the window's own menu handlers, and the link called directly without a
// window in between. Both report to the same hooks, so one look at the log covers dialogs and
// messages from either.
TEST_F(AppTest, RuntimeModeHasNeitherUpdateCheckNorAboutBox) {
    ProgramLink link;
    MainWindow& w = Start("Motor", {}, link.Links());
    ASSERT_TRUE(RuntimeMode);
    w.InternetUpdate1Click();
    w.InfoClick();
    // Left on, so the start check can't be skipped merely because the setting is off. It must also
    // come back unchanged.
    bool updateInfo = true;
    UpdateCheckContext context{nullptr, nullptr, Path("Motor"), &updateInfo};
    ProgramUpdateLink direct(std::make_unique<FakeTransport>(), link.hooks.Hooks());
    direct.CheckAtStart(context);
    direct.CheckFromMenu(context);
    direct.ShowAboutBox(nullptr, QString());
    EXPECT_TRUE(link.hooks.modal.isEmpty());
    EXPECT_TRUE(link.hooks.errors.isEmpty());
    EXPECT_TRUE(link.transport->urls.isEmpty());
    EXPECT_TRUE(updateInfo);
}

TEST_F(UpdateDialogTest, ASignalEndsTheWaitForASilentServerAtOnceAndTellsNothing) {
    // A server that takes the connection and never answers: the transfer would wait for its
    // 15 s time-out. A signal 200 ms after the server took the connection, while the transfer
    // waits for an answer, gives the transfer up at once, and the search says nothing about a
    // connection.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Keeps the accepted sockets open; closing one would end the transfer by itself and there
    // would be no silence to wait through. Declared after the server so that they are destroyed
    // first, as the server would otherwise delete its pending sockets as their parent and they
    // would be deleted twice.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    bool signalDue = false;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = silent.nextPendingConnection()) held.emplace_back(peer);
        // One signal is enough, even if the client connects more than once.
        if (!signalDue && !held.empty()) {
            signalDue = true;
            QTimer::singleShot(200, [] { ::raise(SIGTERM); });
        }
    });
    // Must come before the signal can be raised: the default action of SIGTERM would end the whole
    // test program.
    InstallCloseSignals();
    SignalCloseNotifier closeSignals;
    const std::unique_ptr<UpdateTransport> https = CreateHttpsUpdateTransport();
    // The server was given no port, so the system chose a free one, and the host setting carries
    // it along.
    TIUpdater dialog(*https, {QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), {}},
                     QDate(2007, 5, 17), hooks.Hooks());
    QElapsedTimer t;
    t.start();
    // Returns only when the transfer has ended, so the time taken around it is the length of the
    // wait. The server and the timer work meanwhile because the wait lets events through.
    dialog.B_SucheUpdatesClick();
    const qint64 took = t.elapsed();
    // Read before the next line resets the closing state, which is global and would otherwise
    // reach into later tests.
    const bool closing = ClosingBySignal();
    EndClosingBySignal();
    EXPECT_TRUE(closing);
    // Shows that the connection really came about. A search that failed earlier would be quick as
    // well, but would prove nothing about the wait.
    EXPECT_FALSE(held.empty());
    // Half the transfer's own time-out.
    EXPECT_LT(took, 7500);
    EXPECT_TRUE(hooks.errors.isEmpty()) << hooks.errors.join(u',').toStdString();
    EXPECT_EQ(dialog.L_UpdateDatum->text(), "???");
}
