/*
 * Carries DDE conversations between copies of the program over local sockets, one text line per
 * message. On the server side, items attach to a conversation that listens at a path made from
 * service and topic; it answers ADVISE with DATA, sends DATA again after each change and takes new
 * texts by POKE. On the client side, a conversation connects to that path, advises its items and
 * stores the DATA texts in them. Both sides cut the byte stream with the same line reader and give
 * up a partner whose unsent bytes pass a limit. Items and conversations hold plain pointers to
 * each other, so whichever goes first clears the other's pointer.
 */
#include "hardware/links/DdeLink.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

#include "core/services/Language.h"
#include "hardware/links/LinkNotices.h"
#include "hardware/links/TcpLists.h"

// Set by callers around SetLink. While it is true, Closed does not call OnConversationClosed: the
// caller learns from SetLink's result whether the link stands.
bool DdeLinking = false;

namespace {

// Waiting for a local partner that is there takes no time; one that hangs costs a step this much.
constexpr int kDdeConnectMs = 200;
// Items one partner may be advised on.
constexpr int kMaxDdeAdvised = 4096;
// A socket path must fit the system's 108 bytes with the folder in front.
constexpr int kMaxReadableSocketName = 80;
// A server with items looks this often whether it still listens (or the name another copy
// served is free).
constexpr int kDdeRetryMs = 2000;

// While this is empty DdeSocketFolder works the folder out itself; anything else is returned as it
// stands, before the folder check.
QString& DdeFolderOverride() {
    static QString folder;
    return folder;
}

// The user a partner must be. It starts as the user of this process; DdeSocketFolder asks getuid
// itself, so SetDdeUserForTests changes the partner check alone.
int& DdeUser() {
    static int uid = int(::getuid());
    return uid;
}

// The system itself supplies the partner's user id, not the partner. A socket without a
// descriptor, or a failed query, counts as another user.
bool DdePeerIsThisUser(const QLocalSocket& socket) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return int(cred.uid) == DdeUser();
}

// Lower-case letters, digits, "_" and "." stand for themselves; every other byte of the
// lower-cased UTF-8 name as "%" and two hexadecimal digits, so that no name reaches another
// folder and "-" can join service and topic.
QString DdeNamePart(const QString& name) {
    QString out;
    for (const char c : name.toLower().toUtf8()) {
        // A byte above 127 may be negative as a plain char; unsigned, it misses both ranges and
        // prints as two digits. "My Ä" becomes "my%20%c3%a4", and "a-b" becomes "a%2db".
        const auto u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// The result holds no raw tab or line feed, so in a finished line the tab can only part item from
// text and the line feed can only end it. Going byte by byte is right for UTF-8, whose longer
// sequences hold no ASCII byte.
QByteArray EscapeDdeText(const QString& text) {
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Reads once from left to right, so a doubled backslash followed by "t" gives a backslash and a
// "t", not a tab.
QString UnescapeDdeText(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the very end has nothing to stand for and is dropped.
        if (++i >= bytes.size()) break;
        const char e = bytes[i];
        // Any other character after a backslash stands for itself, which is also how the doubled
        // backslash comes back.
        out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    }
    return QString::fromUtf8(out);
}

}  // namespace

// The program's file name without its last suffix, so a renamed copy serves under another name.
// Without an application object the path is not known and the fixed name is used.
QString DdeServiceName() {
    if (!QCoreApplication::instance()) return QStringLiteral("zenvarit40");
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Answers an empty string when the folder may be used, otherwise the reason for the message.
QString DdeSocketFolderCheck(const QString& folder, int uid) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    // lstat looks at the entry itself; stat would follow a link and describe its target, and the
    // link test below could never hold.
    if (::lstat(path.constData(), &st) != 0) return QString::fromLocal8Bit(strerror(errno));
    if (S_ISLNK(st.st_mode))
        return tr3("der Ordner ist eine Verknüpfung", "the folder is a link", "le dossier est un lien");
    if (!S_ISDIR(st.st_mode))
        return tr3("das ist kein Ordner", "this is not a folder", "ce n´est pas un dossier");
    if (int(st.st_uid) != uid)
        return tr3("der Ordner gehört einem anderen Benutzer", "the folder belongs to another user",
                   "le dossier appartient à un autre utilisateur");
    // Only write access of others counts: mode 0755 passes, 0775 does not.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return tr3("andere Benutzer dürfen in den Ordner schreiben", "other users may write in the folder",
                   "d´autres utilisateurs peuvent écrire dans le dossier");
    return QString();
}

namespace {

// The folder of the sockets, made when it is missing; empty when it is none of the user's own,
// which is said once.
QString DdeSocketFolder() {
    if (!DdeFolderOverride().isEmpty()) return DdeFolderOverride();
    const int uid = int(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        folder = runtime;
    } else {
        // The user id in the name keeps users who share the temporary folder apart: user 1000 gets
        // "zv-dde-1000".
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("zv-dde-%1").arg(uid));
        const QByteArray path = QFile::encodeName(folder);
        // The temporary folder is everyone's: the folder is made for the user alone, and one
        // that someone else made first fails the check below.
        if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) {
            // A folder left with wider rights is narrowed again, so that it passes the check. The
            // look comes first because chmod follows a link and would change its target.
            struct stat st {};
            if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && int(st.st_uid) == uid)
                ::chmod(path.constData(), 0700);
        }
    }
    const QString why = DdeSocketFolderCheck(folder, uid);
    if (why.isEmpty()) return folder;
    // The watch of the server and the clients' new attempts come here every few seconds; without
    // this set each would print the message again.
    static QSet<QString> told;
    if (!told.contains(folder)) {
        told.insert(folder);
        QTextStream(stderr) << tr3("DDE ist aus: der Ordner \"%1\" ist nicht sicher (%2).",
                                   "DDE is off: the folder \"%1\" is not safe (%2).",
                                   "DDE est désactivé : le dossier \"%1\" n´est pas sûr (%2).")
                                   .arg(folder, why)
                            << '\n';
    }
    return QString();
}

}  // namespace

// Server and client must reach the same path from the same names, whatever their case: service
// "Zenvarit40" and topic "DDE" give "zv-dde-zenvarit40-dde". Empty when there is no usable folder.
QString DdeSocketPath(const QString& service, const QString& topic) {
    const QString folder = DdeSocketFolder();
    if (folder.isEmpty()) return QString();
    QString name = QStringLiteral("zv-dde-") + DdeNamePart(service) + QLatin1Char('-') + DdeNamePart(topic);
    if (name.size() > kMaxReadableSocketName) {
        // The line feed keeps the pairs "ab", "c" and "a", "bc" apart. The name is then 7 + 32 =
        // 39 characters long, and having no "-" after the prefix it cannot equal a readable one.
        const QByteArray key = (service.toLower() + QLatin1Char('\n') + topic.toLower()).toUtf8();
        name = QStringLiteral("zv-dde-") +
               QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    }
    return QDir(folder).filePath(name);
}

void SetDdeSocketFolder(const QString& folder) {
    DdeFolderOverride() = folder;
}

void SetDdeUserForTests(int uid) {
    DdeUser() = uid;
}

// ---------------------------------------------------------------- lines

QByteArray DdeLine(const char* verb, const QString& item) {
    return QByteArray(verb) + ' ' + EscapeDdeText(item) + '\n';
}

// Item "a" with text "5" and verb DATA gives "DATA a", a tab, "5" and a line feed.
QByteArray DdeLine(const char* verb, const QString& item, const QString& text) {
    return QByteArray(verb) + ' ' + EscapeDdeText(item) + '\t' + EscapeDdeText(text) + '\n';
}

// Splits at the first blank and then at the first tab, so an item name may contain blanks. The
// parts are filled in even when the answer is false because the item is empty or too long.
bool ParseDdeLine(const QByteArray& line, DdeLineParts& parts) {
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0) return false;
    parts.verb = line.left(blank);
    const QByteArray rest = line.mid(blank + 1);
    const qsizetype tab = rest.indexOf('\t');
    // A tab with nothing behind it is an empty text; no tab means no text at all. ADVISE needs the
    // second, POKE and DATA the first or a longer text.
    parts.hasText = tab >= 0;
    parts.item = UnescapeDdeText(parts.hasText ? rest.left(tab) : rest);
    parts.text = parts.hasText ? UnescapeDdeText(rest.mid(tab + 1)) : QString();
    return !parts.item.isEmpty() && parts.item.size() <= kMaxDdeName;
}

// Bytes arrive in pieces of any size: each finished line goes to `take` in order, and the rest
// waits for the next call. "DATA a" and a line feed followed by "DA" hands over one line and keeps
// "DA".
void DdeLineReader::Take(const QByteArray& bytes, const std::function<void(const QByteArray&)>& take) {
    pending_ += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = pending_.indexOf('\n', start);
        if (end < 0) break;
        if (skipping_) {
            // This line feed ends the line that grew too long: its tail is thrown away and reading
            // starts afresh behind it.
            skipping_ = false;
        } else {
            QByteArray line = pending_.mid(start, end - start);
            if (line.endsWith('\r')) line.chop(1);
            take(line);
        }
        start = end + 1;
    }
    pending_.remove(0, start);
    // An unfinished line over the limit is discarded, and what follows of it too, until its line
    // feed comes; so the buffer does not grow with a partner that never ends its line.
    if (pending_.size() > kMaxDdeLine) {
        skipping_ = true;
        pending_.clear();
    } else if (skipping_) {
        pending_.clear();
    }
}

// ---------------------------------------------------------------- server items

TDdeServerItem::TDdeServerItem(const QString& name, const QString& text) : name_(name), text_(text) {}

TDdeServerItem::~TDdeServerItem() {
    Attach(nullptr);
}

// Leaves the old conversation before joining the new one; null only leaves. Joining may take up to
// kDdeConnectMs, since it can probe for another server.
void TDdeServerItem::Attach(TDdeServerConv* conv) {
    if (conv_) conv_->Detach(*this);
    conv_ = conv;
    if (conv) conv->Attach(*this);
}

// Used for the program's own changes and for a partner's POKE alike. An equal text is sent again
// too, so a caller who wants quiet compares first.
void TDdeServerItem::SetText(const QString& text) {
    text_ = text;
    if (conv_) conv_->Changed(*this);
}

// ---------------------------------------------------------------- server conversation

struct TDdeServerConv::Peer {
    // The conversation is the socket's Qt parent; Drop takes the socket out of use and deletes it
    // later.
    QLocalSocket* socket = nullptr;
    DdeLineReader reader;
    // Lower-case names of the items whose changes this partner is sent.
    QSet<QString> advised;
    // Set once too many bytes wait unsent; until the queued Drop runs, nothing more is written to
    // the partner and its lines are ignored.
    bool dropping = false;
};

TDdeServerConv::TDdeServerConv(const QString& topic, QObject* parent) : QObject(parent), topic_(topic) {}

TDdeServerConv::~TDdeServerConv() {
    // The pointers are cleared directly: Attach(nullptr) would come back through Detach and change
    // the lists being walked.
    for (auto it = items_.begin(); it != items_.end(); ++it)
        for (TDdeServerItem* item : it.value()) item->conv_ = nullptr;
    for (auto& peer : peers_) {
        // Disconnected first, because abort could otherwise signal into Drop, which erases from
        // the list this loop walks.
        peer->socket->disconnect(this);
        peer->socket->abort();
    }
    peers_.clear();
}

bool TDdeServerConv::Listening() const {
    return server_ && server_->isListening();
}

// Of several items with one name the last attached is served; when it goes, the one before it
// takes its place.
TDdeServerItem* TDdeServerConv::Item(const QString& name) const {
    const auto it = items_.constFind(name.toLower());
    return it == items_.constEnd() || it->empty() ? nullptr : it->back();
}

void TDdeServerConv::Attach(TDdeServerItem& item) {
    items_[item.name_.toLower()].push_back(&item);
    EnsureListening();
}

void TDdeServerConv::Detach(TDdeServerItem& item) {
    const QString key = item.name_.toLower();
    auto it = items_.find(key);
    if (it == items_.end()) return;
    std::erase(*it, &item);
    // An empty list must not stay, since the watch takes an empty map as the sign that nothing is
    // left to serve.
    if (it->empty()) items_.erase(it);
}

void TDdeServerConv::EnsureListening() {
    // Started before anything can fail, so that every early return below is tried again after
    // kDdeRetryMs.
    Watch();
    if (Listening()) return;
    const QString path = DdeSocketPath(DdeServiceName(), topic_);
    if (path.isEmpty()) return;
    {
        // Another copy of the program of this user serves the name: partners reach its items,
        // and this copy looks again now and then to take the name over once it is free. A
        // listener of anyone else is no copy of ours: its name is taken back.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kDdeConnectMs)) {
            const bool ours = DdePeerIsThisUser(probe);
            probe.abort();
            if (ours) return;
        }
    }
    // What is left at the path is a socket of a copy that ended without removing it.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The listener closes itself (and removes its name) when the system refuses it the
    // descriptor of a new partner; the watch finds it closed and listens again.
    if (!server->listen(path)) return;
    // Kept only once it listens; after a failed attempt Listening stays false and the watch comes
    // back.
    server_ = std::move(server);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
}

void TDdeServerConv::Watch() {
    if (watch_) return;
    watch_ = std::make_unique<QTimer>();
    connect(watch_.get(), &QTimer::timeout, this, [this] {
        // Without items there is nothing to serve; the next item attached watches again.
        if (items_.isEmpty())
            watch_.reset();
        else if (!Listening())
            EnsureListening();
    });
    watch_->start(kDdeRetryMs);
}

void TDdeServerConv::Refuse(QLocalSocket* socket, bool tooMany) {
    socket->abort();
    socket->deleteLater();
    TellLinkProblem(
        tooMany ? tr3("DDE (Thema %1): mehr als %2 Partner; weitere werden sofort getrennt.",
                      "DDE (topic %1): more than %2 partners; further ones are closed at once.",
                      "DDE (sujet %1) : plus de %2 partenaires ; les suivants sont fermés aussitôt.")
                      .arg(topic_)
                      .arg(kMaxDdePeers)
                : tr3("DDE (Thema %1): zu wenige freie Dateideskriptoren; neue Partner werden "
                      "sofort getrennt.",
                      "DDE (topic %1): too few free file descriptors; new partners are closed at once.",
                      "DDE (sujet %1) : trop peu de descripteurs de fichier libres ; les nouveaux "
                      "partenaires sont fermés aussitôt.")
                      .arg(topic_));
}

void TDdeServerConv::Accept() {
    // One signal may find several partners waiting, so all are taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!DdePeerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // No crowd of partners takes what the program needs for itself.
        if (bool tooMany = false; !MayTakePeer(int(peers_.size()), kMaxDdePeers, tooMany)) {
            Refuse(socket, tooMany);
            continue;
        }
        // The conversation holds its partners: a listener made again does not take them along.
        socket->setParent(this);
        auto peer = std::make_unique<Peer>();
        peer->socket = socket;
        // The Peer lies on the heap, so its address stays good for the handler below while the
        // vector grows.
        Peer* p = peer.get();
        peers_.push_back(std::move(peer));
        connect(socket, &QLocalSocket::readyRead, this, [this, p] { Read(*p); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
        // Bytes that came before the handler was connected have had their signal already and would
        // otherwise wait for the next ones.
        if (socket->bytesAvailable() > 0) Read(*p);
    }
}

void TDdeServerConv::Drop(QLocalSocket* socket) {
    // Searched by socket because a partner can be dropped twice, by its own disconnect and by a
    // queued call; the second finds nothing.
    const auto it = std::find_if(peers_.begin(), peers_.end(), [socket](const auto& p) { return p->socket == socket; });
    if (it == peers_.end()) return;
    peers_.erase(it);
    // Keeps abort from signalling back into here. The deletion waits for the event loop, as this
    // may run inside a signal of the same socket.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TDdeServerConv::Write(Peer& peer, const QByteArray& line) {
    if (peer.dropping) return;
    peer.socket->write(line);
    peer.socket->flush();
    // What flush could not hand to the system is what the partner has not made room for.
    if (peer.socket->bytesToWrite() <= kMaxDdeBacklog) return;
    // A partner that reads nothing is not kept at the cost of our memory.
    peer.dropping = true;
    // Queued, because Write is called from Read's line handler and from Changed's loop over the
    // partners, and dropping at once would destroy the Peer under them. The socket pointer is
    // copied since the Peer may be gone by then.
    QLocalSocket* socket = peer.socket;
    QMetaObject::invokeMethod(this, [this, socket] { Drop(socket); }, Qt::QueuedConnection);
}

void TDdeServerConv::Read(Peer& peer) {
    const QByteArray bytes = peer.socket->readAll();
    peer.reader.Take(bytes, [this, &peer](const QByteArray& line) {
        DdeLineParts parts;
        if (peer.dropping || !ParseDdeLine(line, parts)) return;
        TDdeServerItem* item = Item(parts.item);
        if (!item) return;
        if (parts.verb == "ADVISE" && !parts.hasText) {
            const QString key = parts.item.toLower();
            // A repeated ADVISE takes no new place but is answered again. With 4096 names taken a
            // new one gets no answer, while the old ones go on.
            if (!peer.advised.contains(key)) {
                if (peer.advised.size() >= kMaxDdeAdvised) return;
                peer.advised.insert(key);
            }
            Write(peer, DdeLine("DATA", item->Name(), item->Text()));
        } else if (parts.verb == "POKE" && parts.hasText) {
            // Goes out through Changed to every partner advised on the item, the one that poked
            // included.
            item->SetText(parts.text);
        }
    });
}

void TDdeServerConv::Changed(const TDdeServerItem& item) {
    // An item hidden by a later one of the same name is not what partners see, so its change is
    // not sent.
    if (Item(item.name_) != &item) return;
    const QString key = item.name_.toLower();
    const QByteArray line = DdeLine("DATA", item.name_, item.text_);
    for (auto& peer : peers_)
        if (peer->advised.contains(key)) Write(*peer, line);
}

namespace {
std::unique_ptr<TDdeServerConv>& TheDdeServerConversation() {
    static std::unique_ptr<TDdeServerConv> conv;
    return conv;
}
}  // namespace

// Made at the first call, and made anew if called after FreeDdeLinks.
TDdeServerConv& DdeServerConversation() {
    std::unique_ptr<TDdeServerConv>& conv = TheDdeServerConversation();
    if (!conv) conv = std::make_unique<TDdeServerConv>(QStringLiteral("DDE"));
    return *conv;
}

// ---------------------------------------------------------------- client items

TDdeClientItem::~TDdeClientItem() {
    SetDdeConv(nullptr);
}

// Only joins: the item is advised by a later SetDdeItem or when the conversation links. Passing
// the same conversation again leaves no second entry.
void TDdeClientItem::SetDdeConv(TDdeClientConv* conv) {
    if (conv_) std::erase(conv_->items_, this);
    advised_ = false;
    conv_ = conv;
    if (conv) conv->items_.push_back(this);
}

void TDdeClientItem::SetDdeItem(const QString& item) {
    // The same name is asked for again when the link was lost in between, as advised_ is then
    // false.
    if (item == item_ && advised_) return;
    item_ = item;
    text_.clear();
    hasText_ = false;
    advised_ = false;
    // Without a link the name is only stored, and SetLink advises it later. The server is not told
    // to stop sending the former item; Read passes over its lines.
    if (conv_ && conv_->Linked() && !item.isEmpty()) conv_->Advise(*this);
}

// ---------------------------------------------------------------- client conversation

TDdeClientConv::TDdeClientConv(QObject* parent) : QObject(parent) {}

TDdeClientConv::~TDdeClientConv() {
    CloseLink();
    for (TDdeClientItem* item : items_) item->conv_ = nullptr;
}

bool TDdeClientConv::Linked() const {
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

// Answers true at once when already linked to these names; otherwise the old link is closed first,
// and a failed attempt leaves none.
bool TDdeClientConv::SetLink(const QString& service, const QString& topic) {
    if (Linked() && service.compare(service_, Qt::CaseInsensitive) == 0 &&
        topic.compare(topic_, Qt::CaseInsensitive) == 0)
        return true;
    CloseLink();
    // Stored before any check, so that SharedDdeConversation finds this conversation by its names
    // even while its server is not there.
    service_ = service;
    topic_ = topic;
    if (service.isEmpty() || topic.isEmpty() || service.size() > kMaxDdeName || topic.size() > kMaxDdeName)
        return false;
    const QString path = DdeSocketPath(service, topic);
    if (path.isEmpty()) return false;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    // A partner of another user could have taken the name where the sockets are shared.
    if (!socket->waitForConnected(kDdeConnectMs) || !DdePeerIsThisUser(*socket)) return false;
    socket_ = std::move(socket);
    // Half a line left from the old link must not run into the first line of the new one.
    reader_ = DdeLineReader();
    // The server sends nothing before an ADVISE, so no line is missed by connecting the handlers
    // only now.
    connect(socket_.get(), &QLocalSocket::readyRead, this, [this] { Read(); });
    connect(socket_.get(), &QLocalSocket::disconnected, this, [this] { Closed(); });
    for (TDdeClientItem* item : items_)
        if (!item->item_.isEmpty()) Advise(*item);
    // Asked afresh, since sending the ADVISE lines may already have ended the link.
    return Linked();
}

// Closes without telling the items' owners: the signals are cut before abort. With advised_
// cleared, SetDdeItem asks again even for the same name.
void TDdeClientConv::CloseLink() {
    for (TDdeClientItem* item : items_) item->advised_ = false;
    if (!socket_) return;
    QLocalSocket* socket = socket_.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// True says only that the line was given to the link; a server without such an item ignores it and
// sends no answer.
bool TDdeClientConv::PokeData(const QString& item, const QString& text) {
    if (!Linked() || item.isEmpty() || item.size() > kMaxDdeName) return false;
    Send(DdeLine("POKE", item, text));
    return true;
}

void TDdeClientConv::Advise(TDdeClientItem& item) {
    item.text_.clear();
    item.hasText_ = false;
    // Set before sending, because Send may close the link and clear it again. The old text is
    // already gone, so HasText stays false until the server's DATA comes.
    item.advised_ = true;
    if (item.item_.size() <= kMaxDdeName) Send(DdeLine("ADVISE", item.item_));
}

void TDdeClientConv::Send(const QByteArray& line) {
    if (!socket_) return;
    socket_->write(line);
    socket_->flush();
    if (socket_->bytesToWrite() > kMaxDdeBacklog) {
        // A partner that reads nothing ends the conversation.
        CloseLink();
        // CloseLink tells nobody, so the owners are told here; the socket is already released by
        // then.
        Closed();
    }
}

void TDdeClientConv::Read() {
    if (!socket_) return;
    const QByteArray bytes = socket_->readAll();
    reader_.Take(bytes, [this](const QByteArray& line) {
        DdeLineParts parts;
        if (!ParseDdeLine(line, parts) || parts.verb != "DATA" || !parts.hasText) return;
        // Several items may carry the same name, and each gets the text.
        for (TDdeClientItem* item : items_) {
            if (item->item_.compare(parts.item, Qt::CaseInsensitive) != 0) continue;
            item->text_ = parts.text;
            item->hasText_ = true;
        }
    });
}

// Reached by the socket's own disconnect and from Send. The socket is released first, so that
// Linked is false when the owners are called, and deleted later because its signal may still be
// running.
void TDdeClientConv::Closed() {
    for (TDdeClientItem* item : items_) item->advised_ = false;
    if (socket_) {
        QLocalSocket* socket = socket_.release();
        socket->disconnect(this);
        socket->deleteLater();
    }
    if (DdeLinking) return;
    // A copy, because an owner's handler may move its item to another conversation and so change
    // items_.
    const std::vector<TDdeClientItem*> items = items_;
    for (TDdeClientItem* item : items)
        if (item->OnConversationClosed) item->OnConversationClosed();
}

// ---------------------------------------------------------------- shared conversations

std::vector<std::unique_ptr<TDdeClientConv>>& DdeClientConversations() {
    static std::vector<std::unique_ptr<TDdeClientConv>> list;
    return list;
}

// Clients with the same service and topic share one link. A new conversation has no names until
// the caller's SetLink, so that must follow before the pair is looked up again. The reference
// outlasts growth of the list, which holds pointers.
TDdeClientConv& SharedDdeConversation(const QString& service, const QString& topic) {
    auto& list = DdeClientConversations();
    for (const auto& conv : list)
        if (conv->Service() == service && conv->Topic() == topic) return *conv;
    list.push_back(std::make_unique<TDdeClientConv>());
    return *list.back();
}

// Items still bound lose their conversation without a call to OnConversationClosed, and need
// SetDdeConv before they can be linked again.
void FreeDdeClientConversations() {
    DdeClientConversations().clear();
}

// Server items that still exist are left without a conversation; their later changes reach nobody
// until they are attached again.
void FreeDdeLinks() {
    FreeDdeClientConversations();
    TheDdeServerConversation().reset();
}
