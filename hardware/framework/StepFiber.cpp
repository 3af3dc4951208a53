#include "hardware/framework/StepFiber.h"

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define ZEN_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEN_FIBER_ASAN 1
#endif
#endif

#ifdef ZEN_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// Valgrind is told of every stack where its header is there (a client request costs nothing
// outside valgrind).
#if __has_include(<valgrind/valgrind.h>)
#define BOOST_USE_VALGRIND 1
#endif
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include "hardware/framework/IoPorts.h"

namespace ctx = boost::context;

namespace {

// Generous: a driver's step may call into a maker's library or open a message box.
constexpr size_t kStackBytes = size_t(1) << 20;

// The program is one executable: the cheapest access to the thread's own variable will do.
__attribute__((tls_model("initial-exec"))) thread_local StepFiber* tCurrent = nullptr;

// The address sanitizer is told of every switch. Boost.Context tells it itself only in its
// ucontext implementation, which the system's library is not built with; the switches of its
// fcontext implementation are announced here around each resume.
#ifdef ZEN_FIBER_ASAN
void StartSwitch(void** fake, const void* bottom, size_t size) {
    __sanitizer_start_switch_fiber(fake, bottom, size);
}
void FinishSwitch(void* fake, const void** bottom, size_t* size) {
    __sanitizer_finish_switch_fiber(fake, bottom, size);
}
// A stack mapped where an earlier one lay must not inherit the guard bytes that frames left in
// the sanitizer's shadow.
void ClearStackShadow(const void* stack, size_t size) {
    __asan_unpoison_memory_region(stack, size);
}
#else
void StartSwitch(void**, const void*, size_t) {}
void FinishSwitch(void*, const void**, size_t*) {}
void ClearStackShadow(const void*, size_t) {}
#endif

// Boost's stack with a guard page below it, its shadow cleared for the address sanitizer when
// it is mapped and before it is unmapped, and its bounds (above the guard page) told to the
// fiber that runs on it.
class StepStack {
public:
    StepStack(const void*& bottom, size_t& size) : bottom_(&bottom), size_(&size) {}

    ctx::stack_context allocate() {
        ctx::stack_context sctx = stack_.allocate();
        char* const lowest = static_cast<char*>(sctx.sp) - sctx.size;
        ClearStackShadow(lowest, sctx.size);
        const size_t guard = ctx::stack_traits::page_size();
        *bottom_ = lowest + guard;
        *size_ = sctx.size - guard;
        return sctx;
    }
    void deallocate(ctx::stack_context& sctx) noexcept {
        ClearStackShadow(static_cast<char*>(sctx.sp) - sctx.size, sctx.size);
        stack_.deallocate(sctx);
    }

private:
    ctx::protected_fixedsize_stack stack_{kStackBytes};
    const void** bottom_;
    size_t* size_;
};

}  // namespace

struct StepFiber::Stack {
    ctx::fiber fiber;   // resumes the step where it left its stack
    ctx::fiber caller;  // on the step's stack: resumes the code that entered it
};

StepFiber::StepFiber() = default;

StepFiber::~StepFiber() {
    // Left for good: what ran beside it may still write into its stack.
    if (Abandoned()) {
        [[maybe_unused]] Stack* kept = stack_.release();
        return;
    }
    if (Suspended()) End();
    if (stack_ && stack_->fiber && Idle()) {
        // The fiber's loop returns, and Boost gives its stack back.
        quit_ = true;
        Enter();
    }
}

StepFiber* StepFiber::Current() {
    return tCurrent;
}

StepFiber* StepFiber::CurrentStep() {
    return tCurrent && tCurrent->target_ ? tCurrent : nullptr;
}

void StepFiber::Allocate() {
    auto stack = std::make_unique<Stack>();
    stack->fiber =
        ctx::fiber(std::allocator_arg, StepStack(stackBottom_, stackSize_), [this](ctx::fiber&& caller) {
            stack_->caller = std::move(caller);
            Main();
            // The last switch out: the sanitizer lets go of the fiber's frames.
            StartSwitch(nullptr, callerBottom_, callerSize_);
            return std::move(stack_->caller);
        });
    stack_ = std::move(stack);
}

void StepFiber::Main() {
    FinishSwitch(nullptr, &callerBottom_, &callerSize_);
    while (!quit_) {
        try {
            if (task_)
                task_(taskContext_);
            else
                target_->MachEsJetzt();
        } catch (...) {
            error_ = std::current_exception();
        }
        state_ = State::Idle;
        Leave();
    }
}

void StepFiber::RunTask(void (*task)(void*), void* context) {
    if (!Idle()) return;
    if (!stack_) Allocate();
    target_ = nullptr;
    task_ = task;
    taskContext_ = context;
    state_ = State::Running;
    // The task is done with once it returned, also when it threw; an abandoned one keeps it.
    struct Done {
        StepFiber& f;
        ~Done() {
            if (!f.Abandoned()) f.task_ = nullptr;
        }
    } done{*this};
    Enter();
}

void StepFiber::Abandon() {
    if (tCurrent != this || !Running()) return;
    state_ = State::Abandoned;
    Leave();
    // Never entered again.
    __builtin_unreachable();
}

void StepFiber::Enter() {
    previous_ = std::exchange(tCurrent, this);
    void* fake = nullptr;
    StartSwitch(&fake, stackBottom_, stackSize_);
    stack_->fiber = std::move(stack_->fiber).resume();
    FinishSwitch(fake, nullptr, nullptr);
    tCurrent = previous_;
    if (Idle()) ending_ = false;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void StepFiber::Leave() {
    void* fake = nullptr;
    StartSwitch(&fake, callerBottom_, callerSize_);
    stack_->caller = std::move(stack_->caller).resume();
    FinishSwitch(fake, &callerBottom_, &callerSize_);
}

void StepFiber::Start(TIOPort& target) {
    if (!Idle()) return;
    if (!stack_) Allocate();
    target_ = &target;
    state_ = State::Running;
    Enter();
}

void StepFiber::Resume() {
    if (!Suspended()) return;
    state_ = State::Running;
    over_ = nullptr;
    context_ = nullptr;
    Enter();
}

bool StepFiber::Suspend(Condition over, const void* context) {
    if (ending_) return false;
    over_ = over;
    context_ = context;
    state_ = State::Suspended;
    Leave();
    return !ending_;
}

void StepFiber::End() {
    if (!Suspended()) return;
    ending_ = true;
    try {
        Resume();
    } catch (...) {
        // A step cut short by a stop or by its port going away has nobody to tell.
    }
}
