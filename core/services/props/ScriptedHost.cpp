#include "core/services/props/ScriptedHost.h"

int ScriptedHost::ShowModal(PropertyPage& page) {
    ++Showings;
    ShownCaption = page.ShownCaption();
    auto fit = [this, &page] { Fit = page.Fit(measure_, Fit.ClientWidth); };
    page.OnFitRequested = fit;
    page.OnRowsChanged = fit;
    fit();
    const int result = Script ? Script(page, *this) : mrCancel;
    if (result == mrOk) page.Accept();
    page.OnFitRequested = nullptr;
    page.OnRowsChanged = nullptr;
    return result;
}

TColor ScriptedHost::PickColour(TColor colour) {
    return ColourAnswer ? *ColourAnswer : colour;
}

bool ScriptedHost::EditFormat(const QString& caption, TFormatDlgState& state) {
    SubDialogCaptions << caption;
    return FormatAnswer && FormatAnswer(state);
}

bool ScriptedHost::EditSync(const QString& caption, QString& text) {
    SubDialogCaptions << caption;
    if (!SyncAnswer) return false;
    text = *SyncAnswer;
    return true;
}

bool ScriptedHost::EditFrame(const QString& caption, QString& prefix, QString& suffix) {
    SubDialogCaptions << caption;
    if (!FrameAnswer) return false;
    prefix = FrameAnswer->first;
    suffix = FrameAnswer->second;
    return true;
}
