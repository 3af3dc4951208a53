#include "components/analog/Email.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

namespace {

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
}

// Blanks and control characters off both ends.
QString TrimmedAddress(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && (text[first] == QLatin1Char(' ') || IsControl(text[first]))) ++first;
    while (last > first && (text[last - 1] == QLatin1Char(' ') || IsControl(text[last - 1]))) --last;
    return WithoutControlCharacters(text.mid(first, last - first));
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

SmtpMailSender::SmtpMailSender() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    curl_ = curl_easy_init();
}

SmtpMailSender::~SmtpMailSender() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool SmtpMailSender::Send(const MailMessage& m) {
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl || m.Host.isEmpty() || m.Port < 1 || m.Port > 65535) return false;
    curl_easy_reset(curl);

    const bool login = !m.UserName.isEmpty();
    const bool implicitTls = m.Port == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    WithoutControlCharacters(m.Host).trimmed())
                               .arg(m.Port)
                               .toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(login || implicitTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const QByteArray user = m.UserName.toUtf8(), password = m.Password.toUtf8();
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + WithoutControlCharacters(m.FromAddress).trimmed().toUtf8() + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());

    curl_slist* recipients = nullptr;
    QList<QByteArray> addresses;
    for (const QString& r : m.Recipients) {
        addresses << "<" + WithoutControlCharacters(r).toUtf8() + ">";
        recipients = curl_slist_append(recipients, addresses.back().constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);

    QList<QByteArray> headerTexts;
    headerTexts << DateHeader();
    headerTexts << "From: " + HeaderName(WithoutControlCharacters(m.FromName)) + " " + from;
    QByteArray to;
    for (const QString& r : m.Recipients) {
        if (!to.isEmpty()) to += ", ";
        to += WithoutControlCharacters(r).toUtf8();
    }
    if (!to.isEmpty()) headerTexts << "To: " + to;
    headerTexts << "Subject: " + EncodedHeaderText(WithoutControlCharacters(m.Subject));
    curl_slist* headers = nullptr;
    for (const QByteArray& h : headerTexts) headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_mime* mime = curl_mime_init(curl);
    const QByteArray body = m.Body.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    curl_mimepart* text = curl_mime_addpart(mime);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    bool ascii = true;
    for (char c : body) ascii &= (static_cast<unsigned char>(c) < 0x80);
    curl_mime_encoder(text, ascii ? "7bit" : "quoted-printable");
    QList<QByteArray> files;
    for (const QString& f : m.Attachments) {
        files << QFile::encodeName(f);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_filedata(part, files.back().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);

    const CURLcode result = curl_easy_perform(curl);

    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(recipients);
    return result == CURLE_OK;
}

// ---------------------------------------------------------------- TBTEmailSenden

std::function<std::unique_ptr<MailSender>()> TBTEmailSenden::SenderFactory = [] {
    return std::unique_ptr<MailSender>(new SmtpMailSender);
};

std::function<void(const QString&)> TBTEmailSenden::ShowInputError = [](const QString& message) {
    QMessageBox::critical(nullptr, QString(), message);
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
    Host = host;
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
    for (const QString& line : Recipients) {
        const QString address = TrimmedAddress(line);
        if (!address.isEmpty()) m.Recipients << address;
    }
    const QString to = TrimmedAddress(GetInputText(kTo));
    if (!to.isEmpty()) m.Recipients << to;
    m.Subject = GetInputText(kSubject);
    m.Body = Body;
    // Highest number first, so that "$P10" is not taken for "$P1" and a "0".
    for (int j = InputCount - kFirstPlaceholder; j >= 1; --j) {
        const QString placeholder = QStringLiteral("$P%1").arg(j);
        const QString text = GetInputText(kFirstPlaceholder + j - 1);
        for (QString& line : m.Body) line.replace(placeholder, text);
    }
    for (const QString& file : Attachments)
        if (QFileInfo(file).isFile()) m.Attachments << file;
    return m;
}

void TBTEmailSenden::Calculate() {
    const bool level = GetInputBit(kSend);
    if (!send_.Falling(level)) return;
    if (!sender_) sender_ = SenderFactory();
    if (sender_) sender_->Send(ComposeMessage());
}

void registerEmailClasses(ClassRegistry& registry) {
    registry.Register<TBTEmailSenden>(QStringLiteral("TBTEmailSenden"));
}
