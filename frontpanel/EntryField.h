#pragma once
// What the two entry elements (numeric and text input) share: a one-line edit left of an accept
// button inside the element's frame; Return, the button and leaving the field apply the entry,
// and every applied entry fires OnSetWert, which the component hooks at the start to write its
// output inside the handler, between two steps. The edit shows its own colours once an entry is
// applied and black on white while the operator types.
#include <QString>
#include <QStringList>
#include <functional>

#include "frontpanel/FP_Element.h"

class QLineEdit;
class QToolButton;

class TEntryElement : public TFP_Element {
    Q_OBJECT

public:
    // Fired each time an entry is applied; unset until a component hooks it.
    std::function<void()> OnSetWert;
    TColor TextColour = 0xFFFF00;

    QLineEdit& Edit() { return *edit_; }
    const QLineEdit& Edit() const { return *edit_; }
    QToolButton& AcceptButton() { return *accept_; }

    // Takes the edit's text as the entry, fires OnSetWert and gives the edit its normal look.
    virtual void Apply() = 0;
    virtual void HotkeyPress(int action) = 0;

    // Also the edit's background.
    void SetHintergrundFarbe(TColor colour) override;

protected:
    // Five hotkeys with `actions`; the edit in Arial; the lowered frame on black.
    TEntryElement(QWidget* owner, const QString& hint, const QStringList& actions);

    void Fire();
    // The edit in the background and text colour.
    void NormalLook();
    // A key other than Return, before the edit takes it.
    virtual void KeyTyped() {}
    // The record's parts around the class's default: Integer width and height before it, raw
    // background and text colour after it.
    void WriteSize(ValueWriter& w) const;
    void WriteColours(ValueWriter& w) const;
    QSize ReadSize(ValueReader& r) const;
    void ReadColours(ValueReader& r);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QLineEdit* edit_;
    QToolButton* accept_;
};
