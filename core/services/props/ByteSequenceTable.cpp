/*
 * Runs the table dialog through an editor function installed at run time. ShowModal first brings
 * the column to its fixed length, then hands the editor a copy and takes it back only on mrOk.
 */
#include "core/services/props/ByteSequenceTable.h"

#include "core/services/props/PageHost.h"

namespace {

ByteSequencesEditor& InstalledByteSequencesEditor() {
    static ByteSequencesEditor editor;
    return editor;
}

}  // namespace

int TByteSequencesForm::ShowModal() {
    while (Column.size() < kByteSequenceColumnRows) Column.append(QString());
    if (Column.size() > kByteSequenceColumnRows) Column.resize(kByteSequenceColumnRows);
    const ByteSequencesEditor& editor = InstalledByteSequencesEditor();
    if (!editor) return mrCancel;
    QStringList edited = Column;
    const int result = editor(Caption, edited);
    if (result == mrOk) {
        // The editor may have changed the number of entries, so the fixed length is restored
        // before the column is replaced.
        edited.resize(kByteSequenceColumnRows);
        Column = edited;
    }
    return result;
}

TByteSequencesForm& ByteSequencesDialog() {
    static TByteSequencesForm form;
    return form;
}

void SetByteSequencesEditor(ByteSequencesEditor editor) {
    InstalledByteSequencesEditor() = std::move(editor);
}
