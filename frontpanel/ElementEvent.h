#pragma once
// An event an element raises for its component (start, stop, reset, acknowledge); the argument
// is the element that raised it. An unbound event does nothing.
#include <functional>

class TFP_Element;

using ElementEvent = std::function<void(TFP_Element& sender)>;
