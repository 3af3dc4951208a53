/*
 * Holds the TCP connections behind the links: listeners with their peers, outgoing connections,
 * and the program-wide lists that share them by port and host. Socket signals bring bytes into a
 * receive buffer per connection. The value classes cut these into packets and keep the latest
 * value of each channel in a table, while the raw classes take one frame of text each time they
 * are armed. Server entries must be in their list before StartTcpServers opens the ports, and
 * StopTcpLinks destroys all entries. Buffers, unsent bytes and the number of peers are limited
 * throughout.
 */
#include "hardware/links/TcpLists.h"

#include <dirent.h>
#include <sys/resource.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "core/services/Language.h"
#include "hardware/links/LinkNotices.h"

#include "platform/Clock.h"
#include "platform/Cp1252.h"

// ---------------------------------------------------------------- packets

QByteArray EncodeTcpPacket(const TCPPacket& packet) {
    // Filled with zeros first, because only 12 bytes are set: the ten-byte value at 0 to 9, the
    // kind at 10 and the channel at 11.
    QByteArray bytes(kTcpPacketSize, '\0');
    const std::array<uint8_t, 10> value = ext80::encode(packet.value);
    for (int i = 0; i < 10; ++i) bytes[i] = char(value[size_t(i)]);
    bytes[10] = char(packet.kind);
    bytes[11] = char(packet.channel);
    return bytes;
}

// The caller vouches for a whole packet at `bytes`; there is no length to check here. The filler
// after byte 11 is ignored.
TCPPacket DecodeTcpPacket(const char* bytes) {
    TCPPacket packet;
    packet.value = ext80::decode(reinterpret_cast<const uint8_t*>(bytes));
    packet.kind = uint8_t(bytes[10]);
    packet.channel = uint8_t(bytes[11]);
    return packet;
}

// ---------------------------------------------------------------- frames

void ReceiveBuffer::Clear() {
    bytes.clear();
    scanned = 0;
}

void ReceiveBuffer::DropOldest(qsizetype n) {
    n = std::min(n, bytes.size());
    bytes.remove(0, n);
    // The searched part moves along with the bytes: with 100 searched, dropping 30 leaves 70, and
    // dropping 150 leaves 0.
    scanned = std::max<qsizetype>(0, scanned - n);
}

// Takes one frame off the front of the buffer, without its separator. Returns false, with the
// bytes kept, when no whole frame is there yet.
bool TakeFrame(ReceiveBuffer& buffer, const FrameSettings& settings, QByteArray& frame) {
    QByteArray& b = buffer.bytes;
    qsizetype length = 0, consumed = 0;
    if (settings.framing == 1 || settings.separator.isEmpty()) {
        // At least 1, since a frame of length 0 would succeed without using up a byte. An empty
        // separator ends up here too and gives single bytes.
        length = settings.framing == 1 ? std::max(1, settings.fixedLength) : 1;
        if (b.size() < length) return false;
        consumed = length;
    } else {
        const QByteArray& separator = settings.separator;
        // A separator can be split between two reads, so the search steps back by its length less
        // one: with 10 bytes searched and a separator of two, it resumes at 9.
        const qsizetype from = std::max<qsizetype>(0, buffer.scanned - separator.size() + 1);
        const qsizetype at = b.indexOf(separator, from);
        if (at < 0) {
            buffer.scanned = b.size();
            return false;
        }
        // A separator at the very front gives an empty frame, which still counts as one.
        length = at;
        consumed = at + separator.size();
        // A line ended by CR LF is the line, whichever of the two the separator names.
        if (separator == "\n" && length > 0 && b[length - 1] == '\r') --length;
    }
    frame = b.left(length);
    b.remove(0, consumed);
    // What remains has not been searched yet, so the next call starts at its beginning.
    buffer.scanned = 0;
    return true;
}

bool ReadFrame(QTcpSocket& socket, ReceiveBuffer& buffer, const FrameSettings& settings, QByteArray& frame) {
    for (;;) {
        // The buffer is tried before the socket is read, so frames that arrived together are
        // handed out one per call without waiting for new data.
        if (TakeFrame(buffer, settings, frame)) return true;
        const qint64 waiting = socket.bytesAvailable();
        if (waiting <= 0) return false;
        // No frame ends in the newest bytes kept: the older half goes to make room.
        if (buffer.bytes.size() >= kMaxReceiveBytes) buffer.DropOldest(buffer.bytes.size() - kMaxReceiveBytes / 2);
        // After the trimming above there is always room for at least one byte, so each round makes
        // progress and the buffer never grows past kMaxReceiveBytes.
        buffer.bytes += socket.read(std::min<qint64>(waiting, kMaxReceiveBytes - buffer.bytes.size()));
    }
}

// ---------------------------------------------------------------- listener

namespace {

// A peer that does not read what it is sent is dropped before our buffer for it grows further.
bool WriteToTcpPeer(QTcpSocket& socket, const QByteArray& bytes) {
    // Tested before the write, so the unsent bytes can pass the limit by one message at most.
    if (socket.bytesToWrite() > kMaxUnsentBytes) return false;
    socket.write(bytes);
    // Hands the bytes to the system now instead of at the next turn of the event loop.
    socket.flush();
    return true;
}

}  // namespace

// Tells how many more descriptors the process may open. INT_MAX stands for no limit or one that
// cannot be found out, so that neither leads to refusals.
int FreeDescriptors() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT_MAX;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return INT_MAX;
    // The folder's own descriptor is counted among the open ones, and is closed again.
    long open = 0;
    // Each open descriptor is one entry; the dot test leaves out "." and "..".
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++open;
    ::closedir(dir);
    // With a limit of 1024 and 24 entries counted, 1024 - 24 + 1 = 1001 are free. The clamp gives
    // 0 when the limit was lowered below what is already open.
    return int(std::clamp<long long>((long long)limit.rlim_cur - open + 1, 0, INT_MAX));
}

bool MayTakePeer(int peers, int maxPeers, bool& tooMany) {
    tooMany = peers >= maxPeers;
    // The descriptors are counted only when the number of peers allows another one, which saves
    // reading the folder. tooMany tells the caller which of the two reasons applied.
    return !tooMany && FreeDescriptors() >= kReservedDescriptors;
}

LinkListener::LinkListener(uint16_t port) : port_(port) {}

LinkListener::~LinkListener() {
    SetListening(false);
}

bool LinkListener::SetListening(bool on) {
    if (on) {
        // Switching on twice changes nothing, so the peers of a running listener stay connected.
        if (server_) return true;
        // Kept local until listen() succeeds: after a failure server_ is still null, Listening()
        // is false and a later call can try again.
        auto server = std::make_unique<QTcpServer>();
        QObject::connect(server.get(), &QTcpServer::newConnection, this, [this] { Accept(); });
        if (!server->listen(QHostAddress::Any, port_)) {
            // The run goes on without this listener; the entries are made anew at each start,
            // which tries the port again.
            TellLinkProblem(tr3("Der TCP-Port %1 kann nicht geöffnet werden: %2\n"
                                "Der nächste Start der Simulation versucht es wieder.",
                                "The TCP port %1 cannot be opened: %2\n"
                                "The next start of the simulation tries again.",
                                "Le port TCP %1 ne peut pas être ouvert : %2\n"
                                "Le prochain démarrage de la simulation réessaiera.")
                                .arg(port_)
                                .arg(server->errorString()));
            return false;
        }
        server_ = std::move(server);
        // Refuse reports only the first refusal; from here on it may report one again.
        refused_ = 0;
        return true;
    }
    server_.reset();
    // The list is emptied and the signals are cut before abort(), which can emit disconnected at
    // once. Drop would otherwise change the list during the loop and schedule the deletion of a
    // socket that is deleted here.
    std::vector<Peer> peers = std::move(peers_);
    peers_.clear();
    for (Peer& peer : peers) {
        QObject::disconnect(peer.socket, nullptr, this, nullptr);
        peer.socket->abort();
        delete peer.socket;
    }
    return true;
}

qint64 LinkListener::HeldBytes() const {
    qint64 n = 0;
    // Counts both places where received bytes wait: our buffer and the socket's own.
    for (const Peer& peer : peers_) n += peer.buffer.bytes.size() + peer.socket->bytesAvailable();
    return n;
}

bool LinkListener::Listening() const {
    return server_ && server_->isListening();
}

void LinkListener::Accept() {
    // One signal can stand for several waiting connections, so the queue is emptied in one go.
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        if (bool tooMany = false; !MayTakePeer(int(peers_.size()), kMaxTcpPeers, tooMany)) {
            Refuse(socket, tooMany);
            continue;
        }
        // The socket starts as a child of the QTcpServer and would be deleted with it, leaving
        // dangling pointers in peers_ when SetListening(false) resets the server.
        socket->setParent(this);
        // Bytes nobody asked for wait in the system, not in our memory.
        socket->setReadBufferSize(kMaxReceiveBytes);
        peers_.push_back({socket, {}});
        // The handler keeps the socket and looks its peer up each time, because a pointer to the
        // Peer goes stale when peers_ grows or shrinks.
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Peer* peer = Find(socket)) PeerData(*peer);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        // A peer may have sent and closed before it was accepted.
        if (socket->bytesAvailable() > 0) PeerData(peers_.back());
        // Its disconnected signal went out before the handler was attached, so it has to be
        // dropped by hand, after its data was offered. If PeerData has dropped it already, the
        // second Drop finds nothing.
        if (socket->state() != QAbstractSocket::ConnectedState) Drop(socket);
    }
}

void LinkListener::Refuse(QTcpSocket* socket, bool tooMany) {
    socket->abort();
    delete socket;
    if (refused_++ > 0) return;
    QTextStream(stderr) << "TCP port " << port_ << ": "
                        << (tooMany ? tr3("mehr als %1 Verbindungen; weitere werden sofort geschlossen.",
                                          "more than %1 connections; further ones are closed at once.",
                                          "plus de %1 connexions ; les suivantes sont fermées aussitôt.")
                                          .arg(kMaxTcpPeers)
                                    : tr3("zu wenige freie Dateideskriptoren; neue Verbindungen werden sofort "
                                          "geschlossen.",
                                          "too few free file descriptors; new connections are closed at once.",
                                          "trop peu de descripteurs de fichier libres ; les nouvelles connexions "
                                          "sont fermées aussitôt."))
                        << '\n';
}

// The pointer holds only until peers_ changes next; null means that the peer has been dropped.
LinkListener::Peer* LinkListener::Find(QTcpSocket* socket) {
    for (Peer& peer : peers_)
        if (peer.socket == socket) return &peer;
    return nullptr;
}

void LinkListener::Drop(QTcpSocket* socket) {
    const auto it = std::find_if(peers_.begin(), peers_.end(), [socket](const Peer& p) { return p.socket == socket; });
    if (it == peers_.end()) return;
    // Off the list first and signals cut next, so that abort() cannot lead back in here. The
    // caller's reference to the Peer is invalid from this line on.
    peers_.erase(it);
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    // Drop can run inside a signal of this very socket, so the deletion has to wait for the event
    // loop.
    socket->deleteLater();
}

// Visits the peers until `visit` returns true, and returns whether one did. A socket that has left
// the list is only compared by address, never used, and a peer accepted meanwhile is not visited.
bool LinkListener::ForEachPeer(const std::function<bool(Peer&)>& visit) {
    // A write or read can end a connection at once, and its peer leaves the list meanwhile.
    std::vector<QTcpSocket*> sockets;
    for (const Peer& peer : peers_) sockets.push_back(peer.socket);
    for (QTcpSocket* socket : sockets)
        if (Peer* peer = Find(socket); peer && visit(*peer)) return true;
    return false;
}

void LinkListener::SendToAll(const QByteArray& bytes) {
    ForEachPeer([this, &bytes](Peer& peer) {
        if (!WriteToTcpPeer(*peer.socket, bytes)) Drop(peer.socket);
        // Never stops the round: a peer that was dropped must not keep the bytes from the others.
        return false;
    });
}

// ---------------------------------------------------------------- connection

LinkConnection::LinkConnection(uint16_t port, const QString& host)
    : port_(port), host_(host), socket_(new QTcpSocket(this)) {
    socket_->setReadBufferSize(kMaxReceiveBytes);
    QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { Data(); });
    // Part of a packet left from the last connection would shift every packet of the new one.
    QObject::connect(socket_, &QTcpSocket::connected, this, [this] { pending.Clear(); });
}

LinkConnection::~LinkConnection() {
    // The derived part is already destroyed here, so no signal raised by abort() may reach this
    // object's handlers.
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
}

bool LinkConnection::Connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// May be called again and again: an open connection and an attempt younger than kConnectTimeoutMs
// are left alone, and every other state starts afresh.
void LinkConnection::EnsureConnecting() {
    const int64_t now = CurrentClock().PerfCounter();
    switch (socket_->state()) {
        case QAbstractSocket::ConnectedState:
            return;
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
            if ((now - connectStarted_) * 1000 < kConnectTimeoutMs * CurrentClock().PerfFrequency()) return;
            break;
        default:
            break;
    }
    // Brings the socket back to the unconnected state, which connectToHost needs, and ends an
    // attempt that took too long.
    socket_->abort();
    ++attempts_;
    connectStarted_ = now;
    socket_->connectToHost(host_, port_);
}

void LinkConnection::Send(const QByteArray& bytes) {
    // Bytes for a closed connection are dropped, not queued.
    if (!Connected()) return;
    // A server that reads nothing is given up; the link connects again.
    if (!WriteToTcpPeer(*socket_, bytes)) socket_->abort();
}

qint64 LinkConnection::HeldBytes() const {
    return pending.bytes.size() + socket_->bytesAvailable();
}

void LinkConnection::Disconnect() {
    // Unlike abort(), this lets bytes already written go out before the connection closes.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->disconnectFromHost();
}

// ---------------------------------------------------------------- value link

namespace {

// Takes every whole packet off `buffer` and hands it to `take`; a part of a packet waits.
template <class Take>
void TakeTcpPackets(ReceiveBuffer& buffer, const Take& take) {
    const QByteArray& b = buffer.bytes;
    qsizetype at = 0;
    // With packets of 16 bytes, 40 bytes give two packets and leave 8 waiting. The bytes are
    // removed once, after the loop, so `take` must not touch the buffer.
    for (; at + kTcpPacketSize <= b.size(); at += kTcpPacketSize) take(DecodeTcpPacket(b.constData() + at));
    buffer.DropOldest(at);
}

}  // namespace

TZVServer::TZVServer(uint16_t port) : LinkListener(port) {}

namespace {
// A value that is no finite number (NaN, an infinity, one beyond a double) is not taken from a
// peer: the circuit would carry it into its holds and side files.
void TakeTcpValue(double& entry, Extended value) {
    // Tested after the conversion, so that 1e400, finite in ten bytes but infinite as a double, is
    // refused as well. The entry then keeps its last good value.
    if (std::isfinite(double(value))) entry = double(value);
}
}  // namespace

// All peers write to the same table, so the last value for a channel wins. A request stays set
// until a link clears it, and packets of other kinds are used up without effect.
void TZVServer::PeerData(Peer& peer) {
    peer.buffer.bytes += peer.socket->readAll();
    TakeTcpPackets(peer.buffer, [this](const TCPPacket& p) {
        if (p.kind == kTcpKindValue)
            TakeTcpValue(table[p.channel], p.value);
        else if (p.kind == kTcpKindRequest)
            requested_.set(p.channel);
    });
}

TZVClient::TZVClient(uint16_t port, const QString& host) : LinkConnection(port, host) {}

// Only values count here; a request from the server is passed over.
void TZVClient::Data() {
    pending.bytes += Socket().readAll();
    TakeTcpPackets(pending, [this](const TCPPacket& p) {
        if (p.kind == kTcpKindValue) TakeTcpValue(table[p.channel], p.value);
    });
}

// ---------------------------------------------------------------- raw links

TPureServer::TPureServer(uint16_t port) : LinkListener(port) {}

void TPureServer::SetFrameSettings(const FrameSettings& settings) {
    settings_ = settings;
    // The bytes were searched for the old separator, so they have to be searched again for the new
    // one.
    for (Peer& peer : Peers()) peer.buffer.scanned = 0;
}

bool TPureServer::TryFrame(Peer& peer) {
    QByteArray frame;
    if (!ReadFrame(*peer.socket, peer.buffer, settings_, frame)) return false;
    received_ = cp1252::decode(frame);
    // One frame per arming: further frames wait until Arm is called again, and received_ is not
    // overwritten before that.
    armed_ = false;
    return true;
}

void TPureServer::Arm() {
    armed_ = true;
    // Data may have come in while nobody asked, and no new signal would announce it, so the peers
    // are tried at once. The first in the list with a whole frame wins.
    ForEachPeer([this](Peer& peer) { return TryFrame(peer); });
}

void TPureServer::PeerData(Peer& peer) {
    // Unarmed, the bytes stay in the socket. Once its read buffer is full, the sender is held back
    // by TCP itself.
    if (armed_) TryFrame(peer);
}

TPureClient::TPureClient(uint16_t port, const QString& host) : LinkConnection(port, host) {}

void TPureClient::SetFrameSettings(const FrameSettings& settings) {
    settings_ = settings;
    // As in the server, bytes already searched have to be looked at again with the new settings.
    pending.scanned = 0;
}

void TPureClient::TryFrame() {
    QByteArray frame;
    if (!ReadFrame(Socket(), pending, settings_, frame)) return;
    received_ = cp1252::decode(frame);
    armed_ = false;
}

void TPureClient::Arm() {
    armed_ = true;
    // A whole frame may already be waiting, for which no further readyRead would come.
    TryFrame();
}

void TPureClient::Data() {
    if (armed_) TryFrame();
}

// ---------------------------------------------------------------- lists

template <class Entry>
Entry& LinkServerList<Entry>::ServerForPort(uint16_t port) {
    for (const auto& entry : entries_)
        if (entry->Port() == port) return *entry;
    // A port can be opened only once, so links with the same port share this entry. It does not
    // listen until SetActive is called, and the reference holds until Clear.
    entries_.push_back(std::make_unique<Entry>(port));
    return *entries_.back();
}

template <class Entry>
void LinkServerList<Entry>::SetActive(bool active) {
    active_ = active;
    // A port that fails to open does not keep the others from being tried.
    for (const auto& entry : entries_) entry->SetListening(active);
}

template <class Entry>
void LinkServerList<Entry>::Clear() {
    // Destroying the entries closes their sockets and sets the QPointers of the links to null.
    entries_.clear();
}

template <class Entry>
Entry& LinkClientList<Entry>::ClientFor(uint16_t port, const QString& host) {
    for (const auto& entry : entries_)
        if (entry->Port() == port && entry->Host() == host) return *entry;
    entries_.push_back(std::make_unique<Entry>(port, host));
    return *entries_.back();
}

template <class Entry>
void LinkClientList<Entry>::Clear() {
    entries_.clear();
}

// The template bodies stand in this source file, so each list used elsewhere has to be
// instantiated here or it would not link.
template class LinkServerList<TZVServer>;
template class LinkServerList<TPureServer>;
template class LinkClientList<TZVClient>;
template class LinkClientList<TPureClient>;

namespace {

struct TcpLinkLists {
    TClients tcpClients;
    TServers tcpServers;
    TPureClients pureClients;
    TPureServers pureServers;
};

TcpLinkLists& ProgramTcpLists() {
    // Built at the first use, so it does not depend on the order in which the program's other
    // globals are set up.
    static TcpLinkLists lists;
    return lists;
}

}  // namespace

TServers& TCPServers() {
    return ProgramTcpLists().tcpServers;
}

TClients& TCPClients() {
    return ProgramTcpLists().tcpClients;
}

TPureServers& PureServers() {
    return ProgramTcpLists().pureServers;
}

TPureClients& PureClients() {
    return ProgramTcpLists().pureClients;
}

void CreateTcpLists() {
    StopTcpLinks();
}

void StartTcpServers() {
    // Comes before the ports are opened, because opening them can report new problems.
    ForgetLinkProblems();
    TCPServers().SetActive(true);
    PureServers().SetActive(true);
}

void StopTcpLinks() {
    // After this no entry is left, so links have to fetch theirs again at the next start.
    PureServers().SetActive(false);
    PureServers().Clear();
    PureClients().Clear();
    TCPServers().SetActive(false);
    TCPServers().Clear();
    TCPClients().Clear();
}
