#pragma once
// Texts exchanged between running copies of this program by service, topic and item: a server
// conversation offers named items under a service (the program's file name without extension)
// and a topic; a client conversation links to a service and topic, asks to be told an item's
// text and its changes (advise), and pokes texts into items.
//
// A (service, topic) pair is a local socket of this user, in a folder of the user's own, and
// only peers of the same user are served or reached. Lines
// of UTF-8, ended by a line feed; tabs, line ends and backslashes in names and texts escaped:
//   client to server:  "ADVISE <item>"        "POKE <item>\t<text>"
//   server to client:  "DATA <item>\t<text>"  at the advise and at every change of the item
// Names ignore letter case. A line longer than kMaxDdeLine is dropped whole, an unknown one
// ignored; a peer that leaves more than kMaxDdeBacklog of ours unread is dropped. The closed
// socket is the closed conversation. A server keeps at most kMaxDdePeers partners and takes
// none while fewer than kReservedDescriptors descriptors are free (as the TCP listeners do);
// a partner beyond that is closed at once, and the user is told once. Everything runs in the
// user-interface thread.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

inline constexpr qsizetype kMaxDdeLine = 1 << 20;
inline constexpr qint64 kMaxDdeBacklog = 4 << 20;
inline constexpr int kMaxDdePeers = 64;
// Service, topic and item names are at most this long.
inline constexpr int kMaxDdeName = 255;

// The service name of this program: its file name without extension.
QString DdeServiceName();
// The socket of a service and topic; empty while the folder of the sockets is not the user's
// own (DDE stays off, and the error output says why once).
QString DdeSocketPath(const QString& service, const QString& topic);
// Why `folder` cannot hold the sockets of the user `uid`: it is missing, a link, no folder,
// another user's, or others may write in it; empty when it can.
QString DdeSocketFolderCheck(const QString& folder, int uid);
// Where the sockets are made; empty: the user's runtime folder ($XDG_RUNTIME_DIR), else the
// folder "zv-dde-" and the user's id in the temporary folder, made for the user alone. Tests
// give each run a folder of its own.
void SetDdeSocketFolder(const QString& folder);
// The user a peer must run as; this process's user unless a test says otherwise.
void SetDdeUserForTests(int uid);

// One line of the protocol, and its parts.
QByteArray DdeLine(const char* verb, const QString& item);
QByteArray DdeLine(const char* verb, const QString& item, const QString& text);
struct DdeLineParts {
    QByteArray verb;
    QString item;
    QString text;
    bool hasText = false;
};
// False for a line that is no verb and item of the protocol's form.
bool ParseDdeLine(const QByteArray& line, DdeLineParts& parts);

// Whole lines out of a stream of bytes, each at most kMaxDdeLine long.
class DdeLineReader {
public:
    // Adds `bytes` and hands every line now complete to `take`, without its line end.
    void Take(const QByteArray& bytes, const std::function<void(const QByteArray&)>& take);
    qsizetype Pending() const { return pending_.size(); }

private:
    QByteArray pending_;
    // The rest of an over-long line is being dropped.
    bool skipping_ = false;
};

class TDdeServerConv;

// An item of the program's server conversation with its text.
class TDdeServerItem {
public:
    TDdeServerItem(const QString& name, const QString& text);
    ~TDdeServerItem();
    TDdeServerItem(const TDdeServerItem&) = delete;
    TDdeServerItem& operator=(const TDdeServerItem&) = delete;

    const QString& Name() const { return name_; }
    const QString& Text() const { return text_; }
    // Tells every partner advised on the item.
    void SetText(const QString& text);
    // Offered by `conv` from now on; null takes it back.
    void Attach(TDdeServerConv* conv);

private:
    friend class TDdeServerConv;
    QString name_;
    QString text_;
    QPointer<TDdeServerConv> conv_;
};

// The program's server conversation of one topic. It listens once an item is attached and no
// other copy of the program (of this user) serves the same name; while it has items it looks
// every few seconds whether it still listens: it takes the name over once another copy let it
// go, and listens again when its listener closed (the system refused it a descriptor). Of
// several items of one name the one attached last is offered.
class TDdeServerConv : public QObject {
public:
    explicit TDdeServerConv(const QString& topic, QObject* parent = nullptr);
    ~TDdeServerConv() override;

    const QString& Topic() const { return topic_; }
    bool Listening() const;
    int PeerCount() const { return int(peers_.size()); }
    // The item offered under `name`; null when there is none.
    TDdeServerItem* Item(const QString& name) const;

private:
    friend class TDdeServerItem;
    struct Peer;
    void Attach(TDdeServerItem& item);
    void Detach(TDdeServerItem& item);
    void Changed(const TDdeServerItem& item);
    void EnsureListening();
    // While there are items, EnsureListening every few seconds.
    void Watch();
    void Accept();
    // Closes a partner that is not taken and tells the user why, once.
    void Refuse(QLocalSocket* socket, bool tooMany);
    void Read(Peer& peer);
    void Drop(QLocalSocket* socket);
    void Write(Peer& peer, const QByteArray& line);

    QString topic_;
    std::unique_ptr<QLocalServer> server_;
    std::unique_ptr<QTimer> watch_;
    QHash<QString, std::vector<TDdeServerItem*>> items_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

// The program's one server conversation (topic "DDE"), made at its first use.
TDdeServerConv& DdeServerConversation();

class TDdeClientConv;

// An item of a client conversation: what the partner last told of it.
class TDdeClientItem {
public:
    TDdeClientItem() = default;
    ~TDdeClientItem();
    TDdeClientItem(const TDdeClientItem&) = delete;
    TDdeClientItem& operator=(const TDdeClientItem&) = delete;

    // Joins `conv` (null leaves the one it has).
    void SetDdeConv(TDdeClientConv* conv);
    TDdeClientConv* DdeConv() const { return conv_; }
    // Names the item and asks the partner for it unless it was asked for on this link already;
    // empty asks for nothing.
    void SetDdeItem(const QString& item);
    const QString& DdeItem() const { return item_; }
    const QString& Text() const { return text_; }
    // The partner has told the item's text since it was asked for.
    bool HasText() const { return hasText_; }
    // The conversation closed.
    std::function<void()> OnConversationClosed;

private:
    friend class TDdeClientConv;
    QPointer<TDdeClientConv> conv_;
    QString item_;
    QString text_;
    bool hasText_ = false;
    // Asked for on the conversation's present link.
    bool advised_ = false;
};

class TDdeClientConv : public QObject {
public:
    explicit TDdeClientConv(QObject* parent = nullptr);
    ~TDdeClientConv() override;

    // Links to `service` and `topic`; true when the partner is there. Linked to those already,
    // it stays as it is. A new link asks again for every item of the conversation.
    bool SetLink(const QString& service, const QString& topic);
    void CloseLink();
    bool Linked() const;
    // The partner takes `text` into `item`; false when there is no link.
    bool PokeData(const QString& item, const QString& text);

    const QString& Service() const { return service_; }
    const QString& Topic() const { return topic_; }

private:
    friend class TDdeClientItem;
    void Advise(TDdeClientItem& item);
    void Read();
    void Closed();
    void Send(const QByteArray& line);

    QString service_, topic_;
    std::unique_ptr<QLocalSocket> socket_;
    DdeLineReader reader_;
    std::vector<TDdeClientItem*> items_;
    bool closing_ = false;
};

// The client conversations the DDE clients of a running simulation share.
std::vector<std::unique_ptr<TDdeClientConv>>& DdeClientConversations();
// The first one whose last link was to `service` and `topic`, or a new one appended.
TDdeClientConv& SharedDdeConversation(const QString& service, const QString& topic);
void FreeDdeClientConversations();
// Set while links are being opened: a conversation closed meanwhile marks no client.
extern bool DdeLinking;

// Shut-down: the client conversations and the server conversation go.
void FreeDdeLinks();
