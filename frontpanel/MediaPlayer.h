#pragma once
// The media player of the front panel: plays a sound or video file, a video inside the element,
// standing at the middle of the medium after every opening; and its component, which plays,
// stops and rewinds on falling edges of its inputs, moves to a position in percent and puts
// the position in percent on its output.
#include <QString>
#include <memory>

#include "core/model/GrundBT.h"
#include "frontpanel/ElementEvent.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/MediaBackend.h"
#include "core/sheet/NeighbourServices.h"

class ElementRegistry;

class TMediPlayer : public TFP_Element {
    Q_OBJECT

public:
    explicit TMediPlayer(QWidget* owner = nullptr);
    ~TMediPlayer() override;

    enum Action { actNone, actRun, actStop, actReset };

    // The file as stored; it is looked for through the data folders when opened.
    QString FileName;
    // Fired by the "= RST" hotkey; bound by the component at each start.
    ElementEvent OnReset;

    // Opens the file into the inner area; the player then stands at the middle. Errors leave a
    // problem the element shows.
    void OpenMedia();
    // Where the file is found.
    QString MediaFile() const;
    void Play();
    void Stop();
    // Moves to p percent of the length.
    void SetPositionPercent(Extended p);
    // The position in percent of the length; 0 without an open medium.
    Extended PositionPercent() const;
    MediaBackend& Backend() { return *backend_; }

    void HotkeyPress(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SimStop() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<MediaBackend> backend_;
};

class TBTMediaPlayer : public TBTFront, public IBundledFiles {
public:
    TBTMediaPlayer();
    const char* ClassName() const override { return "TBTMediaPlayer"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    // The "= RST" hotkey: stop, then move to "POS" (not limited).
    void Reset();
    // The file the stand-alone build copies.
    QString GetMediaFile() const;
    QStringList BundledFiles() const override;

    // Levels of "|RUN", "|STP", "|RST" in the previous step, and the position used last.
    bool LastRun = false;
    bool LastStop = false;
    bool LastRewind = false;
    Extended LastPosition = 0;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerMediaPlayerClasses(ElementRegistry& registry);
