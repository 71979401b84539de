#pragma once
// A stand-in for ONNX Runtime that the exit tests load in its place. It passes every call to the
// real runtime, but stops the first call of one chosen step at a gate until the test opens it, so
// a test ends the process at a phase of a load that it has made certain rather than after a guess
// at milliseconds. Like the real runtime, it registers an exit handler on each first step, after
// the real step; that handler ends the process with kTornDownUnderUse when a thread is still
// inside the runtime, where the real runtime's teardown would crash it, or might not.
//
// Settings (environment): DOBRELANT_TEST_REAL_ONNXRUNTIME, the real runtime's path;
// DOBRELANT_TEST_RUNTIME_GATE, the gate: "before-open", "after-open", "before-environment",
// "after-environment", "before-session", "after-session", "before-run" or "after-run" ("after"
// gates stop inside the call, once the real step has registered its exit handlers), or none.

// The exit status of a process whose runtime was torn down under a call.
inline constexpr int kTornDownUnderUse = 6;

extern "C" {
// Waits until a call has reached the gate.
void runtimeGateAwaitArrival();
// Lets the call at the gate, and every later one, go on.
void runtimeGateOpen();
}
