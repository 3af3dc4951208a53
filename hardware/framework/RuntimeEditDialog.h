#pragma once
// An interface whose configuration is a dialog of its own (its createKonfigDialog makes no
// property page) may carry the component's "editable at run time" check box in that dialog:
// the hardware component makes it visible and sets it from its flag before the dialog opens,
// and takes it back after OK.
class IRuntimeEditDialog {
public:
    virtual ~IRuntimeEditDialog() = default;
    // Shows the box set to `checked`; false when no dialog of the interface is open.
    virtual bool ShowRuntimeEdit(bool checked) = 0;
    // The box as the configuration's OK left it.
    virtual bool RuntimeEditChecked() const = 0;
};
