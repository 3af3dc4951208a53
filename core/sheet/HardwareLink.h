#pragma once
// What the sheet needs of a component that holds a hardware interface. While the simulation
// lists are built, the interface and each of its ports get the step to run while a driver
// waits, so that the circuit keeps stepping; and the interface looks for its devices again.
class TPlatine;

class IHardwareComponent {
public:
    // Binds the wait callback of the interface and of every port to `topSheet`'s SimStep.
    virtual void BindWaitCallback(TPlatine& topSheet) = 0;
    // The interface enumerates its devices again (most do nothing).
    virtual void RescanDevices() = 0;

protected:
    ~IHardwareComponent() = default;
};
