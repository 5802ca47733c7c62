#pragma once

#include <QString>

#include <stdexcept>

namespace nobr {

// A command's failure, its message in UTF-8 as the failure display takes it.
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace nobr
