/*
 * Turns collected failures into display texts in the order they were reported, and failure numbers
 * into their descriptions.
 */
#include "midi/Failure.h"

namespace sdx::midi {

std::vector<std::string> CollectingSink::messages() const
{
    std::vector<std::string> result;
    result.reserve(failures.size());
    for (const Failure& f : failures)
        result.push_back(f.message());
    return result;
}

std::string failureDescription(int number)
{
    switch (number) {
    case failure::SubscriptOutOfRange:
        return "Subscript out of range";
    case failure::DivisionByZero:
        return "Division by zero";
    case failure::InvalidArgument:
        return "Invalid procedure call or argument";
    // Numbers without a case above, such as 0, get this general text, so the result is never
    // empty.
    default:
        return "Application-defined or object-defined error";
    }
}

} // namespace sdx::midi
