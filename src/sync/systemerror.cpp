/*
 * Builds SystemError from an errno value, keeping the code and passing a Chinese description to
 * Error. describe maps common file, disk and network codes to fixed messages, and gives any other
 * code a generic message that carries the number.
 */
#include "sync/systemerror.h"

#include <cerrno>

SystemError::SystemError(int code)
    : Error(describe(code))
    , m_code(code)
{
}

QString SystemError::describe(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在。");
    case EACCES:
    // Related codes share one message, as EACCES and EPERM do here, or the five network codes
    // below.
    case EPERM:
        return QStringLiteral("没有访问权限。");
    case ENOTDIR:
        return QStringLiteral("路径中的某一项不是文件夹。");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件。");
    case EEXIST:
        return QStringLiteral("文件已存在。");
    case ENOSPC:
        return QStringLiteral("磁盘空间不足。");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额。");
    case EROFS:
        return QStringLiteral("文件系统是只读的。");
    case EIO:
        return QStringLiteral("读写磁盘时发生输入输出错误。");
    case ELOOP:
        return QStringLiteral("路径包含符号链接，已拒绝访问。");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长。");
    case EBUSY:
        return QStringLiteral("文件正被占用。");
    case ETIMEDOUT:
        return QStringLiteral("访问超时。");
    case ESTALE:
        return QStringLiteral("网络文件句柄已失效，请重新挂载同步文件夹。");
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("网络连接不可用。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多。");
    case ENOMEM:
        return QStringLiteral("内存不足。");
    case EFBIG:
        return QStringLiteral("文件过大。");
    case EXDEV:
        return QStringLiteral("不能跨文件系统移动文件。");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("这不是普通文件。");
    case EAGAIN:
    case EINTR:
        return QStringLiteral("操作被中断，请稍后重试。");
    case EINVAL:
        return QStringLiteral("参数无效。");
    default:
        break;
    }
    // Any unlisted code, including 0 or a negative value, lands here with its number filled in by
    // arg; 999, for example, shows as 999 in the text.
    return QStringLiteral("系统错误（代码 %1）。").arg(code);
}
