#pragma once

#include <QString>
#include <QStringList>

namespace sdx::external {

// FluidSynth's error messages of the calling thread while an instance lives, so that a
// refusal can be told to the user in FluidSynth's own words rather than on the
// terminal. Warnings, information and the messages of other threads (the audio
// thread's) still go where FluidSynth puts them. Instances nest; the innermost takes
// the messages.
class FluidLogCapture
{
public:
    FluidLogCapture();
    ~FluidLogCapture();
    FluidLogCapture(const FluidLogCapture&) = delete;
    FluidLogCapture& operator=(const FluidLogCapture&) = delete;

    QStringList errors() const { return m_errors; }
    // The first error, which names the cause (later ones repeat it in general terms);
    // `fallback` when there was none.
    QString firstError(const QString& fallback = {}) const;
    void clear() { m_errors.clear(); }
    // Where FluidSynth's log function puts an error.
    void add(const QString& error) { m_errors << error; }

private:
    QStringList m_errors;
    FluidLogCapture* m_outer;
};

} // namespace sdx::external
