#pragma once
// Why a file could not be written, in the user's words, from the system's error number
// that the kit's file writer gives with its error.
#include <QString>

#include "OdError.h"

// The reason for the message ("没有写入此文件夹的权限", "磁盘空间不足", ...); empty when
// the error names no system cause.
QString ZkWriteFailureText(const OdError& e);
