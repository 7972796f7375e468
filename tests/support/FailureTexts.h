#pragma once

#include "support/Result.h"

#include <QString>

#include <optional>

// Why a reader refused its input, as the user would read it; empty when it read it.
template<typename T>
QString refusalOf(const Result<T> &read)
{
    return read ? QString() : read.error().errorDescription();
}

// What the user would read of a failure; absent when there was none.
inline std::optional<QString> descriptionOf(const std::optional<AppError> &failure)
{
    if (!failure)
        return std::nullopt;
    return failure->errorDescription();
}
