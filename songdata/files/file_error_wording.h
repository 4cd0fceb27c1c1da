#pragma once

#include "songdata/files/file_result.h"

#include <array>

// How each kind of file failure is said: in the window's Japanese, one
// sentence with %1 for the file's name, and in torvin-cli's English, the
// words after "NAME: ". Both languages stand in one row per kind, so that a
// kind cannot be worded in one and forgotten in the other; the compiler
// checks that every kind has its row, in order. Failed says no more than
// "could not read" and is followed by the system's reason (%2 in Japanese).
struct FileErrorWording
{
    FileError kind;
    const char16_t* japaneseRead;
    const char16_t* japaneseWrite;
    const char* englishRead;
    const char* englishWrite;
};

inline constexpr std::array<FileErrorWording, fileErrorKinds> fileErrorWordings{{
    {FileError::None, u"", u"", "", ""},
    {FileError::NotFound, u"「%1」が見つかりません。", u"「%1」が見つかりません。", "no such file",
     "no such file"},
    {FileError::FolderNotFound, u"「%1」を入れるフォルダが見つかりません。",
     u"「%1」を入れるフォルダが見つかりません。", "its folder does not exist",
     "its folder does not exist"},
    {FileError::IsFolder, u"「%1」はファイルではなくフォルダです。",
     u"「%1」はファイルではなくフォルダです。", "is a folder", "is a folder"},
    {FileError::NotOrdinary, u"「%1」は通常のファイルではないため読み込めません。",
     u"「%1」は通常のファイルではないため書き込めません。", "not a regular file",
     "not a regular file"},
    {FileError::NoReader, u"「%1」は読み出すプログラムのないパイプのため書き込めません。",
     u"「%1」は読み出すプログラムのないパイプのため書き込めません。",
     "a named pipe that no program is reading", "a named pipe that no program is reading"},
    {FileError::ReaderGone,
     u"「%1」を読み出していたプログラムが途中で終了したため、最後まで書き込めませんでした。",
     u"「%1」を読み出していたプログラムが途中で終了したため、最後まで書き込めませんでした。",
     "the program reading this pipe stopped before everything was written",
     "the program reading this pipe stopped before everything was written"},
    {FileError::IsSocket, u"「%1」はソケットのため読み込めません。",
     u"「%1」はソケットのため書き込めません。", "is a socket, not a file",
     "is a socket, not a file"},
    {FileError::LinkLoop, u"「%1」のシンボリックリンクが循環しているため開けません。",
     u"「%1」のシンボリックリンクが循環しているため開けません。",
     "too many levels of symbolic links", "too many levels of symbolic links"},
    {FileError::AccessDenied, u"「%1」を読む権限がありません。",
     u"「%1」に書き込む権限がありません。", "no permission to read it",
     "no permission to write it"},
    {FileError::DiskFull, u"ディスクがいっぱいのため「%1」を読み込めませんでした。",
     u"ディスクがいっぱいのため「%1」に書き込めませんでした。", "the disk is full",
     "the disk is full"},
    {FileError::UnusableName, u"「%1」という名前はこのシステムで使えない文字を含むため開けません。",
     u"「%1」という名前はこのシステムで使えない文字を含むため開けません。",
     "the name is not valid in this system's encoding and cannot be used",
     "the name is not valid in this system's encoding and cannot be used"},
    {FileError::OutOfMemory, u"メモリが足りないため「%1」を読み込めませんでした。",
     u"メモリが足りないため「%1」に書き込めませんでした。", "not enough memory to read it",
     "not enough memory to write it"},
    {FileError::Failed, u"「%1」を読み込めませんでした（%2）。",
     u"「%1」に書き込めませんでした（%2）。", "cannot read it", "cannot write it"},
}};

constexpr bool everyKindInOrder()
{
    for (int k = 0; k < fileErrorKinds; ++k) {
        if (int(fileErrorWordings[std::size_t(k)].kind) != k)
            return false;
    }
    return true;
}
static_assert(everyKindInOrder(), "one row per FileError, in the order of the enum");

constexpr const FileErrorWording& wordingOf(FileError kind)
{
    return fileErrorWordings[std::size_t(kind)];
}
