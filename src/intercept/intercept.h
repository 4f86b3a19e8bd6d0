#pragma once
// Inline function interception in the running process, organised in transactions.
//
//   intercept::begin();
//   intercept::updateThread(GetCurrentThread());
//   intercept::attach(&realCreateFileA, hookCreateFileA);   // realCreateFileA now leads to the original code
//   intercept::commit();                                    // all or nothing
//
// Errors are Windows system error codes, so callers (and plug-ins) can report them as such.
// The first error inside a transaction is latched: later calls return it and commit fails with it,
// leaving every target byte as it was.
//
// How a function is patched
// - attach first follows jump stubs to the code that really runs: `jmp [slot]` (FF 25, import
//   thunks such as user32's ShowWindow -> win32u), `jmp rel32`, `jmp rel8`, and the hot-patchable
//   forwarder `mov edi,edi; push ebp; mov ebp,esp; pop ebp; jmp [slot]` that kernel32 uses for the
//   functions it forwards to kernelbase (CreateFileA, ReadFile, ...). So the hook also catches callers
//   that reach the final function by another route.
// - The first whole instructions covering at least 5 bytes are moved into a trampoline (relative
//   call/jmp/jcc relocated, short branches widened) that ends with a jmp back; the function then starts
//   with `jmp hook`. *realPointer becomes the trampoline, so the hook calls the original through it.
// - Prologues that cannot be moved safely are refused with kErrInvalidBlock and nothing is patched:
//   loop/loopcc/jcxz, 16-bit relative branches, ret or jmp before 5 bytes unless padding follows,
//   a relative branch into the replaced bytes, instructions the decoder does not know. An indirect
//   or far call among them (`call [mem]`, `call reg`, `call far`) is refused with kErrIndirectCall:
//   moved, it would leave a return address inside the trampoline, whose slot a detach recycles.
// - Stacking: a function this library already intercepts is patched again at the same place, never
//   inside the older hook. The newer hook runs first; its trampoline is a jump to the older hook, so
//   its real pointer leads through the older hook to the original. The interceptions of one function
//   may be detached in any order: detaching the newest puts the older hook's jump back; detaching an
//   older one hands its trampoline code to the interception stacked right on it, whose hook then
//   leads straight to what the older one's trampoline ran, and the function's bytes stay as they are.
// - Detach refuses with kErrInvalidBlock when the function no longer begins with a jump of ours
//   (someone else patched it since): restoring our saved bytes would undo that change.
// - One operation per function in a transaction (kErrInvalidParameter for a second one).
// - Layers: on Wine, gdi32's SwapBuffers calls opengl32's wglSwapBuffers itself, so a process that
//   intercepts both sees one SwapBuffers call reach both hooks. Intercept one layer only. Likewise
//   kernel32's forwarded functions are patched in kernelbase, where kernel32's other functions (and
//   Wine's own DLLs) call them too.
//
// Threads: updateThread names a thread that is suspended for the duration of commit only; if it
// stands inside bytes being replaced, its instruction pointer is moved into the matching place of
// the trampoline (attach) or back from the trampoline into the restored function (detach), or into
// the trampoline that takes over a stacked interception's code. Threads not named are not suspended:
// name every thread that may run the targets while the transaction commits.
//
// One transaction at a time in the process: begin fails with kErrInvalidOperation while one is open,
// and only the thread that began it may use it.

namespace intercept {

constexpr long kOk = 0;
constexpr long kErrInvalidHandle = 6;       // a thread handle that cannot be suspended or read
constexpr long kErrNotEnoughMemory = 8;     // no trampoline memory near enough
constexpr long kErrInvalidBlock = 9;        // the target's first bytes cannot be moved safely
constexpr long kErrIndirectCall = 50;       // ERROR_NOT_SUPPORTED: an indirect or far call in them
constexpr long kErrInvalidParameter = 87;   // null pointers, hook not attached, ...
constexpr long kErrInvalidOperation = 4317; // no open transaction, or one already open on another thread

long begin();
long updateThread(void* thread);              // a HANDLE; the current thread is allowed and harmless
long attach(void** realPointer, void* hook);  // *realPointer: the function on entry, its trampoline after commit
long detach(void** realPointer, void* hook);  // *realPointer: the trampoline on entry, the function after commit
long commit();
long abort();

// The address attach would patch for `function`, after following its jump stubs (and stopping at a
// function already intercepted here). No transaction needed, but none may be committing on another
// thread meanwhile.
void* findTarget(void* function);

// Trampoline memory and bookkeeping are given back to the system whenever a transaction closes with
// no interception left in place (a block of trampolines also as soon as its slots are all free).

}  // namespace intercept
