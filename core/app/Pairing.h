#pragma once
// Components that own a front-panel element and their elements: the element is created with
// the component when it enters a sheet (read from a project, macro or library file, pasted,
// duplicated or placed from the palette), written and read with it in the sheet stream, and
// freed with it.
#include <cstdint>

class FrontPanelLink;
class TDesign;
class TIOBauteil;
class TPlatine;
class ValueReader;
class ValueWriter;

// The design that takes the elements of `sheet`'s components: a macro's nested design for its
// inner sheet, the panel's main design otherwise; null while there is no front panel.
TDesign* DesignOfSheet(FrontPanelLink& panel, const TPlatine& sheet);

// A component was read into `sheet`; the stream stands before its front-element flag. Creates
// the component's element (unless a library part is imported), names and links it, then reads
// the flag and, when it is set, the element record. A class name nobody registered and an
// element record that cannot be read here (no front panel) fail the read.
void CreateFrontElement(FrontPanelLink& panel, TPlatine& sheet, TIOBauteil& component, ValueReader& reader,
                        uint8_t version);
// The element record of a component that has an element.
void WriteFrontElement(TIOBauteil& component, ValueWriter& writer);
// A component is about to be freed: its element goes from its design and is freed.
void RemoveFrontElement(TIOBauteil& component);
