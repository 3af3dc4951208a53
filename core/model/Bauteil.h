#pragma once
// TBauteil: the base of every object that lies on a schematic sheet (components, wire
// segments, text labels). The sheet draws, hit-tests, moves, streams and ticks its objects
// through these virtual operations.
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QPainter;
class QTransform;
class IniFile;
class ValueWriter;
class ValueReader;
class TPlatine;
class TSegment;
class TIOBauteil;

// A stored coordinate lies within one sheet size (20000 units) of the sheet on every side:
// further out is damage, and laying out such an object would overflow.
constexpr int32_t kMinStoredCoordinate = -20000, kMaxStoredCoordinate = 40000;

// Rectangles hold the corner values of the stored format: left(), top(), right() and bottom()
// are the four coordinates (built with QRect(QPoint(l, t), QPoint(r, b))); a point is inside
// when l <= x < r and t <= y < b.
class TBauteil {
public:
    // The sheet reader creates objects by class name through this parameterless constructor;
    // use MakeObject so that the parts of construction that need the finished class run too.
    TBauteil();
    virtual ~TBauteil();
    TBauteil(const TBauteil&) = delete;
    TBauteil& operator=(const TBauteil&) = delete;

    // Drawn on a sheet canvas in sheet units.
    virtual void Paint(QPainter& canvas);
    virtual void SetSelected(bool flag);
    virtual bool GetSelected() const;
    // `point` is in device coordinates; `canvas` maps sheet units to them.
    virtual bool HitTest(QPoint point, const QTransform& canvas) const;
    virtual std::optional<QPoint> HitEndPoint(QPoint point, const QTransform& canvas) const;
    virtual bool HitPinRegion(QPoint point, const QTransform& canvas) const;
    virtual void MoveBy(QPoint delta);
    virtual QRect GetBounds() const;
    // Every override writes its parent's record first.
    virtual void SaveToStream(ValueWriter& writer) const;

protected:
    // The base reads `DatenVersion`. Overrides read their parent's part first and a field only
    // when the stream's version already had it. Reached through ReadRecord.
    virtual void LoadFromStream(ValueReader& reader);

public:
    virtual void Tick();
    // Returns the dialog's modal result.
    virtual int ShowProperties();
    virtual QString GetHint() const;
    // Run-time state in the "_Default.set" file.
    virtual void SaveState(IniFile& ini, const QString& sheetName) const;
    virtual void LoadState(const IniFile& ini, const QString& sheetName, int flag);

    // The exact class name written to and looked up from streams.
    virtual const char* ClassName() const;
    // What the object is, without a cast that walks the class tree: a sheet of 100,000 objects
    // asks it of each one every few seconds while it is edited.
    virtual const TSegment* AsSegment() const { return nullptr; }
    virtual TIOBauteil* AsComponent() { return nullptr; }
    // Runs after the whole constructor chain, when overrides answer as the finished class.
    virtual void AfterConstruction();

    // Reads the object's record. While the class's own reading code runs, `DatenVersion`
    // holds the stored number so that older records are read in their layout; afterwards the
    // object carries its class's current number again, so that it is written back in the
    // layout it is written in, never stamped with the old number.
    void ReadRecord(ValueReader& reader);

    int32_t X = 0, Y = 0;
    // The sheet that holds the object; for a macro block its inner sheet.
    TPlatine* Sheet = nullptr;
    bool Selected = false;
    // Per-class record version: each constructor sets its class's current value.
    int32_t DatenVersion = 0;
    int32_t PinPitch = 20;
    // Receives Tick from the 50 ms display tick.
    bool TickFlag = false;
    bool HasProperties = false;
    // The sheet's colour palette handle; painting in true colour needs none, so it is only
    // passed on.
    void* Palette = nullptr;
    // Pin levels are drawn in run mode.
    bool LevelDisplay = false;
    // The symbol shows its run-time state.
    bool StateDisplay = false;
    // A wire on one of the pins changed its logic state; the sheet redraws and clears it.
    bool LevelsChanged = false;
    // Drawing a black-and-white printout: black on white.
    bool PrintMode = false;
    int32_t HelpContext = 0;
    // The object's node in the configuration tree, owned by that tree.
    void* TreeNode = nullptr;
};

// Creates a sheet object and completes it.
template <class T>
std::unique_ptr<T> MakeObject() {
    auto object = std::make_unique<T>();
    object->AfterConstruction();
    return object;
}
