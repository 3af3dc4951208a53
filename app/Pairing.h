#pragma once
// Components that own a front-panel element and their elements: the element is created with
// the component when it enters a sheet (read from a project, macro or library file, pasted,
// duplicated or placed from the palette), written and read with it in the sheet stream, and
// freed with it.
#include <cstdint>

#include <memory>

class FrontPanelLink;
class TDesign;
class TIOBauteil;
class TMakro;
class TPlatine;
struct MacroDesignFrame;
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

// The block that `sheet` is the inner sheet of takes `count` pins, named after the macro pins
// with their numbers. Nothing for a sheet that is no macro's.
void SyncMacroPins(TPlatine& sheet, int count);

// ---- the nested designs of macro blocks ----
// A macro block's own data was read on `sheet` whose design is `parent`: the block gets a nested
// design in `parent` (on the top design's shown page) and `inner` as its inner sheet; the inner
// sheet and then the design part are read; the design takes the size of its elements plus a
// margin and is hidden while it has none. A read error takes the nested design back.
void ReadMacroWithDesign(TDesign& parent, TMakro& macro, ValueReader& reader, TPlatine& sheet,
                         std::unique_ptr<TPlatine> inner);
// The place of the block's nested design as a project stores it, and back (the block's own
// copy of the values is the sheet's to keep).
MacroDesignFrame MacroDesignFrameOf(const TMakro& macro);
void PlaceMacroDesign(TMakro& macro, const MacroDesignFrame& frame, bool withOrder, bool withPage);
// The block is about to be freed: its nested design (with the elements in it) goes.
void RemoveMacroDesign(TMakro& macro);
// The name the panel window shows while the nested design is edited.
void NameMacroDesign(TMakro& macro);
