#pragma once

#include <QString>

#include <exception>
#include <string>

namespace sdx {

// An error as the program reports it: a number and the platform's description.
// Routines throw it from a failing step; the routine's own trap catches it and
// reports it in one of the fixed message forms (see ErrorReporting.h).
class AppError : public std::exception
{
public:
    AppError(int number, QString description);

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

} // namespace sdx
