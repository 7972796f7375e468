#include "RecoveryStore.h"

#include "platform/CheckedFile.h"
#include "services/ProjectStore.h"

#include <QFileInfo>

namespace RecoveryStore {

std::optional<AppError> write(const RecoveryFile &file, const QString &path)
{
    if (std::optional<AppError> error = ProjectStore::unwritableNumber(file.project))
        return error;
    if (std::optional<AppError> error = CheckedFile::makeFolders(QFileInfo(path).absolutePath()))
        return error;
    return CheckedFile::replace(path, file.toJson());
}

Result<RecoveryFile> read(const QString &path)
{
    const Result<QByteArray> bytes = CheckedFile::read(path, ProjectStore::maxFileBytes);
    if (!bytes)
        return bytes.error();
    return RecoveryFile::fromJson(bytes.value());
}

} // namespace RecoveryStore
