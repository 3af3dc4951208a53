/*
 * Makes the bytes of a library file from a sheet and a front-panel link, and reads the header of
 * such a file through the project reader.
 */
#include "app/LibraryFiles.h"

#include "app/ProjectFiles.h"
#include "core/sheet/AppLinks.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"

QByteArray LibraryFileBytes(TPlatine& sheet, FrontPanelLink& panel) {
    struct LibraryModeOn {
        TPlatine& sheet;
        bool before;
        explicit LibraryModeOn(TPlatine& s) : sheet(s), before(s.LibraryMode) { sheet.LibraryMode = true; }
        ~LibraryModeOn() { sheet.LibraryMode = before; }
        LibraryModeOn(const LibraryModeOn&) = delete;
        LibraryModeOn& operator=(const LibraryModeOn&) = delete;
    };
    ValueWriter writer(StreamKind::File);
    WriteProjectHeader(writer, false);
    {
        // The inner block ends this guard before the project parts are written, so library mode
        // covers the sheet part alone.
        const LibraryModeOn on(sheet);
        sheet.WriteSheet(writer, false);
    }
    panel.WriteProjectParts(writer);
    return writer.Data();
}

uint8_t ReadLibraryHeader(ValueReader& reader) {
    return ReadProjectHeader(reader, false);
}
