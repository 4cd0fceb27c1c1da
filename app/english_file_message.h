#pragma once

#include "songdata/files/file_result.h"

#include <QString>

// A failed file operation in one English line for the command line: the
// file's name, what went wrong, and the system's words where they add to it.
QString englishFileMessage(const FileResult& result);
