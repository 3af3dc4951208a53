#pragma once
// Plays the user of a property page without widgets, for tests of the pages that components,
// elements and interfaces build: a script edits rows and answers OK or Cancel, and the rows'
// own dialogs answer with the values set here (cancelled when none is set).
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "core/services/props/FormatDialogModel.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"

class ScriptedHost final : public PageHost, public SubDialogs {
public:
    // Runs while the page is "open"; returns mrOk or mrCancel. Without a script: Cancel.
    std::function<int(PropertyPage&, ScriptedHost&)> Script;

    std::optional<TColor> ColourAnswer;
    std::function<bool(TFormatDlgState&)> FormatAnswer;  // edits the dialog's state; true = OK
    std::optional<QString> SyncAnswer;
    std::optional<std::pair<QString, QString>> FrameAnswer;

    // What the last showing looked like.
    int Showings = 0;
    QString ShownCaption;
    DialogFit Fit;
    QStringList SubDialogCaptions;  // captions of the rows' own dialogs, in order

    // Clicks the row's action ("...", the colour button).
    void Click(PropertyPage& page, TProp& row) { page.Edit(row, *this); }

    int ShowModal(PropertyPage& page) override;

    TColor PickColour(TColor colour) override;
    bool EditFormat(const QString& caption, TFormatDlgState& state) override;
    bool EditSync(const QString& caption, QString& text) override;
    bool EditFrame(const QString& caption, QString& prefix, QString& suffix) override;

private:
    FontMeasurer measure_;
};
