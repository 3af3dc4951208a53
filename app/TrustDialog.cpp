#include "app/TrustDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/Language.h"

namespace {

// An argument as a command line would show it: quoted when it holds a blank or a quote or is
// empty, so that the user sees where each one ends.
QString ShownArgument(const QString& argument) {
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('"')))
        return argument;
    return QLatin1Char('"') + QString(argument).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString ShownRecipient(const QString& recipient) {
    if (recipient == QLatin1String("$TO"))
        return tr3("die Adresse am Eingang $TO", "the address at input $TO", "l´adresse à l´entrée $TO");
    return recipient;
}

QString ItemLine(const ActiveItem& item) {
    QString what;
    switch (item.Kind) {
        case ActiveKind::RunsProgram: {
            what = tr3("startet %1", "runs %1", "lance %1").arg(item.Target);
            QStringList arguments;
            for (const QString& a : item.Details) arguments << ShownArgument(a);
            if (!arguments.isEmpty())
                what += tr3(" mit den Argumenten %1", " with the arguments %1", " avec les arguments %1")
                            .arg(arguments.join(QLatin1Char(' ')));
            if (!item.Action.isEmpty())
                what += tr3(" (Aktion %1)", " (action %1)", " (action %1)").arg(item.Action);
            break;
        }
        case ActiveKind::SendsWindowMessage:
            what = tr3("sendet dem Programm mit der Fensterklasse %1 die Nachricht \"%2\"",
                       "sends the program with the window class %1 the message \"%2\"",
                       "envoie au programme de la classe de fenêtre %1 le message \"%2\"")
                       .arg(item.Target, item.Details.value(0));
            break;
        case ActiveKind::LoadsLibrary:
            what = tr3("lädt die Bibliothek %1 und ruft sie auf", "loads and calls the library %1",
                       "charge et appelle la bibliothèque %1")
                       .arg(item.Target);
            if (item.NotInstalled)
                what += tr3(" (nicht installiert: die Schnittstelle wird ihren Treiber als fehlend melden)",
                            " (not installed: the interface will report its driver missing)",
                            " (non installée : l´interface signalera son pilote manquant)");
            break;
        case ActiveKind::SendsMail: {
            QStringList recipients;
            for (const QString& r : item.Details) recipients << ShownRecipient(r);
            what = tr3("sendet E-Mail über %1 an %2 mit den Anhängen %3",
                       "sends mail through %1 to %2 with the attachments %3",
                       "envoie un courriel par %1 à %2 avec les pièces jointes %3")
                       .arg(item.Target, recipients.join(QStringLiteral(", ")),
                            item.Files.join(QStringLiteral(", ")));
            break;
        }
        case ActiveKind::WritesFile:
            what = tr3("schreibt die Datei %1", "writes the file %1", "écrit le fichier %1").arg(item.Target);
            break;
    }
    return item.Component + QStringLiteral(": ") + what;
}

}  // namespace

QString TrustDialogTitle() {
    return tr3("Projekt ausführen?", "Run project?", "Exécuter le projet ?");
}

QString TrustDialogIntro() {
    return tr3("Dieses Projekt wird beim Start außerhalb seiner Schaltung Folgendes tun:",
               "When started, this project will do the following outside its circuit:",
               "Au démarrage, ce projet fera ce qui suit en dehors de son circuit :");
}

QString TrustDialogAdvice() {
    return tr3("Führen Sie es nur aus, wenn Sie der Herkunft des Projekts vertrauen.",
               "Run it only if you trust where the project comes from.",
               "Ne l´exécutez que si vous faites confiance à la provenance du projet.");
}

QStringList ActiveContentLines(const std::vector<ActiveItem>& items) {
    QStringList lines;
    for (const ActiveItem& item : items) lines << ItemLine(item);
    return lines;
}

bool AskToRunProject(QWidget* parent, const std::vector<ActiveItem>& items) {
    QDialog dialog(parent);
    dialog.setWindowTitle(TrustDialogTitle());
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(TrustDialogIntro(), &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* list = new QPlainTextEdit(&dialog);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    list->setPlainText(ActiveContentLines(items).join(QLatin1Char('\n')));
    list->setMinimumSize(560, 160);
    layout->addWidget(list);
    auto* advice = new QLabel(TrustDialogAdvice(), &dialog);
    advice->setWordWrap(true);
    layout->addWidget(advice);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* run =
        buttons->addButton(tr3("A&usführen", "&Run", "&Exécuter"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), QDialogButtonBox::RejectRole);
    run->setObjectName(QStringLiteral("RunBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    run->setAutoDefault(false);
    cancel->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    cancel->setFocus();
    return dialog.exec() == QDialog::Accepted;
}
