/*
 * Derives the what() text from the description, which must be initialised first.
 */
#include "platform/AppError.h"

namespace sdx {

AppError::AppError(int number, QString description)
    : m_number(number)
    , m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}

} // namespace sdx
