#pragma once
// The check for a newer program version and the about box.
//
// The check reads the update folder's detailed listing from the update host over HTTPS and
// compares the update file's date with the date of the running executable. The host and the
// account are settings ("Settings\VELQAR.INI", both empty until the user sets them); no
// password exists. Nothing is ever downloaded into the program folder or started: the
// update button only opens the host's download page in the desktop's browser.
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/Colors.h"
#include "core/sheet/AppLinks.h"

class IniFile;
class QCheckBox;
class QFrame;
class QPushButton;

// ---------------------------------------------------------------- listing and decision

// The update file named in the server's listing.
struct UpdateListingEntry {
    QDate Date;
    int64_t Size = 0;
};

// The first line of `listing` whose text contains `fileName` (letter case ignored), read by
// fixed columns: month in columns 1-2, day 4-5, year 7-8 (in the 2000s), the size in bytes
// from column 25 up to the file name. A line that names the file but whose date or size
// columns are not numbers (or no real date) gives nothing, as no line at all does.
std::optional<UpdateListingEntry> ParseUpdateListing(const QString& listing, const QString& fileName);

// round(size / 1024) + " kB", halves to the even neighbour.
QString UpdateSizeLabel(int64_t size);

enum class UpdateState { NotFound, Current, Recommended };

// Only a later date than the program's recommends the update; the same day is current.
UpdateState DecideUpdate(const std::optional<UpdateListingEntry>& entry, QDate programDate);

// The status line's colour and text of a found update (NotFound keeps them).
TColor UpdateStatusColour(UpdateState state);
QString UpdateStatusText(UpdateState state);

// ---------------------------------------------------------------- server and transport

// The update host and account from [OPTIONS] "UpdateHost" and "UpdateAccount".
struct UpdateServer {
    QString Host;
    QString Account;
};
UpdateServer ReadUpdateServer(const IniFile& settings);

// "https://" + host + "/UPDATE/", with the account as user name; empty for an empty host or
// one that is not a plain host name (with an optional port). It is both the folder whose
// listing is read and the download page that is opened.
QUrl UpdateFolderUrl(const UpdateServer& server);

// The update file looked for in the listing.
inline constexpr char kUpdateFileName[] = "Zenvarit40-Update.tar.gz";

// One request for the update folder's listing.
class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    struct Reply {
        // False: the server could not be reached (name, connection, certificate, time-out).
        bool Connected = false;
        // The listing; empty when the server refused the request.
        QByteArray Body;
    };
    virtual Reply Fetch(const QUrl& url) = 0;
};

// HTTPS through the network access manager: certificates are checked, a request that has
// not finished after 15 s is given up as unreachable, redirects stay on HTTPS.
std::unique_ptr<UpdateTransport> CreateHttpsUpdateTransport();

// What the dialogs do outside themselves; tests give their own.
struct UpdateHooks {
    // The connection message (caption, text), shown with an error icon.
    std::function<void(const QString&, const QString&)> ShowError;
    // Opens a web page in the desktop's browser.
    std::function<void(const QUrl&)> OpenUrl;
    // Shows a dialog modally.
    std::function<void(QDialog&)> RunModal;
};
// The hooks with every empty entry filled with the desktop's behaviour.
UpdateHooks CompleteHooks(UpdateHooks hooks, QWidget* parent);

// ---------------------------------------------------------------- dialogs

// "Internet Update": program date, update date and size, status, and the search.
class TIUpdater : public QDialog {
    Q_OBJECT
public:
    TIUpdater(UpdateTransport& transport, UpdateServer server, QDate programDate, UpdateHooks hooks,
              QWidget* parent = nullptr);

    // Reads the listing; a server that cannot be reached shows the connection message once.
    std::optional<UpdateListingEntry> Lookup();
    // The search button: labels, status and the update button from one lookup.
    void B_SucheUpdatesClick();
    // The update button: opens the host's download page; nothing is fetched.
    void B_DownloadClick();
    // The start-up question: the file was found and is dated later than the program.
    bool NewerUpdateExists();

    QFrame* Panel;
    QLabel *Label1, *Label2, *Label3;
    QLabel *L_PrgDatum, *L_UpdateDatum, *L_UpdateSize, *L_Status;
    QPushButton *B_SucheUpdates, *B_Download, *B_DownloadAbbruch, *B_Beenden;
    QCheckBox* cb_Auto;

private:
    void SetPanelColour(TColor colour);

    UpdateTransport& transport_;
    UpdateServer server_;
    QDate programDate_;
    UpdateHooks hooks_;
};

// The link label of the about box: navy, underlined while the mouse is over it.
class TWebLabel : public QLabel {
    Q_OBJECT
public:
    explicit TWebLabel(QWidget* parent = nullptr);
signals:
    void Clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Info": the title picture, the maker's address and web link, and OK.
class TInfoDlg : public QDialog {
    Q_OBJECT
public:
    TInfoDlg(const QString& picture, UpdateHooks hooks, QWidget* parent = nullptr);

    QFrame* P_Image;
    QLabel* Titel;
    QLabel* L_Adresse;
    TWebLabel* WebLabel;
    QPushButton* OKBtn;

private:
    UpdateHooks hooks_;
};

// The maker's web page the about box links to.
inline constexpr char kMakerWebAddress[] = "https://www.zenvarit.example/";

// ---------------------------------------------------------------- the program's link

class ProgramUpdateLink : public UpdateCheckLink {
public:
    // A null transport: HTTPS.
    explicit ProgramUpdateLink(std::unique_ptr<UpdateTransport> transport = nullptr, UpdateHooks hooks = {});

    void CheckAtStart(const UpdateCheckContext& context) override;
    void CheckFromMenu(const UpdateCheckContext& context) override;
    void ShowAboutBox(QWidget* parent, const QString& picture) override;
    bool Provides(LinkedTool tool) const override;

private:
    std::unique_ptr<TIUpdater> CreateDialog(const UpdateCheckContext& context);

    std::unique_ptr<UpdateTransport> transport_;
    UpdateHooks hooks_;
};
