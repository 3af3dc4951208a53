/*
 * Provides what the control components share: pin naming, the record, the property dialog and the
 * symbol. A derived class hands its pin names to the constructor and adds its own dialog rows
 * through two hooks, which ShowProperties calls before and after the dialog.
 */
#include "components/analog/ControlBlock.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"

// The names are kept as pointers, not copied, so they must outlive the block, as string literals
// do. The length of the list sets the number of inputs.
TControlBlock::TControlBlock(const char* prefix, int help, std::initializer_list<const char*> inputs,
                             const char* output, bool oldIndices)
    : inputNames_(inputs), outputName_(output), oldIndices_(oldIndices) {
    SetInputCount(int32_t(inputNames_.size()));
    SetOutputCount(1);
    DesignatorPrefix = prefix;
    HasProperties = true;
    HelpContext = help;
}

void TControlBlock::NameInputs() {
    // The base constructor names the pins before this class's list is set.
    for (size_t i = 0; i < Inputs.size() && i < inputNames_.size(); ++i)
        Inputs[i].SetName(QString::fromLatin1(inputNames_[i]));
}

void TControlBlock::NameOutputs() {
    // A null output name leaves the pin's name as it is.
    if (outputName_ && !Outputs.empty()) Outputs[0].SetName(QString::fromLatin1(outputName_));
}

void TControlBlock::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    Interval.Write(writer);
}

void TControlBlock::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // The old index list applies only if the block once used it and the record predates version 3.
    Interval.Read(reader, oldIndices_ && reader.Version() < 3);
}

int TControlBlock::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    Interval.AddRow(page);
    AddOwnRows(page);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    ApplyOwnRows();
    Interval.Apply();
    return result;
}

void DrawStepResponse(QPainter& canvas, const TIOBauteil& block, std::initializer_list<QPoint> points) {
    const QPoint c = BodyCentre(block);
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    // The frame on whole pixels, crisp; the curve smooth.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(QColor(0, 0, 0), 1));
    // Spans 81 by 81 points, with its middle 14 above the body centre.
    canvas.drawRect(QRect(QPoint(c.x() - 40, c.y() - 54), QPoint(c.x() + 40, c.y() + 26)));
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(QColor(255, 0, 0), 2));
    QPolygon line;
    for (const QPoint& p : points) line << c + p;
    canvas.drawPolyline(line);
    canvas.restore();
}
