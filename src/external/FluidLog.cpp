#include "external/FluidLog.h"

#include <fluidsynth.h>

#include <mutex>

namespace sdx::external {
namespace {

thread_local FluidLogCapture* t_capture = nullptr;

void logFunction(int level, const char* message, void* data)
{
    if (t_capture)
        t_capture->add(QString::fromUtf8(message).trimmed());
    else
        fluid_default_log_function(level, message, data);
}

// FluidSynth's log functions are process-wide; they are set once, before the first
// capture, and never changed again, so no FluidSynth thread sees them change. Only
// the error levels: the others keep FluidSynth's own handling (debug messages, for
// one, go nowhere in a release build of FluidSynth).
void installLogFunction()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, logFunction, nullptr);
        fluid_set_log_function(FLUID_ERR, logFunction, nullptr);
    });
}

} // namespace

FluidLogCapture::FluidLogCapture()
    : m_outer(t_capture)
{
    installLogFunction();
    t_capture = this;
}

FluidLogCapture::~FluidLogCapture()
{
    t_capture = m_outer;
}

QString FluidLogCapture::firstError(const QString& fallback) const
{
    return m_errors.isEmpty() ? fallback : m_errors.first();
}

} // namespace sdx::external
