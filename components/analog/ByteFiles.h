#pragma once
// An 8-bit data bus and a plain file: the reader puts the file's bytes one by one on its data
// outputs, one per falling clock edge, and tells the end of the file; the writer appends the
// byte on its data inputs at every rising clock edge. Each access opens and closes the file,
// so other programs see and may change it between edges. "/RST" is sampled at the edge
// opposite to the one that moves data.
#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/NeighbourServices.h"
#include "platform/FileIO.h"

class TBTFileRead : public TGrundBT, public IBundledFiles {
public:
    enum Input { kClock, kReset };
    static constexpr int kEof = 0;
    // Output of data bit k: "D7" is output 1, "D0" output 8.
    static constexpr int DataOutput(int bit) { return 8 - bit; }

    TBTFileRead();
    const char* ClassName() const override { return "TBTFileRead"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;
    void SimStop() override {}
    void Calculate() override;
    QStringList BundledFiles() const override;

    QString FileName;
    int32_t Position = 0;  // byte offset of the next read

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    void DriveData(uint8_t byte);

    EdgeMemory clock_;
    bool resetLevel_ = true, previousReset_ = true;
};

class TBTFileWrite : public TGrundBT, public IActiveContent {
public:
    // Inputs "D0".."D7", then these.
    static constexpr int kClock = 8, kReset = 9;

    TBTFileWrite();
    const char* ClassName() const override { return "TBTFileWrite"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // The file is not emptied: every run appends to it. The run's first failed write will be
    // reported.
    void SimStart() override;
    void SimStop() override {}
    void Calculate() override;

    // Empties the file: deleted and created anew. Like every write it goes only where the start
    // judged the name to lead, or where no question is needed; a refusal is told as a failed
    // write.
    void ClearFile();
    // The file where the next write goes.
    void DescribeActiveContent(ActiveContent& out) const override;

    QString FileName;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    // A name whose folder does not exist (a name made on another machine, or a bare "DATA\x")
    // is looked for as a data file; the result is kept.
    void ResolveName();

    EdgeMemory clock_;
    bool resetLevel_ = true, previousReset_ = true;
    FirstWriteFailure failure_;
    JudgedWrite judged_;
};

class ClassRegistry;
void registerByteFileClasses(ClassRegistry& registry);
