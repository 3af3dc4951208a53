/*
 * Writes one sheet to the bytes of a macro file and reads such bytes back into a new macro block
 * on a target sheet. Both directions keep the same order: project header, sheet part, design part.
 * The import builds the block completely before handing it to the sheet, then adds the stubs,
 * number and hooks. The remaining functions supply the name rule for files and the texts for
 * saving.
 */
#include "app/MacroFiles.h"

#include "app/ProjectFiles.h"
#include "core/model/Makro.h"
#include "core/services/Language.h"
#include "core/sheet/AppLinks.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"

bool IsMacroFileName(const QString& fileName) {
    return fileName.toUpper().endsWith(QLatin1String(".MAK"));
}

// With no separator both searches give -1, so the base starts at 0. "lib/Counter.v2.mak" becomes
// "Counter.v2", exactly ten characters; ".mak" gives an empty name.
QString MacroNameFromFile(const QString& fileName) {
    QString base = fileName.mid(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    if (const qsizetype dot = base.lastIndexOf(u'.'); dot >= 0) base.truncate(dot);
    return base.left(TMakro::kMaxNameLength);
}

QByteArray MacroFileBytes(TPlatine& sheet, FrontPanelLink& panel) {
    ValueWriter writer(StreamKind::File);
    WriteProjectHeader(writer, false);
    sheet.WriteSheet(writer, false);
    // A default host stands in when the sheet has none, so the design part can still be written.
    ISheetHost headless;
    ISheetHost& host = sheet.Host ? *sheet.Host : headless;
    if (sheet.OwnerMacro && sheet.ParentSheet) {
        host.OnWriteMakroDesign(*sheet.ParentSheet, *sheet.OwnerMacro, writer);
    } else if (panel.MainDesign()) {
        panel.WriteProjectParts(writer);
    } else {
        // The importer reads a design part after the sheet part.
        const TMakro none;
        headless.OnWriteMakroDesign(sheet, none, writer);
    }
    return writer.Data();
}

TMakro& ImportMacroBytes(const QByteArray& bytes, const QString& fileName, TPlatine& target) {
    ValueReader header(bytes, StreamKind::File, kFormatVersion);
    const uint8_t version = ReadProjectHeader(header, false);
    // The first reader only finds out the file's version. Decoding then needs a second reader set
    // to that version, which starts at the beginning and must skip the header.
    ValueReader reader(bytes, StreamKind::File, version);
    reader.Seek(header.Position());

    std::unique_ptr<TBauteil> object =
        target.Registry ? target.Registry->Create(QStringLiteral("TMakro")) : std::make_unique<TMakro>();
    auto* macro = dynamic_cast<TMakro*>(object.get());
    // Also reached when the registry creates an object of another class. Fail has to throw,
    // because the next line dereferences the pointer.
    if (!macro) reader.Fail(QStringLiteral("No macro block class is registered"));
    macro->MacroName = MacroNameFromFile(fileName);
    macro->Palette = target.Palette;

    // The block joins the sheet only once its inner sheet and design were read, so a file that
    // cannot be read leaves the target sheet untouched.
    target.ReadInnerSheet(*macro, reader);

    // From here the sheet owns the block; the raw pointer taken before the move serves the
    // remaining calls and the returned reference.
    target.AppendObject(std::move(object));
    target.AddPinStubs(*macro);
    target.RenumberClass(typeid(*macro));
    target.HookComponent(*macro);
    return *macro;
}

QString MacroSaveCaption(const QString& tabCaption) {
    return tr3("Als Makro speichern (", "Save as macro (", "Sauvegarder comme une macro (") + tabCaption +
           u')';
}

QString NoMacroPinsText() {
    return tr3(
        "Diese Schaltung hat keine Pins für Makros definiert.\rWechseln Sie evt. in das Innenleben eines "
        "Makros\rum dieses zu ändern und zu speichern.",
        "Missing macro pins!\rActivate a macro circuit or add macro pins\rbefore saving as macro.",
        "Aucune broche macro n´est présente !\rActivez un circuit macro ou ajoutez des broches "
        "macro\ravant de sauvegarder comme une macro.");
}

QString MoreThanOnePanelText() {
    return tr3(
        "Diese Schaltung verwendet mehr als eine Frontplatte.\rDies ist für Makros nicht erlaubt. Setzen Sie "
        "alle Bedienungs-\relemente des Makros nur auf eine Frontplatte.",
        "This circuit contains more than one front panel.\rMove all macro controls to a single front "
        "panel\rbefore saving as macro.",
        "Ce circuit dispose de plusieurs panneaux de contrôle.\rDéplacez toutes les commandes de macro sur "
        "un seul panneau de contrôle\ravant de sauvegarder comme une macro.");
}
