#pragma once
// Project files, kept copies and the note of kept edits as the cases of the main window's
// project files and kept edits make and read them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "app/EditorSettings.h"
#include "app/KeptCopies.h"
#include "app/MainWindow.h"
#include "app/ProjectFiles.h"
#include "core/model/GrundBT.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

// A project file with `labels` text labels and one standard component stored under
// `className`.
inline QByteArray ProjectBytes(int labels, bool withPrefix,
                               const QString& className = QStringLiteral("TGrundBT")) {
    TPlatine sheet;
    for (int i = 0; i < labels; ++i) sheet.AppendObject(MakeObject<TText>());
    sheet.AppendObject(MakeObject<TGrundBT>());
    ValueWriter w(StreamKind::File);
    WriteProjectHeader(w, withPrefix);
    sheet.WriteSheet(w, false);
    QByteArray bytes = w.Data();
    const QByteArray stored("\x06\x08TGrundBT", 10);
    const QByteArray wanted = QByteArray("\x06") + char(className.size()) + className.toLatin1();
    bytes.replace(bytes.indexOf(stored), stored.size(), wanted);
    return bytes;
}

// Objects other than wire segments and pin stubs.
inline int NonWireCount(const TPlatine& sheet) {
    return int(std::count_if(sheet.Objects().begin(), sheet.Objects().end(),
                             [](const auto& o) { return !dynamic_cast<const TSegment*>(o.get()); }));
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The selection duplicated: an edit by a command, as Ctrl+A and Ctrl+D make it.
inline void DuplicateAll(MainWindow& w) {
    w.Allesauswhlen1Click();
    w.Duplizieren1Click();
}

inline std::vector<KeptCopies::Entry> NoteIn(const QString& settings) {
    return KeptCopies::ReadNote(IniFile(settings, IniFile::Links::Followed));
}

// The text labels stored in the file `name` (the only class of that name in these projects).
inline int LabelsIn(const QString& name) {
    return int(ReadFile(name).count("TText"));
}

// Sets the time `name` was last written to `secondsFromNow` from now.
inline void SetWrittenAt(const QString& name, int secondsFromNow) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow),
                                 QFileDevice::FileModificationTime));
}

// The note of kept edits in `settings` as a window that ended left it.
inline void WriteNote(const QString& settings, const std::vector<KeptCopies::Entry>& entries) {
    QFile::remove(settings);
    IniFile note(settings, IniFile::Links::Followed);
    for (const KeptCopies::Entry& e : entries) KeptCopies::WriteEntry(note, e);
    ASSERT_TRUE(SaveIni(note));
}

// Answers the next file dialog the window opens by choosing `name`.
inline void ChooseInNextFileDialog(const QString& name) {
    QTimer::singleShot(0, [name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return ChooseInNextFileDialog(name);
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept();
    });
}
