#pragma once
// The nets of a project built the plain way: the flood that compares every pair of segments
// and starts its work list again at every start segment, a walk over the whole project for
// every input's driver, and a driver list per output built by comparing every pair of
// outputs. Slow and plainly right; the tests compare the sheet's own preparation with it.
class TPlatine;

namespace net_oracle {

// Numbers the nets of the project of `top` and binds inputs, segment drivers, the macros'
// pin sources and the driver lists, overwriting what the sheet's preparation left.
void BuildNets(TPlatine& top);

}  // namespace net_oracle
