#pragma once
// How a property page is shown: the host that runs it modally (the Qt dialog, or a script in
// tests) and the small dialogs that rows open for their "..." actions.
#include <QString>
#include <functional>
#include <memory>

#include "core/services/Colors.h"

class PropertyPage;
struct TFormatDlgState;

// Modal results.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The dialogs behind the rows' own actions. Each answers whether it closed with OK and, when
// it did, leaves the edited values in its arguments.
class SubDialogs {
public:
    virtual ~SubDialogs() = default;
    // The chosen colour, or `colour` when the dialog was cancelled.
    virtual TColor PickColour(TColor colour) = 0;
    virtual bool EditFormat(const QString& caption, TFormatDlgState& state) = 0;
    virtual bool EditSync(const QString& caption, QString& text) = 0;
    virtual bool EditFrame(const QString& caption, QString& prefix, QString& suffix) = 0;
};

// Shows a page modally and returns mrOk or mrCancel; on OK every row has written its value
// back (PropertyPage::Accept).
class PageHost {
public:
    virtual ~PageHost() = default;
    virtual int ShowModal(PropertyPage& page) = 0;
};

// The one property dialog of components, elements, macro pins and text labels. Until the
// program installs its dialog, pages are answered with mrCancel and nothing is shown.
PageHost& SharedPropertyDialog();
void SetSharedPropertyDialog(PageHost* host);  // not owned; nullptr removes it

// A dialog of its own for one hardware interface's configuration, freed by the caller after use.
std::unique_ptr<PageHost> CreatePropertyDialog();
void SetPropertyDialogFactory(std::function<std::unique_ptr<PageHost>()> factory);

// The pins-and-ports dialog behind a page's pin button, given the dialog's caption; installed
// by the hardware framework. Without one the button does nothing.
void SetPinPortDialogOpener(std::function<void(const QString& caption)> opener);
void OpenPinPortDialog(const QString& caption);
