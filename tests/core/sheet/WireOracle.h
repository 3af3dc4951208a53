#pragma once
// The wire operations of the sheet written as the plain walk over all pairs of the working
// list that starts again after every merge or cut. Slow, and plainly right: the tests run the
// sheet's own operations and these on equal sheets and compare the object lists.
#include <QPoint>

class TPlatine;
class TSegment;

namespace wire_oracle {

TSegment* AddWire(TPlatine& sheet, QPoint from, QPoint to);
void DetachSelectedWires(TPlatine& sheet);
void NormalizeSelectedWires(TPlatine& sheet);
void NormalizeAllWires(TPlatine& sheet);

}  // namespace wire_oracle
