/*
 * Asks the configured host for a folder listing over HTTPS, picks out the update file's date and
 * size, and compares that date with the executable's file date. ProgramUpdateLink is the entry: it
 * reads the settings, builds a TIUpdater on its own transport and runs it modally. A search goes
 * from UpdateFolderUrl through UpdateTransport::Fetch and ParseUpdateListing to DecideUpdate,
 * whose result sets the status. Error boxes, the browser and modal display go through UpdateHooks,
 * which the link keeps as given and each dialog completes with itself as parent.
 */
#include "app/UpdateCheck.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/widgets/PlainText.h"
#include "platform/CloseBySignal.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

// ---------------------------------------------------------------- listing and decision

namespace {

// A whole field of decimal digits; anything else (blanks, letters, signs) is no number.
std::optional<int64_t> Digits(const QString& field) {
    // Eighteen digits stay below the limit of int64_t, so the loop needs no overflow check. An
    // empty field would otherwise come out as 0.
    if (field.isEmpty() || field.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

// A line beginning "03-15-26" gives 2026-03-15. The separators, and whatever stands between the
// year and column 25, are not looked at. An empty file name is refused first, since indexOf would
// find it in any line.
std::optional<UpdateListingEntry> ParseUpdateListing(const QString& listing, const QString& fileName) {
    const QString name = fileName.toLower();
    if (name.isEmpty()) return std::nullopt;
    const QStringList lines = listing.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        const qsizetype at = line.toLower().indexOf(name);
        if (at < 0) continue;
        // The first line that names the file decides; a damaged one means "not found".
        const auto month = Digits(line.mid(0, 2));
        const auto day = Digits(line.mid(3, 2));
        const auto year = Digits(line.mid(6, 2));
        // With the name at index 40, the 16 characters from 24 to 39 are the size field; its
        // padding is trimmed because Digits takes no blanks. A name at index 24 or before leaves
        // no room for a size and counts as damaged.
        const auto size = at > 24 ? Digits(line.mid(24, at - 24).trimmed()) : std::nullopt;
        if (!month || !day || !year || !size) return std::nullopt;
        const QDate date(2000 + static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
        if (!date.isValid()) return std::nullopt;
        return UpdateListingEntry{date, *size};
    }
    return std::nullopt;
}

// 2560 bytes are 2.5 and show as "2 kB", 3584 bytes are 3.5 and show as "4 kB"; up to 512 bytes
// show as "0 kB".
QString UpdateSizeLabel(int64_t size) {
    return QString::number(RoundToInt64(Extended(size) / 1024)) + QStringLiteral(" kB");
}

// An invalid programDate, as from an executable path that does not exist, sorts before every real
// date, so a found entry is then Recommended.
UpdateState DecideUpdate(const std::optional<UpdateListingEntry>& entry, QDate programDate) {
    if (!entry) return UpdateState::NotFound;
    return entry->Date > programDate ? UpdateState::Recommended : UpdateState::Current;
}

TColor UpdateStatusColour(UpdateState state) {
    return state == UpdateState::Recommended ? TColor(8421631) : TColor(11796403);
}

QString UpdateStatusText(UpdateState state) {
    switch (state) {
        case UpdateState::Recommended:
            return tr3("Aktualisierung empfohlen!", "Update recommended!", "Mise à jour recommandé!");
        case UpdateState::Current:
            return tr3("+++ aktuell +++", "+++ up-to-date +++", "+++ à jour +++");
        case UpdateState::NotFound:
            break;
    }
    return {};
}

// ---------------------------------------------------------------- server and transport

UpdateServer ReadUpdateServer(const IniFile& settings) {
    // Trimming matters for the host, as UpdateFolderUrl refuses one with a blank in it. A missing
    // key reads as empty, which Lookup later treats like an unreachable server.
    const QString options = QStringLiteral("OPTIONS");
    return {settings.ReadString(options, QStringLiteral("UpdateHost"), QString()).trimmed(),
            settings.ReadString(options, QStringLiteral("UpdateAccount"), QString()).trimmed()};
}

QUrl UpdateFolderUrl(const UpdateServer& server) {
    if (server.Host.isEmpty()) return {};
    // Only a host name and a port: a path, user or query in the setting would change where
    // the request goes.
    for (const QChar c : server.Host)
        if (c == u'/' || c == u'\\' || c == u'@' || c == u'?' || c == u'#' || c.isSpace()) return {};
    // StrictMode makes a malformed host or port invalid instead of repairing it, so a typing
    // mistake ends in the empty URL that callers test for.
    QUrl url(QStringLiteral("https://") + server.Host + QStringLiteral("/UPDATE/"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    if (!server.Account.isEmpty()) url.setUserName(server.Account);
    if (!url.isValid()) return {};
    return url;
}

namespace {

// Counts time without transferred bytes, so a slow listing that keeps arriving is not cut off.
constexpr int kTimeoutMs = 15000;

class HttpsTransport : public UpdateTransport {
public:
    Reply Fetch(const QUrl& url) override {
        Reply result;
        if (url.scheme() != QLatin1String("https")) return result;
        QNetworkRequest request(url);
        // A redirect from HTTPS to plain HTTP ends in an error below the content errors, so
        // Connected stays false.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        std::unique_ptr<QNetworkReply> reply(manager_.get(request));
        // If the reply finished before the loop ran, its signal would be lost and the loop would
        // not end, hence the isFinished test below. Leaving out user input keeps a click from
        // closing the dialog or starting a second search while this call is on the stack.
        QEventLoop wait;
        QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
        // A close by signal does not wait for the server: the transfer is given up at once.
        if (!reply->isFinished() && !ExecUnlessClosing(wait, QEventLoop::ExcludeUserInputEvents)) {
            reply->abort();
            return result;
        }
        const QNetworkReply::NetworkError error = reply->error();
        // Errors below the content errors (name, connection, TLS, time-out, proxy) mean the
        // server was not reached; a refused request leaves an empty listing.
        result.Connected = error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied;
        // The server's error page is not taken as the body, as it would be searched like a
        // listing.
        if (error == QNetworkReply::NoError) result.Body = reply->readAll();
        return result;
    }

private:
    QNetworkAccessManager manager_;
};

}  // namespace

std::unique_ptr<UpdateTransport> CreateHttpsUpdateTransport() {
    return std::make_unique<HttpsTransport>();
}

// Fills just the missing entries, so a caller can replace one hook and keep the rest. The error
// box holds `parent` as a plain pointer, so that widget must live as long as the hooks are used.
UpdateHooks CompleteHooks(UpdateHooks hooks, QWidget* parent) {
    if (!hooks.ShowError)
        hooks.ShowError = [parent](const QString& caption, const QString& text) {
            ShowMessageBox(parent, QMessageBox::Critical, caption, text);
        };
    if (!hooks.OpenUrl) hooks.OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!hooks.RunModal) hooks.RunModal = [](QDialog& dialog) { dialog.exec(); };
    return hooks;
}

// ---------------------------------------------------------------- TIUpdater

namespace {

QString ShortDate(QDate date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QLabel* PanelLabel(QWidget* panel, const char* name, const QString& text) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so without this Return could press one, such as
    // the search.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Sends no request; that waits for a click or for ProgramUpdateLink. `transport` is kept by
// reference and must outlive the dialog.
TIUpdater::TIUpdater(UpdateTransport& transport, UpdateServer server, QDate programDate, UpdateHooks hooks,
                     QWidget* parent)
    : QDialog(parent),
      transport_(transport),
      server_(std::move(server)),
      programDate_(programDate),
      hooks_(CompleteHooks(std::move(hooks), this)) {
    setObjectName(QStringLiteral("TIUpdater"));
    setWindowTitle(tr3("Internet Update", "Internet Update", "Mise à jour Internet"));

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setAutoFillBackground(true);
    QPalette black = Panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel->setPalette(black);
    SetPanelColour(RgbColor(255, 255, 255));

    Label2 = PanelLabel(Panel, "Label2",
                        tr3("Aktuelle Programmversion vom:", "Current version from:", "Version courante du:"));
    Label3 = PanelLabel(Panel, "Label3",
                        tr3("Verfügbares Update vom:", "Available update from:", "Version disponible:"));
    Label1 = PanelLabel(Panel, "Label1", tr3("Dateigrösse:", "Filesize:", "Taille du fichier:"));
    L_PrgDatum = PanelLabel(Panel, "L_PrgDatum", QStringLiteral("???"));
    L_UpdateDatum = PanelLabel(Panel, "L_UpdateDatum", QStringLiteral("???"));
    L_UpdateSize = PanelLabel(Panel, "L_UpdateSize", QStringLiteral("???"));
    L_Status = PanelLabel(Panel, "L_Status", QString());
    L_Status->setAlignment(Qt::AlignCenter);
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    auto* grid = new QGridLayout(Panel);
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(L_PrgDatum, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(L_UpdateDatum, 1, 1);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(L_UpdateSize, 2, 1);
    grid->addWidget(L_Status, 3, 0, 1, 2);

    B_SucheUpdates = Button(this, "B_SucheUpdates",
                            tr3("&Suche nach verfügbarem Update...", "&Search for update...",
                                "&Recherche d´une mise à jour..."));
    B_Download = Button(this, "B_Download",
                        tr3("&Update starten...", "Start &update...", "&Début de la mise à jour..."));
    B_DownloadAbbruch = Button(this, "B_DownloadAbbruch", tr3("&Abbrechen", "C&ancel", "&Annuler"));
    B_Beenden = Button(this, "B_Beenden", tr3("&Beenden", "&Close", "&Fermer"));
    cb_Auto = new QCheckBox(
        tr3("Au&tomatisch benachrichtigen", "Au&tomatic notification", "&Information automatique"), this);
    cb_Auto->setObjectName(QStringLiteral("cb_Auto"));
    B_Download->setEnabled(false);
    // Nothing is transferred, so there is never anything to cancel.
    B_DownloadAbbruch->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(B_SucheUpdates);
    buttons->addWidget(B_Download);
    buttons->addWidget(B_DownloadAbbruch);
    buttons->addWidget(B_Beenden);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel);
    layout->addLayout(buttons);
    layout->addWidget(cb_Auto);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(B_SucheUpdates, &QPushButton::clicked, this, &TIUpdater::B_SucheUpdatesClick);
    connect(B_Download, &QPushButton::clicked, this, &TIUpdater::B_DownloadClick);
    connect(B_Beenden, &QPushButton::clicked, this, &QDialog::accept);

    if (programDate_.isValid()) L_PrgDatum->setText(ShortDate(programDate_));
}

// The labels are children of the panel and inherit its palette, so one change recolours them all.
void TIUpdater::SetPanelColour(TColor colour) {
    QPalette palette = Panel->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    Panel->setPalette(palette);
}

// An empty result has three causes: no contact, a check cut short, or a listing without a usable
// line for the file. Of these, no contact is the one that shows a message.
std::optional<UpdateListingEntry> TIUpdater::Lookup() {
    const QUrl url = UpdateFolderUrl(server_);
    // An unusable host sends nothing: the default Reply has Connected false, so the user sees the
    // same message as for a server that does not answer.
    const UpdateTransport::Reply reply = url.isEmpty() ? UpdateTransport::Reply{} : transport_.Fetch(url);
    if (!reply.Connected) {
        // A check cut short by a close by signal has nothing to tell, and nobody to tell it to.
        if (ClosingBySignal()) return std::nullopt;
        hooks_.ShowError(QStringLiteral("Update"),
                         tr3("Es kann keine Verbindung zum Server aufgebaut werden.",
                             "Can´t connect to the server.", "Can´t connect to the server."));
        return std::nullopt;
    }
    return ParseUpdateListing(QString::fromLatin1(reply.Body), QString::fromLatin1(kUpdateFileName));
}

void TIUpdater::B_SucheUpdatesClick() {
    // Lookup can run an event loop, so both buttons stay off until its result is in.
    B_SucheUpdates->setEnabled(false);
    B_Download->setEnabled(false);
    const std::optional<UpdateListingEntry> entry = Lookup();
    L_UpdateDatum->setText(entry ? ShortDate(entry->Date) : QStringLiteral("???"));
    L_UpdateSize->setText(entry ? UpdateSizeLabel(entry->Size) : QStringLiteral("???"));
    B_Download->setEnabled(entry.has_value());
    B_SucheUpdates->setEnabled(true);
    const UpdateState state = DecideUpdate(entry, programDate_);
    if (state == UpdateState::NotFound) return;
    SetPanelColour(UpdateStatusColour(state));
    L_Status->setText(UpdateStatusText(state));
}

void TIUpdater::B_DownloadClick() {
    // The page comes from the settings alone, never from what the server listed.
    QUrl page = UpdateFolderUrl(server_);
    if (page.isEmpty()) return;
    // The account goes with the listing request alone; it is taken out so that it does not reach
    // the browser.
    page.setUserInfo(QString());
    hooks_.OpenUrl(page);
}

// Sends a request of its own and leaves the labels alone; a failed contact still shows the message
// through Lookup.
bool TIUpdater::NewerUpdateExists() {
    return DecideUpdate(Lookup(), programDate_) == UpdateState::Recommended;
}

// ---------------------------------------------------------------- about box

TWebLabel::TWebLabel(QWidget* parent) : QLabel(parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ToQColor(RgbColor(0, 0, 128)));
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
}

void TWebLabel::enterEvent(QEnterEvent* event) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QLabel::enterEvent(event);
}

void TWebLabel::leaveEvent(QEvent* event) {
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    QLabel::leaveEvent(event);
}

// Acts on release inside the label: the widget keeps the mouse after a press, so dragging off
// before letting go cancels the click.
void TWebLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

namespace {

constexpr int kInfoClientWidth = 288;

const char* const kMakerAddress =
    "Zenvarit Software 2026\n"
    "Am Messpunkt 4\n"
    "00400 Zenvarit\n"
    "Tel. +49 (0)400 4040-0\n"
    "Fax +49 (0)400 4040-40\n"
    "E-Mail: info@zenvarit.example";

// A width of 89 gives (288 - 89) / 2 = 99, the half pixel dropped. A widget wider than 288 gets a
// negative left edge and is cut on both sides.
int CentredLeft(int width) {
    return (kInfoClientWidth - width) / 2;
}

}  // namespace

// Places the widgets by hand from top to bottom, each measured from the one above, so the blocks
// must keep their order.
TInfoDlg::TInfoDlg(const QString& picture, UpdateHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(CompleteHooks(std::move(hooks), this)) {
    setObjectName(QStringLiteral("TInfoDlg"));
    setWindowTitle(QStringLiteral("Info"));

    P_Image = new QFrame(this);
    P_Image->setObjectName(QStringLiteral("P_Image"));
    P_Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_Image->setLineWidth(3);
    P_Image->setGeometry(10, 10, 270, 150);
    Titel = new QLabel(P_Image);
    Titel->setObjectName(QStringLiteral("Titel"));
    const QPixmap pixmap(picture);
    Titel->setPixmap(pixmap);
    Titel->setGeometry(3, 3, pixmap.width(), pixmap.height());

    L_Adresse = new QLabel(QString::fromUtf8(kMakerAddress), this);
    L_Adresse->setObjectName(QStringLiteral("L_Adresse"));
    L_Adresse->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    L_Adresse->adjustSize();
    // QRect::bottom() is the last row inside, hence the + 1: the frame at y 10 with height 150 has
    // bottom 159, so the address starts at 159 + 1 + 14 = 174. adjustSize comes first because
    // centring needs the final width.
    L_Adresse->move(CentredLeft(L_Adresse->width()), P_Image->geometry().bottom() + 1 + 14);

    WebLabel = new TWebLabel(this);
    WebLabel->setObjectName(QStringLiteral("WebLabel"));
    WebLabel->setText(QUrl(QString::fromLatin1(kMakerWebAddress)).host());
    WebLabel->adjustSize();
    WebLabel->move(CentredLeft(WebLabel->width()), L_Adresse->geometry().bottom() + 1 + 10);
    connect(WebLabel, &TWebLabel::Clicked, this,
            [this] { hooks_.OpenUrl(QUrl(QString::fromLatin1(kMakerWebAddress))); });

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(CentredLeft(89), WebLabel->y() + 34, 89, 26);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(kInfoClientWidth, OKBtn->y() + 65);
}

// ---------------------------------------------------------------- the program's link

ProgramUpdateLink::ProgramUpdateLink(std::unique_ptr<UpdateTransport> transport, UpdateHooks hooks)
    : transport_(transport ? std::move(transport) : CreateHttpsUpdateTransport()), hooks_(std::move(hooks)) {}

// The program's date is the file's modification date, so a copy that gets a new time stamp counts
// as newer. Without settings the server is empty and a search ends in the connection message.
std::unique_ptr<TIUpdater> ProgramUpdateLink::CreateDialog(const UpdateCheckContext& context) {
    const UpdateServer server = context.Settings ? ReadUpdateServer(*context.Settings) : UpdateServer{};
    const QDate programDate = QFileInfo(context.ExecutablePath).lastModified().date();
    auto dialog = std::make_unique<TIUpdater>(*transport_, server, programDate, hooks_, context.Parent);
    dialog->cb_Auto->setChecked(context.UpdateInfo && *context.UpdateInfo);
    return dialog;
}

// Opens without a request; the user starts the search. The check box is written back however the
// dialog was closed, as no result of RunModal is looked at.
void ProgramUpdateLink::CheckFromMenu(const UpdateCheckContext& context) {
    if (RuntimeMode) return;
    const auto dialog = CreateDialog(context);
    CompleteHooks(hooks_, context.Parent).RunModal(*dialog);
    if (context.UpdateInfo) *context.UpdateInfo = dialog->cb_Auto->isChecked();
}

// Does not ask UpdateInfo whether to check; that value just sets the box. Without a newer file it
// returns before the dialog is shown and leaves UpdateInfo as it was.
void ProgramUpdateLink::CheckAtStart(const UpdateCheckContext& context) {
    if (RuntimeMode) return;
    const auto dialog = CreateDialog(context);
    if (!dialog->NewerUpdateExists()) return;
    // NewerUpdateExists keeps no entry, so the labels are filled by a second request.
    dialog->B_SucheUpdatesClick();
    CompleteHooks(hooks_, context.Parent).RunModal(*dialog);
    if (context.UpdateInfo) *context.UpdateInfo = dialog->cb_Auto->isChecked();
}

void ProgramUpdateLink::ShowAboutBox(QWidget* parent, const QString& picture) {
    if (RuntimeMode) return;
    TInfoDlg dialog(picture, hooks_, parent);
    // The dialog got hooks_ uncompleted and filled in its own; this completed copy serves RunModal
    // alone, which must not return before the dialog closes.
    CompleteHooks(hooks_, parent).RunModal(dialog);
}

// Does not depend on RuntimeMode, in which the calls above return without doing anything.
bool ProgramUpdateLink::Provides(LinkedTool tool) const {
    return tool == LinkedTool::UpdateCheck || tool == LinkedTool::AboutBox;
}
