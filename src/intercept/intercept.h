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

namespace intercept {

constexpr long kOk = 0;
constexpr long kErrInvalidHandle = 6;       // a thread handle that cannot be suspended or read
constexpr long kErrNotEnoughMemory = 8;     // no trampoline memory near enough
constexpr long kErrInvalidBlock = 9;        // the target's first bytes cannot be moved safely
constexpr long kErrInvalidParameter = 87;   // null pointers, hook not attached, ...
constexpr long kErrInvalidOperation = 4317; // no open transaction, or one already open on another thread

long begin();
long updateThread(void* thread);              // a HANDLE; the current thread is allowed and harmless
long attach(void** realPointer, void* hook);  // *realPointer: the function on entry, its trampoline after commit
long detach(void** realPointer, void* hook);  // *realPointer: the trampoline on entry, the function after commit
long commit();
long abort();

}  // namespace intercept
