#pragma once
// The side file's settings of the panel's elements, and which of them the editor has changed
// since the file kept them.
//
// The side file keeps the operator's settings from one run to the next. A value set in the
// editor (in the element's dialog, in the designer, in its component's dialog) wins over what
// the file kept for that element; what the operator changed during a run is kept as before.
// An element's settings are its state keys (TFP_Element::SaveState). The editor has changed an
// element when, before a start, its keys differ from what it showed after the last stop of this
// session, or, before the first start of a session, from the editor's values the file's
// section was kept for, stored as a digest in a section of its own.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <unordered_map>

class IniFile;
class TDesign;
class TFP_Element;

// Applies the sections of `ini` to the elements of `design` and of the designs nested in it,
// each through its LoadState. An element whose section the file does not hold starts as a run
// without kept settings starts it, through its Reset: an operator element on its default, any
// other with the values the project gave it, instead of reading every key as missing (the
// first run must not empty a timer's program).
void LoadKeptState(TDesign& design, IniFile& ini, const QString& prefix);

class KeptSettings {
public:
    // The section of the side file that holds, under each element's section name, the digest
    // of the editor's values that section was kept for. The elements' own sections hold only
    // the keys their classes write.
    static const QString kEditorValuesSection;

    // Before a run starts, before any component of it starts: what the editor gave the
    // elements.
    void NoteBeforeRun(TDesign& main, const QString& prefix);
    // At the start: the sections of `side` for the elements the editor left alone; an element
    // the editor changed reads its own values back instead.
    void Load(TDesign& main, IniFile& side, const QString& prefix);
    // After the elements wrote their sections into `side`: the digest of the editor's values
    // each section was kept for, in the digests' section.
    void SaveDigests(TDesign& main, IniFile& side, const QString& prefix);
    // Once a run has stopped: what the elements show in the editor now.
    void NoteAfterRun(TDesign& main, const QString& prefix);

    // The digest of an element's state keys as `snapshot` holds them.
    static QString Digest(const QByteArray& snapshot);
    // The element's state keys as it writes them now, in an INI file's bytes.
    static QByteArray Snapshot(TFP_Element& element, const QString& prefix);

private:
    struct Entry {
        // The element the entry is about; null once it is gone (a new one may take its address).
        QPointer<TFP_Element> element;
        QByteArray beforeRun;
        QByteArray afterRun;
        // afterRun was noted after the run whose start read the side file last.
        bool stopped = false;
        // The digest of the editor's values the element's settings are kept for.
        QString editorValues;
    };
    Entry& EntryOf(TFP_Element& element);

    std::unordered_map<const TFP_Element*, Entry> entries_;
};
