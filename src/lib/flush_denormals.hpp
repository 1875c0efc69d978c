#pragma once
// The floating-point mode the engine runs in: subnormal numbers flushed to zero, as inputs and
// as results. Every program that runs the processor runs it inside this scope (the plug-in
// faces in each processing call, the renderer around each block), so all of them hear a voice
// with subnormal hiss alike, and none pays for subnormal arithmetic.

namespace hummerlin::lib {

/// Switches denormal flushing on for the lifetime of the object, restoring the previous mode.
class ScopedFlushDenormals {
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned previous_;
};

} // namespace hummerlin::lib
