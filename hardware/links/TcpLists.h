#pragma once
// The network entries the TCP links share, and the four lists that hold them from a simulation's
// start to its stop: all value-link servers on one TCP port share one listener (TZVServer) and
// its channel table, all value-link clients to one host and port share one connection
// (TZVClient); the raw links do the same with TPureServer and TPureClient.
//
// Everything runs in the user-interface thread: sockets report through the event loop, nothing
// blocks, a connect runs in the background while the simulation steps. What a peer sends is
// bounded: bytes that wait for a frame are kept up to kMaxReceiveBytes (the oldest go first), and
// a peer that leaves more than kMaxUnsentBytes of ours unread is dropped.
//
// A listener accepts any peer on every interface of the machine: the links are an open
// protocol between programs on different computers, and their peers rely on that. So that no
// crowd of peers can take what the program needs for itself, a listener keeps at most
// kMaxTcpPeers of them and takes none while fewer than kReservedDescriptors descriptors are free
// (side files, settings and recorder files are written through them); a peer beyond that is
// closed at once, and the error output says so once per start of the listener.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Extended.h"

class QTcpServer;
class QTcpSocket;

inline constexpr qint64 kMaxReceiveBytes = 64 * 1024;
inline constexpr qint64 kMaxUnsentBytes = 256 * 1024;
inline constexpr int kMaxTcpPeers = 64;
inline constexpr int kReservedDescriptors = 64;

// How many more descriptors the process may open before it reaches its limit.
int FreeDescriptors();
// Whether a listener that holds `peers` takes one more: not when it holds `maxPeers` already
// (`tooMany` set) or fewer than kReservedDescriptors descriptors are free.
bool MayTakePeer(int peers, int maxPeers, bool& tooMany);
// A connect that has not succeeded after this long is given up and begun again.
inline constexpr int64_t kConnectTimeoutMs = 20000;

// ---------------------------------------------------------------- packets of the value link

inline constexpr int kTcpPacketSize = 16;
inline constexpr uint8_t kTcpKindValue = 0;
inline constexpr uint8_t kTcpKindRequest = 1;

struct TCPPacket {
    Extended value = 0.0L;
    uint8_t kind = 0;
    uint8_t channel = 0;
};

// Bytes 0..9 the value as an 80-bit extended, 10 the kind, 11 the channel, 12..15 zero.
QByteArray EncodeTcpPacket(const TCPPacket& packet);
// `bytes` holds at least kTcpPacketSize bytes; bytes 12..15 are not looked at.
TCPPacket DecodeTcpPacket(const char* bytes);

// ---------------------------------------------------------------- frames of the raw links

// How the raw links cut what they receive into frames.
struct FrameSettings {
    // 0: up to the separator (one byte when the separator is empty); 1: fixed length.
    uint8_t framing = 0;
    QByteArray separator;
    int fixedLength = 1;
};

// Bytes received from one peer and not yet taken as frames.
struct ReceiveBuffer {
    QByteArray bytes;
    // The first `scanned` bytes hold no complete separator: a search begins near their end.
    qsizetype scanned = 0;

    void Clear();
    // Drops the oldest `n` bytes.
    void DropOldest(qsizetype n);
};

// Takes the first complete frame off `buffer` into `frame`; false when none is complete. A
// separator frame leaves out the separator, and a carriage return before a separator that is a
// single line feed as well.
bool TakeFrame(ReceiveBuffer& buffer, const FrameSettings& settings, QByteArray& frame);
// Moves what `socket` has received into `buffer` until a frame is complete and takes it. While
// no frame ends in the newest kMaxReceiveBytes, older bytes are dropped.
bool ReadFrame(QTcpSocket& socket, ReceiveBuffer& buffer, const FrameSettings& settings, QByteArray& frame);

// ---------------------------------------------------------------- shared mechanics

// A listening socket on one TCP port, any address, and the peers it accepted in their order.
class LinkListener : public QObject {
public:
    explicit LinkListener(uint16_t port);
    ~LinkListener() override;

    uint16_t Port() const { return port_; }
    // true: listens (false when the port cannot be had); false: stops and drops every peer.
    bool SetListening(bool on);
    bool Listening() const;
    int PeerCount() const { return int(peers_.size()); }
    // Peers closed at once since the listener began listening: one too many, or too few
    // descriptors left.
    int RefusedCount() const { return refused_; }
    // The received bytes not taken yet, here and in the sockets.
    qint64 HeldBytes() const;
    // Writes `bytes` to every peer and hands them to the system at once.
    void SendToAll(const QByteArray& bytes);

protected:
    struct Peer {
        QTcpSocket* socket = nullptr;
        ReceiveBuffer buffer;
    };
    std::vector<Peer>& Peers() { return peers_; }
    // Visits the peers in their order until `visit` answers true (then answers true itself); a
    // peer whose connection ends meanwhile is passed over.
    bool ForEachPeer(const std::function<bool(Peer&)>& visit);
    // Bytes arrived from `peer`.
    virtual void PeerData(Peer& peer) = 0;

private:
    void Accept();
    void Drop(QTcpSocket* socket);
    Peer* Find(QTcpSocket* socket);

    // Closes a peer that is not taken and tells why, the first time of a start.
    void Refuse(QTcpSocket* socket, bool tooMany);

    uint16_t port_;
    std::unique_ptr<QTcpServer> server_;
    std::vector<Peer> peers_;
    int refused_ = 0;
};

// A connection to one host and port, begun in the background and begun again on request.
class LinkConnection : public QObject {
public:
    LinkConnection(uint16_t port, const QString& host);
    ~LinkConnection() override;

    uint16_t Port() const { return port_; }
    const QString& Host() const { return host_; }
    bool Connected() const;
    // Begins a connect unless the connection is up or one is under way for less than
    // kConnectTimeoutMs.
    void EnsureConnecting();
    // How many connects were begun.
    int ConnectAttempts() const { return attempts_; }
    // Writes `bytes` and hands them to the system at once; nothing while not connected.
    void Send(const QByteArray& bytes);
    void Disconnect();
    // The received bytes not taken yet, here and in the socket.
    qint64 HeldBytes() const;

protected:
    QTcpSocket& Socket() { return *socket_; }
    virtual void Data() = 0;
    // What came and is not taken yet; a new connection begins with it empty, since what was
    // left of the last one is no part of its stream.
    ReceiveBuffer pending;

private:
    uint16_t port_;
    QString host_;
    QTcpSocket* socket_;
    int attempts_ = 0;
    int64_t connectStarted_ = 0;
};

// ---------------------------------------------------------------- value link entries

inline constexpr int kTcpChannels = 256;

class TZVServer final : public LinkListener {
public:
    explicit TZVServer(uint16_t port);

    // The last value a peer sent on each channel.
    std::array<double, kTcpChannels> table{};
    // A peer asked for the channel's value; taking the request clears it.
    bool Requested(int channel) const { return requested_.test(size_t(channel)); }
    void ClearRequest(int channel) { requested_.reset(size_t(channel)); }

protected:
    void PeerData(Peer& peer) override;

private:
    std::bitset<kTcpChannels> requested_;
};

class TZVClient final : public LinkConnection {
public:
    TZVClient(uint16_t port, const QString& host);
    // The last value the server sent on each channel.
    std::array<double, kTcpChannels> table{};

protected:
    void Data() override;
};

// ---------------------------------------------------------------- raw link entries

// Reception is a hand-shake: the link arms the entry, the entry takes one frame into `Received`
// and disarms; while not armed, received bytes wait.
class TPureServer final : public LinkListener {
public:
    explicit TPureServer(uint16_t port);
    void SetFrameSettings(const FrameSettings& settings);
    // Arms the reception of one frame; every peer's waiting bytes are looked at in their order.
    void Arm();
    bool Armed() const { return armed_; }
    const QString& Received() const { return received_; }

protected:
    void PeerData(Peer& peer) override;

private:
    bool TryFrame(Peer& peer);

    FrameSettings settings_;
    QString received_;
    bool armed_ = false;
};

class TPureClient final : public LinkConnection {
public:
    TPureClient(uint16_t port, const QString& host);
    void SetFrameSettings(const FrameSettings& settings);
    const FrameSettings& Settings() const { return settings_; }
    void Arm();
    bool Armed() const { return armed_; }
    const QString& Received() const { return received_; }

protected:
    void Data() override;

private:
    void TryFrame();

    FrameSettings settings_;
    QString received_;
    bool armed_ = false;
};

// ---------------------------------------------------------------- the four lists

template <class Entry>
class LinkServerList {
public:
    // The entry listening on `port`, made (not listening) when there is none.
    Entry& ServerForPort(uint16_t port);
    // Every entry listens (true) or stops and drops its peers (false).
    void SetActive(bool active);
    bool Active() const { return active_; }
    void Clear();
    int Count() const { return int(entries_.size()); }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
    bool active_ = false;
};

template <class Entry>
class LinkClientList {
public:
    // The entry for `port` and exactly the text `host`, made when there is none.
    Entry& ClientFor(uint16_t port, const QString& host);
    void Clear();
    int Count() const { return int(entries_.size()); }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

using TServers = LinkServerList<TZVServer>;
using TClients = LinkClientList<TZVClient>;
using TPureServers = LinkServerList<TPureServer>;
using TPureClients = LinkClientList<TPureClient>;

TServers& TCPServers();
TClients& TCPClients();
TPureServers& PureServers();
TPureClients& PureClients();

// The main window's calls: the lists exist and are empty at start-up; after every component has
// started the servers listen; after every component has stopped the raw servers stop and both
// raw lists are emptied, then the same for the value link.
void CreateTcpLists();
void StartTcpServers();
void StopTcpLinks();
