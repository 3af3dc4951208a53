#pragma once
// Library files (".bib"): a project file whose sheet part carries no front-panel data, read by
// the palette (header and sheet part) or opened as a project while importing.
#include <QByteArray>
#include <cstdint>

class FrontPanelLink;
class TPlatine;
class ValueReader;

// Header, the sheet part of `sheet` written in library mode, the design part and the window
// record. The sheet's library mode is as before afterwards, also after an error.
QByteArray LibraryFileBytes(TPlatine& sheet, FrontPanelLink& panel);
// Reads the 5-byte header only; the version is byte 3.
uint8_t ReadLibraryHeader(ValueReader& reader);
