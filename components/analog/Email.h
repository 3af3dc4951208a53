#pragma once
// The e-mail component sends one message over SMTP on each falling edge of its send input: to
// its fixed recipients and the address on "$TO", with the subject from "$SUB" and body lines in
// which "$P1" … "$P20" are replaced by the texts of the matching inputs. The message is made
// in the step, from the inputs of that step, and sent beside the run. A send that fails ends
// silently; the circuit never sees an error.
//
// Texts that come from the circuit reach the message's header, the envelope and the body:
// line breaks, other control characters and angle brackets are removed from addresses, names
// and the subject, so that no input can add a header, a recipient or a parameter; in the body
// every line break goes out as CR LF, so that no text can end the message early. The server
// field is a host name only. A server with a login name is only spoken to over TLS, so that
// the password never crosses the network in the clear; it is written nowhere but in the
// component's record.
#include <sys/stat.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/NeighbourServices.h"

// One message as the component hands it over.
struct MailMessage {
    QString Host;
    int Port = 25;
    QString UserName;
    QString Password;
    QString FromAddress;
    QString FromName;
    QStringList Recipients;
    QString Subject;
    QStringList Body;
    // The files as paths; the sender opens each through the gate (platform/FileIO.h) for the
    // project in `ProjectFolder` and sends what it opened. One it cannot open is left out.
    QStringList Attachments;
    QString ProjectFolder;
};

// Delivers messages; every failure is swallowed (the answer is for tests). Send runs in the
// thread of a MailOutbox, never in the user-interface thread.
class MailSender {
public:
    virtual ~MailSender() = default;
    // Gives up soon (well within a second) once `cancel` is set and Interrupt was called.
    virtual bool Send(const MailMessage& message, const std::atomic<bool>& cancel) = 0;
    // From any thread, once the cancel is set: a send that waits for the network stops waiting
    // at once (its connection is cut).
    virtual void Interrupt() {}
};

// SMTP through libcurl. With a login name the session must use TLS: at once on port 465,
// else by STARTTLS; a server that offers neither gets no login and no message. Certificates
// are checked. Connecting and the whole exchange are bounded, and the connection is closed
// after each message (QUIT). An attachment is opened through the gate when the message is sent
// and its bytes are read from that open file, never by its name: a link out of the project's
// folder, a hidden file, a FIFO or a device is left out.
class SmtpMailSender : public MailSender {
public:
    SmtpMailSender();
    ~SmtpMailSender() override;
    bool Send(const MailMessage& message, const std::atomic<bool>& cancel) override;
    void Interrupt() override;
    // Shuts the connections of the send under way: nothing written from then on arrives.
    void CutConnections();

    long ConnectTimeoutSeconds = 10;
    long TotalTimeoutSeconds = 30;

    // The sockets of the send under way, which Interrupt cuts from another thread.
    struct OpenSockets;

private:
    void* curl_ = nullptr;
    void* multi_ = nullptr;
    std::unique_ptr<OpenSockets> sockets_;
};

// The messages of one component, handed over in the step and sent one after another by a
// thread of their own, so that a slow or silent server holds up neither the run nor the
// window. A stop, a close and the component's end cut the send under way short.
class MailOutbox {
public:
    // Messages that may wait behind the one under way; a further one is dropped, as a send
    // that failed would be.
    static constexpr int kMaxWaiting = 16;

    explicit MailOutbox(std::unique_ptr<MailSender> sender);
    // Cuts everything short and waits for the thread, which ends within a fraction of a second.
    ~MailOutbox();
    MailOutbox(const MailOutbox&) = delete;
    MailOutbox& operator=(const MailOutbox&) = delete;

    // False when the message was dropped because kMaxWaiting wait already.
    bool Post(MailMessage message);
    // Drops the waiting messages and cuts the one under way short.
    void CancelAll();
    // Whether a message waits or is under way.
    bool Busy() const;

private:
    void Run();

    std::unique_ptr<MailSender> sender_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MailMessage> waiting_;
    bool sending_ = false;
    bool quit_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

// Why a file opened through the gate (its status `st`) is not sent as an attachment, or 0: a
// regular file of more than one name (a hard link) may be a file outside the project's folder
// under a name inside it, as a link out of it is refused.
int AttachmentError(const struct stat& st);

// The text without CR, LF or any other control character.
QString WithoutControlCharacters(const QString& text);
// An address as it goes into the envelope and the header: without control characters, "<"
// and ">", and only its first word with an "@" (else its first word), so that nothing after a
// blank is taken for a parameter of the command.
QString MailAddress(const QString& text);
// Whether the server field holds a host name only: letters, digits, "-", "." and "_", or an
// IPv6 address in brackets; a ":port" or a "/" is not part of a name.
bool IsMailHostName(const QString& host);
// The body's lines with every line break inside them (CR LF, CR, LF) made a line of its own.
QStringList MailBodyLines(const QStringList& lines);
// A header text as it goes on the wire: plain when it is printable ASCII, else as one or more
// RFC 2047 encoded words in UTF-8.
QByteArray EncodedHeaderText(const QString& text);

class TBTEmailSenden : public TGrundBT, public IActiveContent, public IReadsNamedFiles {
public:
    enum Input { kSend, kTo, kSubject, kFirstPlaceholder };
    static constexpr int kMaxPlaceholders = 20;

    TBTEmailSenden();
    const char* ClassName() const override { return "TBTEmailSenden"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    PinCountRange InputCountRange() const override { return {kFirstPlaceholder + 1, kFirstPlaceholder + kMaxPlaceholders}; }
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // Hands a message to the outbox on a falling edge of "|SND".
    void Calculate() override;
    // A stop cuts the sends short; the level of "|SND" is kept for the next run.
    void SimStop() override;
    // Whether a message handed over waits or is under way.
    bool Sending() const;

    // The message the next send would hand over, from the settings and the inputs now.
    MailMessage ComposeMessage() const;
    // The addresses of the recipients list, empty lines left out.
    QStringList FixedRecipients() const;
    // The attachment names as paths: a relative name lies in the project's folder.
    QStringList AttachmentPaths() const;
    // The server, the sender, the fixed recipients and "$TO", and the attachments.
    void DescribeActiveContent(ActiveContent& out) const override;
    // The attachments.
    QStringList NamedFilesRead() const override { return AttachmentPaths(); }

    // The sender of every component; tests install their own.
    static std::function<std::unique_ptr<MailSender>()> SenderFactory;
    // Shows why the dialog's values were not taken.
    static std::function<void(const QString&)> ShowInputError;

    QString Host;
    int32_t Port = 25;
    QString UserName;
    QString Password;
    QString FromAddress;
    QStringList Body;
    QStringList Attachments;
    QStringList Recipients;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    EdgeMemory send_;
    // Made at the first send.
    std::unique_ptr<MailOutbox> outbox_;
};

class ClassRegistry;
void registerEmailClasses(ClassRegistry& registry);
