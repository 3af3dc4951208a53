#include "frontpanel/KeptSettings.h"

#include <QCryptographicHash>
#include <functional>
#include <memory>

#include "frontpanel/Design.h"
#include "frontpanel/FP_Element.h"
#include "platform/IniFile.h"

namespace {

// The prefix the sections of a design's elements have, as TDesign::SaveState names them.
QString DesignPrefix(const TDesign& design, const QString& prefix) {
    return design.ElementName.isEmpty() ? prefix : prefix + QLatin1Char('.') + design.ElementName;
}

// Every element of `design` and of the designs nested in it that keeps settings of its own
// (a nested design's settings are those of its elements), with the prefix of its section.
void ForEachElement(TDesign& design, const QString& prefix,
                    const std::function<void(TFP_Element& element, const QString& prefix)>& visit) {
    const QString p = DesignPrefix(design, prefix);
    for (auto it = design.Elements.rbegin(); it != design.Elements.rend(); ++it) {
        if (auto* nested = dynamic_cast<TDesign*>(*it))
            ForEachElement(*nested, p, visit);
        else
            visit(**it, p);
    }
}

QString SectionOf(const TFP_Element& element, const QString& prefix) {
    return prefix + QLatin1Char('.') + element.ElementName;
}

}  // namespace

void LoadKeptState(TDesign& design, IniFile& ini, const QString& prefix) {
    ForEachElement(design, prefix, [&](TFP_Element& e, const QString& p) {
        if (ini.SectionExists(SectionOf(e, p)))
            e.LoadState(ini, p, false);
        else
            e.Reset();
    });
}

const QString KeptSettings::kEditorValuesSection = QStringLiteral("EditorValues");

QByteArray KeptSettings::Snapshot(TFP_Element& element, const QString& prefix) {
    const std::unique_ptr<IniFile> ini = IniFile::FromContents(QByteArray());
    element.SaveState(*ini, prefix);
    return ini->Contents();
}

QString KeptSettings::Digest(const QByteArray& snapshot) {
    return QString::fromLatin1(
        QCryptographicHash::hash(snapshot, QCryptographicHash::Sha256).toHex().left(16));
}

KeptSettings::Entry& KeptSettings::EntryOf(TFP_Element& element) {
    Entry& entry = entries_[&element];
    // An element that took the address of one that is gone starts afresh.
    if (entry.element != &element) {
        entry = Entry();
        entry.element = &element;
    }
    return entry;
}

void KeptSettings::NoteBeforeRun(TDesign& main, const QString& prefix) {
    // Entries of elements that are gone are dropped here, so that they never pile up.
    std::erase_if(entries_, [](const auto& item) { return item.second.element.isNull(); });
    ForEachElement(main, prefix,
                   [&](TFP_Element& e, const QString& p) { EntryOf(e).beforeRun = Snapshot(e, p); });
}

void KeptSettings::Load(TDesign& main, IniFile& side, const QString& prefix) {
    // The elements read a copy of the file in which the section of each element the editor
    // changed holds the element's own values: it goes through its LoadState like any other.
    const std::unique_ptr<IniFile> kept = IniFile::FromContents(side.Contents());
    ForEachElement(main, prefix, [&](TFP_Element& e, const QString& p) {
        Entry& entry = EntryOf(e);
        // Without a note before this start the element holds the editor's values now. A note
        // serves one start only.
        const QByteArray before = entry.beforeRun.isEmpty() ? Snapshot(e, p) : entry.beforeRun;
        entry.beforeRun.clear();
        const QString section = SectionOf(e, p);
        bool edited;
        if (entry.stopped) {
            // Changed since it last showed the operator's settings of this session.
            edited = before != entry.afterRun;
            if (edited || entry.editorValues.isEmpty()) entry.editorValues = Digest(before);
        } else {
            // A section kept for other editor values than the element has now (a file written
            // before its digests were kept says nothing of that).
            const QString keptFor = side.ReadString(kEditorValuesSection, section, QString());
            entry.editorValues = Digest(before);
            edited = !keptFor.isEmpty() && keptFor != entry.editorValues;
        }
        entry.stopped = false;
        if (!edited || !kept->SectionExists(section)) return;
        kept->EraseSection(section);
        const std::unique_ptr<IniFile> own = IniFile::FromContents(before);
        for (const QString& key : own->ReadSection(section))
            kept->WriteString(section, key, own->ReadString(section, key, QString()));
    });
    LoadKeptState(main, *kept, prefix);
}

void KeptSettings::SaveDigests(TDesign& main, IniFile& side, const QString& prefix) {
    ForEachElement(main, prefix, [&](TFP_Element& e, const QString& p) {
        const QString section = SectionOf(e, p);
        if (!side.SectionExists(section)) return;
        Entry& entry = EntryOf(e);
        // Without a run in this session the element holds the editor's values.
        if (entry.editorValues.isEmpty()) entry.editorValues = Digest(Snapshot(e, p));
        side.WriteString(kEditorValuesSection, section, entry.editorValues);
    });
}

void KeptSettings::NoteAfterRun(TDesign& main, const QString& prefix) {
    ForEachElement(main, prefix, [&](TFP_Element& e, const QString& p) {
        Entry& entry = EntryOf(e);
        entry.afterRun = Snapshot(e, p);
        entry.stopped = true;
    });
}
