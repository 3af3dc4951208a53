#pragma once
// A sheet host that records the events the commands and the editor send, and answers the
// Yes/No question and the project's question as a test tells it.
#include <QString>
#include <QStringList>
#include <vector>

#include "core/sheet/Platine.h"
#include "core/sheet/SheetEditor.h"

class RecordingHost : public ISheetHost {
public:
    void OnEntferneBauteil(TPlatine&, TIOBauteil& c) override { Removed.push_back(c.UserName); }
    void OnModeChange(TPlatine& sheet) override { Modes.push_back(sheet.EditMode); }
    void OnAktTools(TPlatine&) override { ++ToolUpdates; }
    void OnPopupRequest(TPlatine&) override { ++Popups; }
    void SetEditorCursor(TPlatine&, EditorCursor c) override { Cursor = c; }
    void ConfineCursor(TPlatine&, bool on) override { Confined = on; }
    void ShowHint(TPlatine&, const QString* text) override { Hint = text ? *text : QString(); }
    bool AskYesNo(TPlatine&, const QString& text, const QString& caption) override {
        Questions << caption + QStringLiteral(": ") + text;
        return Answer;
    }
    void OnEdit(TPlatine&) override { ++Edits; }
    // The editor's question before a dialog loads or starts what the project names.
    bool ConfirmProject(TPlatine&) override {
        ++ProjectQuestions;
        return ProjectAnswer;
    }

    std::vector<QString> Removed;
    std::vector<int> Modes;
    int ToolUpdates = 0;
    int Popups = 0;
    EditorCursor Cursor = EditorCursor::Default;
    bool Confined = false;
    QString Hint;
    QStringList Questions;
    bool Answer = true;
    // How often a command said it edited the sheet.
    int Edits = 0;
    int ProjectQuestions = 0;
    bool ProjectAnswer = true;
};
