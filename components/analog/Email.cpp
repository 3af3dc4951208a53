#include "components/analog/Email.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "platform/FileIO.h"

namespace {

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
}

// A text of the header without what could end it or bracket an address.
QString MailHeaderText(const QString& text) {
    QString out = WithoutControlCharacters(text);
    out.remove(QLatin1Char('<'));
    out.remove(QLatin1Char('>'));
    return out;
}

bool PrintableAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

// A display name in a header: quoted when it is ASCII, else encoded.
QByteArray HeaderName(const QString& name) {
    if (!PrintableAscii(name)) return EncodedHeaderText(name);
    QByteArray quoted = name.toLatin1();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

QByteArray DateHeader() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000";
}

}  // namespace

// ---------------------------------------------------------------- texts on the wire

QString WithoutControlCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!IsControl(c)) out += c;
    return out;
}

QString MailAddress(const QString& text) {
    // Blanks end an address: what follows one ("NOTIFY=SUCCESS", a second address) would be
    // read by the server as parameters of the command.
    const QStringList words = MailHeaderText(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (word.contains(QLatin1Char('@'))) return word;
    return words.isEmpty() ? QString() : words.front();
}

bool IsMailHostName(const QString& host) {
    const QString h = host.trimmed();
    if (h.isEmpty()) return false;
    if (h.startsWith(QLatin1Char('['))) {
        // An IPv6 address in brackets, nothing after them.
        if (h.size() < 3 || !h.endsWith(QLatin1Char(']'))) return false;
        for (QChar c : h.mid(1, h.size() - 2))
            if (!QStringView(u"0123456789abcdefABCDEF:.").contains(c)) return false;
        return true;
    }
    for (QChar c : h)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_'))
            return false;
    return true;
}

QStringList MailBodyLines(const QStringList& lines) {
    // Every break a text holds (CR LF, a bare CR or LF) becomes a line of its own; the lines go
    // out with CR LF, where the transfer doubles a leading dot, so no text ends the message.
    QStringList out;
    for (QString line : lines) {
        line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out << line.split(QLatin1Char('\n'));
    }
    return out;
}

QByteArray EncodedHeaderText(const QString& text) {
    if (PrintableAscii(text)) return text.toLatin1();
    // Encoded words hold at most 75 characters: split the UTF-8 bytes at character bounds into
    // pieces of at most 45 bytes (60 characters of Base64).
    QByteArray out;
    QByteArray piece;
    const auto flush = [&] {
        if (piece.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + piece.toBase64() + "?=";
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        if (piece.size() + bytes.size() > 45) flush();
        piece += bytes;
        i += n - 1;
    }
    flush();
    return out;
}

// ---------------------------------------------------------------- SMTP

struct SmtpMailSender::OpenSockets {
    std::mutex mutex;
    std::vector<curl_socket_t> fds;
};

SmtpMailSender::SmtpMailSender() : sockets_(std::make_unique<OpenSockets>()) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
}

SmtpMailSender::~SmtpMailSender() {
    // Each send took its handle out of the multi handle again, and no connection is kept.
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void SmtpMailSender::Interrupt() {
    // libcurl waits for an answer (the greeting, the reply to a command) only through its
    // socket: a socket shut down ends every such wait at once with an error, also one inside a
    // call of libcurl's own.
    CutConnections();
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void SmtpMailSender::CutConnections() {
    // The lock keeps a number that libcurl has closed from being cut.
    std::lock_guard lock(sockets_->mutex);
    for (const curl_socket_t fd : sockets_->fds) ::shutdown(fd, SHUT_RDWR);
}

namespace {

int KeepSocket(void* sockets, curl_socket_t fd, curlsocktype) {
    auto& open = *static_cast<SmtpMailSender::OpenSockets*>(sockets);
    std::lock_guard lock(open.mutex);
    open.fds.push_back(fd);
    return CURL_SOCKOPT_OK;
}

int CloseSocket(void* sockets, curl_socket_t fd) {
    auto& open = *static_cast<SmtpMailSender::OpenSockets*>(sockets);
    std::lock_guard lock(open.mutex);
    open.fds.erase(std::remove(open.fds.begin(), open.fds.end(), fd), open.fds.end());
    return ::close(fd);
}

// Runs the transfer of `curl` on `multi` until it ends or `cancel` is set; a wait for the
// network lasts at most 100 ms before the cancel is looked at again (Interrupt ends it at once).
// A transfer cut short has its connection cut first (`cut`): libcurl, when a transfer is taken
// away before its end, still writes the end of the message, which a server takes for a whole
// message; on a connection cut nothing more reaches the server.
CURLcode Transfer(CURLM* multi, CURL* curl, const std::atomic<bool>& cancel,
                  const std::function<void()>& cut) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    bool ended = false;
    for (;;) {
        if (cancel.load()) break;
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    result = message->data.result;
            ended = true;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    if (!ended) {
        cut();
        result = cancel.load() ? CURLE_ABORTED_BY_CALLBACK : result;
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

// An attachment's open file as it was when the message was made, and how far libcurl has read
// it; closed with the message.
struct OpenAttachment {
    int Fd = -1;
    curl_off_t Size = 0;
    timespec Changed{};
    curl_off_t At = 0;
    const std::atomic<bool>* Cancel = nullptr;
    ~OpenAttachment() {
        if (Fd >= 0) ::close(Fd);
    }
    // Whether the file is as it was: of its size, not written since.
    bool Unchanged() const {
        struct stat st {};
        return ::fstat(Fd, &st) == 0 && curl_off_t(st.st_size) == Size &&
               st.st_mtim.tv_sec == Changed.tv_sec && st.st_mtim.tv_nsec == Changed.tv_nsec;
    }
};

// libcurl's read of an attachment: from its descriptor, as many bytes as it had when it was
// opened. A send cut short, a read that fails, and a file that shrank, grew or was written
// since end the send as failed: the message is not ended, and the server keeps nothing of it.
size_t ReadAttachment(char* into, size_t size, size_t count, void* arg) {
    auto& file = *static_cast<OpenAttachment*>(arg);
    if (file.Cancel && file.Cancel->load()) return CURL_READFUNC_ABORT;
    const size_t most = size_t(std::min<curl_off_t>(curl_off_t(size * count), file.Size - file.At));
    if (most == 0) return file.Unchanged() ? 0 : CURL_READFUNC_ABORT;
    ssize_t n;
    do {
        n = ::pread(file.Fd, into, most, off_t(file.At));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return CURL_READFUNC_ABORT;
    file.At += n;
    // Its last bytes go only when the whole file is what was sent.
    if (file.At == file.Size && !file.Unchanged()) return CURL_READFUNC_ABORT;
    return size_t(n);
}

int SeekAttachment(void* arg, curl_off_t offset, int origin) {
    auto& file = *static_cast<OpenAttachment*>(arg);
    if (origin != SEEK_SET || offset < 0 || offset > file.Size) return CURL_SEEKFUNC_FAIL;
    file.At = offset;
    return CURL_SEEKFUNC_OK;
}

}  // namespace

bool SmtpMailSender::Send(const MailMessage& m, const std::atomic<bool>& cancel) {
    CURL* curl = static_cast<CURL*>(curl_);
    auto* multi = static_cast<CURLM*>(multi_);
    // The host is a name only: a port or a path in it would take the place of the port field.
    if (!curl || !multi || !IsMailHostName(m.Host) || m.Port < 1 || m.Port > 65535) return false;
    curl_easy_reset(curl);

    const bool login = !m.UserName.isEmpty();
    const bool implicitTls = m.Port == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    m.Host.trimmed())
                               .arg(m.Port)
                               .toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(login || implicitTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connection ends with the message; a name lookup under way is not waited for when the
    // send is cut short.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, KeepSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, sockets_.get());
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, sockets_.get());
    const QByteArray user = m.UserName.toUtf8(), password = m.Password.toUtf8();
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + MailAddress(m.FromAddress).toUtf8() + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());

    curl_slist* recipients = nullptr;
    QList<QByteArray> addresses;
    for (const QString& r : m.Recipients) {
        addresses << "<" + MailAddress(r).toUtf8() + ">";
        recipients = curl_slist_append(recipients, addresses.back().constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);

    QList<QByteArray> headerTexts;
    headerTexts << DateHeader();
    headerTexts << "From: " + HeaderName(MailHeaderText(m.FromName)) + " " + from;
    QByteArray to;
    for (const QString& r : m.Recipients) {
        if (!to.isEmpty()) to += ", ";
        to += MailAddress(r).toUtf8();
    }
    if (!to.isEmpty()) headerTexts << "To: " + to;
    headerTexts << "Subject: " + EncodedHeaderText(MailHeaderText(m.Subject));
    curl_slist* headers = nullptr;
    for (const QByteArray& h : headerTexts) headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_mime* mime = curl_mime_init(curl);
    // Plain ASCII lines go as they are; any other text (and a line too long for a mail line)
    // in quoted-printable, which carries every character in seven bits.
    const QStringList lines = MailBodyLines(m.Body);
    const QByteArray body = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    bool plain = true;
    for (const QString& line : lines) plain &= line.size() <= 998;
    for (char c : body) plain &= static_cast<unsigned char>(c) < 0x80;
    curl_mimepart* text = curl_mime_addpart(mime);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, plain ? "7bit" : "quoted-printable");
    // Each attachment is the file the gate opened now, read through that descriptor: whatever
    // its name leads to later is not what is sent.
    std::vector<std::unique_ptr<OpenAttachment>> opened;
    QList<QByteArray> fileNames;
    for (const QString& f : m.Attachments) {
        auto file = std::make_unique<OpenAttachment>();
        file->Fd = OpenGatedForReading(f, NameRule::Project, m.ProjectFolder);
        struct stat st {};
        if (file->Fd < 0 || ::fstat(file->Fd, &st) != 0) continue;
        // A file of further names may be one outside the folder under a name inside it.
        if (AttachmentError(st)) continue;
        file->Size = curl_off_t(st.st_size);
        file->Changed = st.st_mtim;
        file->Cancel = &cancel;
        fileNames << MailHeaderText(QFileInfo(f).fileName()).toUtf8();
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_data_cb(part, file->Size, ReadAttachment, SeekAttachment, nullptr, file.get());
        curl_mime_filename(part, fileNames.back().constData());
        curl_mime_encoder(part, "base64");
        opened.push_back(std::move(file));
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);

    const CURLcode result = Transfer(multi, curl, cancel, [this] { CutConnections(); });

    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(recipients);
    return result == CURLE_OK;
}

// ---------------------------------------------------------------- the outbox

MailOutbox::MailOutbox(std::unique_ptr<MailSender> sender) : sender_(std::move(sender)) {
    thread_ = std::thread([this] { Run(); });
}

MailOutbox::~MailOutbox() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    CancelAll();
    wake_.notify_all();
    thread_.join();
}

bool MailOutbox::Post(MailMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (quit_ || waiting_.size() >= size_t(kMaxWaiting)) return false;
        waiting_.push_back(std::move(message));
    }
    wake_.notify_all();
    return true;
}

void MailOutbox::CancelAll() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    if (!sending_) return;
    cancel_ = true;
    sender_->Interrupt();
}

bool MailOutbox::Busy() const {
    std::lock_guard lock(mutex_);
    return sending_ || !waiting_.empty();
}

void MailOutbox::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !waiting_.empty(); });
        if (quit_) return;
        const MailMessage message = std::move(waiting_.front());
        waiting_.pop_front();
        // Under the lock: a cancel from now on is for this message.
        cancel_ = false;
        sending_ = true;
        lock.unlock();
        sender_->Send(message, cancel_);
        lock.lock();
        sending_ = false;
    }
}

int AttachmentError(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink > 1 ? kFileOfSeveralNames : 0;
}

// ---------------------------------------------------------------- TBTEmailSenden

std::function<std::unique_ptr<MailSender>()> TBTEmailSenden::SenderFactory = [] {
    return std::unique_ptr<MailSender>(new SmtpMailSender);
};

std::function<void(const QString&)> TBTEmailSenden::ShowInputError = [](const QString& message) {
    ShowMessageBox(nullptr, QMessageBox::Critical, QString(), message);
};

TBTEmailSenden::TBTEmailSenden() {
    SetInputCount(kFirstPlaceholder + 1);
    SetOutputCount(0);
    DesignatorPrefix = "@mail";
    HasProperties = true;
    HelpContext = 18567;
}

QString TBTEmailSenden::GetDefaultCaption() const {
    return QStringLiteral("@mail");
}

void TBTEmailSenden::NameInputs() {
    Inputs[kSend].SetName(QStringLiteral("|SND"));
    Inputs[kTo].SetName(QStringLiteral("$TO"));
    Inputs[kSubject].SetName(QStringLiteral("$SUB"));
    for (int i = kFirstPlaceholder; i < InputCount; ++i)
        Inputs[size_t(i)].SetName(QStringLiteral("$P%1").arg(i - kFirstPlaceholder + 1));
}

void TBTEmailSenden::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    canvas.save();
    canvas.setFont(ArialOfCellHeight(38));
    canvas.setPen(Selected ? QColor(Qt::red) : ToQColor(TColor(Colour)));
    const QString text = QStringLiteral("@mail");
    const QFontMetricsF metrics(canvas.font());
    canvas.drawText(QPointF(m.x() - metrics.horizontalAdvance(text) / 2, m.y() - 24 + metrics.ascent()), text);
    canvas.restore();
}

void TBTEmailSenden::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteString(Host);
    writer.WriteInteger(Port);
    writer.WriteString(UserName);
    // The password stays in the project: old projects and stand-alone folders carry it here.
    writer.WriteString(Password);
    writer.WriteString(FromAddress);
    for (const QStringList* list : {&Body, &Attachments, &Recipients}) {
        writer.WriteInteger(int32_t(list->size()));
        for (const QString& line : *list) writer.WriteString(line);
    }
}

void TBTEmailSenden::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Host = reader.ReadString();
    Port = reader.ReadInteger();
    UserName = reader.ReadString();
    Password = reader.ReadString();
    FromAddress = reader.ReadString();
    const auto readList = [&](QStringList& list, const char* what) {
        list.clear();
        const int32_t n = reader.ReadCount(0, 1 << 20, what);
        for (int32_t i = 0; i < n; ++i) list << reader.ReadString();
    };
    readList(Body, "body lines");
    readList(Attachments, "attachments");
    if (reader.Version() > 41)
        readList(Recipients, "recipients");
    else
        Recipients.clear();
}

int TBTEmailSenden::ShowProperties() {
    int placeholders = InputCount - kFirstPlaceholder;
    QString host = Host, user = UserName, password = Password, from = FromAddress;
    QString port = QString::number(Port);
    QStringList recipients = Recipients, body = Body, attachments = Attachments;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddSpin(Translate(QStringLiteral("Eingänge")), placeholders, 1, kMaxPlaceholders, 64);
    page.AddCaption(QStringLiteral("SMTP"));
    page.AddEdit(QStringLiteral("Server"), host, 0, 220);
    page.AddEdit(QStringLiteral("Login name"), user, 0, 220);
    page.AddEdit(QStringLiteral("Password"), password, 0, 220).PasswordChar = QChar(0x00A4);
    page.AddEdit(QStringLiteral("Port"), port, 0, 64);
    page.AddEdit(QStringLiteral("Email address"), from, 0, 220);
    page.AddCaption(QStringLiteral("Message"));
    page.AddMemo(Translate(QStringLiteral("Empfänger")), recipients, 220, 50);
    page.AddMemo(Translate(QStringLiteral("Text")), body, 220, 150);
    page.AddMemo(QStringLiteral("Attachments"), attachments, 220, 50);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (result != mrOk) return result;
    // The port is checked before anything is taken, so that a wrong port leaves every setting
    // as it was instead of half the dialog.
    bool ok = false;
    const int newPort = port.trimmed().toInt(&ok);
    if (!ok || newPort < 1 || newPort > 65535) {
        ShowInputError(tr3("'%1' ist kein gültiger Port (1 bis 65535).", "'%1' is not a valid port (1 to 65535).",
                           "'%1' n'est pas un port valide (1 à 65535).")
                           .arg(port));
        return result;
    }
    // An empty server is a component not set up yet; anything else must be a plain name.
    if (!host.trimmed().isEmpty() && !IsMailHostName(host)) {
        ShowInputError(tr3("'%1' ist kein Servername. Geben Sie nur den Namen des Servers ein; der Port hat sein "
                           "eigenes Feld.",
                           "'%1' is not a server name. Enter the name of the server only; the port has a field of "
                           "its own.",
                           "'%1' n'est pas un nom de serveur. Entrez seulement le nom du serveur ; le port a son "
                           "propre champ.")
                           .arg(host));
        return result;
    }
    Host = host.trimmed();
    UserName = user;
    Password = password;
    FromAddress = from;
    Recipients = recipients;
    Body = body;
    Attachments = attachments;
    Port = newPort;
    SetInputCount(kFirstPlaceholder + placeholders);
    return result;
}

MailMessage TBTEmailSenden::ComposeMessage() const {
    MailMessage m;
    m.Host = Host;
    m.Port = Port;
    m.UserName = UserName;
    m.Password = Password;
    m.FromAddress = FromAddress;
    m.FromName = GetUserName();
    m.Recipients = FixedRecipients();
    const QString to = MailAddress(GetInputText(kTo));
    if (!to.isEmpty()) m.Recipients << to;
    m.Subject = GetInputText(kSubject);
    m.Body = Body;
    // Highest number first, so that "$P10" is not taken for "$P1" and a "0".
    for (int j = InputCount - kFirstPlaceholder; j >= 1; --j) {
        const QString placeholder = QStringLiteral("$P%1").arg(j);
        const QString text = GetInputText(kFirstPlaceholder + j - 1);
        for (QString& line : m.Body) line.replace(placeholder, text);
    }
    m.Body = MailBodyLines(m.Body);
    // The sender opens them through the gate; one it cannot open (missing, or refused) is
    // left out.
    m.Attachments = AttachmentPaths();
    m.ProjectFolder = ProjectFolder;
    return m;
}

QStringList TBTEmailSenden::FixedRecipients() const {
    QStringList addresses;
    for (const QString& line : Recipients) {
        const QString address = MailAddress(line);
        if (!address.isEmpty()) addresses << address;
    }
    return addresses;
}

QStringList TBTEmailSenden::AttachmentPaths() const {
    QStringList paths;
    for (const QString& file : Attachments)
        if (!file.trimmed().isEmpty()) paths << StoredNameAsPath(file);
    return paths;
}

void TBTEmailSenden::DescribeActiveContent(ActiveContent& out) const {
    out.SendsMail(Host.trimmed() + QLatin1Char(':') + QString::number(Port), FromAddress,
                  FixedRecipients() << QStringLiteral("$TO"), AttachmentPaths());
}

void TBTEmailSenden::Calculate() {
    const bool level = GetInputBit(kSend);
    if (!send_.Falling(level)) return;
    if (!outbox_) {
        std::unique_ptr<MailSender> sender = SenderFactory();
        if (!sender) return;
        outbox_ = std::make_unique<MailOutbox>(std::move(sender));
    }
    // The texts are taken now; the outbox's thread never reads a pin.
    outbox_->Post(ComposeMessage());
}

void TBTEmailSenden::SimStop() {
    TGrundBT::SimStop();
    if (outbox_) outbox_->CancelAll();
}

bool TBTEmailSenden::Sending() const {
    return outbox_ && outbox_->Busy();
}

void registerEmailClasses(ClassRegistry& registry) {
    registry.Register<TBTEmailSenden>(QStringLiteral("TBTEmailSenden"));
}
