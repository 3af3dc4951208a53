#pragma once
// The dialog that edits a table of 256 byte sequences (one per byte value 00..FF), reached by
// a dialog row of a property page. One instance is shared: its owner copies the sequences into
// the grid column before the dialog and takes them back after OK. The program installs the
// window that shows it; until then it answers Cancel and changes nothing.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/services/props/PropertyRows.h"

// Rows of the sequence column: the column title, then one sequence per byte value.
inline constexpr int kByteSequenceCount = 256;
inline constexpr int kByteSequenceColumnRows = kByteSequenceCount + 1;

class TByteSequencesForm final : public ModalForm {
public:
    void SetCaption(const QString& caption) override { Caption = caption; }
    // The modal result of the installed window (1 OK, 2 Cancel); on OK `Column` holds what the
    // user edited.
    int ShowModal() override;

    QString Caption;
    // Column 1 of the grid: entry 0 the title, entries 1..256 the sequences. A column of
    // another length is brought to kByteSequenceColumnRows entries before it is shown.
    QStringList Column;
};

// The shared instance.
TByteSequencesForm& ByteSequencesDialog();

// Shows `column` under `caption` and answers the modal result; edits `column` only on OK.
using ByteSequencesEditor = std::function<int(const QString& caption, QStringList& column)>;
void SetByteSequencesEditor(ByteSequencesEditor editor);
