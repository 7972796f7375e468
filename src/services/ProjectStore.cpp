#include "ProjectStore.h"

#include "platform/CheckedFile.h"

#include <QCoreApplication>

namespace ProjectStore {

Result<ProjectFile> open(const QString &path)
{
    const Result<QByteArray> bytes = CheckedFile::read(path, maxFileBytes);
    if (!bytes)
        return bytes.error();
    return ProjectFile::fromJson(bytes.value());
}

std::optional<AppError> save(const ProjectFile &file, const QString &path)
{
    if (std::optional<AppError> error = unwritableNumber(file))
        return error;
    return CheckedFile::replace(path, file.toJson());
}

std::optional<AppError> unwritableNumber(const ProjectFile &file)
{
    const QString nonFinite = file.firstNonFiniteNumber();
    if (nonFinite.isEmpty())
        return std::nullopt;
    return AppError::refused(
        QCoreApplication::translate("ProjectStore", "la valeur de « %1 » n'est pas un nombre fini")
            .arg(nonFinite));
}

} // namespace ProjectStore
