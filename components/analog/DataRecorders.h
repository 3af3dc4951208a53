#pragma once
// Components that keep the values of a circuit in files: the measurement recorder, which
// appends a text line of channel values to a ".TXT" file of the program's "Data" folder on each
// falling clock edge, and the sampler, which records up to 16 channels at a fixed interval into
// a temporary file of its own and plays them back, optionally through a sample file "*.smp"
// (records of one little-endian float per channel, no header).
#include <QFile>
#include <QTemporaryFile>
#include <array>
#include <memory>
#include <optional>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/services/props/Format.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/NeighbourServices.h"
#include "platform/FileIO.h"

class TBTMesswertRecorder : public TGrundBT, public IActiveContent {
public:
    static constexpr int kMaxChannels = 16;

    TBTMesswertRecorder();
    const char* ClassName() const override { return "TBTMesswertRecorder"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    PinCountRange InputCountRange() const override { return {3, kMaxChannels + 2}; }
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // Chooses the run's file and creates it empty. Every write goes where the start judged the
    // file to lead, or where no question is needed; a refusal is told as a failed write.
    void SimStart() override;
    // The file keeps everything written: a stop does not start again.
    void SimStop() override {}
    void Calculate() override;

    // The file a start would choose now: the prefix's file, or with overwrite off the first
    // free numbered one; always inside the program's "Data" folder.
    QString NextFileName() const;
    // Sets n and the input count to n + 2.
    void SetKanaele(int32_t n);
    // The file the next start creates.
    void DescribeActiveContent(ActiveContent& out) const override;

    int32_t Kanaele = 1;
    QString DateiPraefix;
    bool RecordTime = true, RecordDate = false, Overwrite = true;
    std::array<TFormat, kMaxChannels> Formats;
    QString CurrentFile;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    void BeginFile();
    QString Line() const;

    EdgeMemory add_, reset_;
    FirstWriteFailure failure_;
    // The file of the start, as told to the question; the numbered files a reset moves on to
    // are written where no question is needed.
    JudgedWrite judged_;
};

class TBTSampler : public TGrundBT, public IBundledFiles, public IActiveContent {
public:
    static constexpr int kMaxChannels = 16;
    enum Input { kRun, kPlayRecord, kFirstChannel };

    TBTSampler();
    // A copy into the recording under way is given up first.
    ~TBTSampler() override;
    const char* ClassName() const override { return "TBTSampler"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    PinCountRange InputCountRange() const override { return {3, kMaxChannels + 2}; }
    PinCountRange OutputCountRange() const override { return {3, kMaxChannels + 2}; }
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;
    // Ends an active run without copying a recording to the sample file.
    void SimStop() override;
    void Calculate() override;
    QStringList BundledFiles() const override;
    // The sample file, when the recording is copied into one.
    void DescribeActiveContent(ActiveContent& out) const override;

    // Sets n and both pin counts to n + 2.
    void SetKanaele(int32_t n);
    // Copies the temporary recording into the sample file; a failed write is reported.
    void SaveSampleFile();
    // Resolves the sample file's name and copies the file into the temporary recording, a piece
    // at a time beside the step; the playback of the run reads the sample file itself meanwhile.
    // A failed write of the copy is reported once the copy has ended.
    void LoadSampleFile();
    QString TemporaryFileName() const { return temp_.fileName(); }
    // Output index of channel k (1..n).
    int ChannelOutput(int k) const { return Kanaele - k; }
    int PlayOutput() const { return Kanaele; }
    int RecordOutput() const { return Kanaele + 1; }

    int32_t Kanaele = 4;
    int32_t Intervall = 1000;  // milliseconds
    bool Loop = true;
    bool RecordToFile = false;
    QString SampleFile;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    class Playback;
    struct SampleCopy;

    void DriveStatus(bool playRecord);
    void CloseStream();
    // Gives up a copy into the recording under way and waits until it has ended.
    void EndCopy();

    QTemporaryFile temp_;
    // The run's playback: the recording, or the sample file while it is being copied there.
    std::unique_ptr<Playback> playback_;
    // The copy of the sample file into the recording, from its start to its end; none before
    // the first.
    std::shared_ptr<SampleCopy> copy_;
    RecordFileWriter recordFile_;
    // The first failed write of a recording is told.
    FirstWriteFailure failure_;
    EdgeMemory run_;
    JudgedWrite judged_;
    bool active_ = false, recording_ = false;
    // Counter reading of the last sample; none at the start of a run, so that the first sample
    // is taken in the step of the edge.
    std::optional<int64_t> lastSample_;
};

class ClassRegistry;
void registerDataRecorderClasses(ClassRegistry& registry);
