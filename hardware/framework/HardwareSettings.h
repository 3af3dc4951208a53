#pragma once
// The walk over the hardware components of a project that the settings files ("Settings\HARDWARE.INI",
// "TEMP.INI") and the hardware-connection dialog share.
#include <QString>
#include <functional>

class IniFile;
class TIOInterface;
class TPlatine;

// Every hardware component of `sheet` in list order writes (or reads) its interface's
// settings under the section counter + "." + designator prefix + number; then each macro of
// the sheet in list order raises the counter and does the same with its inner sheet. The
// caller starts the counter at 1.
void WriteHardwareSettings(TPlatine& sheet, IniFile& ini, int& counter);
void ReadHardwareSettings(TPlatine& sheet, const IniFile& ini, int& counter);
// The same walk: every interface with its section.
void VisitHardwareInterfaces(TPlatine& sheet, int& counter,
                             const std::function<void(TIOInterface& in, const QString& section)>& visit);
