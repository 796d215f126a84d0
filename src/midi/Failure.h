#pragma once

#include <string>
#include <vector>

namespace sdx::midi {

// Failure numbers of the analysis, in the program's own numbering.
namespace failure {
inline constexpr int SubscriptOutOfRange = 9; // a byte behind the file prefix was asked for
inline constexpr int DivisionByZero = 11; // a zero tempo
inline constexpr int InvalidArgument = 5; // a negative length or tempo
} // namespace failure

// One failure of an analysis function, as its own failure handler shows it: the
// description immediately followed by the function's source tag. Descriptions are
// ASCII, or the system's own words for a file-system error; osError is then the
// errno value, 0 otherwise.
struct Failure
{
    int number = 0;
    std::string description;
    std::string tag;
    int osError = 0;

    std::string message() const { return description + tag; }
    bool operator==(const Failure&) const = default;
};

// Where the analysis functions report their failures, in the order they occur. The
// desktop shows each in a message box; tests and the command-line companion collect.
class FailureSink
{
public:
    virtual ~FailureSink() = default;
    virtual void report(const Failure& failure) = 0;
};

class CollectingSink : public FailureSink
{
public:
    void report(const Failure& failure) override { failures.push_back(failure); }
    std::vector<std::string> messages() const;
    std::vector<Failure> failures;
};

// Source tags of the module's functions.
namespace tag {
inline constexpr const char* GetMidiType = "( modSonduvex.(Allgemein)_GetMidiType)";
inline constexpr const char* GetTracks = "( modSonduvex.(Allgemein)_GetTracks)";
inline constexpr const char* GetBPM = "( modSonduvex.GetBPM)";
inline constexpr const char* GetTimeSign = "( modSonduvex.(Allgemein)_GetTimeSign)";
inline constexpr const char* GetKeySign = "( modSonduvex.(Allgemein)_GetKeySign)";
inline constexpr const char* GetCopyright = "( modSonduvex.(Allgemein)_GetCopyright)";
inline constexpr const char* FormatByte = "( modSonduvex.FormatByte)";
inline constexpr const char* GetLyricsInfo = "( modSonduvex.(Allgemein)_GetLyricsInfo)";
inline constexpr const char* GetTrackLength = "( modSonduvex.(Allgemein)_GetTrackLength)";
inline constexpr const char* ConvertTime = "( modSonduvex.(Allgemein)_ConvertTime)";
} // namespace tag

// Descriptions of the failures the analysis itself raises.
std::string failureDescription(int number);

} // namespace sdx::midi
