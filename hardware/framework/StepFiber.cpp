#include "hardware/framework/StepFiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "hardware/framework/IoPorts.h"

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

#if !defined(__x86_64__)
#error "The step fibers switch stacks for x86-64 only (the program needs its 80-bit long double anyway)."
#endif

// Switches stacks: saves the callee-saved registers, the SSE control word and the x87 control
// word on the current stack, stores the stack pointer in *from and continues on `to`, which
// holds the same layout. A new stack is laid out so that the switch "returns" into the
// trampoline, which calls StepFiberMain with the fiber in r12.
extern "C" void zen_step_fiber_switch(void** from, void* to);
extern "C" void zen_step_fiber_trampoline();
extern "C" void zen_step_fiber_main(StepFiber* fiber);

asm(R"(
    .text
    .p2align 4
    .globl zen_step_fiber_switch
    .hidden zen_step_fiber_switch
    .type zen_step_fiber_switch,@function
zen_step_fiber_switch:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r15
    pushq %r14
    pushq %r13
    pushq %r12
    subq $16, %rsp
    stmxcsr 8(%rsp)
    fnstcw 12(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr 8(%rsp)
    fldcw 12(%rsp)
    addq $16, %rsp
    popq %r12
    popq %r13
    popq %r14
    popq %r15
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size zen_step_fiber_switch,.-zen_step_fiber_switch

    .p2align 4
    .globl zen_step_fiber_trampoline
    .hidden zen_step_fiber_trampoline
    .type zen_step_fiber_trampoline,@function
zen_step_fiber_trampoline:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    call zen_step_fiber_main@PLT
    ud2
    .cfi_endproc
    .size zen_step_fiber_trampoline,.-zen_step_fiber_trampoline
)");

namespace {

// Generous: a driver's step may call into a maker's library or open a message box.
constexpr size_t kStackBytes = size_t(1) << 20;

// The program is one executable: the cheapest access to the thread's own variable will do.
__attribute__((tls_model("initial-exec"))) thread_local StepFiber* tCurrent = nullptr;

#ifdef ZEN_FIBER_ASAN
void StartSwitch(void** fake, const void* bottom, size_t size) {
    __sanitizer_start_switch_fiber(fake, bottom, size);
}
void FinishSwitch(void* fake, const void** bottom, size_t* size) {
    __sanitizer_finish_switch_fiber(fake, bottom, size);
}
// The frames of a step that never returned (the fiber's own loop, a wait set aside) leave
// their guard bytes marked in the sanitizer's shadow; a later stack mapped at the same address
// would inherit them.
void ClearStackShadow(const void* stack, size_t size) {
    __asan_unpoison_memory_region(stack, size);
}
#else
void StartSwitch(void**, const void*, size_t) {}
void FinishSwitch(void*, const void**, size_t*) {}
void ClearStackShadow(const void*, size_t) {}
#endif

size_t PageSize() {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

}  // namespace

void StepFiberMain(StepFiber* fiber) {
    FinishSwitch(nullptr, &fiber->callerBottom_, &fiber->callerSize_);
    for (;;) {
        try {
            fiber->target_->MachEsJetzt();
        } catch (...) {
            fiber->error_ = std::current_exception();
        }
        fiber->state_ = StepFiber::State::Idle;
        fiber->Leave();
    }
}

extern "C" void zen_step_fiber_main(StepFiber* fiber) {
    StepFiberMain(fiber);
}

StepFiber::StepFiber() = default;

StepFiber::~StepFiber() {
    if (Suspended()) End();
    if (stack_) {
        ClearStackShadow(stack_, mapped_);
        munmap(stack_, mapped_);
    }
}

StepFiber* StepFiber::Current() {
    return tCurrent;
}

void StepFiber::Allocate() {
    const size_t page = PageSize();
    mapped_ = kStackBytes + page;
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    stack_ = static_cast<char*>(p);
    ClearStackShadow(stack_, mapped_);
    // The lowest page stays unmapped for access: a step that overflows its stack stops there.
    mprotect(stack_, page, PROT_NONE);
    // The first switch into the fiber pops the frame laid out here and returns into the
    // trampoline with the stack pointer 16-byte aligned, as a call expects.
    auto top = reinterpret_cast<uintptr_t>(stack_ + mapped_) & ~uintptr_t(15);
    auto* ret = reinterpret_cast<void**>(top - 24);
    *ret = reinterpret_cast<void*>(&zen_step_fiber_trampoline);
    auto* frame = reinterpret_cast<char*>(ret) - 64;
    uint32_t mxcsr = 0;
    uint16_t fpucw = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpucw));
    *reinterpret_cast<uint32_t*>(frame + 8) = mxcsr;
    *reinterpret_cast<uint16_t*>(frame + 12) = fpucw;
    auto* regs = reinterpret_cast<void**>(frame + 16);  // r12, r13, r14, r15, rbx, rbp
    regs[0] = this;
    for (int i = 1; i < 6; ++i) regs[i] = nullptr;
    sp_ = frame;
}

void StepFiber::Enter() {
    previous_ = std::exchange(tCurrent, this);
    void* fake = nullptr;
    const size_t page = PageSize();
    StartSwitch(&fake, stack_ + page, mapped_ - page);
    zen_step_fiber_switch(&callerSp_, sp_);
    FinishSwitch(fake, nullptr, nullptr);
    tCurrent = previous_;
    if (Idle()) ending_ = false;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void StepFiber::Leave() {
    void* fake = nullptr;
    StartSwitch(&fake, callerBottom_, callerSize_);
    zen_step_fiber_switch(&sp_, callerSp_);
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
