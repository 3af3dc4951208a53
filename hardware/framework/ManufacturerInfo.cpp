/*
 * Builds a dialog with three editable link rows and runs it for one interface. The two-argument
 * showManufacturerInfo supplies a modal, maximized exec and hands over to the other overload,
 * which fills the edits from the ini section, lets the callback run the dialog and then stores the
 * edits according to the result. The dialog itself never touches the ini file; its edits carry the
 * texts both ways.
 */
#include "hardware/framework/ManufacturerInfo.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "hardware/framework/IoPorts.h"
#include "platform/IniFile.h"

THerstellerDlg::THerstellerDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("HerstellerInfo"));
    auto* layout = new QVBoxLayout(this);
    GroupBox = new QGroupBox(
        tr3("Internet aufrufen...", "Retrieve information from...", "Recherchez l´information de..."), this);
    auto* grid = new QGridLayout(GroupBox);
    // The addresses of the members let one loop create the widgets and fill the fields: i = 0 sets
    // LinkEdit1 and ConnectBtn, captioned "Link 1".
    QLineEdit** edits[] = {&LinkEdit1, &LinkEdit2, &LinkEdit3};
    QPushButton** buttons[] = {&ConnectBtn, &Button2, &Button3};
    for (int i = 0; i < 3; ++i) {
        QLineEdit* edit = *edits[i] = new QLineEdit(GroupBox);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("background: palette(tooltip-base)"));
        QPushButton* button = *buttons[i] = new QPushButton(QStringLiteral("Link %1").arg(i + 1), GroupBox);
        grid->addWidget(button, i, 0);
        grid->addWidget(edit, i, 1);
        // The edit pointer is captured, not its text, so a click opens what the field holds at
        // that moment, saved or not.
        connect(button, &QPushButton::clicked, this, [this, edit] { Navigate(edit->text()); });
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(GroupBox);
    layout->addStretch();
    resize(600, 160);
}

void THerstellerDlg::Navigate(const QString& link) {
    if (!link.trimmed().isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(link.trimmed()));
}

void THerstellerDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A two-line palette caption shows on one line.
    QString caption = windowTitle();
    // Only the first carriage return is replaced: "A\rB" becomes "A B".
    if (const qsizetype cr = caption.indexOf(QLatin1Char('\r')); cr >= 0) {
        caption[cr] = QLatin1Char(' ');
        setWindowTitle(caption);
    }
}

// Closing the window is how the user leaves it: the links are kept.
void THerstellerDlg::closeEvent(QCloseEvent* e) {
    e->accept();
    done(mrOk);
}

void showManufacturerInfo(const TIOInterface& in, IniFile* links,
                          const std::function<int(THerstellerDlg&)>& show) {
    THerstellerDlg dialog;
    dialog.setWindowTitle(in.name);
    // ClassName is virtual, so a class that does not override it shares its base's section.
    const QString section = QString::fromLatin1(in.ClassName());
    QLineEdit* edits[] = {dialog.LinkEdit1, dialog.LinkEdit2, dialog.LinkEdit3};
    if (links)
        for (int i = 0; i < 3; ++i)
            edits[i]->setText(links->ReadString(section, QStringLiteral("Link%1").arg(i + 1), QString()));
    const int result = show(dialog);
    if (result != mrCancel && links) {
        for (int i = 0; i < 3; ++i)
            links->WriteString(section, QStringLiteral("Link%1").arg(i + 1), edits[i]->text());
        links->UpdateFile();
    }
}

void showManufacturerInfo(const TIOInterface& in, IniFile* links) {
    showManufacturerInfo(in, links, [](THerstellerDlg& dialog) {
        // Or-ing the flag in keeps the other window states.
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        return dialog.exec();
    });
}
