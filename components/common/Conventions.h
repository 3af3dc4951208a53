#pragma once
// What the component classes of the libraries share beyond their bases: the section of their
// run-time state in the project's "_Default.set" file, the guard and the tail rows of their
// property pages, the pen of their own symbol marks, and the name a new component gets.
#include <QColor>
#include <QPoint>
#include <QString>

#include "core/model/IOBauteil.h"

class PropertyPage;
class QPainter;

// The section of a component's run-time state: the name of the sheet that holds it, ".", the
// designator prefix and the designator number ("MAIN.JK1", "MAIN_MCR1.ZBIN2").
QString StateSection(const TIOBauteil& component, const QString& sheetName);

// Rows that change pin counts, and the options tail, are offered only in the editor while no
// simulation runs.
bool PinCountsEditable();

// A page captioned `caption` with the component's help context.
void PreparePage(PropertyPage& page, const TIOBauteil& component, const QString& caption);

// The tail most pages end with: the caption row "Optionen", the user name and the run-time
// flag. Added only while PinCountsEditable; the rows write straight into the component.
void AddOptionsTail(PropertyPage& page, TIOBauteil& component);

// The page of the classes whose one property is their input count: a row "Eingänge" with the
// counts from `minimum` to `maximum`, captioned with the default caption and offered also
// while running, applied whatever the result (after Cancel it holds the count the component
// has). Returns the modal result.
int ShowInputCountPage(TIOBauteil& component, int minimum, int maximum);

// Own marks of a symbol: red while the component is selected, black otherwise.
QColor MarkColour(const TIOBauteil& component);
// The middle of the body rectangle, rounded down as integer division does.
QPoint BodyCentre(const TIOBauteil& component);
// A mark text with the top-left corner of its cell at (x, y), in Arial of the cell height
// `height` and the mark colour, on a clear background.
void DrawMarkText(QPainter& canvas, const TIOBauteil& component, int x, int y, int height,
                  const QString& text);

// A new component is named after its kind; a two-line caption gives a name on one line.
// Classes with two-line captions call this from AfterConstruction.
void NameAfterKind(TIOBauteil& component);

// The number that `bits` consecutive inputs form as logic states, input `first` being bit 0.
uint32_t InputNumber(const TIOBauteil& component, int first, int bits);

// What a component that writes its outputs only on change wrote last: a count, a selection, a
// bit pattern. Forget at the start keeps -1, a value no input combination gives, so the first
// step writes.
class WrittenValue {
public:
    static constexpr int32_t kNothing = -1;
    void Forget() { last_ = kNothing; }
    // True when `value` differs from the value written last; it is then kept as written.
    bool Changes(int32_t value) {
        if (value == last_) return false;
        last_ = value;
        return true;
    }
    int32_t Last() const { return last_; }

private:
    int32_t last_ = kNothing;
};
