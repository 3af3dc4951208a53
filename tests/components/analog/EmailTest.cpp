// The e-mail component against a small SMTP server of the test on the loopback interface: what
// arrives for placeholders, recipients and subjects, texts from the circuit that try to add
// headers or recipients, a login without TLS, a server that never answers (the send goes on
// beside the step, and a stop or the component's end cuts it short); the outbox's order and
// bound; the record against bytes written by hand and the page that refuses a wrong port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "components/analog/Email.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"
#include "support/FakeSmtpServer.h"

namespace {

using B = ComponentBench;

struct ShortTimeouts {
    ShortTimeouts() {
        TBTEmailSenden::SenderFactory = [] {
            auto sender = std::make_unique<SmtpMailSender>();
            sender->ConnectTimeoutSeconds = 2;
            sender->TotalTimeoutSeconds = 2;
            return std::unique_ptr<MailSender>(std::move(sender));
        };
    }
    ~ShortTimeouts() {
        TBTEmailSenden::SenderFactory = [] { return std::unique_ptr<MailSender>(new SmtpMailSender); };
    }
};

// A mail component with `placeholders` inputs, set up for the server, its send input high.
TBTEmailSenden& Prepare(B& b, const FakeSmtpServer& server, int placeholders) {
    auto& m = b.As<TBTEmailSenden>();
    m.SetInputCount(TBTEmailSenden::kFirstPlaceholder + placeholders);
    b.Rewire();
    m.Host = QStringLiteral("127.0.0.1");
    m.Port = server.Port;
    m.FromAddress = QStringLiteral("circuit@example.org");
    b.Level(TBTEmailSenden::kSend, B::H);
    b.Start();
    b.Step();
    return m;
}

// Waits (at most 30 s) until `what` holds.
template <typename What>
bool WaitFor(What what) {
    QElapsedTimer t;
    t.start();
    while (!what()) {
        if (t.elapsed() > 30000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A falling edge of "|SND"; the message goes beside the step.
void FallOnly(B& b) {
    b.Level(TBTEmailSenden::kSend, B::H);
    b.Step();
    b.Level(TBTEmailSenden::kSend, B::L);
    b.Step();
}

// A falling edge, then the wait until what it handed over has gone or failed.
void Fall(B& b) {
    FallOnly(b);
    auto& m = b.As<TBTEmailSenden>();
    EXPECT_TRUE(WaitFor([&] { return !m.Sending(); }));
}

}  // namespace

TEST(Email, PlaceholdersRecipientsAndOneMailPerFallingEdge) {
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    B b(QStringLiteral("TBTEmailSenden"));
    TBTEmailSenden& m = Prepare(b, server, 10);
    m.Recipients = QStringList{QStringLiteral("  list@example.org\t"), QStringLiteral("   ")};
    m.Body = QStringList{QStringLiteral("T=$P1, U=$P10"), QStringLiteral("$P3")};
    b.Text(TBTEmailSenden::kTo, QStringLiteral("to@example.org"));
    b.Text(TBTEmailSenden::kSubject, QStringLiteral("Messung"));
    b.Text(TBTEmailSenden::kFirstPlaceholder + 0, QStringLiteral("5"));
    b.Set(TBTEmailSenden::kFirstPlaceholder + 2, 2.5L);
    b.Text(TBTEmailSenden::kFirstPlaceholder + 9, QStringLiteral("9"));
    EXPECT_TRUE(server.Mails().isEmpty()) << "high after the start sends nothing";
    Fall(b);
    b.Step(3);  // staying low sends no more
    ASSERT_EQ(server.Mails().size(), 1);
    const QByteArray mail = server.Mails().front();
    EXPECT_TRUE(mail.contains("\r\nT=5, U=9\r\n2,5\r\n")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("Subject: Messung\r\n"));
    EXPECT_TRUE(mail.contains("To: list@example.org, to@example.org\r\n"));
    EXPECT_TRUE(mail.contains("From: \"@mail\" <circuit@example.org>\r\n")) << mail.toStdString();
    EXPECT_EQ(server.Count("RCPT TO:<list@example.org>"), 1);
    EXPECT_EQ(server.Count("RCPT TO:<to@example.org>"), 1);
    EXPECT_EQ(server.Count("RCPT TO:"), 2) << "the blank line adds no recipient";
    Fall(b);
    EXPECT_EQ(server.Mails().size(), 2);
}

TEST(Email, TextsFromTheCircuitCannotAddHeadersOrRecipients) {
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    B b(QStringLiteral("TBTEmailSenden"));
    Prepare(b, server, 1);
    b.Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org\r\nRCPT TO:<b@example.org>"));
    b.Text(TBTEmailSenden::kSubject, QStringLiteral("Hi\r\nBcc: evil@example.org"));
    Fall(b);
    ASSERT_EQ(server.Mails().size(), 1);
    EXPECT_EQ(server.Count("RCPT TO:"), 1);
    int subjects = 0, bcc = 0;
    for (const QByteArray& line : server.Mails().front().split('\n')) {
        subjects += line.startsWith("Subject:");
        bcc += line.startsWith("Bcc:");
    }
    EXPECT_EQ(subjects, 1);
    EXPECT_EQ(bcc, 0);

    // Umlauts are encoded, not sent raw.
    b.Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org"));
    b.Text(TBTEmailSenden::kSubject, QStringLiteral("Prüfung"));
    Fall(b);
    ASSERT_EQ(server.Mails().size(), 2);
    EXPECT_TRUE(server.Mails()[1].contains("Subject: =?UTF-8?B?UHLDvGZ1bmc=?=\r\n")) << server.Mails()[1].toStdString();
}

TEST(Email, NoTextEndsTheMessageOrAddsACommandOrAParameter) {
    // A text with bare line feeds and a lone dot, and an address with a closing bracket and
    // parameters behind it: one message arrives, with CR LF only and the dot doubled, and the
    // envelope holds the address alone.
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    B b(QStringLiteral("TBTEmailSenden"));
    TBTEmailSenden& m = Prepare(b, server, 1);
    m.Body = QStringList{QStringLiteral("Wert: $P1"), QStringLiteral(".Ende")};
    b.Text(TBTEmailSenden::kTo, QStringLiteral("to@example.org> NOTIFY=SUCCESS ORCPT=rfc822;z@z"));
    b.Text(TBTEmailSenden::kFirstPlaceholder,
           QStringLiteral("1\n.\nMAIL FROM:<x@evil.org>\nRCPT TO:<victim@evil.org>\nDATA\nforged\r\n.\r"));
    Fall(b);
    ASSERT_EQ(server.Mails().size(), 1);
    const QByteArray received = server.Received();
    EXPECT_EQ(received.count('\n'), received.count("\r\n")) << "a bare line feed was sent";
    const QList<QByteArray> commands = server.Commands();
    // After the message the connection ends.
    ASSERT_EQ(commands.size(), 5) << QByteArray(commands.join(" | ")).toStdString();
    EXPECT_TRUE(commands[0].startsWith("EHLO "));
    EXPECT_EQ(commands[1], "MAIL FROM:<circuit@example.org>");
    EXPECT_EQ(commands[2], "RCPT TO:<to@example.org>");
    EXPECT_EQ(commands[3], "DATA");
    EXPECT_EQ(commands[4], "QUIT");
    const QByteArray mail = server.Mails().front();
    EXPECT_TRUE(mail.contains("To: to@example.org\r\n")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("\r\nWert: 1\r\n..\r\nMAIL FROM:<x@evil.org>\r\nRCPT TO:<victim@evil.org>\r\nDATA\r\n"
                              "forged\r\n..\r\n\r\n..Ende\r\n"))
        << mail.toStdString();
    EXPECT_TRUE(mail.contains("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 7bit\r\n"))
        << mail.toStdString();

    // Text beyond ASCII goes out encoded, the charset declared.
    b.Text(TBTEmailSenden::kFirstPlaceholder, QStringLiteral("Grüße"));
    Fall(b);
    ASSERT_EQ(server.Mails().size(), 2);
    EXPECT_TRUE(server.Mails()[1].contains("Content-Transfer-Encoding: quoted-printable\r\n\r\nWert: "
                                           "Gr=C3=BC=C3=9Fe\r\n..Ende\r\n"))
        << server.Mails()[1].toStdString();
}

TEST(Email, TheServerFieldIsAHostNameAndThePortComesFromItsField) {
    const struct {
        const char* host;
        bool name;
    } rows[] = {{"smtp.example.org", true}, {" 127.0.0.1 ", true}, {"[::1]", true}, {"mail-1.ex_ample.de", true},
                {"127.0.0.1:2525", false},  {"127.0.0.1/", false},  {"smtp://x", false}, {"[::1]:25", false},
                {"a b", false},             {"", false},            {"u@host", false}};
    for (const auto& r : rows) EXPECT_EQ(IsMailHostName(QString::fromLatin1(r.host)), r.name) << r.host;

    // A project that names the server with a port: nothing is sent, not to that port either.
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    B b(QStringLiteral("TBTEmailSenden"));
    TBTEmailSenden& m = Prepare(b, server, 1);
    m.Host = QStringLiteral("127.0.0.1:%1/").arg(server.Port);
    m.Port = server.Port == 1 ? 2 : 1;
    b.Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org"));
    Fall(b);
    EXPECT_TRUE(server.Received().isEmpty());
}

TEST(Email, ExistingAttachmentsGoOutAndMissingOrRemovedOnesDoNot) {
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Messung.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1;2;3\n");
    }
    B b(QStringLiteral("TBTEmailSenden"));
    TBTEmailSenden& m = Prepare(b, server, 1);
    m.Attachments = QStringList{file, dir.filePath(QStringLiteral("fehlt.txt"))};
    b.Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org"));
    Fall(b);
    ASSERT_EQ(server.Mails().size(), 1);
    const QByteArray mail = server.Mails().front();
    EXPECT_EQ(mail.count("filename="), 1) << mail.toStdString();
    EXPECT_TRUE(mail.contains("filename=\"Messung.txt\"")) << mail.toStdString();
    EXPECT_TRUE(mail.contains(QByteArray("1;2;3\n").toBase64())) << mail.toStdString();
    EXPECT_FALSE(mail.contains("fehlt"));

    m.Attachments.clear();
    Fall(b);
    ASSERT_EQ(server.Mails().size(), 2);
    EXPECT_FALSE(server.Mails()[1].contains("filename=")) << "the earlier attachment is not sent again";
}

TEST(Email, ALoginIsNeverSentWithoutTls) {
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    B b(QStringLiteral("TBTEmailSenden"));
    TBTEmailSenden& m = Prepare(b, server, 1);
    m.UserName = QStringLiteral("user");
    m.Password = QStringLiteral("Geheimnis42");
    b.Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org"));
    Fall(b);
    EXPECT_TRUE(server.Mails().isEmpty());
    EXPECT_FALSE(server.Received().contains("Geheimnis42"));
    EXPECT_FALSE(server.Received().contains(QByteArray("Geheimnis42").toBase64()));
    EXPECT_EQ(server.Count("AUTH"), 0);
    EXPECT_EQ(server.Count("MAIL FROM"), 0);
}

TEST(Email, EdgesDuringASendAreSentInTurnWithTheTextsOfTheirStep) {
    ShortTimeouts timeouts;
    FakeSmtpServer server;
    B b(QStringLiteral("TBTEmailSenden"));
    Prepare(b, server, 1);
    b.Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org"));
    for (const char* subject : {"erste", "zweite", "dritte"}) {
        b.Text(TBTEmailSenden::kSubject, QString::fromLatin1(subject));
        FallOnly(b);
    }
    b.Text(TBTEmailSenden::kSubject, QStringLiteral("später"));
    ASSERT_TRUE(WaitFor([&] { return !b.As<TBTEmailSenden>().Sending(); }));
    const QList<QByteArray> mails = server.Mails();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_TRUE(mails[0].contains("Subject: erste\r\n"));
    EXPECT_TRUE(mails[1].contains("Subject: zweite\r\n"));
    EXPECT_TRUE(mails[2].contains("Subject: dritte\r\n"));
}

TEST(Email, ASilentServerNeverHoldsUpTheStepAndAStopOrTheEndCutsTheSendShort) {
    // The program's own time-outs (10 s to connect, 30 s in all): only the cut ends the send.
    FakeSmtpServer server(true);
    auto b = std::make_unique<B>(QStringLiteral("TBTEmailSenden"));
    TBTEmailSenden& m = Prepare(*b, server, 1);
    b->Text(TBTEmailSenden::kTo, QStringLiteral("a@example.org"));
    QElapsedTimer t;
    t.start();
    FallOnly(*b);
    b->Step(100);
    // The program's own time-outs are 10 s and more: a step that waited would take them.
    EXPECT_LT(t.elapsed(), 5000) << "the steps waited for the server";
    ASSERT_TRUE(WaitFor([&] { return server.Connections() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m.Sending());

    t.restart();
    b->Stop();
    EXPECT_TRUE(WaitFor([&] { return !m.Sending(); }));
    EXPECT_LT(t.elapsed(), 5000) << "the stop did not cut the send short";

    // The next run sends again; the component's end cuts that send short too.
    b->Start();
    FallOnly(*b);
    ASSERT_TRUE(WaitFor([&] { return server.Connections() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m.Sending());
    t.restart();
    b.reset();
    EXPECT_LT(t.elapsed(), 5000) << "the end of the component waited for the send";

    // No server at all: the send fails beside the step.
    B other(QStringLiteral("TBTEmailSenden"));
    FakeSmtpServer unused;
    Prepare(other, unused, 1).Port = server.Port == 1 ? 2 : 1;
    Fall(other);
    EXPECT_FALSE(other.As<TBTEmailSenden>().Sending());
}

namespace {

// A message to `server` with the attachment `file` of the project in `folder`.
MailMessage MessageWith(const FakeSmtpServer& server, const QStringList& files, const QString& folder) {
    MailMessage m;
    m.Host = QStringLiteral("127.0.0.1");
    m.Port = server.Port;
    m.FromAddress = QStringLiteral("circuit@example.org");
    m.Recipients = QStringList{QStringLiteral("a@example.org")};
    m.Subject = QStringLiteral("Messdaten");
    m.Body = QStringList{QStringLiteral("Anbei")};
    m.Attachments = files;
    m.ProjectFolder = folder;
    return m;
}

}  // namespace

// A send cut short (a stop, a close, the component's end) or whose attachment changed while it
// was read (shrank, grew, was written) ends without the line that ends the message: the server
// keeps nothing, and the send fails. The server holds its reading part-way through the
// attachment (32 MB, more than the connection buffers), so that the send waits there.
TEST(Email, ASendCutShortOrWhoseAttachmentChangedIsNeverDelivered) {
    const struct {
        const char* what;
        void (*act)(const QString& file, std::atomic<bool>& cancel);
    } rows[] = {
        {"cut short", [](const QString&, std::atomic<bool>& cancel) { cancel = true; }},
        {"the attachment shrank",
         [](const QString& file, std::atomic<bool>&) { QFile(file).resize(1 << 20); }},
        {"the attachment grew",
         [](const QString& file, std::atomic<bool>&) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("x");
         }},
        {"the attachment was written",
         [](const QString& file, std::atomic<bool>&) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("x");
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Messdaten.csv"));
        ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile(file).resize(qint64(32) << 20));
        FakeSmtpServer server;
        server.HoldDataAfter(256 * 1024);
        SmtpMailSender sender;
        sender.TotalTimeoutSeconds = 300;
        std::atomic<bool> cancel{false};
        auto sent = std::async(std::launch::async,
                               [&] { return sender.Send(MessageWith(server, {file}, dir.path()), cancel); });
        ASSERT_TRUE(WaitFor([&] { return server.DataBytes() >= 256 * 1024; }));
        r.act(file, cancel);
        server.Release();
        EXPECT_FALSE(sent.get());
        EXPECT_TRUE(WaitFor([&] { return server.Ended() == 1; }));
        EXPECT_TRUE(server.Mails().isEmpty()) << "the message was ended";
        EXPECT_EQ(server.Cuts(), 1);
    }
}

// The gate judges an attachment in the folder of the message's own project: a hidden file and
// a link out of that folder are never mailed, whatever folder the window has open now, and
// neither is a file of further names (a hard link), which may be one outside it.
TEST(Email, AttachmentsAreJudgedInTheMessagesFolderAndAFileOfFurtherNamesIsNotSent) {
    QTemporaryDir root;
    const QString project = root.filePath(QStringLiteral("projekt"));
    QDir().mkpath(project);
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(project + QStringLiteral("/Werte.csv"), "WERTE");
    write(project + QStringLiteral("/.Versteckt.csv"), "VERSTECKT");
    write(root.filePath(QStringLiteral("geheim.csv")), "GEHEIM");
    write(root.filePath(QStringLiteral("geheim2.csv")), "ZWEITGEHEIM");
    ASSERT_TRUE(
        QFile::link(root.filePath(QStringLiteral("geheim.csv")), project + QStringLiteral("/Link.csv")));
    ASSERT_EQ(::link(QFile::encodeName(root.filePath(QStringLiteral("geheim2.csv"))).constData(),
                     QFile::encodeName(project + QStringLiteral("/Fest.csv")).constData()),
              0);
    const QString saved = ProjectFolder;
    ProjectFolder.clear();
    FakeSmtpServer server;
    SmtpMailSender sender;
    std::atomic<bool> cancel{false};
    QStringList files;
    for (const char* name : {"Werte.csv", ".Versteckt.csv", "Link.csv", "Fest.csv"})
        files << project + u'/' + QString::fromLatin1(name);
    EXPECT_TRUE(sender.Send(MessageWith(server, files, project), cancel));
    ProjectFolder = saved;
    ASSERT_EQ(server.Mails().size(), 1);
    const QByteArray mail = server.Mails().front();
    EXPECT_EQ(mail.count("filename="), 1) << mail.toStdString();
    EXPECT_TRUE(mail.contains(QByteArray("WERTE").toBase64()));
    for (const char* secret : {"VERSTECKT", "GEHEIM", "ZWEITGEHEIM"})
        EXPECT_FALSE(mail.contains(QByteArray(secret).toBase64())) << secret;
}

namespace {

// What the held sender saw; it outlives the outbox that owns the sender.
struct Held {
    QStringList Sent() {
        std::lock_guard lock(mutex);
        return sent;
    }
    QStringList Cancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    std::atomic<int> entered{0};
    std::atomic<bool> release{false};
    std::mutex mutex;
    QStringList sent, cancelled;
};

// Holds every send until released or cancelled, and keeps the subjects in the order sent.
class HeldSender : public MailSender {
public:
    explicit HeldSender(Held& held) : held_(held) {}
    bool Send(const MailMessage& message, const std::atomic<bool>& cancel) override {
        ++held_.entered;
        while (!held_.release && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(held_.mutex);
        (cancel ? held_.cancelled : held_.sent) << message.Subject;
        return !cancel;
    }

private:
    Held& held_;
};

MailMessage WithSubject(int n) {
    MailMessage m;
    m.Subject = QString::number(n);
    return m;
}

}  // namespace

TEST(Email, TheOutboxSendsInOrderHoldsAtMostItsBoundAndACancelDropsWhatWaits) {
    Held held;
    {
        MailOutbox outbox{std::make_unique<HeldSender>(held)};
        ASSERT_TRUE(outbox.Post(WithSubject(0)));
        ASSERT_TRUE(WaitFor([&] { return held.entered == 1; }));
        // Behind the one under way wait at most kMaxWaiting; the rest are dropped.
        int taken = 0;
        for (int i = 1; i <= MailOutbox::kMaxWaiting + 4; ++i) taken += outbox.Post(WithSubject(i));
        EXPECT_EQ(taken, MailOutbox::kMaxWaiting);
        held.release = true;
        ASSERT_TRUE(WaitFor([&] { return !outbox.Busy(); }));
        QStringList expected;
        for (int i = 0; i <= MailOutbox::kMaxWaiting; ++i) expected << QString::number(i);
        EXPECT_EQ(held.Sent(), expected);

        // A cancel cuts the send under way short and drops the waiting ones.
        held.release = false;
        outbox.Post(WithSubject(100));
        ASSERT_TRUE(WaitFor([&] { return held.entered == MailOutbox::kMaxWaiting + 2; }));
        outbox.Post(WithSubject(101));
        outbox.Post(WithSubject(102));
        outbox.CancelAll();
        ASSERT_TRUE(WaitFor([&] { return !outbox.Busy(); }));
        EXPECT_EQ(held.Cancelled(), QStringList{QStringLiteral("100")});
        EXPECT_EQ(held.Sent().size(), MailOutbox::kMaxWaiting + 1);

        // The outbox sends again after a cancel; its end cuts the send under way short.
        outbox.Post(WithSubject(200));
        ASSERT_TRUE(WaitFor([&] { return held.entered == MailOutbox::kMaxWaiting + 3; }));
    }
    EXPECT_EQ(held.Cancelled(), QStringList({QStringLiteral("100"), QStringLiteral("200")}));
}

TEST(Email, RecordAgainstHandWrittenBytes) {
    B b(QStringLiteral("TBTEmailSenden"));
    auto& m = b.As<TBTEmailSenden>();
    m.Host = QStringLiteral("smtp.x");
    m.Port = 587;
    m.UserName = QStringLiteral("u");
    m.Password = QStringLiteral("pw");
    m.FromAddress = QString();
    m.Body = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    m.Recipients = QStringList{QStringLiteral("r@x")};
    const QByteArray tail =
        QByteArray::fromHex("0606") + "smtp.x" + QByteArray::fromHex("034b02") + QByteArray::fromHex("0601") + "u" +
        QByteArray::fromHex("0602") + "pw" + QByteArray::fromHex("0600") + QByteArray::fromHex("0202") +
        QByteArray::fromHex("0601") + "a" + QByteArray::fromHex("0601") + "b" + QByteArray::fromHex("0200");
    const QByteArray recipients = QByteArray::fromHex("0201") + QByteArray::fromHex("0603") + "r@x";
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    m.SaveToStream(own);
    m.TIOBauteil::SaveToStream(base);
    EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), (tail + recipients).toHex(' '));

    // Version 41 and below have no recipients in the record.
    struct Case {
        uint8_t Version;
        QByteArray Bytes;
        QStringList Recipients;
    };
    const Case cases[] = {{41, base.Data() + tail, {}}, {42, own.Data(), {QStringLiteral("r@x")}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.Version));
        ValueReader r(k.Bytes, StreamKind::Memory, k.Version);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTEmailSenden"));
        back->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        auto& e = dynamic_cast<TBTEmailSenden&>(*back);
        EXPECT_EQ(e.Host, m.Host);
        EXPECT_EQ(e.Port, 587);
        EXPECT_EQ(e.Password, QStringLiteral("pw"));
        EXPECT_EQ(e.Body, m.Body);
        EXPECT_EQ(e.Recipients, k.Recipients);
    }
}

TEST(Email, PageTakesNothingWhenThePortOrTheServerIsWrong) {
    LanguageScope german(0);
    struct Case {
        const char* Port;
        int Answer;
        bool Taken;
        const char* Server = "new";
    };
    const Case cases[] = {{"587", mrOk, true},
                          {"abc", mrOk, false},
                          {"70000", mrOk, false},
                          {"0", mrOk, false},
                          {"465", mrCancel, false},
                          {"587", mrOk, false, "new:2525"},
                          {"587", mrOk, false, "new/"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Port) + " " + k.Server);
        B b(QStringLiteral("TBTEmailSenden"));
        auto& m = b.As<TBTEmailSenden>();
        m.Host = QStringLiteral("old");
        QStringList errors;
        TBTEmailSenden::ShowInputError = [&](const QString& text) { errors << text; };
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, 18567);
            EXPECT_EQ(page.Get<TEditProp>(QStringLiteral("Password")).PasswordChar, QChar(0x00A4));
            page.Get<TSpinProp>(Translate(QStringLiteral("Eingänge"))).SetValue(5);
            page.Get<TEditProp>(QStringLiteral("Server")).SetText(QString::fromLatin1(k.Server));
            page.Get<TEditProp>(QStringLiteral("Port")).SetText(QString::fromLatin1(k.Port));
            return k.Answer;
        };
        m.ShowProperties();
        SetSharedPropertyDialog(nullptr);
        EXPECT_EQ(m.Host, k.Taken ? QStringLiteral("new") : QStringLiteral("old"));
        EXPECT_EQ(m.Port, k.Taken ? 587 : 25);
        EXPECT_EQ(m.InputCount, k.Taken ? 8 : 4);
        EXPECT_EQ(errors.size(), (k.Answer == mrOk && !k.Taken) ? 1 : 0);
        if (k.Taken) {
            EXPECT_EQ(m.Inputs[7].Name(), QStringLiteral("$P5"));
        }
    }
    TBTEmailSenden::ShowInputError = [](const QString&) {};
}
