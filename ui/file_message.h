#pragma once

#include "songdata/files/file_result.h"

#include <QString>

// A failed file operation as the window says it: one Japanese sentence that
// names the file once.
QString fileMessage(const FileResult& result);
