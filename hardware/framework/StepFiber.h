#pragma once
// A stack of its own for one port's (or one interface's) step, so that a driver that waits in
// the middle of its step can be set aside until its time has passed while the circuit steps
// on, instead of running the circuit's steps inside its wait. Waits then never nest: each port
// waits its own length beside the others, and a long wait holds no short one (nor a short one
// a long one).
//
// The step runs on the fiber until it returns or until the driver waits (Suspend). Whoever
// started it (the step of the circuit) goes on at once; a later step looks whether the wait is
// over (Due) and then resumes the driver where it waited. Everything runs on the thread that
// steps the circuit; a fiber is entered only from there. A fiber that is running or suspended
// is not started again, so a waiting driver is never re-entered.
//
// A fiber may run other work than a step too (RunTask): a card's stop runs on one, so that a
// call into its maker's library that does not return can be left where it is (Abandon) while
// the program goes on; the fiber's stack, with everything the call may still write into, is then
// kept until the program ends.
//
// The stacks are switched by Boost.Context; each has a guard page below it, so that a step that
// overflows its stack stops there.
#include <cstddef>
#include <exception>
#include <memory>

class TIOPort;

class StepFiber {
public:
    // Whether a suspended wait is over: its time has passed or it was cut short.
    using Condition = bool (*)(const void* context);

    StepFiber();
    // Must not be running; a suspended fiber is ended first (End).
    ~StepFiber();
    StepFiber(const StepFiber&) = delete;
    StepFiber& operator=(const StepFiber&) = delete;

    // The fiber the calling code runs on; null on the thread's own stack.
    static StepFiber* Current();
    // The fiber the calling code runs on when it runs a step; null outside one (on the thread's
    // own stack, or in a task).
    static StepFiber* CurrentStep();

    // Runs target.MachEsJetzt() on the fiber until it returns or waits. Only while Idle. An
    // exception the step throws is thrown again here (or from the Resume that ends it).
    void Start(TIOPort& target);
    // Goes on with a suspended step until it returns or waits again.
    void Resume();
    // From inside the fiber: sets the step aside until `over(context)` holds and a step resumes
    // it. False when it was resumed to end (End): the wait is cut short and the driver leaves.
    bool Suspend(Condition over, const void* context);
    // Ends a suspended step now: its wait answers false, and a wait the step begins after that
    // returns false at once, until the step has returned.
    void End();

    // Runs task(context) on the fiber until it returns or leaves the fiber for good (Abandon).
    // Only while Idle. A wait inside it runs in place: it is no step to set aside. An exception
    // the task throws is thrown again here.
    void RunTask(void (*task)(void*), void* context);
    // From inside a task: leaves the fiber for good. The code that ran the task goes on as if
    // it had returned; the fiber is never entered again and its stack is kept (not freed, also
    // not by the destructor), since what runs beside may still write into it.
    void Abandon();

    bool Idle() const { return state_ == State::Idle; }
    bool Running() const { return state_ == State::Running; }
    bool Suspended() const { return state_ == State::Suspended; }
    bool Abandoned() const { return state_ == State::Abandoned; }
    // Whether the wait of a suspended step is over.
    bool Due() const { return over_ && over_(context_); }
    // The step was asked to end and has not returned yet.
    bool Ending() const { return ending_; }
    // The port whose step runs (or is set aside) on the fiber; null while a task runs.
    TIOPort* Target() const { return target_; }

private:
    enum class State { Idle, Running, Suspended, Abandoned };
    struct Stack;

    void Allocate();
    void Main();
    void Enter();
    void Leave();

    // The two sides of the switch and the stack they run on.
    std::unique_ptr<Stack> stack_;
    StepFiber* previous_ = nullptr;  // the fiber current before this one was entered
    TIOPort* target_ = nullptr;
    void (*task_)(void*) = nullptr;
    void* taskContext_ = nullptr;
    State state_ = State::Idle;
    bool ending_ = false;
    // The fiber is entered once more to return, so that its stack is given back whole.
    bool quit_ = false;
    Condition over_ = nullptr;
    const void* context_ = nullptr;
    std::exception_ptr error_;
    // For the address sanitizer: the fiber's own stack, and that of the code that entered it.
    const void* stackBottom_ = nullptr;
    size_t stackSize_ = 0;
    const void* callerBottom_ = nullptr;
    size_t callerSize_ = 0;
};
